/*
 * Helpers shared by the page-writing verbs: the locale's decimal point, today's date as
 * day/month/year, a file's lower-case extension, and PDF output. A PDF is made by writing the HTML
 * to a temporary file, running the vexa-report-pdf tool found beside this executable with the
 * page-header fields as options, and then deleting the temporary file, whatever the result.
 */
#include "cli/page_output.h"

#include "store/file_target.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vexa::cli {

namespace fs = std::filesystem;

char localeDecimalPoint() {
    // LC_NUMERIC is switched to the environment's locale only long enough to read its decimal
    // point and is then restored, so the program's own number formatting is unchanged. The old
    // name is copied because the next setlocale call may overwrite the returned string.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string keep = old ? old : "C";
    char point = '.';
    if (std::setlocale(LC_NUMERIC, "")) {
        const lconv* lc = std::localeconv();
        // An empty or missing decimal point keeps '.'.
        if (lc && lc->decimal_point && *lc->decimal_point) point = *lc->decimal_point;
    }
    std::setlocale(LC_NUMERIC, keep.c_str());
    return point;
}

std::string today() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d/%m/%Y", &tm);
    return buf;
}

namespace {

fs::path pdfTool() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // If the executable's path cannot be read, the bare tool name is used, which is relative to
    // the current folder.
    return (ec ? fs::path() : self.parent_path()) / "vexa-report-pdf";
}

int runTool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        execv(argv[0], argv.data());
        // _exit avoids flushing the copied stdio buffers; 127 marks a failed exec, and
        // writePdfPage reports it.
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    // -1 covers a failed fork or wait and a tool killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string extensionOf(const fs::path& p) {
    std::string e = p.extension().string();
    // Example: ".PDF" becomes ".pdf"; a path without an extension gives "".
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

bool writePdfPage(const std::string& html, const fs::path& out, const PageHeader& header) {
    // The page goes to the temporary folder the environment names (TMPDIR), not a fixed one.
    fs::path tmpFolder;
    try {
        tmpFolder = fs::temp_directory_path();
    } catch (const fs::filesystem_error& e) {
        // The error does not always carry the folder: name the variable's, as the system reads.
        std::string named = e.path1().string();
        // The first of these variables that is set and not empty is named, and only when the
        // exception carried no path.
        for (const char* var : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
            if (const char* v = std::getenv(var); named.empty() && v && *v) named = v;
        std::cerr << "vexa-cli: No se pudo usar la carpeta temporal " << named << ": "
                  << systemErrorCause(e.code().value()) << '\n';
        return false;
    }
    std::string tmpl = (tmpFolder / "vexa-report-XXXXXX").string();
    // mkstemp replaces the X characters and creates the file itself, so no other file of the same
    // name can be used; the descriptor is closed because the file is written again by path.
    const int fd = mkstemp(tmpl.data());
    if (fd < 0) {
        std::cerr << "vexa-cli: No se pudo crear un archivo temporal en "
                  << fs::path(tmpl).parent_path().string() << ": " << systemErrorCause(errno)
                  << '\n';
        return false;
    }
    close(fd);
    const fs::path htmlFile = tmpl;
    int rc = -1;
    if (std::string cause = writeWholeFile(htmlFile, html); !cause.empty()) {
        std::cerr << "vexa-cli: No se pudo escribir el archivo temporal " << htmlFile.string()
                  << ": " << cause << '\n';
        std::error_code ec;
        fs::remove(htmlFile, ec);
        return false;
    }
    rc = runTool({pdfTool().string(), htmlFile.string(), out.string(), "--db", header.db,
                  "--report", header.report, "--user", header.user, "--date", header.date,
                  "--paper", header.paper});
    std::error_code ec;
    fs::remove(htmlFile, ec);
    if (rc != 0) {
        // Other nonzero codes return false without a message here.
        if (rc == 127 || rc == -1)
            std::cerr << "vexa-cli: No se pudo ejecutar " << pdfTool().string() << '\n';
        return false;
    }
    return true;
}

}  // namespace vexa::cli
