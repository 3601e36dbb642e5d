#pragma once
// The parametric analysis window ("Análisis paramétrico"), opened from a formula: one price or
// bound of the formula moved across a range, exactly (a row at every breakpoint) or by steps;
// the rows in a table, the cost and the ration in two charts (hovering a point selects its
// row), exported to a spreadsheet or CSV.
#include <QDialog>

#include "engine/parametric.h"
#include "store/workbook_file.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QStackedWidget;
class QSpinBox;
class QTableWidget;

namespace vexa {

class NumberBox;
class ParametricCharts;
class ParametricHeatMap;

class ParametricWindow : public QDialog {
    Q_OBJECT
public:
    // `formula`: the formula as it stands (solved or not).
    explicit ParametricWindow(Formula formula, QWidget* parent = nullptr);

    // The parameters offered, in the order of the "Parámetro" list.
    const std::vector<ParametricParameter>& parameters() const { return parameters_; }
    // Picks entry `index` of the list and sets its default range.
    void choose(int index);
    // Picks the parameter (false when the formula has no such one).
    bool choose(const ParametricParameter& p);
    // Runs with what the fields say; false when it could not (the user was told).
    bool run();
    const ParametricRun& result() const { return run_; }
    // With a second parameter: the grid of the last run (empty otherwise).
    const ParametricGrid& grid() const { return grid_; }
    const Formula& formula() const { return formula_; }
    // The table's row nearest to `value` of the parameter; -1 when there is none.
    int rowAt(double value) const;
    // "Exportar a Excel®": the written file, empty on failure (already shown).
    QString exportToExcel();
    // "Exportar CSV" into `file` (asked when empty); false on failure (already shown).
    bool exportCsv(QString file = {});
    // "Guardar PDF": the report page (title, both charts, the table) into `file` (asked when
    // empty); false on failure (already shown).
    bool exportPdf(QString file = {});
    // "Imprimir": the same page, previewed.
    void printReport();
    // The report page as HTML, the charts as pictures written into `folder`.
    QString reportHtml(const QString& folder) const;

    QComboBox* parameterBox() const { return parameter_; }
    NumberBox* fromBox() const { return from_; }
    NumberBox* toBox() const { return to_; }
    QComboBox* modeBox() const { return mode_; }
    QSpinBox* stepsBox() const { return steps_; }
    // "o de a:": the size of each step; setting it sets the number of steps.
    NumberBox* stepSizeBox() const { return stepSize_; }
    QTableWidget* table() const { return table_; }
    ParametricCharts* charts() const { return charts_; }
    // "Segundo parámetro": with it on, both move by steps and the result is a grid.
    QCheckBox* secondBox() const { return second_; }
    QComboBox* secondParameterBox() const { return secondParameter_; }
    NumberBox* secondFromBox() const { return secondFrom_; }
    NumberBox* secondToBox() const { return secondTo_; }
    QSpinBox* secondStepsBox() const { return secondSteps_; }
    ParametricHeatMap* heatMap() const { return heat_; }
    // A grid above this many solves is run only once the user agrees.
    static constexpr int64_t kGridWarning = 1000;

private:
    void fillTable();
    void fillGridTable();
    // The table shows `sheet` under `titles`, numbers with decimals(column) in the user's
    // format, right-aligned (every cell when `allRight`).
    void showSheet(const SheetTable& sheet, const QStringList& titles,
                   const std::function<int(int column)>& decimals, bool allRight);
    // False, with the first problem shown, while a field does not hold a number.
    bool numbersAreValid(std::initializer_list<NumberBox*> boxes) const;
    // False, with a word to the user, before anything was run; `what`: "exportarlo", ...
    bool hasResult(const char* what) const;
    // What the table shows, for the exports.
    SheetTable resultSheet() const;
    std::optional<QString> askSaveFile(const std::string& title, const std::string& filter,
                                       const std::string& extension) const;
    bool runGrid();
    bool gridShown() const { return !grid_.points.empty(); }
    void defaultRange(const ParametricParameter& p);

    Formula formula_;
    std::vector<ParametricParameter> parameters_;
    ParametricRun run_;
    ParametricGrid grid_;
    double currentCost_ = 0.0;  // the formula as it stands; 0 when it has no solution
    bool currentFeasible_ = false;
    std::vector<double> priceFloor_, priceCeiling_;  // the current ration's price ranges
    std::vector<double> levels_;                     // the current nutrient levels
    QComboBox* parameter_;
    NumberBox* from_;
    NumberBox* to_;
    QComboBox* mode_;
    QSpinBox* steps_;
    NumberBox* stepSize_;
    QLabel* summary_;
    QTableWidget* table_;
    ParametricCharts* charts_;
    QCheckBox* second_;
    QComboBox* secondParameter_;
    NumberBox* secondFrom_;
    NumberBox* secondTo_;
    QSpinBox* secondSteps_;
    QStackedWidget* pictures_;
    ParametricHeatMap* heat_;
};

}  // namespace vexa
