/*
 * Draws a parametric run as two charts placed side by side: cost per tonne against the varied
 * parameter, and the ration as stacked percentage areas. display builds both charts anew, swaps
 * them into their views and deletes the old ones, so chart pointers taken earlier do not survive a
 * new run. Hovering a cost point emits the parameter value, and the pictures are made by rendering
 * each view's scene at a requested size.
 */
#include "workflows/parametric_charts.h"

#include "engine/parametric_text.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QColor>
#include <QFont>
#include <QLegend>
#include <QLocale>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace vexa {

namespace {

// Each view starts with an empty chart, so costChart() and sharesChart() never return null.
QChartView* emptyView(QWidget* parent) {
    auto* view = new QChartView(new QChart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(240);
    return view;
}

// An empty or reversed range becomes one unit wide; for example, a run from 5 to 5 gets an axis
// from 5 to 6.
QValueAxis* axis(const QString& title, double low, double high) {
    auto* a = new QValueAxis;
    a->setTitleText(title);
    if (high <= low) high = low + 1.0;
    a->setRange(low, high);
    a->setLabelFormat("%.4g");
    return a;
}

}  // namespace

ParametricCharts::ParametricCharts(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cost_ = emptyView(this);
    cost_->setObjectName("costChart");
    shares_ = emptyView(this);
    shares_->setObjectName("sharesChart");
    layout->addWidget(cost_, 1);
    layout->addWidget(shares_, 1);
}

QChart* ParametricCharts::costChart() const {
    return cost_->chart();
}

QChart* ParametricCharts::sharesChart() const {
    return shares_->chart();
}

namespace {

// The chart is resized to the picture, rendered on a white background and then set back to its
// previous size, so the on-screen view is left as it was.
QImage picture(QChartView* view, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // the chart's own scene, at the picture's size
    QChart* chart = view->chart();
    const QSizeF was = chart->size();
    chart->resize(size);
    view->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)),
                          QRectF(QPointF(0, 0), QSizeF(size)));
    chart->resize(was);
    return image;
}

}  // namespace

QImage ParametricCharts::costPicture(QSize size) const {
    return picture(cost_, size);
}

QImage ParametricCharts::sharesPicture(QSize size) const {
    return picture(shares_, size);
}

void ParametricCharts::display(const ParametricRun& run, const Formula& formula) {
    const QString xTitle = QString::fromStdString(parameterTitle(run.parameter, formula) + " (" +
                                                  parameterUnit(run.parameter, formula) + ")");
    const double x0 = run.from.toDouble(), x1 = run.to.toDouble();

    // The cost: a line through the rows that have a solution, the breakpoints as dots.
    auto* cost = new QChart;
    // numbers on the axes as the user's locale writes them
    cost->setLocalizeNumbers(true);
    cost->setLocale(QLocale());
    cost->setTitle("Costo por tonelada");
    cost->legend()->hide();
    auto* line = new QLineSeries;
    auto* dots = new QScatterSeries;
    dots->setMarkerSize(9);
    double low = 1e300, high = -1e300;
    // Rows without a solution are left out of the line and of the axis range. Cost per kilogram
    // times 1000 gives the cost per tonne. Dots mark the breakpoints of an exact run and every
    // point of a run that is not exact.
    for (const ParametricPoint& pt : run.points) {
        if (!pt.feasible) continue;
        const double y = pt.costPerKg * 1000.0;
        line->append(pt.value, y);
        if (pt.breakpoint || !run.exact) dots->append(pt.value, y);
        low = std::min(low, y);
        high = std::max(high, y);
    }
    // With no feasible row the range becomes 0 to 0, and the padding of at least 0.01 keeps the
    // axis valid.
    if (low > high) low = high = 0.0;
    // Padding is 8 % of the range, at least 0.01; for example, costs from 200 to 250 get an axis
    // from 196 to 254 before nice numbers are applied.
    const double pad = std::max((high - low) * 0.08, 0.01);
    cost->addSeries(line);
    cost->addSeries(dots);
    auto* ax = axis(xTitle, x0, x1);
    auto* ay = axis("Costo/t", low - pad, high + pad);
    ay->applyNiceNumbers();
    cost->addAxis(ax, Qt::AlignBottom);
    cost->addAxis(ay, Qt::AlignLeft);
    for (auto* s : {static_cast<QXYSeries*>(line), static_cast<QXYSeries*>(dots)}) {
        s->attachAxis(ax);
        s->attachAxis(ay);
        // Hovering either series reports only the x value, the parameter, and only on entry.
        connect(s, &QXYSeries::hovered, this, [this](const QPointF& p, bool state) {
            if (state) emit hovered(p.x());
        });
    }
    QChart* old = cost_->chart();
    cost_->setChart(cost);
    // The old chart is deleted only after the view has been given the new one.
    delete old;

    // The ration: each ingredient's share stacked on the ones before it. A price keeps the
    // ration of a row up to the next one (steps); a bound moves it linearly.
    auto* shares = new QChart;
    shares->setLocalizeNumbers(true);
    shares->setLocale(QLocale());
    shares->setTitle("Ración (%)");
    shares->legend()->setAlignment(Qt::AlignRight);
    const bool stepped = run.exact && run.parameter.kind == ParameterKind::Price;
    // The ingredients that reach 2 % at some row each get an area; the rest share one,
    // "Otros", so that the legend names what matters.
    std::vector<std::vector<size_t>> groups;
    std::vector<size_t> others;
    // An ingredient whose largest feasible share is below 2 % goes to the shared group; for
    // example, one that peaks at 1.5 % is drawn as part of "Otros".
    for (size_t k : ingredientsInRuns(run)) {
        double most = 0.0;
        for (const ParametricPoint& pt : run.points)
            if (pt.feasible && k < pt.shares.size()) most = std::max(most, pt.shares[k]);
        if (most >= 2.0)
            groups.push_back({k});
        else
            others.push_back(k);
    }
    if (!others.empty()) groups.push_back(others);
    auto* sx = axis(xTitle, x0, x1);
    auto* sy = axis("%", 0.0, 100.0);
    shares->addAxis(sx, Qt::AlignBottom);
    shares->addAxis(sy, Qt::AlignLeft);
    // Holds, for each row, the top of the areas stacked so far; each group's area starts where the
    // previous group ended.
    std::vector<double> cumulative(run.points.size(), 0.0);
    for (const std::vector<size_t>& group : groups) {
        auto* upper = new QLineSeries;
        auto* base = new QLineSeries;
        for (size_t i = 0; i < run.points.size(); ++i) {
            const ParametricPoint& pt = run.points[i];
            if (!pt.feasible) continue;
            double share = 0.0;
            for (size_t k : group) share += pt.shares[k];
            const double from = cumulative[i], to = from + share;
            // In stepped mode each row's level is carried flat to the next row's x; for example,
            // rows at 10 and 20 give the points (10, to) and (20, to). The last row has no next
            // row and adds nothing.
            const double next = i + 1 < run.points.size() ? run.points[i + 1].value : pt.value;
            upper->append(pt.value, to);
            base->append(pt.value, from);
            if (stepped && next > pt.value) {
                upper->append(next, to);
                base->append(next, from);
            }
            cumulative[i] = to;
        }
        auto* area = new QAreaSeries(upper, base);
        // Only a single-ingredient group other than the shared one is named after its ingredient,
        // so even a lone leftover ingredient is labelled "Otros".
        area->setName(group.size() == 1 && group != others
                          ? QString::fromStdString(formula.ingredients[group[0]].name)
                          : QString("Otros"));
        // a colour of its own for each area (the theme's five would repeat side by side)
        static const char* const kColours[] = {"#4e79a7", "#f28e2b", "#59a14f", "#e15759",
                                               "#76b7b2", "#edc948", "#b07aa1", "#ff9da7",
                                               "#9c755f", "#bab0ac", "#86bcb6", "#d37295"};
        // The group's position in groups picks its colour, cycling through twelve.
        const QColor colour(kColours[(&group - groups.data()) % 12]);
        area->setColor(colour);
        area->setBorderColor(colour.darker(115));
        shares->addSeries(area);
        area->attachAxis(sx);
        area->attachAxis(sy);
    }
    old = shares_->chart();
    shares_->setChart(shares);
    delete old;
}

}  // namespace vexa
