// vexa-cli new, list and sample: workspaces without the desktop program.
#include "cli/verbs.h"
#include "cli/workspace_session.h"
#include "store/catalog_queries.h"
#include "store/sample_workspace.h"

#include <iostream>
#include <memory>
#include <string>

namespace vexa::cli {

namespace {

namespace fs = std::filesystem;

// Creates FILE; `fill` completes the database before it is packed.
int createWorkspace(const fs::path& file, const Tdmvxf::FillDatabase& fill) {
    // Messages from the workspace go to the error stream, even for the verbs whose results go to
    // standard output.
    CliUi ui(std::cerr);
    // The settings come with this process's own folder already guarded, and releaseProcessFolder
    // below removes it on every return, whether creation succeeded or not.
    auto settings = cliWorkspaceSettings();
    int code = 0;
    {
        Tdmvxf vxf(settings, ui);
        try {
            vxf.CrearVXF(file, fill);
        } catch (const std::exception& e) {
            // Any standard exception from creation becomes exit code 2, the code for a file that
            // cannot be used.
            std::cerr << "vexa-cli: " << e.what() << '\n';
            code = 2;
        }
    }
    releaseProcessFolder(settings);
    return code;
}

int sampleWorkspace(const fs::path& file) {
    // Filled by the callback during creation. It is printed only when creation returns 0, so a
    // failed run prints no counts.
    SampleCounts n;
    int code = createWorkspace(
        file, [&n](Database& db, TDBDef& def) { n = fillSampleWorkspace(db, def); });
    if (code == 0)
        std::cout << "Nutrientes: " << n.nutrients << ", insumos: " << n.ingredients
                  << ", grupos: " << n.groups << ", fórmulas: " << n.formulas << '\n';
    return code;
}

int listWorkspace(const fs::path& file, const std::string& what) {
    // Opened with forSaving left false, so the file is not locked, and any change is given up when
    // `ws` goes out of scope.
    CliWorkspace ws(std::cerr);
    if (!ws.open(file)) return 2;
    Database& db = ws.vxf().db();
    // Any other word lists nutrients; the verb's IsMember check already limits `what` to the four
    // names.
    const std::vector<CodeName> rows = what == "groups"        ? allGroups(db)
                                       : what == "formulas"    ? allFormulas(db)
                                       : what == "ingredients" ? allIngredients(db)
                                                               : allNutrients(db);
    // An empty catalogue prints nothing and still exits with 0.
    for (const CodeName& r : rows) std::cout << r.code << '\t' << r.name << '\n';
    return 0;
}

const VerbRegistrar newVerb("new", [](CLI::App& app) {
    // The option values live in shared pointers because the callback runs after parsing, once this
    // setup function has returned.
    auto file = std::make_shared<fs::path>();
    CLI::App* sub = app.add_subcommand("new", "Crea un espacio de trabajo vacío (.vxf)");
    sub->add_option("file", *file, "Archivo del espacio de trabajo")->required();
    // `{}` passes no fill function to createWorkspace.
    sub->callback([file] { exitCode() = createWorkspace(*file, {}); });
});

const VerbRegistrar sampleVerb("sample", [](CLI::App& app) {
    auto file = std::make_shared<fs::path>();
    CLI::App* sub = app.add_subcommand(
        "sample", "Crea el espacio de trabajo de ejemplo (pollos, ponedoras y cerdos)");
    sub->add_option("file", *file, "Archivo del espacio de trabajo")->required();
    sub->callback([file] { exitCode() = sampleWorkspace(*file); });
});

const VerbRegistrar listVerb("list", [](CLI::App& app) {
    auto file = std::make_shared<fs::path>();
    auto what = std::make_shared<std::string>();
    CLI::App* sub = app.add_subcommand(
        "list", "Lista código y nombre (separados por tabulador) de un espacio de trabajo");
    sub->add_option("file", *file, "Archivo del espacio de trabajo")->required();
    // A word outside the four names is refused by the parser before the callback runs.
    sub->add_option("what", *what, "groups, formulas, ingredients o nutrients")
        ->required()
        ->check(CLI::IsMember({"groups", "formulas", "ingredients", "nutrients"}));
    sub->callback([file, what] { exitCode() = listWorkspace(*file, *what); });
});

}  // namespace

}  // namespace vexa::cli
