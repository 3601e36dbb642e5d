// The parametric analysis window driven as a user would: from an open formula, the price of an
// ingredient the ration leaves out is moved from cheap to dear; the row where the ration
// changes is the price below which the ingredient comes in, as the price sensitivity says; the
// charts show the rows, hovering a point selects its row, and the table goes to a spreadsheet
// and to CSV.
#include "answering.h"
#include "sample_app_fixture.h"

#include "engine/parametric_text.h"
#include "importer/spreadsheet.h"
#include "reports/grid_export.h"
#include "shell/help_guide.h"
#include "workflows/parametric_charts.h"
#include "workflows/parametric_heat_map.h"
#include "workflows/parametric_window.h"

#include "catalog/number_box.h"

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineSeries>
#include <QProcess>
#include <QTableWidget>

namespace vexa::test {

namespace {

ParametricWindow* parametricWindow() {
    ParametricWindow* last = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<ParametricWindow*>(w); d && d->isVisible()) last = d;
    if (!last)
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<ParametricWindow*>(w); d && d->isVisible()) last = d;
    return last;
}

}  // namespace

using ParametricGui = SampleApp;

TEST_F(ParametricGui, TheRowWhereALeftOutIngredientComesInIsItsPriceFloor) {
    MainWindow& w = start();
    FormulaWindow* f = openFormula(w, 1, 1);
    ASSERT_NE(f, nullptr);
    QAction* open = f->action("Análisis &paramétrico...");
    ASSERT_NE(open, nullptr);
    open->trigger();
    settle();
    ParametricWindow* p = parametricWindow();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(helpAnchorFor(p), "parametrico");  // F1 opens its chapter

    // An ingredient the ration leaves out, with the price below which it would come in.
    MemoryReportDocument doc;
    MemoryMixObject now(doc, p->formula());
    now.Mix();
    ASSERT_TRUE(now.Feasible);
    const TInsumo* out = nullptr;
    for (const TInsumo& it : now.Ingredients)
        if (!out && it.Cantidad.isZero() && it.Min.isZero() && !it.NoPriceFloor &&
            it.PrecioMin > Fixed4())
            out = &it;
    ASSERT_NE(out, nullptr);
    const ParametricParameter price{ParameterKind::Price, out->Codigo};
    ASSERT_TRUE(p->choose(price));
    EXPECT_EQ(p->parameterBox()->currentText().toStdString(), parameterTitle(price, p->formula()));
    // from far below its floor to above its price
    p->fromBox()->setValue(out->PrecioMin.toDouble() / 3);
    p->toBox()->setValue(out->Precio.toDouble() * 1.2);
    p->modeBox()->setCurrentIndex(0);  // "Exacto"
    ASSERT_TRUE(p->run());
    settle();

    QTableWidget* t = p->table();
    ASSERT_GE(t->rowCount(), 3);
    // The last breakpoint is where it leaves the ration, going up: its price floor.
    int last = -1;
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 1)->text() == QString::fromUtf8(kParametricBreakpoint)) last = r;
    ASSERT_GE(last, 0);
    const ParametricPoint& bp = p->result().points[static_cast<size_t>(last)];
    EXPECT_NEAR(bp.value, out->PrecioMin.toDouble(), 0.00006);
    size_t position = 0;
    while (p->formula().ingredients[position].code != out->Codigo) ++position;
    EXPECT_GT(p->result().points.front().shares[position], 0.0);
    EXPECT_EQ(bp.shares[position], 0.0);
    // the table reads as the user's locale writes numbers
    EXPECT_EQ(t->item(last, 0)->text(), QLocale().toString(bp.value, 'f', 6));

    // The cost chart has a point per row, the breakpoints marked; hovering selects the row.
    auto series = p->charts()->costChart()->series();
    ASSERT_EQ(series.size(), 2);
    EXPECT_EQ(static_cast<QXYSeries*>(series[0])->count(), t->rowCount());
    EXPECT_FALSE(p->charts()->sharesChart()->series().isEmpty());
    emit p->charts()->hovered(bp.value + 1e-7);
    settle();
    EXPECT_EQ(t->currentRow(), last);

    // To a spreadsheet, read back.
    gridExportFolder() = tmp.filePath("Reportes");
    exportOpener() = [](const QString&) { return true; };
    const QString file = p->exportToExcel();
    ASSERT_FALSE(file.isEmpty());
    const importer::Sheet sheet = importer::readSheet(file.toStdString());
    EXPECT_EQ(sheet.at(0, 0).text, parameterTitle(price, p->formula()));
    EXPECT_EQ(sheet.at(0, 2).text, "Costo/t");
    EXPECT_EQ(sheet.at(static_cast<size_t>(last) + 1, 1).text, kParametricBreakpoint);
    EXPECT_NEAR(sheet.at(static_cast<size_t>(last) + 1, 0).number, bp.value, 1e-9);
    EXPECT_NEAR(sheet.at(1, 2).number, p->result().points.front().costPerKg * 1000.0, 1e-9);
    // the charts' data on a second sheet: the cost line's points, a price's ration stepping
    const importer::Sheet chart = importer::readSheet(file.toStdString(), "Gráfico");
    EXPECT_EQ(chart.at(0, 1).text, "Costo/t");
    EXPECT_NEAR(chart.at(1, 0).number, p->result().points.front().value, 1e-9);
    EXPECT_NEAR(chart.at(2, 0).number, p->result().points[1].value, 1e-9);
    EXPECT_NEAR(chart.at(2, 1).number, p->result().points[1].costPerKg * 1000.0, 1e-9);
    exportOpener() = nullptr;

    // To CSV.
    const QString csv = tmp.filePath("parametrico.csv");
    ASSERT_TRUE(p->exportCsv(csv));
    QFile in(csv);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(in.readAll());
    EXPECT_TRUE(text.contains(QString::fromStdString(parameterTitle(price, p->formula()))));
    EXPECT_EQ(text.count("quiebre"), [&] {
        int n = 0;
        for (const ParametricPoint& pt : p->result().points) n += pt.breakpoint;
        return n;
    }());

    // The report page as a PDF: its title, the table's breakpoints, the page header.
    const QString pdf = tmp.filePath("parametrico.pdf");
    ASSERT_TRUE(p->exportPdf(pdf));
    QProcess toText;
    toText.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(toText.waitForFinished(20000));
    const QString page = QString::fromUtf8(toText.readAllStandardOutput());
    EXPECT_TRUE(page.contains("Análisis paramétrico")) << page.toStdString();
    EXPECT_TRUE(page.contains(QString::fromStdString(parameterTitle(price, p->formula()))));
    EXPECT_TRUE(page.contains(QLocale().toString(bp.value, 'f', 6))) << page.toStdString();
    if (const QString keep = qEnvironmentVariable("VEXA_SCREENSHOTS"); !keep.isEmpty())
        QFile::copy(pdf, keep + "/parametric.pdf");
    EXPECT_TRUE(dialogs.errors.empty());
    p->close();
}

TEST_F(ParametricGui, StepsAndANutrientBoundWithRowsWithoutSolution) {
    MainWindow& w = start();
    FormulaWindow* f = openFormula(w, 1, 1);
    ASSERT_NE(f, nullptr);
    ParametricWindow* p = f->openParametric();
    ASSERT_NE(p, nullptr);
    // the first nutrient minimum of the formula, up to ten times itself
    const FormulaNutrient* n = nullptr;
    for (const FormulaNutrient& x : p->formula().nutrients)
        if (!n && x.min > Fixed4() && x.min != x.max) n = &x;
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(p->choose({ParameterKind::NutrientMin, n->code}));
    // the default range: the bound ± 50 %
    EXPECT_NEAR(p->fromBox()->value(), n->min.toDouble() * 0.5, 1e-4);
    EXPECT_NEAR(p->toBox()->value(), n->min.toDouble() * 1.5, 1e-4);
    p->toBox()->setValue(n->min.toDouble() * 10);
    p->modeBox()->setCurrentIndex(1);  // "Pasos"
    EXPECT_TRUE(p->stepsBox()->isEnabled());
    // the size of a step sets their number: a ninth of the range, nine steps
    p->stepSizeBox()->setValue((p->toBox()->value() - p->fromBox()->value()) / 9);
    EXPECT_EQ(p->stepsBox()->value(), 9);
    ASSERT_TRUE(p->run());
    ASSERT_EQ(p->table()->rowCount(), 10);
    EXPECT_EQ(p->table()->item(9, 2)->text(), QString::fromUtf8(kParametricNoSolution));
    EXPECT_NE(p->table()->item(0, 2)->text(), QString::fromUtf8(kParametricNoSolution));
    p->close();
}

TEST_F(ParametricGui, TwoParametersMakeAGridWithItsHeatMapAndALargeOneIsAskedFirst) {
    MainWindow& w = start();
    FormulaWindow* f = openFormula(w, 1, 1);
    ASSERT_NE(f, nullptr);
    ParametricWindow* p = f->openParametric();
    ASSERT_NE(p, nullptr);
    const Formula& formula = p->formula();
    const ParametricParameter price{ParameterKind::Price, formula.ingredients[0].code};
    const FormulaNutrient* n = nullptr;
    for (const FormulaNutrient& x : formula.nutrients)
        if (!n && x.min > Fixed4() && x.min != x.max) n = &x;
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(p->choose(price));
    p->secondBox()->setChecked(true);
    EXPECT_FALSE(p->modeBox()->isEnabled());  // both by steps
    int second = -1;
    for (size_t i = 0; i < p->parameters().size(); ++i)
        if (p->parameters()[i].kind == ParameterKind::NutrientMin &&
            p->parameters()[i].code == n->code)
            second = static_cast<int>(i);
    ASSERT_GE(second, 0);
    p->secondParameterBox()->setCurrentIndex(second);
    EXPECT_NEAR(p->secondFromBox()->value(), n->min.toDouble() * 0.5, 1e-4);
    p->secondToBox()->setValue(n->min.toDouble() * 3);
    p->stepsBox()->setValue(4);
    p->secondStepsBox()->setValue(5);
    ASSERT_TRUE(p->run());
    ASSERT_EQ(p->table()->rowCount(), 5);
    ASSERT_EQ(p->table()->columnCount(), 7);
    EXPECT_TRUE(p->heatMap()->isVisible());
    // a cell as the user reads it, and as a new run gives it
    const ParametricPoint& cell = p->grid().points[2][1];
    ASSERT_TRUE(cell.feasible);
    EXPECT_EQ(p->table()->item(2, 2)->text(), QLocale().toString(cell.costPerKg * 1000.0, 'f', 2));
    {
        Formula g = formula;
        setParameter(g, price, Fixed4::fromDouble(p->grid().firstValues[2]));
        setParameter(g, {ParameterKind::NutrientMin, n->code},
                     Fixed4::fromDouble(p->grid().secondValues[1]));
        MemoryReportDocument doc;
        MemoryMixObject cold(doc, g);
        cold.Mix();
        EXPECT_NEAR(cold.CostPerKgExact, cell.costPerKg, 1e-9);
    }
    // the top of the nutrient cannot be met
    EXPECT_EQ(p->table()->item(0, 6)->text(), QString::fromUtf8(kParametricNoSolution));
    // hovering a cell of the map selects it in the table
    const auto [i, j] =
        p->heatMap()->cellAt(QPoint(p->heatMap()->width() / 2, p->heatMap()->height() / 2));
    ASSERT_GE(i, 0);
    emit p->heatMap()->hovered(i, j);
    EXPECT_EQ(p->table()->currentRow(), i);
    EXPECT_EQ(p->table()->currentColumn(), j + 1);
    // to a spreadsheet
    gridExportFolder() = tmp.filePath("Reportes");
    exportOpener() = [](const QString&) { return true; };
    const QString file = p->exportToExcel();
    ASSERT_FALSE(file.isEmpty());
    const importer::Sheet sheet = importer::readSheet(file.toStdString());
    EXPECT_NEAR(sheet.at(3, 2).number, cell.costPerKg * 1000.0, 1e-9);
    exportOpener() = nullptr;
    // a grid past a thousand solves is run only when the user agrees
    p->stepsBox()->setValue(100);
    p->secondStepsBox()->setValue(100);
    dialogs.yesNo.push_back(false);
    EXPECT_FALSE(p->run());
    EXPECT_EQ(p->grid().points.size(), 5u);  // the last grid stays
    ASSERT_FALSE(dialogs.questions.empty());
    EXPECT_NE(dialogs.questions.back().find("10201"), std::string::npos);
    if (const QString keep = qEnvironmentVariable("VEXA_SCREENSHOTS"); !keep.isEmpty()) {
        p->stepsBox()->setValue(6);
        p->secondStepsBox()->setValue(8);
        p->run();
        settle();
        p->grab().save(keep + "/parametric_grid.png");
    }
    p->close();
}

}  // namespace vexa::test
