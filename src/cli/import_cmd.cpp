// vexa-cli import: composition and prices from a spreadsheet into a workspace. The reading of
// XLSX and ODS needs a zip library that is only linked dynamically, so the work is done by
// vexa-import, installed beside this program, with the same arguments.
#include "cli/verbs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace vexa::cli {

namespace {

namespace fs = std::filesystem;

fs::path importTool() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return (ec ? fs::path() : self.parent_path()) / "vexa-import";
}

int runImport(const std::vector<std::string>& args) {
    const std::string tool = importTool().string();
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return 2;
    const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : 2;
    if (rc == 127) std::cerr << "vexa-cli: No se pudo ejecutar " << tool << '\n';
    return rc;
}

const VerbRegistrar importVerb("import", [](CLI::App& app) {
    CLI::App* sub = app.add_subcommand(
        "import",
        "Importa composición y precios de una hoja de cálculo (XLSX, ODS, CSV): ARCHIVO.vxf "
        "ORIGEN [--sheet HOJA] [--profile PERFIL] [--map COLUMNA=DESTINO ...] [--decimal , | .] "
        "[--orientation filas|columnas] [--skip-new] [--exclude-flagged] [--dry-run]");
    sub->prefix_command();
    sub->callback([sub] { exitCode() = runImport(sub->remaining()); });
});

}  // namespace
}  // namespace vexa::cli
