/*
 * Installs two callbacks on the command module and binds the "acFor" command to the first.
 * openFormula builds a FormulaWindow inside the frame's MDI area, and runGroup runs a whole group.
 * Both read the catalog context when they are called and quietly do nothing when it has no db or
 * dm. The formula windows send their group runs back through cm.runGroup, which is looked up at
 * run time, so replacing that callback later also changes what windows that are already open do.
 */
#include "shell/formula_editor_hook.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "catalog/catalog_context.h"
#include "shell/command_module.h"
#include "store/settings.h"
#include "workflows/formula_window.h"
#include "workflows/group_run_dialog.h"

namespace vexa {

void registerFormulaEditor(CommandModule& cm, QtRequestSink& sink,
                           std::function<std::string()> databaseName,
                           std::function<void(FormulaWindow&)> opened) {
    // cm and sink are captured by reference and must outlive the callback and every window it
    // opens; databaseName and opened are held as copies.
    cm.openFormula = [&cm, &sink, databaseName, opened](int formula, int group) {
        CatalogContext& ctx = catalogContext();
        if (!ctx.db || !ctx.dm) return;
        // The frame is the command module's parent; when that parent is not a QMainWindow, or it
        // holds no QMdiArea, no window is created.
        auto* main = qobject_cast<QMainWindow*>(cm.parent());
        QMdiArea* area = main ? main->findChild<QMdiArea*>() : nullptr;
        if (!area) return;
        // The window has no parent until addSubWindow below, which then owns it through the
        // sub-window frame.
        auto* w = new FormulaWindow(ctx.database(), ctx.services(), sink, SisOpc().RO);
        if (databaseName) w->editor().databaseName = databaseName();
        w->editor().identity = ReportIdentity{SisOpc().Nombre, SisOpc().Compania, SisOpc().Granja};
        // The callback reads cm.runGroup on each call, so a window uses whatever runGroup is
        // installed at the moment it runs a group.
        w->runGroup = [&cm](int g) {
            if (cm.runGroup) cm.runGroup(g);
        };
        w->openFormula(formula, group);
        // This runs after the formula is loaded but before the window is shown, so the caller can
        // still adjust it.
        if (opened) opened(*w);
        QMdiSubWindow* frame = area->addSubWindow(w);
        // Closing the frame deletes it along with the formula window inside it.
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->setWindowIcon(main->windowIcon());
        frame->showMaximized();
        area->setActiveSubWindow(frame);
    };
    cm.runGroup = [&cm, &sink, databaseName](int group) {
        CatalogContext& ctx = catalogContext();
        // A group number of zero or less is ignored, so there is nothing to run for an editor with
        // no group.
        if (!ctx.db || !ctx.dm || group <= 0) return;
        GroupRunSetup setup;
        if (databaseName) setup.databaseName = databaseName();
        setup.identity = ReportIdentity{SisOpc().Nombre, SisOpc().Compania, SisOpc().Granja};
        setup.storeResults = !SisOpc().RO;  // as F9: the read-only mode stores nothing
        // qobject_cast gives a null parent when the module's parent is not a widget.
        runWholeGroup(qobject_cast<QWidget*>(cm.parent()), ctx.services(), sink, group, setup);
    };
    // "&Fórmula": an editor with no formula.
    cm.setHandler("acFor", [&cm] {
        // The call goes through the member, so an openFormula that has been replaced is the one
        // used; 0, 0 asks for no formula and no group.
        if (cm.openFormula) cm.openFormula(0, 0);
    });
}

}  // namespace vexa
