/*
 * Turns the command table into Qt actions and routes each triggered action either to a named
 * handler or, when it has none, to the window-opening switch keyed by the action's tag. Child
 * windows live in one slot per kind. A slot is filled on demand through a registered factory and
 * emptied when its window reports closing or all windows are closed. Availability is recomputed
 * after every handler, factory or activation change: a window command needs a factory for its
 * kind, and any other command needs a handler. Read-only mode and activation codes can still
 * switch a command off. Requests from child windows and companion programs reach handleRequest as
 * a code plus a 64-bit argument, which for some codes carries two ints in its halves.
 */
#include "shell/command_module.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>
#include <QShortcut>

#include "catalog/click_sound.h"
#include "catalog/dialogs.h"
#include "catalog/qt_dialogs.h"
#include "catalog/requests.h"
#include "shell/command_table.h"
#include "shell/companions.h"
#include "shell/help_guide.h"
#include "store/undo_journal.h"
#include "catalog/mdi_tiling.h"
#include "shell/workspace_service.h"

namespace vexa {

namespace {

// Which command opens each window kind, and which activation code disables which command.
const QMap<QString, WindowKind>& windowCommands() {
    // updateAvailability reads this map: a listed command is enabled only once its window kind has
    // a factory. acCN and acCN1 share the Vals window, and acPrec and acCxN share ValN.
    static const QMap<QString, WindowKind> m = {
        {"acNut", WindowKind::Nut},   {"acIns", WindowKind::Ins},     {"acCat", WindowKind::Groups},
        {"acPrec", WindowKind::ValN}, {"acFor", WindowKind::For},     {"acCN", WindowKind::Vals},
        {"acCN1", WindowKind::Vals},  {"acCxN", WindowKind::ValN},    {"acLR", WindowKind::LR},
        {"acMM", WindowKind::MM},     {"acMMI", WindowKind::MManual}, {"acRel", WindowKind::Rel},
    };
    return m;
}

// Maps an activation code to the one command it can switch off; kActLR maps to acFor, not acLR.
// Any other code gives an empty name, which setActivation ignores.
QString activationCommand(int code) {
    switch (code) {
        case kActNut:
            return "acNut";
        case kActIns:
            return "acIns";
        case kActVals:
            return "acCN";
        case kActCat:
            return "acCat";
        case kActLR:
            return "acFor";
        case kActValN:
            return "acCxN";
        case kActMM:
            return "acMM";
        case kActRel:
            return "acRel";
    }
    return {};
}

// Main commands that change data; off in read-only mode.
const QSet<QString>& readOnlyDisabled() {
    // Applied after the factory or handler test, so these two commands stay off in read-only mode
    // even once a handler is set.
    static const QSet<QString> s = {"acNuevo", "acBDE"};
    return s;
}

}  // namespace

CommandModule::CommandModule(WorkspaceService& ws, QMainWindow* main, QMdiArea* area)
    : QObject(main), ws_(ws), main_(main), area_(area) {
    // Companion programs and the guide are looked for next to the executable, unless a caller
    // later overwrites this public field.
    programFolder = QCoreApplication::applicationDirPath();
    createActions();
    // Right after construction only the table commands with a built-in handler are on; window
    // commands wait for registerWindow and the rest wait for setHandler.
    updateAvailability();
    // F1 anywhere in the program: the guide at the section of the window in front.
    if (main_) {
        auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), main_);
        // The application-wide context lets F1 fire from dialogs and other top-level windows as
        // well, not only while the main window has focus.
        f1->setContext(Qt::ApplicationShortcut);
        connect(f1, &QShortcut::activated, this, &CommandModule::helpForActiveWindow);
    }
}

QString CommandModule::helpSectionOfActiveWindow() const {
    // A modal dialog wins, then the active top-level window. When that is the main window or
    // nothing, the active child's widget is used, and with no child the main window itself.
    const QWidget* front = QApplication::activeModalWidget();
    if (!front) front = QApplication::activeWindow();
    if (!front || front == main_) {
        QMdiSubWindow* sub = area_ ? area_->activeSubWindow() : nullptr;
        front = sub ? sub->widget() : main_;
    }
    return helpAnchorFor(front);
}

void CommandModule::helpForActiveWindow() {
    try {
        openHelpAt(programFolder, helpSectionOfActiveWindow());
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
    }
}

CommandModule::~CommandModule() = default;

void CommandModule::createActions() {
    // One action per table row, owned by this module, with the command name as object name and the
    // tag as data for acCatExecute. A row with an empty hint gets its caption without '&' as
    // tooltip: "Re&laciones" becomes "Relaciones".
    for (const CommandSpec& c : commandTable()) {
        QString name = c.name;
        auto* a = new QAction(QString::fromUtf8(c.caption), this);
        a->setObjectName(name);
        if (*c.shortcut) a->setShortcut(QKeySequence(c.shortcut));
        a->setToolTip(*c.hint ? QString::fromUtf8(c.hint)
                              : QString::fromUtf8(c.caption).remove('&'));
        a->setStatusTip(QString::fromUtf8(c.hint));
        a->setData(c.tag);
        // The lambda captures the name, not a handler, so run looks the handler up at trigger time
        // and a later setHandler takes effect without reconnecting.
        connect(a, &QAction::triggered, this, [this, name] { run(name); });
        actions_.insert(name, a);
    }
    // Both carry Ctrl+F; only the formulas list keeps it, as the menu shows.
    actions_["acFor"]->setShortcut({});

    handlers_["acSalir"] = [this] { main_->close(); };
    handlers_["acChgDB"] = [] {};
    // Caption and status bar show the file the workspace is in now, whatever happened.
    handlers_["acAbrir"] = [this] {
        ws_.openWithDialog();
        emit captionRefresh();
    };
    handlers_["acNuevo"] = [this] {
        ws_.createWithDialog();
        emit captionRefresh();
    };
    handlers_["acGuardar"] = [this] {
        ws_.save();
        emit captionRefresh();
    };
    handlers_["acGuardarcomo"] = [this] {
        // The file is noted before saveAs, so afterSaveAs runs only when the workspace really
        // moved: a cancelled dialog or a save to the same path skips it.
        const std::string before = ws_.connected() ? ws_.currentFile() : std::string();
        ws_.saveAs();
        if (afterSaveAs && ws_.connected() && ws_.currentFile() != before) afterSaveAs();
        emit captionRefresh();
    };
    handlers_["acImport"] = [this] { acImportExecute(); };
    handlers_["acLotes"] = [this] { acLotesExecute(); };
    handlers_["WindowCascade1"] = [this] { area_->cascadeSubWindows(); };
    handlers_["WindowTileHorizontal1"] = [this] { tile(false); };
    handlers_["WindowTileVertical1"] = [this] { tile(true); };
    handlers_["WindowClose1"] = [this] {
        if (auto* w = area_->activeSubWindow()) w->close();
    };
    handlers_["WindowArrange1"] = [this] {
        // Minimised windows line up along the bottom edge.
        int x = 0;
        // With three minimised windows 160 pixels wide, they land at x = 0, 160 and 320, each with
        // its bottom edge on the viewport's bottom.
        for (QMdiSubWindow* w : area_->subWindowList()) {
            if (!w->isMinimized()) continue;
            w->move(x, area_->viewport()->height() - w->height());
            x += w->width();
        }
    };
    handlers_["WindowMinimizeAll1"] = [this] {
        for (QMdiSubWindow* w : area_->subWindowList()) w->showMinimized();
    };
    handlers_["HelpContents1"] = [this] { openHelp(programFolder, HelpPage::Contents); };
    handlers_["HelpTopicSearch1"] = [this] { openHelp(programFolder, HelpPage::TopicSearch); };
    handlers_["HelpOnHelp1"] = [this] { openHelp(programFolder, HelpPage::HelpOnHelp); };
}

void CommandModule::setHandler(const QString& name, std::function<void()> fn) {
    // A handler given to a window command wins over the tag switch in execute, although that
    // command's availability still follows its factory.
    handlers_[name] = std::move(fn);
    updateAvailability();
}

void CommandModule::run(const QString& name) {
    // The click is played before the command runs, so it is heard even when the command then
    // fails.
    SonidoClic();
    try {
        // Any exception from a handler, such as a companion program that cannot be found, becomes
        // an error message instead of leaving the slot.
        execute(name);
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
    }
}

// Handlers come first. Without one, the action's tag picks a window; a name with neither a handler
// nor an action does nothing.
void CommandModule::execute(const QString& name) {
    auto h = handlers_.find(name);
    if (h != handlers_.end()) {
        (*h)();
        return;
    }
    if (QAction* a = actions_.value(name)) acCatExecute(a->data().toInt());
}

void CommandModule::acCatExecute(int tag) {
    // Tags follow the command table: acPrec (4) and acCxN (7) both open ValN, but only 4 narrows
    // it. acCN and acCN1 (6) both open Vals. Tags 3, 9 and 11 also fall to the default.
    switch (tag) {
        case 0:
            openOrActivate(WindowKind::Nut);
            break;
        case 1:
            openOrActivate(WindowKind::Ins);
            break;
        case 2:
            openOrActivate(WindowKind::Groups);
            break;
        case 4:
            // -1: price items only, the workspace's price item selected.
            if (ChildWindow* w = openOrActivate(WindowKind::ValN)) w->selectItem(-1);
            break;
        case 5:
            openOrActivate(WindowKind::For);
            break;
        case 6:
            openOrActivate(WindowKind::Vals);
            break;
        case 7:
            openOrActivate(WindowKind::ValN);
            break;
        case 8:
            openOrActivate(WindowKind::LR);
            break;
        case 12:
            openOrActivate(WindowKind::MM);
            break;
        case 13:
            openOrActivate(WindowKind::MManual);
            break;
        case 14:
            openOrActivate(WindowKind::Rel);
            break;
        default:
            break;  // 10 does nothing
    }
}

void CommandModule::registerWindow(WindowKind kind, Factory factory) {
    // Replacing a factory does not touch an open window of that kind; the slot keeps it until it
    // closes.
    factories_[kind] = std::move(factory);
    updateAvailability();
}

void CommandModule::updateAvailability() {
    for (auto it = actions_.begin(); it != actions_.end(); ++it) {
        const QString& name = it.key();
        bool available;
        if (windowCommands().contains(name))
            available = factories_.contains(windowCommands()[name]);
        else
            available = handlers_.contains(name);
        // Read-only mode allows no change of any kind: no new (empty, unusable) workspace and
        // no tool that writes values. The properties dialog still opens, to be read.
        if (ws_.readOnly() && readOnlyDisabled().contains(name)) available = false;
        // An activation entry keeps a command off even when its window is registered; names never
        // entered read as false and stay enabled.
        it.value()->setEnabled(available && !disabledByActivation_.value(name));
    }
    // Overrides the loop's result for this command: it follows only whether a child window is
    // active.
    actions_["WindowClose1"]->setEnabled(area_ && area_->activeSubWindow());
}

ChildWindow* CommandModule::slot(WindowKind kind) const {
    // The slot is a QPointer, so a window deleted since it opened reads as null, and
    // openOrActivate then builds a new one.
    return slots_.value(kind).data();
}

QMdiSubWindow* CommandModule::frameOf(ChildWindow* w) const {
    for (QMdiSubWindow* s : area_->subWindowList())
        if (s->widget() == w) return s;
    return nullptr;
}

ChildWindow* CommandModule::openOrActivate(WindowKind kind) {
    ChildWindow* w = slot(kind);
    if (!w) {
        auto f = factories_.find(kind);
        if (f == factories_.end()) return nullptr;
        // A factory may decline by returning null; the slot then stays empty and the caller gets
        // null.
        w = (*f)();
        if (!w) return nullptr;
        slots_[kind] = w;
        QMdiSubWindow* frame = area_->addSubWindow(w);
        // Closing the frame deletes the window, which nulls the slot's QPointer.
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->setWindowIcon(main_->windowIcon());
        frame->showMaximized();
        area_->setActiveSubWindow(frame);
        return w;
    }
    QMdiSubWindow* frame = frameOf(w);
    // A window that is in the slot but has no frame in the area is returned as it is, without
    // being shown or activated.
    if (!frame) return w;
    if (frame->isMinimized())
        frame->showMaximized();
    else
        frame->show();
    frame->raise();
    area_->setActiveSubWindow(frame);
    return w;
}

void CommandModule::setActivation(int code, bool enable) {
    QString name = activationCommand(code);
    if (name.isEmpty()) return;
    // enable false stores true. For example, setActivation(kActLR, false) switches acFor off until
    // the same code is enabled again or all windows close.
    disabledByActivation_[name] = !enable;
    updateAvailability();
}

void CommandModule::broadcast(int code, qint64 arg) {
    QList<QMdiSubWindow*> list = area_->subWindowList(QMdiArea::CreationOrder);
    // Goes from the newest window to the oldest and sends each event synchronously. The events
    // processed in between may close or open windows, so the list is read again after each one.
    for (int i = list.size() - 1; i >= 0; --i) {
        if (!list[i]) continue;
        if (auto* w = qobject_cast<ChildWindow*>(list[i]->widget())) {
            RequestEvent e(kChildCmdEvent, code, arg);
            QCoreApplication::sendEvent(w, &e);
        }
        QCoreApplication::processEvents();
        list = area_->subWindowList(QMdiArea::CreationOrder);
        // Keeps the index inside a list that shrank: with five windows, if two close while i is 4,
        // i becomes 3 and the loop's decrement continues at index 2.
        if (i > list.size()) i = list.size();
    }
}

void CommandModule::closeAllChildren() {
    // The shared tables are closed through the optional hook before any window closes.
    if (closeSharedTables) closeSharedTables();
    // A request handled between two closes may open a window (the formulas window of the
    // start-up): it must not outlive the workspace either.
    for (int pass = 0; pass < 3; ++pass) {
        QList<QMdiSubWindow*> list = area_->subWindowList(QMdiArea::CreationOrder);
        if (list.isEmpty()) break;
        for (int i = list.size() - 1; i >= 0; --i) {
            QPointer<QMdiSubWindow> w = list[i];
            if (w) w->close();
            QCoreApplication::processEvents();
        }
        // Closed windows free themselves at the next turn of the loop; the slots must not wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Once the windows are gone, every activation disabling is dropped and availability is
    // recomputed, which also turns WindowClose1 off.
    slots_.clear();
    disabledByActivation_.clear();
    updateAvailability();
}

void CommandModule::tile(bool vertical) {
    QList<QMdiSubWindow*> list;
    // Minimised windows keep their place. Prepending reverses the activation history, so the
    // rectangles are handed out in the reverse of that history order.
    for (QMdiSubWindow* w : area_->subWindowList(QMdiArea::ActivationHistoryOrder))
        if (!w->isMinimized()) list.prepend(w);
    std::vector<QRect> rects = tileRects(list.size(), area_->viewport()->rect(), vertical);
    for (int i = 0; i < list.size(); ++i) {
        // The frame is made normal first, since a maximised frame would not take the new geometry.
        list[i]->showNormal();
        list[i]->setGeometry(rects[i]);
    }
}

void CommandModule::workspaceChanged(const WorkspaceChanges& changes) {
    // Nothing happens for an empty change set or when there is no MDI area.
    if (changes.empty() || !area_) return;
    for (QMdiSubWindow* sub : area_->subWindowList())
        if (auto* w = qobject_cast<ChildWindow*>(sub->widget())) w->workspaceChanged(changes);
    // The formulas list's counts and costs, the groups' members.
    if (!changes.formulas.empty() || !changes.groups.empty())
        if (ChildWindow* w = slot(WindowKind::LR)) w->refreshInfo();
}

void CommandModule::handleRequest(int code, qint64 arg) {
    switch (code) {
        case kAppRefreshCaption:
            emit captionRefresh();
            break;
        case kAppStartupDone:
            // Start-up only posts these two requests, so the caption refresh and the formulas
            // window run after the events already queued. The -1 selects no formula and marks the
            // start for the ready message.
            postRequest(main_, kAppCmdEvent, kAppRefreshCaption, 0);
            postRequest(main_, kAppCmdEvent, kAppOpenFormulas, -1);
            break;
        case kAppBringToFront:
            if (main_->isMinimized()) main_->showNormal();
            main_->raise();
            main_->activateWindow();
            break;
        case kAppImportDone:
            importHandOff();
            break;
        case kAppActivation:
            setActivation(lowHalf(arg), highHalf(arg) != 0);
            break;
        case kAppWindowClosed:
            // arg is the closing window's reference. Entries whose window is already gone are
            // dropped in the same pass.
            for (auto it = slots_.begin(); it != slots_.end();) {
                if (!it.value() || it.value()->reference() == arg)
                    it = slots_.erase(it);
                else
                    ++it;
            }
            updateAvailability();
            break;
        case kAppOpenFormulas:
            if (ChildWindow* w = openOrActivate(WindowKind::LR); w && arg != -1) w->selectItem(arg);
            // The start's benchmark (and any script that drives the program) is told when the
            // formulas window is up and the events its opening posted are handled.
            if (arg == -1 && qEnvironmentVariableIsSet("VEXA_TELL_READY"))
                QTimer::singleShot(0, this, [] {
                    std::fputs("vexa: listo\n", stdout);
                    std::fflush(stdout);
                });
            break;
        case kAppOpenMixList:
            if (ChildWindow* w = openOrActivate(WindowKind::MM)) w->selectItem(arg);
            break;
        case kAppShowIngredientValues:
            if (ChildWindow* w = openOrActivate(WindowKind::Vals)) w->selectItem(arg);
            break;
        case kAppCloseAll:
            closeAllChildren();
            break;
        case kAppOpenFormula:
            if (openFormula) openFormula(lowHalf(arg), highHalf(arg));
            break;
        case kAppRefreshWindow:
            // arg 1 refreshes the Ins window, kRefreshValues goes to every window, 3 and 4 refresh
            // the formulas list (3 also reaches the hook), and any other value reaches only the
            // hook.
            if (arg == 1) {
                if (ChildWindow* w = slot(WindowKind::Ins)) w->refreshInfo();
            } else if (arg == kRefreshValues) {
                broadcast(kChildValuesChanged);
            } else if (arg == 3 || arg == 4) {
                // The formulas window reads its counts and its group box again alike.
                if (ChildWindow* w = slot(WindowKind::LR)) w->refreshInfo();
                if (arg == 3 && refreshWindow) refreshWindow(3);
            } else if (refreshWindow) {
                refreshWindow(static_cast<int>(arg));
            }
            break;
        case kAppOpenMix:
            if (openMix) openMix(lowHalf(arg), highHalf(arg));
            break;
        case kAppBeforeSave:
            broadcast(kChildBeforeSave);
            break;
        case kAppLeaveSideBySide:
            broadcast(kChildLeaveSideBySide);
            break;
        case kAppFollowIngredient:
            if (ChildWindow* w = slot(WindowKind::Vals)) w->selectItem(arg);
            break;
        case kAppSelectNutrient:
            if (ChildWindow* w = openOrActivate(WindowKind::ValN)) w->selectItem(arg);
            break;
        default:
            break;
    }
}

void CommandModule::acImportExecute() {
    // Without the block the converter still runs; it just cannot hand back.
    share_.create(static_cast<std::uint32_t>(main_->winId()));
    QString program = findCompanion(programFolder, "kel2db");
    if (program.isEmpty()) throw std::runtime_error("No existe el programa kel2db.Exe");
    companionLauncher()(program, {});
}

void CommandModule::importHandOff() {
    // The program comes to the front before the question, and the file and the offer are read
    // before release drops the block.
    handleRequest(kAppBringToFront, 0);
    QString file = share_.importedFile();
    bool offer = share_.offerToOpen();
    share_.release();
    if (offer && dialogs().askYesNo("Se ha importado el archivo '" + file.toStdString() +
                                    "'. ¿Desea abrir este archivo?")) {
        ws_.open(file.toStdString());
    }
}

void CommandModule::openHandedOver(const QString& file) {
    // The queued call runs after the current handler returns. While a modal widget is up, it tries
    // again every 200 ms.
    QMetaObject::invokeMethod(
        this,
        [this, file] {
            // A file handed over while a question or a message is up waits for it to close,
            // so that one open never starts inside another.
            if (QApplication::activeModalWidget()) {
                QTimer::singleShot(200, this, [this, file] { openHandedOver(file); });
                return;
            }
            handleRequest(kAppBringToFront, 0);
            // A file that is already open only brings the program to the front. A failed open
            // becomes a message, and the caption is refreshed either way.
            if (QFileInfo(file) == QFileInfo(QString::fromStdString(ws_.currentFile()))) return;
            try {
                ws_.open(file.toStdString());
            } catch (const std::exception& e) {
                dialogs().showError(e.what());
            }
            emit captionRefresh();
        },
        Qt::QueuedConnection);
}

void CommandModule::acLotesExecute() {
    QString program = findCompanion(programFolder, "Lotexa");
    // A missing utility throws before the user is asked anything.
    if (program.isEmpty()) throw std::runtime_error("No existe el programa Lotexa.Exe");
    if (!dialogs().askYesNo("Esta operación cerrará la aplicación. ¿Desea terminar la sesión?"))
        return;
    // The workspace is closed (with its save question) before the utility starts: the utility
    // then reads the file as the user chose to leave it, and a Cancel starts nothing.
    const QString file = QString::fromStdString(ws_.currentFile());
    if (ws_.connected() && !ws_.close()) return;
    // One argument: the workspace path, kept whole whatever spaces it holds.
    companionLauncher()(program, {file});
    emit quitRequested();
}

}  // namespace vexa
