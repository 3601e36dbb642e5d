// "Deshacer" and "Rehacer" driven as a user would: a restriction deleted in the formula editor
// (no confirmation asked) comes back with Ctrl+Z and F9 gives the first result again; a price
// typed in "Precios" is undone and redone; "Guardar como" empties the history.
#include "answering.h"
#include "sample_app_fixture.h"

#include "catalog/value_dialogs.h"
#include "catalog/value_windows.h"

#include <QTest>
#include <QUndoStack>

namespace vexa::test {

namespace {

std::string restrictionRows(VexaApp& app) {
    Statement st = app.workspace().database()->prepare(
        "SELECT group_concat(LR || ':' || CNI || ':' || ifnull(Min, '') || ':' || ifnull(Max, "
        "''), ' ') FROM (SELECT * FROM RNu ORDER BY LR, CNI)");
    return st.step() ? st.getText(0) : std::string();
}

}  // namespace

using UndoGui = SampleApp;

TEST_F(UndoGui, ADeletedRestrictionComesBackAndTheRunGivesTheFirstResult) {
    MainWindow& w = start();
    QAction* undo = w.findChild<QAction*>("acDeshacer");
    QAction* redo = w.findChild<QAction*>("acRehacer");
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(undo->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(redo->shortcut(), QKeySequence("Ctrl+Y"));
    EXPECT_FALSE(undo->isEnabled());

    FormulaWindow* f = openFormula(w, 1, 1);
    ASSERT_NE(f, nullptr);
    f->runMix();
    settle();
    const std::string cost = query("SELECT printf('%.4f', Valor) AS x FROM LR WHERE Codigo = 1");
    const std::string rows = restrictionRows(*app);
    const int nutrients = f->nutrientGrid()->rowCount();
    app->undoStack().clear();  // the run's stored results are a step too; start after them

    // "Borrar" on the protein row: no question, the row is gone.
    f->nutrientGrid()->setCurrentCell(1, 0);
    f->action("nut:&Borrar")->trigger();
    settle();
    ASSERT_EQ(f->nutrientGrid()->rowCount(), nutrients - 1);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(undo->text().startsWith("&Deshacer el cambio en ")) << undo->text().toStdString();

    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(restrictionRows(*app), rows);
    EXPECT_EQ(f->nutrientGrid()->rowCount(), nutrients);  // the open editor shows it again
    EXPECT_TRUE(redo->isEnabled());
    f->runMix();
    settle();
    EXPECT_EQ(query("SELECT printf('%.4f', Valor) AS x FROM LR WHERE Codigo = 1"), cost);

    // Redone, the row is gone again; undone, back.
    app->undoStack().clear();
    f->nutrientGrid()->setCurrentCell(1, 0);
    f->action("nut:&Borrar")->trigger();
    settle();
    undo->trigger();
    settle();
    redo->trigger();
    settle();
    EXPECT_EQ(f->nutrientGrid()->rowCount(), nutrients - 1);
    undo->trigger();
    settle();
    EXPECT_EQ(restrictionRows(*app), rows);
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(UndoGui, APriceIsUndoneAndRedoneAndSaveAsEmptiesTheHistory) {
    MainWindow& w = start();
    QAction* undo = w.findChild<QAction*>("acDeshacer");
    QAction* redo = w.findChild<QAction*>("acRehacer");
    w.commands().action("acPrec")->trigger();
    settle();
    auto* prices = active<NutrientValuesWindow>(w);
    ASSERT_NE(prices, nullptr);
    prices->grid()->setCurrentIndex(prices->model()->index(0, 0));
    const QString before = prices->model()->displayText(0, 1);
    {
        Answering<ValueDialog> answer([](ValueDialog* d) {
            d->value->setValue(7.125);
            d->accept();
        });
        prices->action("DataSetEdit1")->trigger();
        settle();
        ASSERT_EQ(answer.count, 1);
    }
    const QString typed = prices->model()->displayText(0, 1);
    ASSERT_NE(typed, before);
    undo->trigger();
    settle();
    EXPECT_EQ(prices->model()->displayText(0, 1), before);  // the list shows it at once
    redo->trigger();
    settle();
    EXPECT_EQ(prices->model()->displayText(0, 1), typed);
    EXPECT_TRUE(undo->isEnabled());

    dialogs.files = {(docs / "Otra.vxf").string()};
    w.commands().action("acGuardarcomo")->trigger();
    settle();
    ASSERT_EQ(app->workspace().currentFile(), (docs / "Otra.vxf").string());
    EXPECT_EQ(app->undoStack().count(), 0);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace vexa::test
