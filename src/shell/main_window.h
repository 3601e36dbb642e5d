#pragma once
// TfrmMain: the frame of the application. Menus, tool bar and status bar are built from
// the command module's actions; child windows' menus are merged in while they are active.
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QUndoStack>
#include <functional>

#include <filesystem>

#include "shell/command_module.h"

namespace vexa {

class WorkspaceService;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(WorkspaceService& ws, QWidget* parent = nullptr);
    ~MainWindow() override;
    CommandModule& commands() { return *commands_; }
    QMdiArea* mdiArea() const { return area_; }
    QMenu* menu(const QString& title) const;
    QString statusText(int panel) const;
    void refreshCaption();
    // The user name shown in the status bar and the about window.
    std::function<QString()> userName;
    std::function<QString()> company;
    std::function<bool()> readOnly;
    // The settings file that keeps the workspaces opened last ("Sistema" lists them); none
    // when empty.
    std::filesystem::path settingsFile;
    // The entries of the workspaces opened last, as the "Sistema" menu shows them now.
    QList<QAction*> recentFileActions() const { return recentActions_; }
    // "&Deshacer" (Ctrl+Z) and "&Rehacer" (Ctrl+Y) at the head of "&Editar", enabled as the
    // stack allows.
    void setUndo(QUndoStack* stack, std::function<void()> undo, std::function<void()> redo);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    void mergeChildMenus(QMdiSubWindow* active);
    void fillWindowMenu();
    void rememberCurrentFile();
    void fillRecentFiles();
    void openRecent(const QString& file);

    WorkspaceService& ws_;
    QMdiArea* area_;
    CommandModule* commands_;
    QList<QMenu*> topMenus_;
    QMenu* windowMenu_ = nullptr;
    QAction* reportsMenuAction_ = nullptr;
    QList<QAction*> mergedMenus_;
    QPointer<ChildWindow> activeChild_;
    QLabel* status_[3];
    QMenu* systemMenu_ = nullptr;
    QList<QAction*> recentActions_;
};

}  // namespace vexa
