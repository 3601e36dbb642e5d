/*
 * Builds the application frame: an MDI area in the centre, menus and a tool bar built from the
 * command module's actions according to fixed tables, and three permanent status panels. While the
 * sub-window of a ChildWindow is active, its menus are inserted before "&Reportes" and its active
 * state follows whether it is minimised. The "&Ventana" window list and the recent-file entries
 * under "&Sistema" are rebuilt each time their menu is about to show. kAppCmdEvent requests are
 * dispatched to the command module, and closing the frame first asks the workspace to close.
 */
#include "shell/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QPainter>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "catalog/dialogs.h"
#include "catalog/request_event.h"
#include "shell/command_table.h"
#include "shell/startup.h"
#include "shell/workspace_service.h"
#include "store/recent_files.h"

namespace vexa {

namespace {

// The program's own picture for the frame and its child windows, drawn so that no file has
// to travel with the program.
QIcon programIcon() {
    // Three sizes are added so that Qt can pick the nearest one for each place the icon is drawn.
    QIcon icon;
    for (int size : {16, 32, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x4e, 0x79));
        // The corner radius is a sixth of the side, so about 5.3 px at 32.
        p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        QFont f = p.font();
        f.setBold(true);
        // The letter is three quarters of the side high: 12, 24 and 48 px.
        f.setPixelSize(size * 3 / 4);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, "V");
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace

MainWindow::MainWindow(WorkspaceService& ws, QWidget* parent) : QMainWindow(parent), ws_(ws) {
    // This object name is the key that helpAnchorFor maps to the "ventana" guide section.
    setObjectName("TfrmMain");
    setWindowIcon(programIcon());
    area_ = new QMdiArea(this);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setBackground(QColor(0x5b, 0x7f, 0xa6));
    setCentralWidget(area_);
    // The command module must exist before buildMenus and the tool bar, which take their actions
    // from it.
    commands_ = new CommandModule(ws_, this, area_);
    buildMenus();

    auto* bar = addToolBar("Herramientas");
    bar->setObjectName("toolBar");
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(32, 32));
    // Only pictures the style draws at full size: a title-bar picture would come out smaller
    // than its neighbours.
    QMap<QString, QStyle::StandardPixmap> icons = {
        {"acSalir", QStyle::SP_BrowserStop},
        {"acGuardar", QStyle::SP_DialogSaveButton},
        {"WindowClose1", QStyle::SP_DialogCloseButton},
        {"acLR", QStyle::SP_FileDialogDetailedView},
    };
    // A "-" entry becomes a separator; any other entry is an action name, and its icon comes from
    // the map above.
    for (const char* name : toolBarCommands()) {
        if (QString(name) == "-") {
            bar->addSeparator();
            continue;
        }
        QAction* a = commands_->action(name);
        a->setIcon(style()->standardIcon(icons.value(name)));
        bar->addAction(a);
    }

    // Only the third panel, which shows the current file, gets stretch 1, so it takes any spare
    // width.
    for (auto*& l : status_) {
        l = new QLabel(this);
        l->setMargin(2);
        statusBar()->addPermanentWidget(l, l == status_[2] ? 1 : 0);
    }
    connect(commands_, &CommandModule::captionRefresh, this, &MainWindow::refreshCaption);
    // This only sets the mark; it is cleared by refreshCaption, which applies ws_.modified().
    ws_.modifiedChanged = [this] { setWindowModified(true); };
    connect(commands_, &CommandModule::quitRequested, this, &MainWindow::close);
    connect(area_, &QMdiArea::subWindowActivated, this, &MainWindow::mergeChildMenus);
    // Never larger than the screen (a 1024 x 768 display, a desktop without a window manager
    // that would maximise it).
    QSize size(1100, 720);
    // For example, a 1024 x 768 screen with 728 px available gives 1024 x 720.
    if (const QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size());
    resize(size);
}

void MainWindow::buildMenus() {
    // Each item string is either "-" (a separator), "[Name" (opens a submenu), "]" (closes the
    // submenu) or an action name. So {"[Sub", "a", "]", "b"} puts a inside Sub and b back on the
    // top menu.
    for (const MenuSpec& m : mainMenus()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(m.title));
        topMenus_ << menu;
        if (QString::fromUtf8(m.title) == "&Sistema") {
            systemMenu_ = menu;
            connect(menu, &QMenu::aboutToShow, this, &MainWindow::fillRecentFiles);
        }
        QList<QMenu*> stack{menu};
        for (const char* item : m.items) {
            QString s = QString::fromUtf8(item);
            if (s == "-")
                stack.last()->addSeparator();
            else if (s.startsWith('['))
                stack << stack.last()->addMenu(s.mid(1));
            else if (s == "]")
                stack.removeLast();
            else
                stack.last()->addAction(commands_->action(s));
        }
        // Merged child menus are inserted in front of this action, so they sit just before
        // "&Reportes".
        if (QString(m.title) == "&Reportes") reportsMenuAction_ = menu->menuAction();
        if (QString(m.title) == "&Ventana") windowMenu_ = menu;
    }
    // This relies on mainMenus() including a "&Ventana" menu; the two fixed commands follow the
    // table's own items.
    windowMenu_->addAction(commands_->action("WindowArrange1"));
    windowMenu_->addAction(commands_->action("WindowMinimizeAll1"));
    connect(windowMenu_, &QMenu::aboutToShow, this, &MainWindow::fillWindowMenu);
}

// The match is on the full text, ampersand included, for example "&Editar".
QMenu* MainWindow::menu(const QString& title) const {
    for (QAction* a : menuBar()->actions())
        if (a->text() == title) return a->menu();
    return nullptr;
}

void MainWindow::fillWindowMenu() {
    // The fixed commands first, then one entry per open child window.
    const QList<QAction*> all = windowMenu_->actions();
    // Only entries marked windowEntry are removed, so the fixed commands stay; deleteLater keeps
    // the actions alive until control returns to the event loop.
    for (QAction* a : all)
        if (a->property("windowEntry").toBool()) windowMenu_->removeAction(a), a->deleteLater();
    // Creation order keeps each window's number stable however the windows are activated.
    QList<QMdiSubWindow*> list = area_->subWindowList(QMdiArea::CreationOrder);
    if (!list.isEmpty()) {
        QAction* sep = windowMenu_->addSeparator();
        sep->setProperty("windowEntry", true);
    }
    int n = 1;
    for (QMdiSubWindow* w : list) {
        QAction* a = windowMenu_->addAction(QString("&%1 %2").arg(n++).arg(w->windowTitle()));
        a->setProperty("windowEntry", true);
        a->setCheckable(true);
        a->setChecked(w == area_->activeSubWindow());
        // The QPointer makes an entry do nothing when its window closed after the menu was filled.
        connect(a, &QAction::triggered, this, [this, w = QPointer<QMdiSubWindow>(w)] {
            if (w) area_->setActiveSubWindow(w);
        });
    }
}

void MainWindow::mergeChildMenus(QMdiSubWindow* active) {
    ChildWindow* child = active ? qobject_cast<ChildWindow*>(active->widget()) : nullptr;
    // When the same child (or still no child) is activated again, only the close command needs
    // updating.
    if (child == activeChild_.data()) {
        commands_->action("WindowClose1")->setEnabled(active != nullptr);
        return;
    }
    // The old child is told it is inactive before its menus leave the bar.
    if (activeChild_) activeChild_->setActiveChild(false);
    for (QAction* a : mergedMenus_) menuBar()->removeAction(a);
    mergedMenus_.clear();
    activeChild_ = child;
    if (child) {
        for (QMenu* m : child->childMenus()) {
            // When there is no "&Reportes" action, insertAction with a null position appends at
            // the end of the bar.
            menuBar()->insertAction(reportsMenuAction_, m->menuAction());
            mergedMenus_ << m->menuAction();
        }
        // A minimised window does not hold its command disabled: choosing the command is
        // how the user gets it back.
        child->setActiveChild(!active->isMinimized());
        // The property keeps the connection from being made again each time the same sub-window is
        // activated.
        if (!active->property("stateWatched").toBool()) {
            active->setProperty("stateWatched", true);
            connect(
                active, &QMdiSubWindow::windowStateChanged, child,
                [this, active, child](Qt::WindowStates before, Qt::WindowStates now) {
                    bool was = before & Qt::WindowMinimized, is = now & Qt::WindowMinimized;
                    // Only the child that is still current and active reacts, so a sub-window that
                    // was minimised after losing focus leaves the active state alone.
                    if (was != is && activeChild_ == child && area_->activeSubWindow() == active)
                        child->setActiveChild(!is);
                });
        }
    }
    commands_->action("WindowClose1")->setEnabled(active != nullptr);
}

MainWindow::~MainWindow() {
    // The workspace may outlive this window, and the callback captures this.
    ws_.modifiedChanged = nullptr;
}

void MainWindow::rememberCurrentFile() {
    // Nothing is recorded without a settings file, an open workspace or a named file.
    if (settingsFile.empty() || !ws_.connected() || ws_.currentFile().empty()) return;
    try {
        const std::vector<std::string> now = LoadRecentFiles(settingsFile);
        const std::vector<std::string> next = withRecentFile(now, ws_.currentFile());
        // The file is written only when the list actually changes.
        if (next != now) SaveRecentFiles(settingsFile, next);
    } catch (const std::exception&) {
        // The list is a convenience: a settings file that cannot be written costs only it.
    }
}

void MainWindow::fillRecentFiles() {
    // Old entries are removed before the checks below, so an empty settingsFile also clears them.
    for (QAction* a : recentActions_) {
        systemMenu_->removeAction(a);
        a->deleteLater();
    }
    recentActions_.clear();
    if (settingsFile.empty() || !systemMenu_) return;
    std::vector<std::string> files;
    try {
        files = LoadRecentFiles(settingsFile);
    } catch (const std::exception&) {
        return;
    }
    // Just above "Salir", after a line of their own.
    QAction* before = commands_->action("acSalir");
    const QList<QAction*> all = systemMenu_->actions();
    const qsizetype at = all.indexOf(before);
    // When "Salir" has a separator above it, the entries go above that separator, so the separator
    // stays next to "Salir".
    if (at > 0 && all[at - 1]->isSeparator()) before = all[at - 1];
    // Entries are numbered from 1, as "&1 name  (folder)".
    for (size_t i = 0; i < files.size(); ++i) {
        const QString file = QString::fromStdString(files[i]);
        const QFileInfo info(file);
        auto* a = new QAction(
            QString("&%1 %2  (%3)").arg(i + 1).arg(info.fileName(), info.absolutePath()),
            systemMenu_);
        a->setToolTip(file);
        connect(a, &QAction::triggered, this, [this, file] { openRecent(file); });
        systemMenu_->insertAction(before, a);
        recentActions_ << a;
    }
    if (!recentActions_.isEmpty()) {
        QAction* line = new QAction(systemMenu_);
        line->setSeparator(true);
        // The separator is inserted above the first entry and kept in recentActions_, so the next
        // fill removes it too; recentFileActions() therefore starts with it.
        systemMenu_->insertAction(recentActions_.first(), line);
        recentActions_.prepend(line);
    }
}

void MainWindow::openRecent(const QString& file) {
    // A file that no longer exists is dropped from the list; an error while saving the list is
    // shown rather than thrown.
    if (!QFileInfo::exists(file)) {
        dialogs().showInfo("El archivo '" + file.toStdString() +
                           "' ya no existe; se quitó de la lista de archivos recientes.");
        try {
            SaveRecentFiles(settingsFile,
                            withoutRecentFile(LoadRecentFiles(settingsFile), file.toStdString()));
        } catch (const std::exception& e) {
            dialogs().showError(e.what());
        }
        return;
    }
    // QFileInfo equality compares the paths as files, so choosing the file that is already open
    // does nothing.
    if (ws_.connected() && QFileInfo(file) == QFileInfo(QString::fromStdString(ws_.currentFile())))
        return;
    try {
        ws_.open(file.toStdString());
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
    }
    // The caption is refreshed whether or not the open succeeded.
    refreshCaption();
}

void MainWindow::setUndo(QUndoStack* stack, std::function<void()> undo,
                         std::function<void()> redo) {
    QMenu* edit = menu("&Editar");
    // Without an "&Editar" menu or a stack, nothing is added.
    if (!edit || !stack) return;
    auto* undoAction = new QAction("&Deshacer", this);
    undoAction->setObjectName("acDeshacer");
    undoAction->setShortcut(QKeySequence("Ctrl+Z"));
    auto* redoAction = new QAction("&Rehacer", this);
    redoAction->setObjectName("acRehacer");
    redoAction->setShortcut(QKeySequence("Ctrl+Y"));
    connect(undoAction, &QAction::triggered, this, [undo] { undo(); });
    connect(redoAction, &QAction::triggered, this, [redo] { redo(); });
    // The text includes the stack's command name, for example "&Deshacer Borrar", and falls back
    // to the plain word when there is nothing to undo or redo.
    auto follow = [stack, undoAction, redoAction] {
        undoAction->setEnabled(stack->canUndo());
        redoAction->setEnabled(stack->canRedo());
        undoAction->setText(stack->canUndo() ? "&Deshacer " + stack->undoText() : "&Deshacer");
        redoAction->setText(stack->canRedo() ? "&Rehacer " + stack->redoText() : "&Rehacer");
    };
    connect(stack, &QUndoStack::indexChanged, this, follow);
    connect(stack, &QUndoStack::cleanChanged, this, follow);
    follow();
    // The entries go in order before the first existing action: undo, redo, then a separator. On
    // an empty menu, a null position appends them.
    QAction* first = edit->actions().isEmpty() ? nullptr : edit->actions().first();
    edit->insertAction(first, undoAction);
    edit->insertAction(first, redoAction);
    edit->insertSeparator(first);
}

QString MainWindow::statusText(int panel) const {
    // panel must be 0, 1 or 2.
    return status_[panel]->text();
}

void MainWindow::refreshCaption() {
    // The caption is read-only when either the readOnly callback or the workspace file says so.
    bool ro = (readOnly && readOnly()) || ws_.fileReadOnly();
    setWindowTitle(QString::fromStdString(mainCaption(ws_.title(), ws_.currentFile(), ro)));
    setWindowModified(ws_.connected() && ws_.modified());
    // Each caption refresh also records the current file in the recent list.
    rememberCurrentFile();
    status_[0]->setText(QString("%1 rev %2").arg(kAppTitle, kRevision));
    status_[1]->setText(userName ? userName() : QString());
    status_[2]->setText(QString::fromStdString(ws_.currentFile()));
}

bool MainWindow::event(QEvent* e) {
    if (e->type() == kAppCmdEvent) {
        auto* r = static_cast<RequestEvent*>(e);
        try {
            commands_->handleRequest(r->code(), r->arg());
        } catch (const std::exception& ex) {
            dialogs().showError(ex.what());
        }
        // The event counts as handled even when the handler threw, so it does not reach
        // QMainWindow.
        return true;
    }
    return QMainWindow::event(e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // Closing the workspace closes every child first and may ask to save; a save that the
    // user asked for and that failed keeps the program open, so nothing is lost.
    if (ws_.connected() && !ws_.close()) {
        e->ignore();
        return;
    }
    e->accept();
}

}  // namespace vexa
