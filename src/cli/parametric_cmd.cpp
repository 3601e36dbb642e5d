// vexa-cli parametric: the parametric analysis of one formula (a JSON formula file, or a formula
// of a workspace) as a table, CSV or JSON: the least cost and ration as one price or bound
// moves across a range, at every breakpoint (--exact) or at equal steps.
#include "cli/verbs.h"
#include "cli/workspace_session.h"
#include "cli/workspace_solve.h"
#include "engine/engine_error.h"
#include "engine/parametric.h"
#include "engine/parametric_text.h"
#include "engine/utf8.h"
#include "store/mix_object2.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace vexa::cli {

namespace {

// Options of one parametric run, filled by the command line parser before runParametric reads
// them. --from, --to and --step stay as text, so that an empty one can mean "use the default" and
// the rest can be parsed with the same rules as every other value. The formula code is only used
// for a workspace.
struct ParametricRequest {
    std::filesystem::path file;
    int32_t formula = 0;
    std::string param;
    std::string from, to;
    int steps = 20;
    std::string step;  // the size of each step, instead of their number
    bool exact = false;
    bool json = false;
    bool csv = false;
};

// "12.5", "12,5" (a Spanish user's comma) -> 12.5000; none for anything else or more than 4
// decimals that are not 0.
std::optional<Fixed4> parseValue(const std::string& text) {
    // One optional sign, then digits with at most one '.' or ','. "-" alone, "." alone and "1.2.3"
    // are refused: a second separator falls through to the refusal branch.
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t whole = 0, fraction = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '.' || c == ',') && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            if (!point) {
                // The whole part is refused once it has grown past 10^14, before the next digit is
                // added.
                if (whole > 100'000'000'000'000LL) return std::nullopt;
                whole = whole * 10 + (c - '0');
            } else if (decimals < 4) {
                fraction = fraction * 10 + (c - '0');
                ++decimals;
            } else if (c != '0') {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    // A sign or separator alone has no digits and is refused.
    if (digits == 0) return std::nullopt;
    // The fraction is padded to exactly four digits. For "12,5": whole 12, fraction 5 with one
    // decimal, padded to 5000, so raw = 12 * kScale + 5000.
    while (decimals < 4) {
        fraction *= 10;
        ++decimals;
    }
    const int64_t raw = whole * Fixed4::kScale + fraction;
    // The sign is applied to the whole raw value, so "-0,5" keeps its fraction negative and "-0"
    // gives zero.
    return Fixed4::fromRaw(negative ? -raw : raw);
}

// price:CODE, min:CODE and max:CODE (a nutrient's bounds), ingmin:CODE and ingmax:CODE (an
// ingredient's); CODE may also be the ingredient's or nutrient's name.
std::optional<ParametricParameter> parseParameter(const std::string& text, const Formula& f,
                                                  std::ostream& err) {
    // The split is at the first colon, so a name after it may itself contain colons.
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        err << "vexa-cli: --param espera TIPO:CÓDIGO (price, min, max, ingmin, ingmax, ratiomin, "
               "ratiomax)\n";
        return std::nullopt;
    }
    // kind selects the ParameterKind, and item is matched against each code as text or against the
    // exact name.
    const std::string kind = text.substr(0, colon), item = text.substr(colon + 1);
    ParametricParameter p;
    bool ingredient = true;
    if (kind == "price")
        p.kind = ParameterKind::Price;
    else if (kind == "ingmin")
        p.kind = ParameterKind::IngredientMin;
    else if (kind == "ingmax")
        p.kind = ParameterKind::IngredientMax;
    else if (kind == "min" || kind == "max") {
        p.kind = kind == "min" ? ParameterKind::NutrientMin : ParameterKind::NutrientMax;
        ingredient = false;
    } else if (kind == "ratiomin" || kind == "ratiomax") {
        p.kind = kind == "ratiomin" ? ParameterKind::RatioMin : ParameterKind::RatioMax;
        // Ratios are looked up in their own list and return early, because they skip the
        // ingredient/nutrient search below. When several ratios match, the last one wins.
        for (const FormulaRatio& r : f.ratios)
            if (item == std::to_string(r.code) || item == r.name) p.code = r.code;
        // A code still 0 after the search is taken as "not found".
        if (p.code == 0) {
            err << "vexa-cli: la fórmula no tiene la relación " << item << '\n';
            return std::nullopt;
        }
        return p;
    } else {
        err << "vexa-cli: tipo de parámetro desconocido: " << kind
            << " (price, min, max, ingmin, ingmax, ratiomin, ratiomax)\n";
        return std::nullopt;
    }
    auto matches = [&](int32_t code, const std::string& name) {
        return item == std::to_string(code) || item == name;
    };
    // Every item is checked, so when one item's name equals another's code, the last match in the
    // list is the one chosen.
    if (ingredient) {
        for (const FormulaIngredient& i : f.ingredients)
            if (matches(i.code, i.name)) p.code = i.code;
    } else {
        for (const FormulaNutrient& n : f.nutrients)
            if (matches(n.code, n.name)) p.code = n.code;
    }
    if (p.code == 0) {
        err << "vexa-cli: la fórmula no tiene " << (ingredient ? "el insumo " : "el nutriente ")
            << item << '\n';
        return std::nullopt;
    }
    return p;
}

// printf-style formatting, so the decimal point follows the process's C locale, with the given
// number of decimals.
std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

int printRun(const ParametricRun& run, const Formula& f, double currentCost,
             const ParametricRequest& r, std::ostream& out) {
    // Only the ingredients that ingredientsInRuns reports get a column or a JSON share, so
    // ingredients that never enter the ration are left out.
    const std::vector<size_t> used = ingredientsInRuns(run);
    const std::string title = parameterTitle(run.parameter, f);
    // The JSON form carries the same data as the table. Costs are per kg in the run and are
    // multiplied by 1000 to give per tonne.
    if (r.json) {
        // ordered_json keeps the keys in the order they are set.
        nlohmann::ordered_json j;
        j["formula"] = f.name;
        j["parameter"] = title;
        j["from"] = run.from.toDouble();
        j["to"] = run.to.toDouble();
        j["mode"] = run.exact ? "exacto" : "pasos";
        j["solves"] = run.solves;
        j["current_cost_per_tonne"] = currentCost * 1000.0;
        auto& points = j["points"] = nlohmann::ordered_json::array();
        for (const ParametricPoint& pt : run.points) {
            nlohmann::ordered_json p;
            p["value"] = pt.value;
            p["breakpoint"] = pt.breakpoint;
            p["feasible"] = pt.feasible;
            if (pt.feasible) {
                p["cost_per_tonne"] = pt.costPerKg * 1000.0;
                // The change is measured against the cost of the formula as it stands. That cost
                // is 0 when the formula is infeasible, so the change then equals the whole cost.
                p["change_per_tonne"] = (pt.costPerKg - currentCost) * 1000.0;
                nlohmann::ordered_json shares = nlohmann::ordered_json::object();
                for (size_t k : used) shares[f.ingredients[k].name] = pt.shares[k];
                p["shares"] = shares;
                auto& binding = p["binding"] = nlohmann::ordered_json::array();
                for (const BindingRestriction& b : pt.binding)
                    binding.push_back(
                        {{"restriction", restrictionName(b, f)}, {"shadow_price", b.shadowPrice}});
            } else if (!pt.refusal.empty()) {
                p["refusal"] = pt.refusal;
            }
            points.push_back(p);
        }
        out << j.dump(2) << '\n';
        return 0;
    }
    const char sep = r.csv ? ',' : ' ';
    // In CSV a cell is quoted only when it holds a comma or a quote, and every inner quote is
    // doubled: a"b becomes "a""b". In the table a cell is right-aligned to its width.
    auto cell = [&](const std::string& text, int width) {
        if (r.csv) {
            const bool quote = text.find_first_of(",\"") != std::string::npos;
            std::string q = text;
            if (quote) {
                // After each insertion the search skips past the new pair of quotes, so the same
                // quote is not doubled again.
                for (size_t at = 0; (at = q.find('"', at)) != std::string::npos; at += 2)
                    q.insert(at, 1, '"');
                q = '"' + q + '"';
            }
            return q;
        }
        std::string t = text;
        // The width is counted in UTF-8 characters, not bytes, so accented names still line up.
        // For example, "Maíz" has 4 characters, so a width of 10 adds 6 spaces. A width of 0
        // leaves the text unpadded.
        const size_t length = utf8Length(t);
        if (static_cast<int>(length) < width) t.insert(0, static_cast<size_t>(width) - length, ' ');
        return t;
    };
    // CSV output has no title lines, only the header row and the data rows.
    if (!r.csv) {
        out << "ANÁLISIS PARAMÉTRICO: " << title << " (" << f.name << ")\n";
        out << (run.exact ? "Exacto" : "Pasos") << ", de " << run.from.toString() << " a "
            << run.to.toString() << "; costo actual " << fixed(currentCost * 1000.0, 2)
            << " por tonelada; " << run.solves << " soluciones\n\n";
    }
    std::string head = cell(kParametricValue, 12) + sep + cell(kParametricPoint, 8) + sep +
                       cell(kParametricCost, 12) + sep + cell(kParametricChange, 10);
    // each ingredient's column as wide as its name
    std::vector<int> widths;
    for (size_t k : used) {
        // Each ingredient column is at least 10 characters wide, or as wide as the ingredient's
        // name.
        widths.push_back(std::max(10, static_cast<int>(utf8Length(f.ingredients[k].name))));
        head += sep + cell(f.ingredients[k].name, widths.back());
    }
    head += sep + cell(kParametricBinding, 0);
    out << head << '\n';
    for (const ParametricPoint& pt : run.points) {
        std::string line =
            cell(fixed(pt.value, 6), 12) + sep + cell(pt.breakpoint ? "quiebre" : "", 8) + sep;
        // An infeasible row ends after the no-solution cell, so it has fewer cells than the
        // header.
        if (!pt.feasible) {
            line += cell(kParametricNoSolution, 12);
            out << line << '\n';
            continue;
        }
        line += cell(fixed(pt.costPerKg * 1000.0, 4), 12) + sep +
                cell(fixed((pt.costPerKg - currentCost) * 1000.0, 4), 10);
        for (size_t c = 0; c < used.size(); ++c)
            line += sep + cell(fixed(pt.shares[used[c]], 4), widths[c]);
        const std::string binding = bindingText(pt, f);
        line += sep + cell(binding, 0);
        out << line << '\n';
    }
    return 0;
}

int runParametric(const ParametricRequest& r, std::ostream& out, std::ostream& err) {
    // The parser does not make --json and --csv exclude each other, so that check is done here.
    if (r.json && r.csv) {
        err << "vexa-cli: elija --json o --csv\n";
        return 2;
    }
    Formula formula;
    std::unique_ptr<CliWorkspace> ws;
    // A workspace needs a formula code, and the formula is read from it through TMixObject2. Any
    // other path is read as a JSON formula file. Usage and file errors exit with 2.
    if (isWorkspaceFile(r.file)) {
        if (r.formula <= 0) {
            err << "vexa-cli: indique --formula CÓDIGO\n";
            return 2;
        }
        ws = std::make_unique<CliWorkspace>(err);
        if (!ws->open(r.file)) return 2;
        MemoryReportDocument doc;
        TMixObject2 stored(doc, r.formula, ws->dm());
        if (!stored.formulaFound()) {
            err << "vexa-cli: no existe la fórmula " << r.formula << '\n';
            return 2;
        }
        formula = stored.PlainModel();
    } else {
        try {
            formula = loadFormulaFile(r.file);
        } catch (const FormulaFileError& e) {
            err << "vexa-cli: " << e.what() << '\n';
            return 2;
        }
    }
    const auto p = parseParameter(r.param, formula, err);
    if (!p) return 2;
    // The dereference relies on parseParameter having found the item in this same formula.
    const Fixed4 current = *parameterValue(formula, *p);
    // The range: as given, or the current value ± 50 %.
    auto value = [&](const std::string& text, Fixed4 fallback,
                     const char* option) -> std::optional<Fixed4> {
        if (text.empty()) return fallback;
        auto v = parseValue(text);
        if (!v) err << "vexa-cli: " << option << " no es un número: " << text << '\n';
        return v;
    };
    // Without --from or --to, the range is half and one and a half times the current value,
    // computed on the raw value with integer division. For example, a current 0.3000 (raw 3000)
    // gives 0.1500 to 0.4500.
    const auto from = value(r.from, Fixed4::fromRaw(current.raw() / 2), "--from");
    const auto to = value(r.to, Fixed4::fromRaw(current.raw() + current.raw() / 2), "--to");
    if (!from || !to) return 2;
    // --steps is checked even when --step will replace it.
    if (r.steps < 1) {
        err << "vexa-cli: --steps debe ser al menos 1\n";
        return 2;
    }
    int intervals = r.steps;
    if (!r.step.empty()) {
        const auto size = parseValue(r.step);
        if (!size || *size <= Fixed4()) {
            err << "vexa-cli: --step debe ser un número mayor que 0: " << r.step << '\n';
            return 2;
        }
        // With --step, the number of intervals comes from the range and the step size instead of
        // from --steps.
        intervals = intervalsForStep(*from, *to, *size);
    }
    double currentCost = 0.0;
    ParametricRun run;
    try {
        MemoryReportDocument doc;
        // The formula is solved once as it stands, to get the current cost that every point is
        // compared with. An infeasible formula counts as cost 0.
        MemoryMixObject now(doc, formula);
        now.Mix();
        currentCost = now.Feasible ? now.CostPerKgExact : 0.0;
        run = RunParametric(formula, *p, *from, *to,
                            {.exact = r.exact, .intervals = intervals, .solver = {}});
    } catch (const EngineError& e) {
        err << e.what() << '\n';
        return 1;
    }
    return printRun(run, formula, currentCost, r, out);
}

// Registered during static initialisation. The request is held in a shared_ptr so that the options
// write into it while parsing, and the callback reads it afterwards and sets the exit code.
const VerbRegistrar parametricVerb("parametric", [](CLI::App& app) {
    auto request = std::make_shared<ParametricRequest>();
    CLI::App* sub = app.add_subcommand(
        "parametric",
        "Análisis paramétrico: el costo y la ración al mover un precio o un límite entre dos "
        "valores");
    sub->add_option("formula", request->file,
                    "Archivo de la fórmula (JSON) o espacio de trabajo (.vxf)")
        ->required();
    sub->add_option("--formula", request->formula, "Código de la fórmula (espacio de trabajo)");
    sub->add_option("--param", request->param,
                    "price:INSUMO, ingmin:INSUMO, ingmax:INSUMO, min:NUTRIENTE, max:NUTRIENTE, "
                    "ratiomin:RELACIÓN o ratiomax:RELACIÓN (código o nombre)")
        ->required();
    sub->add_option("--from", request->from, "Valor inicial (por omisión, el actual - 50 %)");
    sub->add_option("--to", request->to, "Valor final (por omisión, el actual + 50 %)");
    CLI::Option* steps =
        sub->add_option("--steps", request->steps, "Número de pasos (por omisión 20)");
    CLI::Option* step =
        sub->add_option("--step", request->step, "Tamaño de cada paso, en lugar de su número")
            ->excludes(steps);
    // --exact reports every breakpoint, so it cannot be combined with a step count or a step size.
    // --step itself excludes --steps.
    sub->add_flag("--exact", request->exact,
                  "Una fila en cada punto donde cambia la ración, calculado exactamente")
        ->excludes(steps)
        ->excludes(step);
    sub->add_flag("--json", request->json, "Imprime el análisis en JSON");
    sub->add_flag("--csv", request->csv, "Imprime la tabla en CSV");
    sub->callback([request] { exitCode() = runParametric(*request, std::cout, std::cerr); });
});

}  // namespace

}  // namespace vexa::cli
