/*
 * Runs the least-cost solve on formulas stored in a workspace file: one formula, or every formula
 * of a group, each printed as text reports or gathered into JSON. solveWorkspace opens the file
 * through CliWorkspace, locking it only with --save. It then runs each formula through TMixObject2
 * on the workspace's Tdm and, for an infeasible one, may write its suggestions into its bounds and
 * run it once more. With --compare, RunGroupFormulas runs the group and a comparison report is
 * printed instead. Results that could not be stored stop any save.
 */
#include "cli/workspace_solve.h"

#include "cli/workspace_session.h"
#include "store/catalog_queries.h"
#include "store/formula_suggestions.h"
#include "store/group_run.h"
#include "store/mix_object2.h"
#include "store/shared_db_procs.h"
#include "store/settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

namespace vexa::cli {

namespace fs = std::filesystem;

bool isWorkspaceFile(const fs::path& file) {
    auto ext = file.extension().string();
    // The cast to unsigned char keeps std::tolower defined for bytes above 127. With it,
    // "Base.VXF" and "copy.BKP" both count as workspaces.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".vxf" || ext == ".bkp";
}

namespace {

// The engine's JSON results with the formula's code and name in front.
std::string resultJson(TMixObject2& mix) {
    std::ostringstream body;
    printSolveJson(mix, body);
    std::string text = body.str();
    // The name is quoted and escaped as a JSON string by nlohmann::json.
    std::string head = "{\n  \"formula\": " + std::to_string(mix.FormulaCode) + ",\n  \"name\": " +
                       nlohmann::json(mix.ItemName(kNameFormula, mix.FormulaCode)).dump() + ",\n";
    // Everything up to and including the first newline of the engine's output is replaced by the
    // head, which opens the object again. If no newline is found, npos + 1 wraps to 0 and the
    // whole text follows the head.
    return head + text.substr(text.find('\n') + 1);
}

}  // namespace

int solveWorkspace(const SolveRequest& request, std::ostream& out, std::ostream& err) {
    // Exactly one of --formula (a code above 0) and --all is needed, and --all also needs a group
    // above 0. For example, --formula 3 --all fails (true == true), and so does giving neither
    // (false == false).
    if ((request.formula > 0) == request.all || (request.all && request.group <= 0)) {
        err << "vexa-cli: indique --formula CÓDIGO, o --group CÓDIGO --all\n";
        return 2;
    }
    CliWorkspace ws(err);
    ws.setBreakLock(request.breakLock);
    // The second argument asks for the lock and the write-permission check only when the run is to
    // be saved.
    if (!ws.open(request.file, request.save)) return 2;
    Tdm& dm = ws.dm();
    Database& db = ws.vxf().db();

    if (request.compare) {
        if (!request.all) {
            err << "vexa-cli: --compare va con --group CÓDIGO --all\n";
            return 2;
        }
        GroupRunSetup setup;
        setup.databaseName = NombreBD(ws.vxf().DBDef, ws.vxf().CurrentVXF);
        setup.identity = ReportIdentity{SisOpc().Nombre, SisOpc().Compania, SisOpc().Granja};
        GroupRun run;
        try {
            // An invalid_argument from the group run is reported as an unknown group.
            run = RunGroupFormulas(dm, request.group, setup);
        } catch (const std::invalid_argument& e) {
            err << "vexa-cli: no existe el grupo " << request.group << '\n';
            return 2;
        }
        MemoryReportDocument doc;
        WriteGroupComparison(doc, run);
        out << doc.Text();
        // Any result that could not be stored gives exit 2. With --save the file is then left
        // unsaved, since the destructor clears DBModified.
        if (!run.unsaved.empty()) {
            if (request.save)
                err << "vexa-cli: no se guardaron estos resultados; el archivo queda sin "
                       "cambios:\n";
            for (const FailedWrite& f : run.unsaved)
                err << "  " << f.what << ": " << f.cause << '\n';
            return 2;
        }
        if (request.save) {
            // Marked modified so that GuardarVXF writes the file.
            ws.vxf().DBModified = true;
            if (!ws.vxf().GuardarVXF()) return 2;
        }
        int code = 0;
        // 1 when any row of the group did not run, else 0.
        for (const GroupRunRow& r : run.rows) code = std::max(code, r.ran ? 0 : 1);
        return code;
    }

    std::vector<int32_t> formulas;
    if (request.all) {
        // The group counts as existing if either the name lookup or the database finds it.
        if (dm.NombreDe(kNameGroup, request.group).empty() && !groupExists(db, request.group)) {
            err << "vexa-cli: no existe el grupo " << request.group << '\n';
            return 2;
        }
        formulas = formulasOfGroup(db, request.group);
        dm.formulationCache().readAheadGroup(request.group);
    } else {
        formulas.push_back(request.formula);
    }

    const std::string dbName = NombreBD(ws.vxf().DBDef, ws.vxf().CurrentVXF);
    int code = 0;
    std::vector<std::string> results;
    std::vector<FailedWrite> unsaved;
    // One run of formula lr, printed; true when its suggestions were written and it is to run
    // again.
    auto runOnce = [&](int32_t lr) {
        MemoryReportDocument doc;
        TMixObject2 mix(doc, lr, dm);
        // 0 keeps the engine's own bound.
        mix.Options.iterationLimit = request.iterationLimit;
        if (!mix.formulaFound()) {
            err << "vexa-cli: no existe la fórmula " << lr << '\n';
            code = std::max(code, 2);
            return false;
        }
        mix.DatabaseName = dbName;
        mix.Identity = ReportIdentity{SisOpc().Nombre, SisOpc().Compania, SisOpc().Granja};
        try {
            mix.Mix();
        } catch (const EngineError& e) {
            // The engine's refusals, as the desktop program shows them; nothing is stored.
            err << mix.ItemName(kNameFormula, lr) << ": " << e.what() << '\n';
            // std::max keeps the worst code seen so far across the formulas.
            code = std::max(code, 1);
            return false;
        }
        // Gathered across every run, including a second run after suggestions, and checked only
        // before saving.
        unsaved.insert(unsaved.end(), mix.unsavedResults().begin(), mix.unsavedResults().end());
        // Stopped before its end: printed as it stands, stored nowhere, and the exit says so.
        if (const std::string_view why = unfinishedRunMessage(mix.Status); !why.empty()) {
            err << mix.ItemName(kNameFormula, lr) << ": " << why << '\n';
            code = std::max(code, 1);
        }
        if (request.json) {
            results.push_back(resultJson(mix));
        } else {
            printSolveReports(mix, request.reports, out);
            if (formulas.size() > 1) out << '\n';
        }
        // True only when suggestions were written, which makes the loop below run the formula
        // again.
        if (!request.applySuggestions || !mix.HasSuggestionsToApply()) return false;
        // The suggestions go into the working copy; the file changes only with --save.
        try {
            const int applied = AplicarSugerencias(db, lr, mix.Suggestions);
            if (!request.json)
                out << (formulas.size() > 1 ? "" : "\n") << "Sugerencias aplicadas: " << applied
                    << "\n\n";
            return true;
        } catch (const SqlError& e) {
            err << "vexa-cli: " << mix.ItemName(kNameFormula, lr)
                << ": no se pudieron escribir las sugerencias: " << e.what() << '\n';
            code = std::max(code, 2);
            return false;
        }
    };
    for (int32_t lr : formulas)
        if (runOnce(lr)) runOnce(lr);
    if (request.json) {
        // With --all the output is always an array, even for one result or for an empty group
        // (which prints "[" and "]"). A single formula prints its object bare.
        if (request.all || results.size() > 1) {
            out << "[\n";
            for (size_t i = 0; i < results.size(); ++i) {
                std::string r = results[i];
                // The trailing newline is dropped so the comma follows the object's closing brace.
                if (!r.empty() && r.back() == '\n') r.pop_back();
                out << r << (i + 1 < results.size() ? ",\n" : "\n");
            }
            out << "]\n";
        } else if (!results.empty()) {
            out << results[0];
        }
    }
    // Only unstored results stop the save here. Formulas that failed for other reasons still let
    // the save proceed, and their code is returned afterwards.
    if (request.save && !unsaved.empty()) {
        // Saving now would give the file results that are not the ones just computed.
        err << "vexa-cli: no se guardaron estos resultados; el archivo queda sin cambios:\n";
        for (const FailedWrite& f : unsaved) err << "  " << f.what << ": " << f.cause << '\n';
        return 2;
    }
    if (request.save) {
        ws.vxf().DBModified = true;
        if (!ws.vxf().GuardarVXF()) return 2;
    }
    // The worst code of the runs, even when the save succeeded.
    return code;
}

}  // namespace vexa::cli
