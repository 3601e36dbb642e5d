/*
 * Registers the window factories for the LR and Groups kinds. Each factory builds its window from
 * the catalog context at the moment it is asked for one.
 */
#include "shell/formula_lists.h"

#include "catalog/catalog_context.h"
#include "shell/command_module.h"
#include "workflows/formulas_window.h"
#include "workflows/groups_window.h"

namespace vexa {

void registerFormulaLists(CommandModule& cm, QtRequestSink& sink) {
    cm.registerWindow(WindowKind::LR, [&cm, &sink] {
        CatalogContext& ctx = catalogContext();
        auto* w = new FormulasWindow(ctx.database(), ctx.services(), sink);
        // Group runs go to cm.runGroup as it is at call time, so the module must outlive the
        // window.
        w->runGroup = [&cm](int group) {
            if (cm.runGroup) cm.runGroup(group);
        };
        // The actions are set up before the window is handed back to the module.
        w->updateActions();
        return w;
    });
    cm.registerWindow(WindowKind::Groups, [&sink] {
        CatalogContext& ctx = catalogContext();
        return new GroupsWindow(ctx.database(), ctx.services(), sink);
    });
}

}  // namespace vexa
