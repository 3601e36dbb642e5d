// A stored formula as the engine alone takes it (the plain model), and vexa-cli parametric on
// the sample workspace run as a user would: the plain model solves to the stored run's ration,
// and the parametric table's costs are those of new runs at its values.
#include "cli_run.h"
#include "lifecycle_fixture.h"

#include "engine/parametric.h"
#include "store/mix_object2.h"
#include "store/workspace.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace vexa {
namespace {

namespace fs = std::filesystem;
using testing::bytesOf;
using testing::DocumentsFolder;
using testing::quoted;
using testing::ScriptedUi;

// Each of the eight stored formulas is solved twice on the sample workspace: once through
// TMixObject2 and once through a MemoryMixObject built from its PlainModel. Feasibility, cost per
// kg and each ingredient's code and quantity must match exactly and in the same order, and the
// suggestion and ratio counts must agree.
TEST(PlainModel, EveryStoredFormulaSolvesToTheStoredRunsRation) {
    DocumentsFolder docs;
    auto file = docs.vxf("Granja.vxf");
    // The CLI's sample command writes the sample workspace to the file; it must exit with 0 before
    // anything is opened.
    ASSERT_EQ(testing::runCli("sample " + quoted(file)).code, 0);
    ScriptedUi ui;
    Tdmvxf w(docs.settings(), ui);
    w.AbrirVXF(file);
    // ASSERT stops the test here, since no formula can be read from a workspace that did not open.
    ASSERT_EQ(w.OpenStage, 0);
    Tdm dm(w.db(), w.DBDef);
    for (int32_t code = 1; code <= 8; ++code) {
        SCOPED_TRACE(code);
        MemoryReportDocument doc;
        TMixObject2 stored(doc, code, dm);
        // StoreResults is cleared before Mix, so the stored run is compared only through its
        // in-memory results.
        stored.StoreResults = false;
        // The model is taken before Mix runs, from the formula as it was read.
        const Formula model = stored.PlainModel();
        stored.Mix();
        MemoryMixObject plain(doc, model);
        plain.Mix();
        EXPECT_EQ(plain.Feasible, stored.Feasible);
        // Exact equality, not a tolerance: the plain model must reach the very same cost.
        EXPECT_EQ(plain.CostPerKg, stored.CostPerKg);
        ASSERT_EQ(plain.Ingredients.size(), stored.Ingredients.size());
        for (size_t k = 0; k < plain.Ingredients.size(); ++k) {
            EXPECT_EQ(plain.Ingredients[k].Codigo, stored.Ingredients[k].Codigo);
            EXPECT_EQ(plain.Ingredients[k].Cantidad, stored.Ingredients[k].Cantidad);
        }
        EXPECT_EQ(plain.Suggestions.size(), stored.Suggestions.size());
        EXPECT_FALSE(model.name.empty());
        EXPECT_EQ(model.ratios.size(), stored.RatioRestrictions.size());
    }
}

// Runs the CLI's parametric command on a price over a stored formula. Each exact row's cost must
// equal a fresh solve at that row's value, and the workspace file must stay byte for byte the
// same. It also checks the CSV and text outputs and a range split by step size.
TEST(ParametricCli, AnExactPriceRunOnAStoredFormula) {
    DocumentsFolder docs;
    auto file = docs.vxf("Granja.vxf");
    ASSERT_EQ(testing::runCli("sample " + quoted(file)).code, 0);
    // Taken before the parametric runs and compared at the end of the test.
    const std::string before = bytesOf(file);
    // The block below limits the workspace and its objects to reading the model; only the model
    // outlives it, before the CLI opens the same file.
    Formula model;
    {
        ScriptedUi ui;
        Tdmvxf w(docs.settings(), ui);
        w.AbrirVXF(file);
        Tdm dm(w.db(), w.DBDef);
        MemoryReportDocument doc;
        TMixObject2 stored(doc, 1, dm);
        model = stored.PlainModel();
    }
    // the first ingredient, from a tenth of its price to twice it, the range typed with commas
    const FormulaIngredient& ing = model.ingredients.front();
    // The range comes from raw values: a raw price of 25000 gives 2500 (integer division) up to
    // 50000.
    const std::string from = Fixed4::fromRaw(ing.price.raw() / 10).toString(),
                      to = Fixed4::fromRaw(ing.price.raw() * 2).toString();
    // Turns "0.25" into "0,25", so the JSON run is given decimal commas while the CSV run further
    // down gets points.
    auto comma = [](std::string t) {
        std::replace(t.begin(), t.end(), '.', ',');
        return t;
    };
    auto r = testing::runCli("parametric " + quoted(file) +
                             " --formula 1 --param price:" + std::to_string(ing.code) + " --from " +
                             comma(from) + " --to " + comma(to) + " --exact --json");
    ASSERT_EQ(r.code, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("mode"), "exacto");
    const auto& points = j.at("points");
    // Both ends of the range plus at least one row between them.
    ASSERT_GE(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points.front().at("value").get<double>(), std::stod(from));
    EXPECT_DOUBLE_EQ(points.back().at("value").get<double>(), std::stod(to));
    int breakpoints = 0;
    for (const auto& pt : points) {
        // Each bool adds 0 or 1 to the count.
        breakpoints += pt.at("breakpoint").get<bool>();
        ASSERT_TRUE(pt.at("feasible").get<bool>());
        // a new run at the row's value (a breakpoint's, rounded) costs what the row says
        const double value = pt.at("value").get<double>();
        Formula f = model;
        // The parameter is set on a copy of the model, so every row starts from the unchanged
        // stored formula.
        setParameter(f, {ParameterKind::Price, ing.code}, Fixed4::fromDouble(value));
        MemoryReportDocument doc;
        MemoryMixObject cold(doc, f);
        cold.Mix();
        // The tolerance is 0.05 per tonne, scaled up past 10 ingredients: 25 ingredients give 0.05
        // × 2.5 = 0.125.
        EXPECT_NEAR(pt.at("cost_per_tonne").get<double>(), cold.CostPerKgExact * 1000.0,
                    1000.0 * 0.00005 * std::max(1.0, f.ingredients.size() / 10.0))
            << value;
    }
    // An exact run must report at least one point where the ration changes.
    EXPECT_GE(breakpoints, 1);
    // the price column of the workspace is untouched
    EXPECT_EQ(bytesOf(file), before);

    // the text table and CSV carry the same rows
    auto csv = testing::runCli("parametric " + quoted(file) +
                               " --formula 1 --param price:" + std::to_string(ing.code) +
                               " --from " + from + " --to " + to + " --exact --csv");
    // The same range, typed with points this time, must also be accepted.
    ASSERT_EQ(csv.code, 0);
    // One header line plus one line per JSON point.
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'),
              static_cast<long>(points.size()) + 1);
    // rfind at position 0 matches only at the start, so this checks the header prefix.
    EXPECT_EQ(csv.out.rfind("Valor,Punto,Costo/t,Cambio/t,", 0), 0u);
    // No --from or --to here: only the heading with the ingredient's name and the steps line are
    // checked.
    auto steps = testing::runCli("parametric " + quoted(file) + " --formula 1 --param price:" +
                                 std::to_string(ing.code) + " --steps 4");
    ASSERT_EQ(steps.code, 0);
    EXPECT_NE(steps.out.find("ANÁLISIS PARAMÉTRICO: Precio de " + ing.name), std::string::npos);
    EXPECT_NE(steps.out.find("Pasos, de"), std::string::npos);
    // by the size of a step: 0.05 from 0.1 to 0.3 is 4 steps, 5 rows
    auto sized = testing::runCli("parametric " + quoted(file) +
                                 " --formula 1 --param price:" + std::to_string(ing.code) +
                                 " --from 0,1 --to 0,3 --step 0,05 --json");
    // 0.1, 0.15, 0.2, 0.25 and 0.3 give the five rows.
    ASSERT_EQ(sized.code, 0);
    EXPECT_EQ(nlohmann::json::parse(sized.out).at("points").size(), 5u);
}

// Each bad argument must end the run with exit code 2 and a message naming the reason.
TEST(ParametricCli, WhatCannotBeRunIsRefusedWithItsReason) {
    // These cases run on a sample JSON formula rather than a workspace.
    const std::string formula = quoted(fs::path(VEXA_SOURCE_DIR) / "samples/broiler_starter.json");
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {" --param price:999", "la fórmula no tiene el insumo 999"},
        {" --param lysine:1", "tipo de parámetro desconocido"},
        {" --param ratiomin:7", "la fórmula no tiene la relación 7"},
        {" --param price", "--param espera TIPO:CÓDIGO"},
        {" --param price:1 --from uno", "--from no es un número: uno"},
        {" --param price:1 --steps 0", "--steps debe ser al menos 1"},
        {" --param price:1 --step 0", "--step debe ser un número mayor que 0"},
        {" --param price:1 --json --csv", "elija --json o --csv"},
    };
    const fs::path errFile = fs::temp_directory_path() / "vexa_parametric_cli_err.txt";
    for (const Case& c : cases) {
        auto r = testing::runCli("parametric " + formula + c.args, errFile);
        // Every refusal gives the same exit code, 2, whatever its reason.
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    }
    // A workspace file that does not exist is refused with the same code.
    auto stored =
        testing::runCli("parametric " + quoted(fs::temp_directory_path() / "no_such_file.vxf") +
                        " --param price:1");
    EXPECT_EQ(stored.code, 2);
    // Removes the file that was passed to every failing run.
    fs::remove(errFile);
}

}  // namespace
}  // namespace vexa
