/*
 * Paints a two-parameter grid of costs per tonne as coloured cells inside fixed margins, with row
 * and column labels, axis titles and a colour scale, and maps mouse positions back to cells.
 * display copies the grid and scans its feasible points for the lowest and highest cost, which
 * both the colouring and the scale read. One paint routine serves the widget and an offscreen
 * image, so a printed picture has the screen's layout at whatever size it is given.
 */
#include "workflows/parametric_heat_map.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vexa {

namespace {
// Margins around the cells: the left holds the row labels and the rotated first title, the top the
// chart title, the right the colour scale and its labels, the bottom the column labels and the
// second title.
constexpr int kLeft = 90, kTop = 34, kRight = 90, kBottom = 44;
}

ParametricHeatMap::ParametricHeatMap(QWidget* parent) : QWidget(parent) {
    setObjectName("heatMap");
    setMouseTracking(true);
    setMinimumHeight(240);
}

void ParametricHeatMap::display(const ParametricGrid& grid, QString firstTitle,
                                QString secondTitle) {
    grid_ = grid;
    firstTitle_ = std::move(firstTitle);
    secondTitle_ = std::move(secondTitle);
    // Start from opposite extremes so the first feasible cost sets both; when no point is feasible
    // high_ stays below low_, and paint then draws no scale labels.
    low_ = 1e300;
    high_ = -1e300;
    for (const auto& row : grid_.points)
        for (const ParametricPoint& pt : row)
            if (pt.feasible) {
                low_ = std::min(low_, pt.costPerKg * 1000.0);
                high_ = std::max(high_, pt.costPerKg * 1000.0);
            }
    update();
}

QRect ParametricHeatMap::cells(QRect area) const {
    return area.adjusted(kLeft, kTop, -kRight, -kBottom);
}

std::pair<int, int> ParametricHeatMap::cellAt(QPoint p) const {
    const QRect r = cells(rect());
    const int rows = static_cast<int>(grid_.firstValues.size());
    const int columns = static_cast<int>(grid_.secondValues.size());
    if (rows == 0 || columns == 0 || !r.contains(p)) return {-1, -1};
    // Integer scaling of the offset into the cell area: with a height of 200 and 4 rows, a point
    // 130 below the top gives 130 * 4 / 200 = 2; the min clamps to the last row.
    const int i = std::min(rows - 1, (p.y() - r.top()) * rows / std::max(1, r.height()));
    const int j = std::min(columns - 1, (p.x() - r.left()) * columns / std::max(1, r.width()));
    return {i, j};
}

void ParametricHeatMap::mouseMoveEvent(QMouseEvent* e) {
    const auto [i, j] = cellAt(e->position().toPoint());
    // Points in the margins give -1 and emit nothing.
    if (i >= 0) emit hovered(i, j);
}

void ParametricHeatMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect());
}

QImage ParametricHeatMap::picture(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter, QRect(QPoint(0, 0), size));
    return image;
}

void ParametricHeatMap::paint(QPainter& painter, QRect area) const {
    painter.fillRect(area, Qt::white);
    const QRect r = cells(area);
    const int rows = static_cast<int>(grid_.firstValues.size());
    const int columns = static_cast<int>(grid_.secondValues.size());
    if (rows == 0 || columns == 0) return;
    const QLocale locale;
    painter.drawText(QRect(area.left(), area.top() + 4, area.width(), 24), Qt::AlignCenter,
                     "Costo por tonelada");
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            // Both edges of a cell use the same j * width / columns formula, so neighbours share
            // edges and the widths add up to the whole width: 100 pixels over 3 columns give edges
            // 0, 33, 66, 100 and widths 33, 33, 34.
            const QRect cell(r.left() + j * r.width() / columns, r.top() + i * r.height() / rows,
                             (j + 1) * r.width() / columns - j * r.width() / columns,
                             (i + 1) * r.height() / rows - i * r.height() / rows);
            const ParametricPoint& pt =
                grid_.points[static_cast<size_t>(i)][static_cast<size_t>(j)];
            QColor colour(200, 200, 200);
            if (pt.feasible) {
                // t runs from 0 at the cheapest cost to 1 at the dearest, and the hue from 0.33
                // (green) down to 0 (red); when all feasible costs are equal t is 0 and every cell
                // is green.
                const double t =
                    high_ > low_ ? (pt.costPerKg * 1000.0 - low_) / (high_ - low_) : 0.0;
                colour = QColor::fromHsvF(static_cast<float>((1.0 - t) * 0.33), 0.55f, 0.95f);
            }
            painter.fillRect(cell, colour);
            painter.setPen(QColor(255, 255, 255));
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            painter.setPen(Qt::black);
            // Values are written only in cells big enough to hold them; infeasible cells show a
            // dash.
            if (cell.width() > 44 && cell.height() > 16)
                painter.drawText(
                    cell, Qt::AlignCenter,
                    pt.feasible ? locale.toString(pt.costPerKg * 1000.0, 'f', 1) : QString("—"));
        }
        painter.drawText(
            QRect(area.left(), r.top() + i * r.height() / rows, kLeft - 6, r.height() / rows),
            Qt::AlignRight | Qt::AlignVCenter,
            locale.toString(grid_.firstValues[static_cast<size_t>(i)], 'f', 4));
    }
    for (int j = 0; j < columns; ++j)
        painter.drawText(
            QRect(r.left() + j * r.width() / columns, r.bottom() + 2, r.width() / columns, 18),
            Qt::AlignCenter, locale.toString(grid_.secondValues[static_cast<size_t>(j)], 'f', 4));
    painter.drawText(QRect(r.left(), r.bottom() + 20, r.width(), 20), Qt::AlignCenter,
                     secondTitle_);
    painter.save();
    // Rotating about a point left of the cells centres the first title along their height, reading
    // bottom to top.
    painter.translate(area.left() + 12, r.center().y());
    painter.rotate(-90);
    painter.drawText(QRect(-r.height() / 2, -10, r.height(), 20), Qt::AlignCenter, firstTitle_);
    painter.restore();
    // the scale
    const QRect scale(r.right() + 14, r.top(), 16, r.height());
    for (int y = 0; y < scale.height(); ++y) {
        // The top line of the scale is t = 1 (red, dearest) and the bottom t = 0 (green), matching
        // the high and low labels drawn beside it.
        const double t = 1.0 - static_cast<double>(y) / std::max(1, scale.height() - 1);
        painter.setPen(QColor::fromHsvF(static_cast<float>((1.0 - t) * 0.33), 0.55f, 0.95f));
        painter.drawLine(scale.left(), scale.top() + y, scale.right(), scale.top() + y);
    }
    painter.setPen(Qt::black);
    if (high_ >= low_) {
        painter.drawText(QPoint(scale.right() + 4, scale.top() + 10),
                         locale.toString(high_, 'f', 1));
        painter.drawText(QPoint(scale.right() + 4, scale.bottom()), locale.toString(low_, 'f', 1));
    }
}

}  // namespace vexa
