// "Formular todo el grupo" driven as a user would: the formulas window runs its group, a
// price is changed in "Precios", the group runs again and the comparison's row of a formula
// that changed shows the new cost; the comparison goes to a spreadsheet; the formula editor
// runs its own group from its menu.
#include "answering.h"
#include "sample_app_fixture.h"

#include "catalog/value_dialogs.h"
#include "catalog/value_windows.h"
#include "engine/text_format.h"
#include "importer/spreadsheet.h"
#include "reports/grid_export.h"
#include "workflows/formulas_window.h"
#include "workflows/group_run_dialog.h"
#include "workflows/report_view.h"

#include <QApplication>

namespace vexa::test {

namespace {

// The comparison the last group run left open.
GroupComparisonDialog* comparison() {
    GroupComparisonDialog* last = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<GroupComparisonDialog*>(w); d && d->isVisible()) last = d;
    return last;
}

}  // namespace

using GroupRunGui = SampleApp;

TEST_F(GroupRunGui, APriceChangedInPricesShowsInTheGroupsComparison) {
    MainWindow& w = start();
    w.commands().action("acLR")->trigger();
    settle();
    auto* formulas = active<FormulasWindow>(w);
    ASSERT_NE(formulas, nullptr);
    formulas->groupBox()->setCurrentIndex(formulas->groupBox()->findText("Pollos de engorde"));
    settle();
    QAction* wholeGroup = formulas->action("acFormGrupo");
    ASSERT_NE(wholeGroup, nullptr);
    ASSERT_TRUE(wholeGroup->isEnabled());
    wholeGroup->trigger();
    settle();
    GroupComparisonDialog* first = comparison();
    ASSERT_NE(first, nullptr);
    const size_t formulaCount = first->run().rows.size();
    ASSERT_GT(formulaCount, 1u);
    first->close();
    settle();

    // "Precios": maize, the ration's main ingredient, at 0.9 a kg.
    w.commands().action("acPrec")->trigger();
    settle();
    auto* prices = active<NutrientValuesWindow>(w);
    ASSERT_NE(prices, nullptr);
    int row = -1;
    for (int r = 0; r < prices->model()->rowCount(); ++r)
        if (prices->model()->displayText(r, 0) == "Maíz amarillo") row = r;
    ASSERT_GE(row, 0);
    prices->grid()->setCurrentIndex(prices->model()->index(row, 0));
    {
        Answering<ValueDialog> answer([](ValueDialog* d) {
            d->value->setValue(0.9);
            d->accept();
        });
        prices->action("DataSetEdit1")->trigger();
        settle();
        ASSERT_EQ(answer.count, 1);
    }

    w.mdiArea()->setActiveSubWindow(w.mdiArea()->subWindowList().front());
    settle();
    formulas = active<FormulasWindow>(w);
    ASSERT_NE(formulas, nullptr);
    formulas->action("acFormGrupo")->trigger();
    settle();
    GroupComparisonDialog* second = comparison();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->run().rows.size(), formulaCount);
    const GroupRunRow& starter = second->run().rows.front();
    ASSERT_TRUE(starter.before && starter.after);
    EXPECT_GT(*starter.after, *starter.before + 0.001);
    // The row as the user reads it: the name, both costs and the difference with its sign.
    const std::string text = second->report()->reportText();
    const std::string name = starter.name.substr(0, 25);
    const size_t at = text.find(name);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(line.find(formatText("%.4f", {*starter.before})), std::string::npos) << line;
    EXPECT_NE(line.find(formatText("%.4f", {*starter.after})), std::string::npos) << line;
    EXPECT_NE(line.find("+"), std::string::npos) << line;
    // Stored as F9 stores it: the formulas list shows the new cost.
    EXPECT_EQ(query("SELECT printf('%.4f', Valor) AS x FROM LR WHERE Codigo = " +
                    std::to_string(starter.formula)),
              QString::number(*starter.after, 'f', 4).toStdString());

    // The comparison as a spreadsheet.
    gridExportFolder() = tmp.filePath("Reportes");
    exportOpener() = [](const QString&) { return true; };
    const QString file = second->exportToExcel();
    ASSERT_FALSE(file.isEmpty());
    const importer::Sheet sheet = importer::readSheet(file.toStdString());
    EXPECT_EQ(sheet.at(0, 2).text, "Costo anterior ($/kg)");
    EXPECT_EQ(sheet.at(1, 1).text, starter.name);
    EXPECT_NEAR(sheet.at(1, 3).number, *starter.after, 1e-9);
    second->close();

    // The formula editor runs its own group from its menu.
    FormulaWindow* f = openFormula(w, starter.formula, 1);
    ASSERT_NE(f, nullptr);
    QAction* fromEditor = f->action("Formular todo el &grupo");
    ASSERT_NE(fromEditor, nullptr);
    ASSERT_TRUE(fromEditor->isEnabled());
    fromEditor->trigger();
    settle();
    ASSERT_NE(comparison(), nullptr);
    EXPECT_EQ(comparison()->run().group, 1);
    EXPECT_TRUE(dialogs.errors.empty());
    comparison()->close();
    exportOpener() = nullptr;
}

}  // namespace vexa::test
