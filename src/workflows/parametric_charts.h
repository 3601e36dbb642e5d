#pragma once
// The two charts of the parametric analysis window: the cost per tonne against the parameter
// with its breakpoints marked, and the ration as stacked areas of the ingredients' shares.
// Hovering a point of the cost says which value it is (the window selects its row).
#include <QImage>
#include <QWidget>

#include "engine/parametric.h"

class QChartView;
class QChart;

namespace vexa {

class ParametricCharts : public QWidget {
    Q_OBJECT
public:
    explicit ParametricCharts(QWidget* parent = nullptr);
    void display(const ParametricRun& run, const Formula& formula);
    QChart* costChart() const;
    QChart* sharesChart() const;
    // The two charts drawn at `size`, for a printed page.
    QImage costPicture(QSize size) const;
    QImage sharesPicture(QSize size) const;

signals:
    void hovered(double value);

private:
    QChartView* cost_;
    QChartView* shares_;
};

}  // namespace vexa
