#pragma once
// The batch utility as a program: the same folders, settings and workspace service as vexa,
// the workspace named on the command line (or chosen), and the main window.
#include "lotexa/lotexa_window.h"
#include "shell/application.h"

#include <memory>
#include <string>
#include <vector>

class QApplication;

namespace vexa {

class LotexaApp {
public:
    explicit LotexaApp(AppFolders folders);
    ~LotexaApp();
    // Unsaved work of a session that ended without closing first; then the file named, else
    // the file the user chooses. False when no workspace could be opened.
    bool openStartupWorkspace(const std::vector<std::string>& args);
    LotexaWindow& createWindow();
    // Closes the workspace, with the save question when it changed.
    void shutdown();
    VexaApp& base() { return base_; }
    LotexaWindow* window() { return window_.get(); }

private:
    VexaApp base_;
    std::unique_ptr<LotexaWindow> window_;
};

int runLotexa(QApplication& app);

}  // namespace vexa
