/*
 * Runs every formula of a group through TMixObject2 and turns the collected rows into a report and
 * a spreadsheet sheet. RunGroupFormulas reads the group's values into the formulation cache once,
 * then runs each formula in turn. For each one it compares the stored cost and ration with the new
 * run's, and records errors, ingredients that entered or left, and restrictions now missed. The
 * progress callback can stop the loop between formulas. WriteGroupComparison and
 * groupComparisonTable only read the finished GroupRun, so either can be called any number of
 * times.
 */
#include "store/group_run.h"

#include "engine/text_format.h"
#include "store/catalog_queries.h"
#include "store/formula_editor_queries.h"
#include "store/tdm.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace vexa {

namespace {

// Names joined by ", ", with no separator before the first; an empty list gives an empty string,
// and {"Maíz", "Soya"} gives "Maíz, Soya".
std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

// An absent cost prints as "-"; otherwise it gets four decimals in the report's number format.
std::string costText(const std::optional<double>& v) {
    return v ? formatText("%.4f", {*v}) : std::string("-");
}

}  // namespace

std::optional<double> GroupRunRow::difference() const {
    // No difference unless both costs exist; before 2.5 and after 2.75 gives 0.25.
    if (!before || !after) return std::nullopt;
    return *after - *before;
}

std::optional<double> GroupRunRow::percent() const {
    // A cost before of 0 gives no percent rather than dividing by zero; before 2.5 and after 2.75
    // gives 10.0.
    if (!before || !after || *before == 0) return std::nullopt;
    return (*after - *before) / *before * 100.0;
}

GroupRun RunGroupFormulas(Tdm& dm, int32_t group, const GroupRunSetup& setup) {
    Database& db = dm.db();
    GroupRun run;
    run.group = group;
    run.groupName = dm.NombreDe(kNameGroup, group);
    // The existence query runs only when the name is empty, so an existing group with a blank name
    // still runs.
    if (run.groupName.empty() && !groupExists(db, group))
        throw std::invalid_argument("No existe el grupo " + std::to_string(group) + ".");
    const std::vector<int32_t> formulas = formulasOfGroup(db, group);
    run.total = formulas.size();
    // Read ahead once, before the loop, so each formula's valuesOf() finds its ingredients already
    // cached.
    dm.formulationCache().readAheadGroup(group);
    for (int32_t lr : formulas) {
        const std::optional<FormulaRow> row = readFormulaRow(db, lr);
        // An unreadable formula row is skipped without a row of its own yet stays in total, so
        // rows.size() can end below total even when nothing was cancelled.
        if (!row) continue;
        // The count done so far includes formulas that ended in an error.
        if (setup.progress && !setup.progress(run.rows.size(), run.total, row->Nombre)) {
            run.cancelled = true;
            break;
        }
        GroupRunRow r;
        r.formula = lr;
        r.name = row->Nombre;
        // A formula never run has no cost to compare with.
        if (!row->Ultima.empty()) r.before = row->Valor;

        // The run's report goes to a document in memory that is dropped with this iteration.
        MemoryReportDocument doc;
        TMixObject2 mix(doc, lr, dm);
        mix.DatabaseName = setup.databaseName;
        mix.Identity = setup.identity;
        mix.StoreResults = setup.storeResults;
        mix.Options = setup.options;
        mix.FillContent = false;  // no report of this run reads it
        try {
            mix.Mix();
        } catch (const EngineError& e) {
            r.error = e.what();
            run.rows.push_back(std::move(r));
            continue;
        }
        // A run that stopped before its end stored nothing: shown as a formula not run.
        if (const std::string_view why = unfinishedRunMessage(mix.Status); !why.empty()) {
            r.error = why;
            run.rows.push_back(std::move(r));
            continue;
        }
        r.ran = true;
        r.feasible = mix.Feasible;
        r.after = mix.CostPerKg.toDouble();
        // The ration the stored results held before this run, read with its restrictions.
        const std::vector<int32_t>& was = mix.StoredRation();
        std::set<int32_t> now;
        for (const TInsumo& g : mix.Ingredients) {
            // Only ingredients with a quantity above zero count as part of the new ration.
            if (g.Cantidad > Fixed4()) now.insert(g.Codigo);
            if (g.Fuera) r.missed.push_back(mix.ItemName(kNameIngredient, g.Codigo));
        }
        for (const TNutriente& n : mix.Nutrients)
            if (n.Fuera) r.missed.push_back(mix.ItemName(kNameNutrient, n.Codigo));
        for (const TRelacion& q : mix.Ratios)
            if (q.Fuera) r.missed.push_back(mix.ItemName(kNameRatio, q.Codigo));
        // Against the last run's ration; a formula never run has none to compare with.
        if (r.before) {
            for (int32_t c : now)
                if (!std::binary_search(was.begin(), was.end(), c))
                    r.entered.push_back(mix.ItemName(kNameIngredient, c));
            for (int32_t c : was)
                if (!now.count(c)) r.left.push_back(mix.ItemName(kNameIngredient, c));
        }
        // Writes refused by the database are gathered across all formulas for the report's final
        // line.
        run.unsaved.insert(run.unsaved.end(), mix.unsavedResults().begin(),
                           mix.unsavedResults().end());
        run.rows.push_back(std::move(r));
    }
    // The closing call reports that all formulas are done, with an empty name; its return value is
    // ignored.
    if (setup.progress && !run.cancelled) setup.progress(run.rows.size(), run.total, {});
    return run;
}

void WriteGroupComparison(ReportDocument& doc, const GroupRun& run) {
    WriteHeading(doc, "COMPARACIÓN DE COSTOS DEL GRUPO " + run.groupName);
    doc.AppendLine(formatText("Fórmulas formuladas: %d de %d%s",
                              {int64_t(run.rows.size()), int64_t(run.total),
                               std::string(run.cancelled ? " (cancelado; las demás quedan como "
                                                           "estaban)"
                                                         : "")}));
    doc.AppendLine("");
    const std::string line = "%-25s  %12s  %12s  %12s  %9s  %-10s";
    WriteHeading(doc, formatText(line, {std::string("Fórmula"), std::string("$/kg antes"),
                                        std::string("$/kg ahora"), std::string("Diferencia"),
                                        std::string("%"), std::string("Estado")}));
    int infeasible = 0, refused = 0;
    for (const GroupRunRow& r : run.rows) {
        const std::string state = !r.ran ? "Error" : r.feasible ? "Factible" : "NO FACTIBLE";
        // Each row counts in at most one of these two counters: refused when it never ran,
        // infeasible when it ran without being feasible.
        infeasible += r.ran && !r.feasible;
        refused += !r.ran;
        const auto d = r.difference();
        const auto p = r.percent();
        doc.AppendLine(
            formatText(line, {r.name.substr(0, 25), costText(r.before), costText(r.after),
                              d ? (*d > 0 ? "+" : "") + formatText("%.4f", {*d}) : std::string("-"),
                              p ? formatText("%.2f", {*p}) : std::string("-"), state}));
        if (!r.error.empty()) doc.AppendLine("    " + r.error);
        if (!r.entered.empty()) doc.AppendLine("    Entraron: " + joined(r.entered));
        if (!r.left.empty()) doc.AppendLine("    Salieron: " + joined(r.left));
        if (!r.missed.empty()) doc.AppendLine("    No se cumplen: " + joined(r.missed));
    }
    doc.AppendLine("");
    doc.AppendLine(formatText(
        "Factibles: %d   No factibles: %d   Con error: %d",
        {int64_t(run.rows.size()) - infeasible - refused, int64_t(infeasible), int64_t(refused)}));
    if (!run.unsaved.empty())
        doc.AppendLine("No se guardaron resultados: " + describeFailedWrites(run.unsaved));
}

SheetTable groupComparisonTable(const GroupRun& run) {
    SheetTable t{"Comparación",
                 {"Fórmula", "Nombre", "Costo anterior ($/kg)", "Costo nuevo ($/kg)", "Diferencia",
                  "%", "Estado", "Entraron", "Salieron", "No se cumplen"},
                 {}};
    // An absent value becomes an empty cell rather than 0.
    auto num = [](const std::optional<double>& v) { return v ? SheetCell(*v) : SheetCell(); };
    for (const GroupRunRow& r : run.rows)
        t.rows.push_back({double(r.formula), r.name, num(r.before), num(r.after),
                          num(r.difference()), num(r.percent()),
                          std::string(!r.ran       ? "Error: " + r.error
                                      : r.feasible ? "Factible"
                                                   : "No factible"),
                          joined(r.entered), joined(r.left), joined(r.missed)});
    return t;
}

}  // namespace vexa
