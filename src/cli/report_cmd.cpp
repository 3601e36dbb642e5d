// vexa-cli report: the catalogue reports without windows. Text and web pages are written
// here; a PDF is laid out by vexa-report-pdf, the small program installed beside this one,
// so this program starts without the GUI toolkit.
#include "cli/page_output.h"
#include "cli/verbs.h"
#include "cli/workspace_session.h"
#include "store/catalog_report.h"
#include "store/file_target.h"
#include "store/settings.h"

#include <clocale>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace vexa::cli {

namespace {

namespace fs = std::filesystem;

// Options of one report run. out must end in .pdf, .txt, .html or .htm. item and group select what
// a per-item report is about.
struct ReportArgs {
    fs::path file;
    std::string name;
    int item = 0;
    int group = 0;
    fs::path out;
    std::string paper = "a4";
    std::string user;
    fs::path folder;  // report folder with the user's definitions; the defaults otherwise
};

// The checks run in a fixed order: the report name, the output extension, then that the output is
// not the workspace itself. All of them happen before the workspace is opened, so a wrong --out
// never overwrites it.
int runReport(const ReportArgs& a) {
    const ReportCommand* cmd = reportCommandByName(a.name);
    if (!cmd) {
        std::cerr << "vexa-cli: No existe el reporte " << a.name
                  << ". Reportes: " << reportCommandNames() << '\n';
        return 2;
    }
    const std::string ext = extensionOf(a.out);
    if (ext != ".pdf" && ext != ".txt" && ext != ".html" && ext != ".htm") {
        std::cerr << "vexa-cli: El archivo de salida debe terminar en .pdf, .txt, .html o .htm\n";
        return 2;
    }
    if (sameFile(a.out, a.file)) {
        std::cerr << "vexa-cli: El archivo de salida " << a.out.string()
                  << " es el espacio de trabajo: elija otro nombre.\n";
        return 2;
    }
    CliWorkspace ws(std::cerr);
    if (!ws.open(a.file)) return 2;
    Database& db = ws.vxf().db();
    const std::string user = !a.user.empty() ? a.user : systemUserName();
    std::string html;
    ReportData data;
    try {
        int32_t code = a.item;
        std::string groupName;
        // A group report takes its code from --item, or from --group when --item is not given.
        if (cmd->item == ReportItem::Group && code == 0) code = a.group;
        // For a formula report, the choices are searched within the group given, or else within
        // the formula's own group. Other item kinds search without a group.
        if (cmd->item == ReportItem::Ingredient || cmd->item == ReportItem::Nutrient ||
            cmd->item == ReportItem::Group || cmd->item == ReportItem::Formula) {
            // A report of one item names an item that exists: an empty page would pass for
            // a report of nothing.
            const int32_t group = cmd->item == ReportItem::Formula
                                      ? (a.group ? a.group : formulaGroupOf(db, code))
                                      : 0;
            bool found = false;
            for (const ReportChoice& c : reportChoices(db, cmd->item, group))
                found = found || c.code == code;
            if (!found) {
                std::cerr << "vexa-cli: No existe el ítem " << code
                          << (a.group && cmd->item == ReportItem::Formula
                                  ? " en el grupo " + std::to_string(a.group)
                                  : std::string())
                          << " para el reporte " << a.name << " (use --item CODIGO)\n";
                return 2;
            }
        }
        if (cmd->item == ReportItem::Formula)
            groupName = groupNameOf(db, a.group ? a.group : formulaGroupOf(db, code));
        data = loadReportData(db, ws.vxf().DBDef, *cmd, code, user, groupName);
        // Text and web pages carry their header in the file itself. A PDF gets its header from the
        // PageHeader built below.
        data.fileHeader = ext != ".pdf";
        // Templates are written into a user folder only when one is given; otherwise fillReport
        // works from the defaults.
        if (!a.folder.empty()) writeMissingReportTemplates(a.folder);
        // Numbers are filled in with the locale's decimal separator, and the date is today's.
        html = fillReport(a.folder, data, localeDecimalPoint(), today());
    } catch (const std::exception& e) {
        std::cerr << "vexa-cli: " << e.what() << '\n';
        return 2;
    }
    if (ext == ".html" || ext == ".htm" || ext == ".txt") {
        // A .txt output is the filled page converted from HTML to text; .html and .htm get the
        // page unchanged.
        if (std::string cause =
                writeWholeFile(a.out, ext == ".txt" ? reportHtmlToText(html) : html);
            !cause.empty()) {
            std::cerr << "vexa-cli: No se pudo escribir el reporte en " << a.out.string() << ": "
                      << cause << '\n';
            return 2;
        }
        return 0;
    }
    // The header carries the workspace title, the report's caption, the user, today's date and the
    // paper size.
    PageHeader header{ws.vxf().DBDef.Nombre, cmd->caption, user, today(), a.paper};
    return writePdfPage(html, a.out, header) ? 0 : 2;
}

const VerbRegistrar reportVerb("report", [](CLI::App& app) {
    auto a = std::make_shared<ReportArgs>();
    CLI::App* sub =
        app.add_subcommand("report", "Genera un reporte del catálogo (PDF, TXT o HTML)");
    sub->add_option("file", a->file, "Archivo del espacio de trabajo (.vxf)")->required();
    sub->add_option("name", a->name, "Reporte: " + reportCommandNames())->required();
    sub->add_option("--item", a->item, "Código del insumo, nutriente, grupo o fórmula");
    sub->add_option("--group", a->group, "Código del grupo");
    sub->add_option("--out", a->out, "Archivo de salida .pdf, .txt, .html o .htm")->required();
    sub->add_option("--paper", a->paper, "Tamaño de página: a4 o letter");
    sub->add_option("--user", a->user, "Usuario mostrado en el encabezado");
    sub->add_option("--templates", a->folder, "Carpeta de definiciones de reporte");
    sub->callback([a] { exitCode() = runReport(*a); });
});

}  // namespace
}  // namespace vexa::cli
