#pragma once
// The heat map of a parametric grid: the cost per tonne of each pair of values as a coloured
// cell, cheap in green to dear in red, grey where the formula has no solution; the first
// parameter down, the second across. Hovering a cell names it (the window selects it).
#include <QWidget>

#include "engine/parametric.h"

namespace vexa {

class ParametricHeatMap : public QWidget {
    Q_OBJECT
public:
    explicit ParametricHeatMap(QWidget* parent = nullptr);
    void display(const ParametricGrid& grid, QString firstTitle, QString secondTitle);
    // The cell under a point of the widget; (-1, -1) when none.
    std::pair<int, int> cellAt(QPoint p) const;
    QImage picture(QSize size);

signals:
    void hovered(int first, int second);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void paint(QPainter& painter, QRect area) const;
    QRect cells(QRect area) const;

    ParametricGrid grid_;
    QString firstTitle_, secondTitle_;
    double low_ = 0.0, high_ = 0.0;
};

}  // namespace vexa
