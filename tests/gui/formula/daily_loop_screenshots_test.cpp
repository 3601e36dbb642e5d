// Pictures for a person to look at, and for the user guide: the main window, the ingredients
// and their values, a formula's results and its ration as a manual mix, the comparison of a whole
// group's run after a price change, a formula's results greyed once out of date, and the title
// marking unsaved changes (as the window system has it, read with xprop). Run by hand under a
// display:
//   VEXA_SCREENSHOTS=/some/folder LC_ALL=es_ES.UTF-8 xvfb-run -s '-screen 0 1024x768x24'
//       vexa_gui_tests --gtest_also_run_disabled_tests --gtest_filter='DailyLoopScreenshots*'
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>

#include "catalog/request_event.h"
#include "engine/text_format.h"
#include "gui_fixture.h"
#include "shell/application.h"
#include "shell/command_module.h"
#include "shell/main_window.h"
#include "workflows/formula_window.h"
#include "workflows/group_run_dialog.h"
#include "workflows/parametric_window.h"

namespace vexa::test {

TEST(DailyLoopScreenshots, DISABLED_ComparisonStaleResultsAndTitle) {
    const QString out = qEnvironmentVariable("VEXA_SCREENSHOTS");
    ASSERT_FALSE(out.isEmpty());
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    DialogsScope scope(dialogs);
    std::filesystem::path docs = std::filesystem::path(tmp.path().toStdString()) / "Documentos";
    std::filesystem::create_directories(docs);
    // Numbers as the program shows them in this locale.
    const NumberFormat saved = reportNumberFormat();
    setReportNumberFormat(localeNumberFormat(QLocale()));
    VexaApp app(AppFolders{docs, docs / "VEXA.INI"});
    app.createSampleIfFirstStart();
    ASSERT_TRUE(app.openStartupWorkspace({}));
    MainWindow& w = app.createMainWindow();
    w.setGeometry(0, 0, 1024, 768);
    w.show();
    auto settle = [] {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(10);
        }
    };
    auto shoot = [&](QWidget* widget, const QString& name) {
        settle();
        widget->grab().save(out + "/" + name + ".png");
    };
    settle();
    // The windows of a first day, each filling the main window.
    auto shootWindow = [&](WindowKind kind, const QString& name) {
        ChildWindow* child = w.commands().openOrActivate(kind);
        ASSERT_NE(child, nullptr) << name.toStdString();
        if (QMdiSubWindow* sub = w.mdiArea()->activeSubWindow()) sub->showMaximized();
        shoot(&w, name);
    };
    shootWindow(WindowKind::LR, "main_window");
    shootWindow(WindowKind::Ins, "ingredients");
    shootWindow(WindowKind::Vals, "ingredient_values");
    w.commands().closeAllChildren();
    settle();
    {
        postRequest(&w, kAppCmdEvent, kAppOpenFormula, packLowHigh(1, 1));
        settle();
        auto* f = qobject_cast<FormulaWindow*>(w.mdiArea()->activeSubWindow()->widget());
        ASSERT_NE(f, nullptr);
        w.mdiArea()->activeSubWindow()->showMaximized();
        f->runMix();
        shoot(&w, "results");
        // the price of the first ingredient it leaves out, moved exactly
        if (ParametricWindow* p = f->openParametric()) {
            MemoryReportDocument doc;
            MemoryMixObject now(doc, p->formula());
            now.Mix();
            for (const TInsumo& it : now.Ingredients)
                if (it.Cantidad.isZero() && it.Min.isZero() && !it.NoPriceFloor &&
                    p->choose({ParameterKind::Price, it.Codigo}))
                    break;
            p->resize(1000, 740);
            p->run();
            shoot(p, "parametric");
            p->close();
        }
        // its ration as a manual mix
        f->action("Crear &mezcla")->trigger();
        settle();
        if (QMdiSubWindow* sub = w.mdiArea()->activeSubWindow()) sub->showMaximized();
        shoot(&w, "manual_mix");
        w.commands().closeAllChildren();
        settle();
    }
    // A first run of the group, a dearer maize, the group again.
    w.commands().runGroup(1);
    settle();
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<GroupComparisonDialog*>(t)) d->close();
    app.workspace().database()->exec(
        "UPDATE Val SET Valor = 0.9 WHERE Nut = 1 AND Ins = (SELECT Codigo FROM Ins WHERE "
        "Nombre = 'Maíz amarillo')");
    app.workspace().setModified();
    w.commands().runGroup(1);
    settle();
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<GroupComparisonDialog*>(t); d && d->isVisible())
            shoot(d, "group_comparison");
    shoot(&w, "formulas_after_group_run");
    // The title as the window system shows it (a grab has no title bar).
    {
        QProcess xprop;
        xprop.start("xprop", {"-id", QString::number(w.winId()), "_NET_WM_NAME"});
        xprop.waitForFinished(5000);
        QFile title(out + "/title_unsaved.txt");
        if (title.open(QIODevice::WriteOnly)) title.write(xprop.readAllStandardOutput());
    }
    // A formula run, then a price changed: its results greyed.
    postRequest(&w, kAppCmdEvent, kAppOpenFormula, packLowHigh(1, 1));
    settle();
    auto* f = qobject_cast<FormulaWindow*>(w.mdiArea()->activeSubWindow()->widget());
    ASSERT_NE(f, nullptr);
    f->runMix();
    settle();
    app.workspace().database()->exec(
        "UPDATE Val SET Valor = 0.3 WHERE Nut = 1 AND Ins = (SELECT Codigo FROM Ins WHERE "
        "Nombre = 'Maíz amarillo')");
    f->childRequest(kChildValuesChanged, 0);
    shoot(&w, "stale_results");
    f->findChild<QTabWidget*>()->setCurrentIndex(1);
    shoot(&w, "stale_restrictions");
    app.shutdown();
    setReportNumberFormat(saved);
}

}  // namespace vexa::test
