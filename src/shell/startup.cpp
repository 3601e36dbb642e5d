/*
 * Picks the workspace opened at start-up and builds the frame's caption from the workspace title
 * or file name.
 */
#include "shell/startup.h"

#include <filesystem>

#include "shell/workspace_service.h"

namespace vexa {

// Tries, in order, the first argument, the default file, the open dialog and then the create
// dialog, stopping at the first that succeeds. With no arguments and an empty default, the open
// dialog comes first.
bool openStartupWorkspace(const std::vector<std::string>& args, const std::string& defaultFile,
                          WorkspaceService& ws) {
    bool open = false;
    if (!args.empty()) open = ws.open(args.front());
    if (!open && !defaultFile.empty()) open = ws.open(defaultFile);
    if (!open) open = ws.openWithDialog();
    if (!open) open = ws.createWithDialog();
    // Success also requires the workspace to end up connected.
    return open && ws.connected();
}

std::string NombreBD(const std::string& title, const std::string& currentFile) {
    if (!title.empty()) return title;
    std::filesystem::path p(currentFile);
    // replace_extension() with no argument drops only the extension: "datos/granja.vxf" gives
    // "datos/granja".
    return p.replace_extension().string();
}

std::string mainCaption(const std::string& title, const std::string& currentFile, bool readOnly) {
    // "[*]": the window shows a mark there while the workspace has unsaved changes.
    std::string c = std::string(kAppTitle) + " - " + NombreBD(title, currentFile) + "[*]";
    // The read-only note comes after the "[*]" mark.
    if (readOnly) c += " [Sólo lectura]";
    return c;
}

}  // namespace vexa
