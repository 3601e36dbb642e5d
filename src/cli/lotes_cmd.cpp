// vexa-cli lotes: a batch group's requirements and the mixing sheets of its diets without
// windows, as the batch utility prints them.
#include "cli/page_output.h"
#include "cli/verbs.h"
#include "cli/workspace_session.h"
#include "lotexa/logic/batch_pages.h"
#include "lotexa/logic/batch_tables.h"
#include "lotexa/logic/lotexa_settings.h"
#include "store/catalog_report.h"
#include "store/file_target.h"
#include "store/settings.h"

#include <iostream>
#include <memory>

namespace vexa::cli {

namespace {

namespace fs = std::filesystem;

struct LotesArgs {
    fs::path file;
    // 0 means every batch group in the workspace.
    int group = 0;
    double capacity = 0;
    // Set only when --capacity appears on the command line, so an omitted option keeps the
    // capacity from the user's settings.
    bool capacityGiven = false;
    // Empty keeps the split from the settings; "iguales" and "completas" override it.
    std::string split;
    fs::path out;
    std::string paper = "a4";
};

// The requirements page of every group asked for, then the mixing sheets of their diets;
// joined into one document (each part begins on a new page).
std::string joinPages(const std::vector<std::string>& pages) {
    std::string out;
    for (size_t i = 0; i < pages.size(); ++i) {
        std::string p = pages[i];
        const size_t b = p.find("<body>");
        const size_t e = p.rfind("</body>");
        if (i == 0) {
            // The first page keeps its head and opening body but not its closing tags; the later
            // pages add only what lies between their body tags.
            out = p.substr(0, e);
            continue;
        }
        // Six is the length of "<body>". Only the first heading of each later page gets the page
        // break, so that part starts on a new page.
        std::string body = p.substr(b + 6, e - b - 6);
        const size_t h1 = body.find("<h1>");
        if (h1 != std::string::npos)
            body.replace(h1, 4, "<h1 style=\"page-break-before: always\">");
        out += body;
    }
    // The closing tags dropped from every page are written once at the end.
    return out + "</body>\n</html>\n";
}

int runLotes(const LotesArgs& a) {
    const std::string ext = extensionOf(a.out);
    if (ext != ".pdf" && ext != ".txt" && ext != ".html" && ext != ".htm" && ext != ".xlsx" &&
        ext != ".csv") {
        std::cerr << "vexa-cli: El archivo de salida debe terminar en .pdf, .txt, .html, .htm, "
                     ".xlsx o .csv\n";
        return 2;
    }
    if (sameFile(a.out, a.file)) {
        std::cerr << "vexa-cli: El archivo de salida " << a.out.string()
                  << " es el espacio de trabajo: elija otro nombre.\n";
        return 2;
    }
    lotexa::MixerSettings mixer = lotexa::LoadMixerSettings(userSettingsFile());
    if (a.capacityGiven) mixer.capacity = a.capacity;
    // Written as a negated comparison so that NaN is refused as well as zero and negatives.
    if (!(mixer.capacity > 0)) {
        std::cerr << "vexa-cli: La capacidad de la mezcladora debe ser mayor que cero.\n";
        return 2;
    }
    if (a.split == "iguales") mixer.split = lotexa::MixSplit::Equal;
    if (a.split == "completas") mixer.split = lotexa::MixSplit::FullAndRemainder;

    CliWorkspace ws(std::cerr);
    if (!ws.open(a.file)) return 2;
    Database& db = ws.vxf().db();
    const TDBDef& def = ws.vxf().DBDef;
    std::vector<int32_t> groups;
    if (a.group != 0) {
        if (!FindBatchGroup(db, a.group)) {
            std::cerr << "vexa-cli: No existe el lote " << a.group << ". Lotes:";
            for (const BatchGroupRow& g : ListBatchGroupRows(db))
                std::cerr << ' ' << g.Codigo << " (" << g.Nombre << ')';
            std::cerr << '\n';
            return 2;
        }
        groups.push_back(a.group);
    } else {
        for (const BatchGroupRow& g : ListBatchGroupRows(db)) groups.push_back(g.Codigo);
    }
    // All the page formats, PDF, HTML and text, use the locale's decimal point. The spreadsheet
    // formats do not pass this context to their tables.
    lotexa::PageContext ctx{def.Nombre, today(), ext == ".pdf" ? localeDecimalPoint() : '.'};
    if (ext == ".html" || ext == ".htm" || ext == ".txt") ctx.decimalPoint = localeDecimalPoint();
    std::vector<std::string> pages;
    std::vector<lotexa::Table> tables;
    try {
        for (int32_t g : groups) {
            const lotexa::GroupRequirements r = lotexa::LoadRequirements(db, def, g);
            if (ext == ".xlsx" || ext == ".csv") {
                for (lotexa::Table& t : lotexa::GroupTables(r)) {
                    // With several groups, each table name gets the first 14 bytes of its group's
                    // name, so tables from different groups are told apart in one workbook or CSV.
                    if (groups.size() > 1) t.name = r.group.Nombre.substr(0, 14) + " " + t.name;
                    tables.push_back(std::move(t));
                }
                continue;
            }
            pages.push_back(lotexa::RequirementsPage(r, ctx));
            std::vector<lotexa::MixingPlan> plans;
            for (const lotexa::PricedDiet& d : r.diets)
                plans.push_back(lotexa::PlanMixes(d, mixer));
            // A group without diets gets its requirements page but no mixing sheets.
            if (!plans.empty())
                pages.push_back(lotexa::MixingSheetsPage(plans, r.group.Nombre, mixer, ctx));
        }
    } catch (const std::exception& e) {
        std::cerr << "vexa-cli: " << e.what() << '\n';
        // Any failure while loading or planning stops the run with exit code 2 before any output
        // is written.
        return 2;
    }
    std::string cause;
    if (ext == ".xlsx") {
        cause = WriteXlsx(a.out, tables);
    } else if (ext == ".csv") {
        cause = writeWholeFile(a.out, TablesToCsv(tables));
    } else {
        // When there are no groups, an empty mixing sheet is written so the document still has a
        // page.
        if (pages.empty()) pages.push_back(lotexa::MixingSheetsPage({}, "", mixer, ctx));
        const std::string html = joinPages(pages);
        if (ext == ".pdf") {
            PageHeader header{def.Nombre, "Lotes", systemUserName(), today(), a.paper};
            // writePdfPage prints its own errors, so its result is returned directly.
            return writePdfPage(html, a.out, header) ? 0 : 2;
        }
        cause = writeWholeFile(a.out, ext == ".txt" ? reportHtmlToText(html) : html);
    }
    if (!cause.empty()) {
        std::cerr << "vexa-cli: No se pudo escribir " << a.out.string() << ": " << cause << '\n';
        return 2;
    }
    return 0;
}

const VerbRegistrar lotesVerb("lotes", [](CLI::App& app) {
    auto a = std::make_shared<LotesArgs>();
    CLI::App* sub = app.add_subcommand(
        "lotes", "Requerimientos de los lotes y hojas de mezclado de sus dietas");
    sub->add_option("file", a->file, "Archivo del espacio de trabajo (.vxf)")->required();
    sub->add_option("--group", a->group, "Código del lote (todos los lotes si se omite)");
    CLI::Option* capacity =
        sub->add_option("--capacity", a->capacity, "Capacidad de la mezcladora en kg");
    sub->add_option("--split", a->split, "Mezclas iguales o completas más un resto")
        ->check(CLI::IsMember({"iguales", "completas"}));
    sub->add_option("--out", a->out, "Archivo de salida .pdf, .txt, .html, .xlsx o .csv")
        ->required();
    sub->add_option("--paper", a->paper, "Tamaño de página: a4 o letter");
    sub->callback([a, capacity] {
        a->capacityGiven = capacity->count() > 0;
        exitCode() = runLotes(*a);
    });
});

}  // namespace
}  // namespace vexa::cli
