/*
 * Lets the user vary one row of a formula, or two at once, and shows how the cost per tonne and
 * the ration change. The constructor mixes the formula once to learn its current cost, its
 * ingredients' price ranges and its nutrient levels, which seed each parameter's default range and
 * the summary. run handles one parameter and fills the table and the charts, while runGrid solves
 * every pair of values and fills the table and the heat map. Each clears the other's result, so
 * only one is held, and the exports, the PDF and the printout all read whichever one gridShown
 * reports.
 */
#include "workflows/parametric_window.h"

#include "catalog/dialogs.h"
#include "catalog/number_box.h"
#include "engine/engine_error.h"
#include "engine/parametric_text.h"
#include "reports/dataset_export.h"
#include "reports/grid_export.h"
#include "reports/report_render.h"
#include "store/file_target.h"
#include "store/parametric_sheet.h"
#include "store/settings.h"
#include "workflows/parametric_charts.h"
#include "workflows/parametric_heat_map.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStackedWidget>
#include <QDate>
#include <QDateTime>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa {

namespace {

// The formula's own rows, as parameters: every ingredient's price, minimum and maximum, every
// nutrient's minimum and maximum.
std::vector<ParametricParameter> parametersOf(const Formula& f) {
    // The order fixes the combo boxes' indexes: all prices first, then each ingredient's minimum
    // and maximum, each nutrient's, each ratio's; two ingredients, one nutrient and no ratios give
    // 2 + 4 + 2 = 8 entries.
    std::vector<ParametricParameter> list;
    for (const FormulaIngredient& i : f.ingredients) list.push_back({ParameterKind::Price, i.code});
    for (const FormulaIngredient& i : f.ingredients) {
        list.push_back({ParameterKind::IngredientMin, i.code});
        list.push_back({ParameterKind::IngredientMax, i.code});
    }
    for (const FormulaNutrient& n : f.nutrients) {
        list.push_back({ParameterKind::NutrientMin, n.code});
        list.push_back({ParameterKind::NutrientMax, n.code});
    }
    for (const FormulaRatio& r : f.ratios) {
        list.push_back({ParameterKind::RatioMin, r.code});
        list.push_back({ParameterKind::RatioMax, r.code});
    }
    return list;
}

QString number(double v, int decimals) {
    // Uses the user's locale, so decimal separators match the rest of the window.
    return QLocale().toString(v, 'f', decimals);
}

}  // namespace

ParametricWindow::ParametricWindow(Formula formula, QWidget* parent)
    : QDialog(parent), formula_(std::move(formula)), parameters_(parametersOf(formula_)) {
    setObjectName("ParametricAnalysis");
    setWindowTitle("Análisis paramétrico - " + QString::fromStdString(formula_.name));
    // The formula as it stands: the change column's base and the default ranges.
    try {
        // A local in-memory document receives the mix; only the figures read below are kept.
        MemoryReportDocument doc;
        MemoryMixObject now(doc, formula_);
        now.Mix();
        currentFeasible_ = now.Feasible;
        // An infeasible mix leaves the cost at 0, and the summary then says sin solución instead.
        currentCost_ = now.Feasible ? now.CostPerKgExact : 0.0;
        for (const TInsumo& it : now.Ingredients) {
            // A missing price bound is stored as -1, which defaultRange treats as unknown; both
            // vectors follow the mix's ingredient order, which defaultRange pairs index by index
            // with formula_.ingredients.
            priceFloor_.push_back(it.NoPriceFloor ? -1.0 : it.PrecioMin.toDouble());
            priceCeiling_.push_back(it.NoPriceCeiling ? -1.0 : it.PrecioMax.toDouble());
        }
        for (const TNutriente& n : now.Nutrients) levels_.push_back(n.Valor);
    } catch (const EngineError&) {
        // the range defaults to the values themselves
    }

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    parameter_ = new QComboBox(this);
    parameter_->setObjectName("parameter");
    for (const ParametricParameter& p : parameters_)
        parameter_->addItem(QString::fromStdString(parameterTitle(p, formula_)));
    form->addRow("&Parámetro:", parameter_);
    auto* range = new QHBoxLayout;
    from_ = new NumberBox(this);
    to_ = new NumberBox(this);
    for (NumberBox* b : {from_, to_}) {
        b->setDecimals(4);
        // Four decimals, matching the rounding in defaultRange.
        b->setRange(-1e9, 1e9);
        range->addWidget(b, 1);
    }
    from_->setObjectName("from");
    to_->setObjectName("to");
    range->insertWidget(1, new QLabel("hasta", this));
    // Labels with their fields, so that Alt and the underlined letter reach them.
    auto labelFor = [this](const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    form->addRow(labelFor("&Desde:", from_), range);
    auto* how = new QHBoxLayout;
    mode_ = new QComboBox(this);
    mode_->setObjectName("mode");
    mode_->addItems({"Exacto", "Pasos"});
    steps_ = new QSpinBox(this);
    steps_->setObjectName("steps");
    // Between 1 and 1000 steps, 20 by default, and editable only in Pasos mode.
    steps_->setRange(1, 1000);
    steps_->setValue(20);
    steps_->setEnabled(false);
    how->addWidget(mode_);
    how->addWidget(new QLabel("Pasos:", this));
    how->addWidget(steps_);
    // or the size of each step, which sets their number
    how->addWidget(new QLabel("o de a:", this));
    stepSize_ = new NumberBox(this);
    stepSize_->setObjectName("stepSize");
    stepSize_->setDecimals(4);
    stepSize_->setRange(0, 1e9);
    stepSize_->setEnabled(false);
    how->addWidget(stepSize_);
    how->addStretch(1);
    auto* runButton = new QPushButton("&Calcular", this);
    runButton->setDefault(true);
    how->addWidget(runButton);
    form->addRow(labelFor("&Modo:", mode_), how);
    // A second parameter: both by steps, the cost of every pair.
    auto* other = new QHBoxLayout;
    second_ = new QCheckBox("&Segundo parámetro:", this);
    second_->setObjectName("second");
    secondParameter_ = new QComboBox(this);
    secondParameter_->setObjectName("secondParameter");
    for (const ParametricParameter& p : parameters_)
        secondParameter_->addItem(QString::fromStdString(parameterTitle(p, formula_)));
    secondFrom_ = new NumberBox(this);
    secondTo_ = new NumberBox(this);
    for (NumberBox* b : {secondFrom_, secondTo_}) {
        b->setDecimals(4);
        b->setRange(-1e9, 1e9);
    }
    secondSteps_ = new QSpinBox(this);
    secondSteps_->setRange(1, 1000);
    secondSteps_->setValue(10);
    other->addWidget(secondParameter_, 2);
    other->addWidget(secondFrom_, 1);
    other->addWidget(new QLabel("hasta", this));
    other->addWidget(secondTo_, 1);
    other->addWidget(new QLabel("Pasos:", this));
    other->addWidget(secondSteps_);
    form->addRow(second_, other);
    // A grid always runs by steps, so turning the second parameter on forces the mode to Pasos and
    // locks it; turning it off only unlocks it.
    auto enableSecond = [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{secondParameter_, secondFrom_, secondTo_,
                                                          secondSteps_})
            w->setEnabled(on);
        if (on) mode_->setCurrentIndex(1);
        mode_->setEnabled(!on);
    };
    // Called once by hand because toggled fires only on a change and the box starts unchecked.
    enableSecond(false);
    connect(second_, &QCheckBox::toggled, this, enableSecond);
    layout->addLayout(form);
    summary_ = new QLabel(this);
    summary_->setObjectName("summary");
    layout->addWidget(summary_);

    auto* split = new QSplitter(Qt::Vertical, this);
    table_ = new QTableWidget(this);
    table_->setObjectName("rows");
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One whole row selected at a time, which the chart hover uses to mark the matching row.
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    split->addWidget(table_);
    charts_ = new ParametricCharts(this);
    heat_ = new ParametricHeatMap(this);
    // The charts and the heat map share one space; run and runGrid each bring their own to the
    // front.
    pictures_ = new QStackedWidget(this);
    pictures_->addWidget(charts_);
    pictures_->addWidget(heat_);
    split->addWidget(pictures_);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    auto* buttons = new QHBoxLayout;
    auto* excel = new QPushButton("Exportar a Excel®", this);
    auto* csv = new QPushButton("Exportar CSV", this);
    auto* pdf = new QPushButton("Guardar &PDF", this);
    auto* print = new QPushButton("&Imprimir", this);
    auto* close = new QPushButton("C&errar", this);
    buttons->addWidget(excel);
    buttons->addWidget(csv);
    buttons->addWidget(pdf);
    buttons->addWidget(print);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Changing the parameter resets the range to that parameter's default.
    connect(parameter_, &QComboBox::currentIndexChanged, this, [this](int i) { choose(i); });
    connect(mode_, &QComboBox::currentIndexChanged, this, [this](int i) {
        steps_->setEnabled(i == 1);
        stepSize_->setEnabled(i == 1);
    });
    // A positive step size is turned into a number of steps over the current range; a size of 0 is
    // ignored.
    connect(stepSize_, &NumberBox::valueChanged, this, [this](double size) {
        if (size > 0)
            steps_->setValue(intervalsForStep(Fixed4::fromDouble(from_->value()),
                                              Fixed4::fromDouble(to_->value()),
                                              Fixed4::fromDouble(size)));
    });
    connect(runButton, &QPushButton::clicked, this, [this] { run(); });
    connect(excel, &QPushButton::clicked, this, [this] { exportToExcel(); });
    connect(csv, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(pdf, &QPushButton::clicked, this, [this] { exportPdf(); });
    connect(print, &QPushButton::clicked, this, [this] { printReport(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(secondParameter_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0 || i >= static_cast<int>(parameters_.size())) return;
        // the default range of that parameter, as the first one's
        const double from = from_->value(), to = to_->value();
        defaultRange(parameters_[static_cast<size_t>(i)]);
        secondFrom_->setValue(from_->value());
        secondTo_->setValue(to_->value());
        from_->setValue(from);
        to_->setValue(to);
    });
    connect(heat_, &ParametricHeatMap::hovered, this,
            [this](int i, int j) { table_->setCurrentCell(i, j + 1); });
    connect(charts_, &ParametricCharts::hovered, this, [this](double value) {
        // The chart reports a parameter value, which is matched to the nearest row.
        const int row = rowAt(value);
        if (row >= 0) table_->selectRow(row);
    });
    // The combo already sits at index 0 once its items are added, so this reaches defaultRange
    // directly. Setting the second combo to 1 fires its handler and fills the second range; with a
    // single parameter the index stays 0, no signal fires and the second boxes keep their values.
    choose(0);
    secondParameter_->setCurrentIndex(parameters_.size() > 1 ? 1 : 0);
    resize(980, 760);
}

void ParametricWindow::choose(int index) {
    if (index < 0 || index >= static_cast<int>(parameters_.size())) return;
    if (parameter_->currentIndex() != index) {
        // The combo's change signal is connected to this method, so it re-enters with the index
        // already selected and applies the default range there; returning keeps it from being
        // applied twice.
        parameter_->setCurrentIndex(index);  // comes back here
        return;
    }
    defaultRange(parameters_[static_cast<size_t>(index)]);
}

bool ParametricWindow::choose(const ParametricParameter& p) {
    // Matches by kind and code; false when the formula has no such row, leaving the selection as
    // it was.
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].kind == p.kind && parameters_[i].code == p.code) {
            choose(static_cast<int>(i));
            return true;
        }
    return false;
}

void ParametricWindow::defaultRange(const ParametricParameter& p) {
    // A parameter with no value counts as 0. The default range is ±50% around the value: a minimum
    // of 40 gives 20 to 60.
    const double now = parameterValue(formula_, p).value_or(Fixed4()).toDouble();
    double low = now * 0.5, high = now * 1.5;
    if (p.kind == ParameterKind::Price) {
        // the ends of the current ration's price range, widened, where both are known
        for (size_t k = 0; k < formula_.ingredients.size() && k < priceFloor_.size(); ++k) {
            if (formula_.ingredients[k].code != p.code) continue;
            const double floor = priceFloor_[k], ceiling = priceCeiling_[k];
            // Only when both ends are known and distinct: a floor of 200 and a ceiling of 300 give
            // a margin of 25 and a range of 175 to 325, the low end never below 0.
            if (floor >= 0.0 && ceiling > floor) {
                const double margin = (ceiling - floor) * 0.25;
                low = std::max(0.0, floor - margin);
                high = ceiling + margin;
            }
        }
    } else if (now == 0.0) {
        // no bound yet: up to a tenth of the ration, half again the nutrient's level, or 2 : 1
        high = p.kind == ParameterKind::RatioMin || p.kind == ParameterKind::RatioMax ? 2.0 : 10.0;
        // A nutrient whose current level is 3.2 gets 0 to 4.8 instead of 0 to 10.
        if (p.kind == ParameterKind::NutrientMin || p.kind == ParameterKind::NutrientMax)
            for (size_t n = 0; n < formula_.nutrients.size() && n < levels_.size(); ++n)
                if (formula_.nutrients[n].code == p.code && levels_[n] > 0.0)
                    high = levels_[n] * 1.5;
    }
    // Ingredient limits are shares of the ration in percent, so the top is held at 100.
    if (p.kind == ParameterKind::IngredientMin || p.kind == ParameterKind::IngredientMax)
        high = std::min(high, 100.0);
    // Rounded to the four decimals the boxes show.
    from_->setValue(std::round(low * 1e4) / 1e4);
    to_->setValue(std::round(high * 1e4) / 1e4);
}

bool ParametricWindow::run() {
    const int index = parameter_->currentIndex();
    // Only an empty combo gives -1, which happens when parametersOf found no rows.
    if (index < 0) {
        dialogs().showInfo("La fórmula no tiene insumos ni nutrientes que analizar.");
        return false;
    }
    // The grid validates its own four boxes.
    if (second_->isChecked()) return runGrid();
    if (!numbersAreValid({from_, to_})) return false;
    ParametricOptions options;
    // Index 0 of mode_ is Exacto; the step count is passed either way.
    options.exact = mode_->currentIndex() == 0;
    options.intervals = steps_->value();
    try {
        run_ = RunParametric(formula_, parameters_[static_cast<size_t>(index)],
                             Fixed4::fromDouble(from_->value()), Fixed4::fromDouble(to_->value()),
                             options);
    } catch (const EngineError& e) {
        dialogs().showError(e.what());
        return false;
    }
    int breakpoints = 0;
    // Each point adds 1 when it is a breakpoint, 0 otherwise.
    for (const ParametricPoint& pt : run_.points) breakpoints += pt.breakpoint;
    // Breakpoints are mentioned only for an exact run; the current cost is held per kilogram and
    // shown per tonne.
    summary_->setText(
        QString("%1: %2 filas%3; costo actual %4 por tonelada")
            .arg(QString::fromStdString(parameterTitle(run_.parameter, formula_)))
            .arg(run_.points.size())
            .arg(run_.exact ? QString(", %1 puntos de quiebre").arg(breakpoints) : QString())
            .arg(currentFeasible_ ? number(currentCost_ * 1000.0, 2) : QString("sin solución")));
    // The previous grid is dropped so that only this run is held.
    grid_ = ParametricGrid{};
    fillTable();
    charts_->display(run_, formula_);
    pictures_->setCurrentWidget(charts_);
    return true;
}

// Uses both parameters' ranges and step counts; mode_ plays no part because a grid always runs by
// steps.
bool ParametricWindow::runGrid() {
    if (!numbersAreValid({from_, to_, secondFrom_, secondTo_})) return false;
    // The solve count comes from the two step counts and is checked before any solving; answering
    // no leaves the previous result on screen.
    const int64_t solves = gridSolves(steps_->value(), secondSteps_->value());
    if (solves > kGridWarning &&
        !dialogs().askYesNo("El análisis resolverá la fórmula " + std::to_string(solves) +
                            " veces y puede tardar. ¿Continuar?"))
        return false;
    try {
        grid_ = RunParametricGrid(
            formula_, parameters_[static_cast<size_t>(parameter_->currentIndex())],
            Fixed4::fromDouble(from_->value()), Fixed4::fromDouble(to_->value()), steps_->value(),
            parameters_[static_cast<size_t>(secondParameter_->currentIndex())],
            Fixed4::fromDouble(secondFrom_->value()), Fixed4::fromDouble(secondTo_->value()),
            secondSteps_->value());
    } catch (const EngineError& e) {
        dialogs().showError(e.what());
        return false;
    }
    run_ = ParametricRun{};
    summary_->setText(
        QString("%1 y %2: %3 soluciones; costo actual %4 por tonelada")
            .arg(QString::fromStdString(parameterTitle(grid_.first, formula_)),
                 QString::fromStdString(parameterTitle(grid_.second, formula_)))
            .arg(grid_.solves)
            .arg(currentFeasible_ ? number(currentCost_ * 1000.0, 2) : QString("sin solución")));
    fillGridTable();
    heat_->display(grid_, QString::fromStdString(parameterTitle(grid_.first, formula_)),
                   QString::fromStdString(parameterTitle(grid_.second, formula_)));
    pictures_->setCurrentWidget(heat_);
    return true;
}

void ParametricWindow::fillGridTable() {
    const SheetTable sheet = parametricGridSheet(grid_, formula_);
    // the second parameter's values as the user's locale writes them
    QStringList titles{QString::fromStdString(sheet.titles.front())};
    for (double v : grid_.secondValues) titles << number(v, 4);
    // Column 0, the first parameter's values, gets four decimals and each cost two; every cell is
    // right-aligned.
    showSheet(
        sheet, titles, [](int c) { return c == 0 ? 4 : 2; }, true);
}

void ParametricWindow::fillTable() {
    const SheetTable sheet = parametricSheet(run_, formula_, currentCost_);
    QStringList titles;
    for (const std::string& t : sheet.titles) titles << QString::fromStdString(t);
    // Column 0 is the parameter's value with 4 decimals, columns 1 to 3 take 2 and the rest 4;
    // only numeric cells are right-aligned.
    showSheet(
        sheet, titles, [](int c) { return c == 0   ? 4
                                          : c <= 3 ? 2
                                                   : 4; }, false);
    // a breakpoint's value keeps its digits
    for (int r = 0; r < static_cast<int>(run_.points.size()); ++r)
        if (run_.points[static_cast<size_t>(r)].breakpoint)
            table_->item(r, 0)->setText(number(run_.points[static_cast<size_t>(r)].value, 6));
    // Refit after the wider breakpoint values.
    table_->resizeColumnsToContents();
}

void ParametricWindow::showSheet(const SheetTable& sheet, const QStringList& titles,
                                 const std::function<int(int column)>& decimals, bool allRight) {
    // clear drops the previous result's items and header labels before the new sizes are set.
    table_->clear();
    table_->setColumnCount(static_cast<int>(sheet.titles.size()));
    table_->setRowCount(static_cast<int>(sheet.rows.size()));
    table_->setHorizontalHeaderLabels(titles);
    for (int r = 0; r < static_cast<int>(sheet.rows.size()); ++r) {
        const auto& row = sheet.rows[static_cast<size_t>(r)];
        for (int c = 0; c < static_cast<int>(row.size()); ++c) {
            const SheetCell& cell = row[static_cast<size_t>(c)];
            QString text;
            // A cell is a number, formatted in the locale with its column's decimals, or text; any
            // other alternative leaves the cell empty.
            if (const double* v = std::get_if<double>(&cell))
                text = number(*v, decimals(c));
            else if (const std::string* t = std::get_if<std::string>(&cell))
                text = QString::fromStdString(*t);
            auto* item = new QTableWidgetItem(text);
            if (allRight || std::holds_alternative<double>(cell))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(r, c, item);
        }
    }
    table_->resizeColumnsToContents();
}

bool ParametricWindow::numbersAreValid(std::initializer_list<NumberBox*> boxes) const {
    for (NumberBox* box : boxes)
        if (auto problem = box->problem()) {
            dialogs().showError(*problem);
            return false;
        }
    return true;
}

bool ParametricWindow::hasResult(const char* what) const {
    // `what` completes the message, as in "exportarlo".
    if (!run_.points.empty() || gridShown()) return true;
    dialogs().showInfo(std::string("Calcule el análisis antes de ") + what + ".");
    return false;
}

SheetTable ParametricWindow::resultSheet() const {
    // Rebuilt from the held result rather than read from the table.
    return gridShown() ? parametricGridSheet(grid_, formula_)
                       : parametricSheet(run_, formula_, currentCost_);
}

std::optional<QString> ParametricWindow::askSaveFile(const std::string& title,
                                                     const std::string& filter,
                                                     const std::string& extension) const {
    FileChoice choice;
    choice.mode = FileChoice::Mode::Save;
    choice.title = title;
    // Opens in the export folder with a fixed default name, such as Parametrico.csv.
    choice.startDir = gridExportFolder().toStdString();
    choice.filter = filter;
    choice.defaultExt = extension;
    choice.fileName = "Parametrico." + extension;
    const auto chosen = dialogs().chooseFile(choice);
    // An empty optional means the dialog was cancelled.
    if (!chosen) return std::nullopt;
    return QString::fromStdString(*chosen);
}

int ParametricWindow::rowAt(double value) const {
    int best = -1;
    double distance = std::numeric_limits<double>::infinity();
    for (int r = 0; r < static_cast<int>(run_.points.size()); ++r) {
        // The nearest value wins and, with the strict comparison, the first of equal distances:
        // values 10, 12, 14 and a hover at 12.9 pick row 1 (0.9 against 1.1). With no rows the
        // result is -1.
        const double d = std::fabs(run_.points[static_cast<size_t>(r)].value - value);
        if (d < distance) {
            distance = d;
            best = r;
        }
    }
    return best;
}

QString ParametricWindow::exportToExcel() {
    if (!hasResult("exportarlo")) return {};
    try {
        // the table, and with a single parameter the charts' data on a second sheet
        std::vector<ExportSheet> sheets{exportSheetOf(resultSheet())};
        if (!gridShown()) sheets.push_back(exportSheetOf(parametricChartSheet(run_, formula_)));
        // Returns the written file's path, or an empty string after the error has been shown.
        const QString file =
            exportDatasets(sheets, gridExportFolder(), QDateTime::currentDateTime());
        openExportedFile(file);
        return file;
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
        return {};
    }
}

bool ParametricWindow::exportCsv(QString file) {
    if (!hasResult("exportarlo")) return false;
    // A caller may pass the file and skip the dialog; an empty one asks for it.
    if (file.isEmpty()) {
        const auto chosen =
            askSaveFile("Exportar CSV", "Valores separados por comas (*.csv)|*.csv", "csv");
        if (!chosen) return false;
        file = *chosen;
    }
    const std::string text = TablesToCsv({resultSheet()});
    // writeWholeFile returns the failure text, empty on success.
    const std::string failed = writeWholeFile(file.toStdString(), text);
    if (!failed.empty()) {
        dialogs().showError("No se pudo exportar el análisis a " + file.toStdString() + ": " +
                            failed);
        return false;
    }
    return true;
}

namespace {

QString escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

ReportPageHeader pageHeader(const Formula& f) {
    ReportPageHeader h;
    h.db = QString::fromStdString(f.name);
    h.report = "Análisis paramétrico";
    h.user = QString::fromStdString(SisOpc().Nombre);
    // The header carries the formula's name, the user name from the settings and today's date in
    // the locale's short form.
    h.date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    return h;
}

}  // namespace

// The pictures are written as PNG files into folder and referred to by file URL, so the folder
// must exist until the HTML has been rendered.
QString ParametricWindow::reportHtml(const QString& folder) const {
    // the cells and titles as the window's table shows them
    auto cell = [this](int r, int c) {
        const QTableWidgetItem* item = table_->item(r, c);
        return item ? item->text().toHtmlEscaped() : QString();
    };
    auto title = [this](int c) {
        const QTableWidgetItem* h = table_->horizontalHeaderItem(c);
        return h ? h->text().toHtmlEscaped() : QString();
    };
    const int rows = table_->rowCount(), columns = table_->columnCount();
    const QString table = "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">";
    // With a grid the report is the summary, the heat map and the whole table, every cell
    // right-aligned.
    if (gridShown()) {
        // the heat map, then the table
        QString html = "<html><body><h3>" +
                       escaped(parameterTitle(grid_.first, formula_) + " y " +
                               parameterTitle(grid_.second, formula_)) +
                       "</h3><p>" + summary_->text().toHtmlEscaped() + "</p>";
        const QString map = folder + "/mapa.png";
        // Drawn at 1100 by 700 and shown 620 wide, so the picture has more pixels than the space
        // it fills on paper.
        heat_->picture(QSize(1100, 700)).save(map);
        html += "<p><img src=\"" + QUrl::fromLocalFile(map).toString() + "\" width=\"620\"></p>";
        html += table + "<tr>";
        for (int c = 0; c < columns; ++c) html += "<th>" + title(c) + "</th>";
        html += "</tr>";
        for (int r = 0; r < rows; ++r) {
            html += "<tr>";
            for (int c = 0; c < columns; ++c) html += "<td align=\"right\">" + cell(r, c) + "</td>";
            html += "</tr>";
        }
        return html + "</table></body></html>";
    }
    QString html = "<html><body>";
    html += "<h3>" + escaped(parameterTitle(run_.parameter, formula_)) + "</h3>";
    html += "<p>" + summary_->text().toHtmlEscaped() + "</p>";
    const QString cost = folder + "/costo.png", ration = folder + "/racion.png";
    // Both charts are drawn at the same size and shown side by side, each 320 wide.
    charts_->costPicture(QSize(1000, 560)).save(cost);
    charts_->sharesPicture(QSize(1000, 560)).save(ration);
    html += "<p><img src=\"" + QUrl::fromLocalFile(cost).toString() + "\" width=\"320\">&nbsp;";
    html += "<img src=\"" + QUrl::fromLocalFile(ration).toString() + "\" width=\"320\"></p>";
    // The rows as the table shows them, in two tables that fit a page: the cost and the
    // binding restrictions of each row, then the ration with one column per row (eight at a
    // time).
    html += table + "<tr>";
    for (int c : {0, 1, 2, 3, columns - 1}) html += "<th>" + title(c) + "</th>";
    html += "</tr>";
    for (int r = 0; r < rows; ++r) {
        html += "<tr>";
        // Columns 0 to 3 and the last one; column 1 is left as text, the others right-aligned.
        for (int c : {0, 1, 2, 3})
            html += QString("<td%1>").arg(c == 1 ? "" : " align=\"right\"") + cell(r, c) + "</td>";
        html += "<td><small>" + cell(r, columns - 1) + "</small></td></tr>";
    }
    html += "</table><p></p>";
    // The columns from 4 up to the one before last, the ration, become rows here, and each block
    // is headed by its rows' values; 20 rows give blocks 0–7, 8–15 and 16–19.
    for (int first = 0; first < rows; first += 8) {
        const int last = std::min(rows, first + 8);
        html += table + "<tr><th>Ración (%)</th>";
        for (int r = first; r < last; ++r) html += "<th>" + cell(r, 0) + "</th>";
        html += "</tr>";
        for (int c = 4; c < columns - 1; ++c) {
            html += "<tr><td>" + title(c) + "</td>";
            for (int r = first; r < last; ++r)
                html += "<td align=\"right\">" + cell(r, c) + "</td>";
            html += "</tr>";
        }
        html += "</table><p></p>";
    }
    html += "</body></html>";
    return html;
}

bool ParametricWindow::exportPdf(QString file) {
    if (!hasResult("exportarlo")) return false;
    if (file.isEmpty()) {
        const auto chosen = askSaveFile("Guardar PDF", "Adobe Acrobat (PDF) (*.pdf)|*.pdf", "pdf");
        if (!chosen) return false;
        file = *chosen;
    }
    // The temporary folder holds the pictures until writeReportPdf returns and is removed when it
    // goes out of scope.
    QTemporaryDir pictures;
    QString error;
    if (!pictures.isValid() || !writeReportPdf(reportHtml(pictures.path()), pageHeader(formula_),
                                               defaultReportPaper(), file, &error)) {
        // writeReportPdf's own message comes first; without one, a general message names the file.
        dialogs().showError(error.isEmpty()
                                ? "No se pudo guardar el análisis en " + file.toStdString()
                                : error.toStdString());
        return false;
    }
    return true;
}

void ParametricWindow::printReport() {
    if (!hasResult("imprimirlo")) return;
    QTemporaryDir pictures;
    // The HTML and its pictures are built once, and the lambda captures both by reference;
    // preview.exec blocks, so they outlive every repaint the preview asks for.
    const QString html = reportHtml(pictures.path());
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(defaultReportPaper()));
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&](QPrinter* p) { paintReport(*p, html, pageHeader(formula_)); });
    preview.exec();
}

}  // namespace vexa
