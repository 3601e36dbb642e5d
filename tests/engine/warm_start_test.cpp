// Re-solving after a price change from the last optimal basis: the same least cost and a ration
// within every bound as a new run with that price, over chains of changes, in far fewer pivots;
// a run that cannot be continued says so and changes nothing.
#include "glpk_reference.h"
#include "realistic_formulas.h"
#include "test_paths.h"

#include "engine/memory_mix_object.h"

#include <gtest/gtest.h>

#include <random>

namespace vexa {
namespace {

// What must agree between a warm re-solve and a cold run of the same formula.
std::string compare(const MemoryMixObject& warm, const Formula& f) {
    MemoryReportDocument doc;
    MemoryMixObject cold(doc, f);
    cold.Mix();
    std::ostringstream why;
    if (warm.Feasible != cold.Feasible)
        why << "feasible " << warm.Feasible << " vs " << cold.Feasible;
    if (warm.CostPerKg != cold.CostPerKg)
        why << "cost " << warm.CostPerKg.toString() << " vs " << cold.CostPerKg.toString() << "; ";
    const auto ref = reference::solveWithGlpk(f);
    if (std::fabs(warm.CostPerKg.toDouble() - ref.costPerKg) > 1e-4)
        why << "GLPK " << ref.costPerKg << "; ";
    int64_t total = 0;
    for (size_t k = 0; k < warm.Ingredients.size(); ++k) {
        const TInsumo& it = warm.Ingredients[k];
        total += it.Cantidad.raw();
        if (it.Precio != f.ingredients[k].price) why << "price of " << it.Codigo << " not taken; ";
        if (it.Fuera) why << "ingredient " << it.Codigo << " out of bounds; ";
    }
    for (const TNutriente& n : warm.Nutrients)
        if (n.Fuera) why << "nutrient " << n.Codigo << " out of bounds; ";
    if (total != 1000000) why << "total " << Fixed4::fromRaw(total).toString() << "; ";
    return why.str();
}

TEST(WarmStart, ChainsOfPriceChangesGiveTheColdRunsLeastCostInFewerPivots) {
    const auto table =
        realistic::readFeedTable(std::string(VEXA_FEED_DATA_DIR) + "/ingredients.csv");
    std::mt19937_64 rng(2612);
    int64_t warmPivots = 0, coldPivots = 0;
    int failures = 0, resolved = 0;
    for (int n : {10, 30, 60, 120, 250}) {
        for (int i = 0; i < 6; ++i) {
            Formula f = realistic::makeFormula(table, n, 900 + 13 * n + i);
            MemoryReportDocument doc;
            MemoryMixObject mix(doc, f);
            mix.Mix();
            ASSERT_TRUE(mix.Feasible);
            for (int step = 0; step < 8; ++step) {
                // a price in the ration or out of it, up or down
                auto& ing = f.ingredients[std::uniform_int_distribution<size_t>(
                    0, f.ingredients.size() - 1)(rng)];
                const double factor = std::uniform_real_distribution<>(0.5, 1.6)(rng);
                ing.price =
                    Fixed4::fromRaw(std::max<int64_t>(1, std::llround(ing.price.raw() * factor)));
                ASSERT_TRUE(mix.CanResolve());
                ASSERT_TRUE(mix.ResolvePrice(ing.code, ing.price));
                ++resolved;
                warmPivots += mix.PivotCount;
                const std::string why = compare(mix, f);
                if (!why.empty() && ++failures <= 5)
                    ADD_FAILURE() << n << " ingredients, formula " << i << ", change " << step
                                  << ": " << why;
                MemoryMixObject cold(doc, f);
                cold.Mix();
                coldPivots += cold.PivotCount;
            }
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(resolved, 5 * 6 * 8);
    // the basis is really reused
    EXPECT_LT(warmPivots * 4, coldPivots) << warmPivots << " warm, " << coldPivots << " cold";
}

TEST(WarmStart, ARunThatCannotBeContinuedSaysSoAndChangesNothing) {
    const auto table =
        realistic::readFeedTable(std::string(VEXA_FEED_DATA_DIR) + "/ingredients.csv");
    Formula f = realistic::makeFormula(table, 30, 77);
    MemoryReportDocument doc;
    MemoryMixObject mix(doc, f);
    // nothing run yet
    EXPECT_FALSE(mix.ResolvePrice(f.ingredients[0].code, Fixed4::fromInt(1)));
    mix.Mix();
    const Fixed4 cost = mix.CostPerKg;
    // an ingredient not in the formula
    EXPECT_FALSE(mix.ResolvePrice(99999, Fixed4::fromInt(1)));
    EXPECT_EQ(mix.CostPerKg, cost);
    // an infeasible formula
    Formula bad = f;
    bad.nutrients[1].min = Fixed4::fromInt(90000);
    MemoryMixObject none(doc, bad);
    none.Mix();
    ASSERT_FALSE(none.Feasible);
    EXPECT_FALSE(none.CanResolve());
    EXPECT_FALSE(none.ResolvePrice(bad.ingredients[0].code, Fixed4::fromInt(1)));
}

}  // namespace
}  // namespace vexa
