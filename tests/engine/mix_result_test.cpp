// A run as a value: SolveFormula gives back how the run ended (optimal, infeasible, stopped by
// its pass bound) with the ration, levels, duals, ranges, suggestions and basis a mix object
// holds after Mix; and the ingredient values table behaves as the map it replaces.
#include "formula_builder.h"
#include "realistic_formulas.h"
#include "test_paths.h"

#include "engine/engine_error.h"
#include "engine/memory_mix_object.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>

namespace vexa {
namespace {

using test::FormulaBuilder;

Formula twoFeeds(double proteinMin) {
    return FormulaBuilder()
        .ing(1, "Maíz", 0, 100, 0.20, {{10, 8.5}})
        .ing(2, "Soya", 0, 40, 0.45, {{10, 46}})
        .nut(10, "Proteína", "%", proteinMin, 0)
        .build();
}

// Every field of the result is what the object holds after the same run.
TEST(MixResult, TheResultIsWhatTheRunFoundFieldForField) {
    const realistic::FeedTable table =
        realistic::readFeedTable(std::string(VEXA_FEED_DATA_DIR) + "/ingredients.csv");
    std::vector<Formula> formulas;
    for (int n : {10, 30, 60}) formulas.push_back(realistic::makeFormula(table, n, 70 + n));
    formulas.push_back(twoFeeds(30.0));  // infeasible: 40 % soya gives at most 23.5 %
    for (const Formula& f : formulas) {
        SCOPED_TRACE(f.ingredients.size());
        MemoryReportDocument doc;
        MemoryMixObject mix(doc, f);
        mix.Mix();
        const MixResult r = SolveFormula(f);
        EXPECT_EQ(r.status, mix.Feasible ? MixStatus::Optimal : MixStatus::Infeasible);
        EXPECT_EQ(r.feasible, mix.Feasible);
        EXPECT_EQ(r.costPerKg, mix.CostPerKg);
        EXPECT_EQ(r.costPerTonne, mix.CostPerTonne());
        ASSERT_EQ(r.ingredients.size(), mix.Ingredients.size());
        for (size_t k = 0; k < r.ingredients.size(); ++k) {
            EXPECT_EQ(r.ingredients[k].Cantidad, mix.Ingredients[k].Cantidad);
            EXPECT_EQ(r.ingredients[k].PrecioMin, mix.Ingredients[k].PrecioMin);
            EXPECT_EQ(r.ingredients[k].PrecioMax, mix.Ingredients[k].PrecioMax);
            EXPECT_EQ(r.ingredients[k].SensibExact, mix.Ingredients[k].SensibExact);
        }
        ASSERT_EQ(r.nutrients.size(), mix.Nutrients.size());
        for (size_t k = 0; k < r.nutrients.size(); ++k) {
            EXPECT_EQ(r.nutrients[k].Cantidad, mix.Nutrients[k].Cantidad);
            EXPECT_EQ(r.nutrients[k].SensibExact, mix.Nutrients[k].SensibExact);
        }
        EXPECT_EQ(r.ratios.size(), mix.Ratios.size());
        EXPECT_EQ(r.suggestions.size(), mix.Suggestions.size());
        EXPECT_EQ(r.pivots, mix.PivotCount);
        EXPECT_EQ(mix.Result().mixedAt, mix.MixedAt);
        // one basic column per row of the final programme, each a column of it
        ASSERT_EQ(r.basis.size(), static_cast<size_t>(mix.RowCount) + 1);
        for (int32_t i = 1; i <= mix.RowCount; ++i) {
            EXPECT_GE(r.basis[static_cast<size_t>(i)], 1);
            EXPECT_LE(r.basis[static_cast<size_t>(i)], mix.RhsColumn);
        }
    }
}

// How the run ended, status by status; a refused formula is an error, not a status.
TEST(MixResult, TheStatusSaysHowTheRunEnded) {
    const MixResult met = SolveFormula(twoFeeds(12.0));
    EXPECT_EQ(met.status, MixStatus::Optimal);
    EXPECT_TRUE(met.feasible);

    const MixResult unmet = SolveFormula(twoFeeds(30.0));
    EXPECT_EQ(unmet.status, MixStatus::Infeasible);
    EXPECT_FALSE(unmet.feasible);
    ASSERT_FALSE(unmet.suggestions.empty());  // the alternative ration comes with them
    // told not to look for the alternative ration, the run still says why it has none
    SolverOptions noRelax;
    noRelax.relaxInfeasible = false;
    EXPECT_EQ(SolveFormula(twoFeeds(30.0), noRelax).status, MixStatus::Infeasible);

    // A pass bound of 1 stops the first phase of a formula that needs several.
    const realistic::FeedTable table =
        realistic::readFeedTable(std::string(VEXA_FEED_DATA_DIR) + "/ingredients.csv");
    SolverOptions options;
    options.iterationLimit = 1;
    const MixResult stopped = SolveFormula(realistic::makeFormula(table, 30, 5), options);
    EXPECT_EQ(stopped.status, MixStatus::IterationLimit);
    // the same formula with the default bound is solved
    EXPECT_EQ(SolveFormula(realistic::makeFormula(table, 30, 5)).status, MixStatus::Optimal);

    EXPECT_THROW(SolveFormula(Formula{}), EngineError);
    for (MixStatus s : {MixStatus::Optimal, MixStatus::Infeasible, MixStatus::Unbounded,
                        MixStatus::IterationLimit, MixStatus::NumericalTrouble})
        EXPECT_FALSE(mixStatusName(s).empty());
}

// Shares that no longer make 100 % (or are not numbers) after the run are the arithmetic's
// fault: the run says so instead of passing the ration off as the least cost.
TEST(MixResult, ARationLostToTheArithmeticIsSaidToBe) {
    struct Drifting : MemoryMixObject {
        using MemoryMixObject::MemoryMixObject;
        double drift = 0.0;
        void ExtractSolution() override {
            TMixObject::ExtractSolution();
            Ingredients[0].Valor += drift;
        }
    };
    for (const auto& [drift, status] :
         {std::pair{0.0, MixStatus::Optimal}, std::pair{1e-9, MixStatus::Optimal},
          std::pair{1e-4, MixStatus::NumericalTrouble},
          std::pair{std::numeric_limits<double>::quiet_NaN(), MixStatus::NumericalTrouble}}) {
        SCOPED_TRACE(drift);
        MemoryReportDocument doc;
        Drifting mix(doc, twoFeeds(12.0));
        mix.drift = drift;
        mix.Mix();
        EXPECT_EQ(mix.Status, status);
        EXPECT_EQ(unfinishedRunMessage(mix.Status).empty(), status == MixStatus::Optimal);
    }
}

// A nutrient listed twice (as a damaged workspace may hold it) and nutrients only a ratio
// names each read their own values: every level the run reports is the ration's level worked
// out from the formula's values.
TEST(MixResult, EveryNutrientReadsItsOwnValues) {
    Formula f = FormulaBuilder()
                    .ing(1, "Maíz", 0, 100, 0.20, {{10, 8.5}, {11, 0.02}, {12, 0.28}, {13, 3.3}})
                    .ing(2, "Soya", 0, 40, 0.45, {{10, 46}, {11, 0.3}, {12, 0.65}, {13, 2.2}})
                    .ing(3, "Calcio", 0, 3, 0.10, {{11, 38}, {13, 0.1}})
                    .nut(10, "Proteína", "%", 18, 0)
                    .nut(10, "Proteína", "%", 19, 0)
                    .nut(13, "Energía", "Mcal", 0, 0)
                    .ratio(1, "Ca:P", 11, 12, 1.5, 1, 2.5, 1)
                    .build();
    MemoryReportDocument doc;
    MemoryMixObject mix(doc, f);
    mix.Mix();
    ASSERT_EQ(mix.Status, MixStatus::Optimal);
    auto level = [&](int32_t nutrient) {
        double sum = 0.0;
        for (size_t k = 0; k < f.ingredients.size(); ++k) {
            auto v = f.ingredients[k].values.find(nutrient);
            if (v != f.ingredients[k].values.end())
                sum += v->second.toDouble() * mix.Ingredients[k].Valor / 100.0;
        }
        return sum;
    };
    for (const TNutriente& n : mix.Nutrients) EXPECT_NEAR(n.Valor, level(n.Codigo), 1e-9);
    EXPECT_GE(level(10), 19.0 - 1e-9);
    ASSERT_EQ(mix.Ratios.size(), 1u);
    EXPECT_NEAR(mix.Ratios[0].Nivel1, level(11), 1e-9);
    EXPECT_NEAR(mix.Ratios[0].Nivel2, level(12), 1e-9);
    EXPECT_GE(level(11) / level(12), 1.5 - 1e-6);
    EXPECT_LE(level(11) / level(12), 2.5 + 1e-6);
}

// The values table answers as a std::map would, whatever the order values are put in.
TEST(MixResult, IngredientValuesBehaveAsTheMapTheyReplace) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        ValuesByNutrient values;
        std::map<int32_t, Fixed4> map;
        for (int step = 0; step < 60; ++step) {
            const int32_t code = std::uniform_int_distribution<int32_t>(-5, 40)(rng);
            const Fixed4 v = Fixed4::fromInt(std::uniform_int_distribution<int>(1, 999)(rng));
            switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
                case 0:
                    values[code] = v, map[code] = v;
                    break;
                case 1:
                    EXPECT_EQ(values.emplace(code, v).second, map.emplace(code, v).second);
                    break;
                case 2:
                    values.emplace_hint(values.end(), code, v);
                    map.emplace_hint(map.end(), code, v);
                    break;
                default:
                    EXPECT_EQ(values.erase(code), map.erase(code));
            }
        }
        ASSERT_EQ(values.size(), map.size());
        auto m = map.begin();
        for (const auto& [code, v] : values) {  // in code order, as the map
            EXPECT_EQ(code, m->first);
            EXPECT_EQ(v, m->second);
            ++m;
        }
        for (int32_t code = -6; code <= 41; ++code) {
            EXPECT_EQ(values.count(code), map.count(code));
            if (map.count(code))
                EXPECT_EQ(values.at(code), map.at(code));
            else
                EXPECT_THROW(values.at(code), std::out_of_range);
        }
    }
}

}  // namespace
}  // namespace vexa
