// Re-solving after a price change from the last optimal basis: the same least cost and a ration
// within every bound as a new run with that price, over chains of changes, in far fewer pivots;
// a run that cannot be continued says so and changes nothing.
#include "formula_builder.h"
#include "glpk_reference.h"
#include "realistic_formulas.h"
#include "test_paths.h"

#include "engine/memory_mix_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

namespace vexa {
namespace {

// What must agree between a warm re-solve and a cold run of the same formula.
// An infeasible formula (met false) is run anew by the warm path: its outcome must then be the
// cold run's, field for field.
std::string compare(const MemoryMixObject& warm, const Formula& f, bool met = true) {
    MemoryReportDocument doc;
    MemoryMixObject cold(doc, f);
    cold.Mix();
    std::ostringstream why;
    if (warm.Feasible != cold.Feasible)
        why << "feasible " << warm.Feasible << " vs " << cold.Feasible;
    if (warm.CostPerKg != cold.CostPerKg)
        why << "cost " << warm.CostPerKg.toString() << " vs " << cold.CostPerKg.toString() << "; ";
    if (!met) {
        if (warm.Suggestions.size() != cold.Suggestions.size()) why << "suggestions differ; ";
        for (size_t k = 0; k < warm.Ingredients.size() && k < cold.Ingredients.size(); ++k)
            if (warm.Ingredients[k].Cantidad != cold.Ingredients[k].Cantidad)
                why << "share of " << warm.Ingredients[k].Codigo << " differs; ";
        return why.str();
    }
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

// Where a warm re-solve ends on the cold run's basis, the analysis of the optimum must be the
// cold run's as well: every price range (to a unit of its last decimal, the two tableaux being
// reached by other pivots), each end's share past it and the cost of every row. Counts the
// re-solves compared in `compared`; "" when they agree or the bases differ.
std::string compareAnalysis(MemoryMixObject& warm, const Formula& f, int& compared) {
    MemoryReportDocument doc;
    MemoryMixObject cold(doc, f);
    cold.Mix();
    std::vector<int32_t> a = warm.Result().basis, b = cold.Result().basis;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b || warm.Ingredients.size() != cold.Ingredients.size()) return "";
    ++compared;
    std::ostringstream why;
    auto near = [](Fixed4 x, Fixed4 y) { return std::llabs(x.raw() - y.raw()) <= 1; };
    for (size_t k = 0; k < warm.Ingredients.size(); ++k) {
        const TInsumo &w = warm.Ingredients[k], &c = cold.Ingredients[k];
        if (w.NoPriceFloor != c.NoPriceFloor || w.NoPriceCeiling != c.NoPriceCeiling ||
            !near(w.PrecioMin, c.PrecioMin) || !near(w.PrecioMax, c.PrecioMax))
            why << "price range of " << w.Codigo << " " << w.PrecioMin.toString() << "-"
                << w.PrecioMax.toString() << " vs " << c.PrecioMin.toString() << "-"
                << c.PrecioMax.toString() << "; ";
        if (!near(w.Sensib, c.Sensib)) why << "cost of the limit of " << w.Codigo << "; ";
        for (int side : {0, 1}) {
            const double x = warm.ShareBeyond(side, static_cast<int32_t>(k) + 1);
            const double y = cold.ShareBeyond(side, static_cast<int32_t>(k) + 1);
            if (std::isnan(x) != std::isnan(y) ||
                (!std::isnan(x) && std::fabs(x - y) > 1e-6 * std::max(1.0, std::fabs(y))))
                why << "share past the " << (side ? "upper" : "lower") << " end of " << w.Codigo
                    << " " << x << " vs " << y << "; ";
        }
    }
    for (size_t p = 0; p < warm.Nutrients.size() && p < cold.Nutrients.size(); ++p)
        if (!near(warm.Nutrients[p].Sensib, cold.Nutrients[p].Sensib))
            why << "cost of nutrient " << warm.Nutrients[p].Codigo << "; ";
    return why.str();
}

TEST(WarmStart, ChainsOfPriceChangesGiveTheColdRunsLeastCostInFewerPivots) {
    const auto table =
        realistic::readFeedTable(std::string(VEXA_FEED_DATA_DIR) + "/ingredients.csv");
    std::mt19937_64 rng(2612);
    int64_t warmPivots = 0, coldPivots = 0;
    int failures = 0, resolved = 0, compared = 0;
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
                const std::string why = compare(mix, f) + compareAnalysis(mix, f, compared);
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
    EXPECT_GT(compared, resolved / 2);  // most re-solves end on the cold run's basis
    // the basis is really reused
    EXPECT_LT(warmPivots * 4, coldPivots) << warmPivots << " warm, " << coldPivots << " cold";
}

// A bound of an ingredient or a nutrient moved by `factor`, keeping the rows it puts in the
// programme: a minimum stays a minimum, an equality an equality, a maximum of an ingredient
// under 100 %. False when the chosen item has no bound to move.
bool moveBound(Formula& f, std::mt19937_64& rng, double factor, int32_t& kind, int32_t& code,
               Fixed4& min, Fixed4& max) {
    auto scaled = [&](Fixed4 v) {
        return Fixed4::fromRaw(std::max<int64_t>(1, std::llround(v.raw() * factor)));
    };
    if (std::uniform_int_distribution<>(0, 1)(rng) == 0) {
        auto& ing =
            f.ingredients[std::uniform_int_distribution<size_t>(0, f.ingredients.size() - 1)(rng)];
        const bool equal = !ing.min.isZero() && ing.min == ing.max;
        if (equal) {
            ing.min = ing.max = scaled(ing.min);
        } else if (!ing.min.isZero() && (ing.max >= Fixed4::fromInt(100) || factor < 1.0)) {
            ing.min = std::min(scaled(ing.min), ing.max - Fixed4::fromRaw(1));
        } else if (ing.max < Fixed4::fromInt(100)) {
            ing.max = std::min(std::max(scaled(ing.max), ing.min + Fixed4::fromRaw(1)),
                               Fixed4::fromRaw(999999));
        } else {
            return false;
        }
        kind = kRowIngredient;
        code = ing.code;
        min = ing.min;
        max = ing.max;
        return true;
    }
    auto& nut = f.nutrients[std::uniform_int_distribution<size_t>(0, f.nutrients.size() - 1)(rng)];
    const bool equal = !nut.min.isZero() && nut.min == nut.max;
    if (equal) {
        nut.min = nut.max = scaled(nut.min);
    } else if (nut.min > Fixed4() && (nut.max.isZero() || factor < 1.0)) {
        nut.min = scaled(nut.min);
    } else if (nut.max > Fixed4()) {
        nut.max = std::max(scaled(nut.max), nut.min + Fixed4::fromRaw(1));
    } else {
        return false;
    }
    kind = kRowNutrient;
    code = nut.code;
    min = nut.min;
    max = nut.max;
    return true;
}

TEST(WarmStart, ChainsOfBoundChangesGiveTheColdRunsResult) {
    const auto table =
        realistic::readFeedTable(std::string(VEXA_FEED_DATA_DIR) + "/ingredients.csv");
    std::mt19937_64 rng(2613);
    int64_t warmPivots = 0, coldPivots = 0;
    int failures = 0, resolved = 0, infeasible = 0, compared = 0, comparedAfterPivots = 0;
    for (int n : {10, 30, 60, 120, 250}) {
        for (int i = 0; i < 6; ++i) {
            Formula f = realistic::makeFormula(table, n, 700 + 17 * n + i);
            MemoryReportDocument doc;
            MemoryMixObject mix(doc, f);
            mix.Mix();
            ASSERT_TRUE(mix.Feasible);
            for (int step = 0; step < 8; ++step) {
                // tightened or loosened, now and then past what the feeds can meet
                const double factor = std::uniform_real_distribution<>(0.7, 1.25)(rng);
                int32_t kind = 0, code = 0;
                Fixed4 min, max;
                if (!moveBound(f, rng, factor, kind, code, min, max)) continue;
                if (!mix.CanResolve()) {
                    // the last change left the formula infeasible: start again from it
                    mix.Mix();
                    continue;
                }
                ASSERT_TRUE(mix.ResolveBound(kind, code, min, max));
                ++resolved;
                const bool met = mix.Feasible;
                if (!met) ++infeasible;
                if (met) warmPivots += mix.PivotCount;
                std::string why = compare(mix, f, met);
                if (met) {
                    const int before = compared;
                    why += compareAnalysis(mix, f, compared);
                    if (compared > before && mix.PivotCount > 0) ++comparedAfterPivots;
                }
                if (!why.empty() && ++failures <= 5)
                    ADD_FAILURE() << n << " ingredients, formula " << i << ", change " << step
                                  << ": " << why;
                MemoryMixObject cold(doc, f);
                cold.Mix();
                if (met) coldPivots += cold.PivotCount;
            }
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(resolved, 150);
    EXPECT_GT(infeasible, 0);  // the fallback on a new run is exercised too
    // The analysis is compared where the warm run kept its basis (the last ranges still hold)
    // and where it pivoted to the cold run's (they must be found anew).
    EXPECT_GT(compared - comparedAfterPivots, 20);
    EXPECT_GT(comparedAfterPivots, 20);
    // A wrong dual step still ends right (the primal simplex finishes from any feasible basis),
    // only later: the pivots tell. Today about 7 % of a new run's (a wrong choice of the
    // entering column takes more than twice as many).
    EXPECT_LT(warmPivots * 10, coldPivots) << warmPivots << " warm, " << coldPivots << " cold";
}

// A maximum moved onto the level the ration already has: no pivot, but the vertex is now
// degenerate (the maximum's slack basic at 0), and the price ranges must be found anew from
// it. Two feeds, N at least 15 and M (the same values) at most 16, then at most 15: the ration
// 50/50 is the only one left and the cheaper feed's price may rise without end.
TEST(WarmStart, ABoundMovedOntoTheRationsLevelFindsThePriceRangesAnew) {
    Formula f = test::FormulaBuilder()
                    .ing(1, "A", 0, 100, 1, {{1, 10}, {2, 10}})
                    .ing(2, "B", 0, 100, 2, {{1, 20}, {2, 20}})
                    .nut(1, "N", "%", 15, 0)
                    .nut(2, "M", "%", 0, 16)
                    .build();
    MemoryReportDocument doc;
    MemoryMixObject mix(doc, f);
    mix.Mix();
    ASSERT_TRUE(mix.Feasible);
    ASSERT_TRUE(mix.CanResolve());
    EXPECT_EQ(mix.Ingredients[0].Cantidad, test::fx(50));
    EXPECT_FALSE(mix.Ingredients[0].NoPriceCeiling);
    EXPECT_EQ(mix.Ingredients[0].PrecioMax, test::fx(2));  // then B is the cheaper way to N

    f.nutrients[1].max = test::fx(15);
    ASSERT_TRUE(mix.ResolveBound(kRowNutrient, 2, Fixed4(), test::fx(15)));
    EXPECT_EQ(mix.PivotCount, 0);
    EXPECT_EQ(mix.Ingredients[0].Cantidad, test::fx(50));
    MemoryMixObject cold(doc, f);
    cold.Mix();
    EXPECT_EQ(mix.Ingredients[0].NoPriceCeiling, cold.Ingredients[0].NoPriceCeiling);
    EXPECT_EQ(mix.Ingredients[0].PrecioMax, cold.Ingredients[0].PrecioMax);
    EXPECT_TRUE(mix.Ingredients[0].NoPriceCeiling) << mix.Ingredients[0].PrecioMax.toString();
}

TEST(WarmStart, ABoundChangeThatChangesTheProgrammeIsRefused) {
    const auto table =
        realistic::readFeedTable(std::string(VEXA_FEED_DATA_DIR) + "/ingredients.csv");
    Formula f = realistic::makeFormula(table, 30, 78);
    MemoryReportDocument doc;
    MemoryMixObject mix(doc, f);
    EXPECT_FALSE(mix.ResolveBound(kRowNutrient, f.nutrients[0].code, Fixed4(), Fixed4()));
    mix.Mix();
    const Fixed4 cost = mix.CostPerKg;
    const FormulaIngredient* free = nullptr;
    const FormulaIngredient* onlyMax = nullptr;
    for (const FormulaIngredient& i : f.ingredients) {
        if (i.min.isZero() && i.max >= Fixed4::fromInt(100)) free = &i;
        if (i.min.isZero() && i.max < Fixed4::fromInt(100)) onlyMax = &i;
    }
    ASSERT_TRUE(free && onlyMax);
    const FormulaNutrient* minOnly = nullptr;
    for (const FormulaNutrient& n : f.nutrients)
        if (n.min > Fixed4() && n.max.isZero()) minOnly = &n;
    ASSERT_TRUE(minOnly);
    const Fixed4 one = Fixed4::fromInt(1), hundred = Fixed4::fromInt(100);
    struct Case {
        const char* what;
        int32_t kind, code;
        Fixed4 min, max;
    } cases[] = {
        {"a minimum where there was none", kRowIngredient, free->code, one, hundred},
        {"a maximum where there was none", kRowIngredient, free->code, Fixed4(), one},
        {"a maximum made equal to a minimum of 0", kRowIngredient, onlyMax->code, one, one},
        {"a maximum taken away", kRowIngredient, onlyMax->code, Fixed4(), hundred},
        {"a nutrient maximum added", kRowNutrient, minOnly->code, minOnly->min,
         minOnly->min + hundred},
        {"a nutrient not in the formula", kRowNutrient, 99999, one, Fixed4()},
        {"maxima below 100 %", kRowIngredient, onlyMax->code, Fixed4(), Fixed4::fromRaw(1)},
        {"a ratio", kRowRatio, 1, one, one},
    };
    for (const Case& c : cases) {
        if (std::string(c.what) == "maxima below 100 %") {
            // only when the other maxima do not already make up 100 %
            Fixed4 others;
            for (const FormulaIngredient& i : f.ingredients)
                if (i.code != c.code) others += i.max;
            if (others >= hundred) continue;
        }
        EXPECT_FALSE(mix.ResolveBound(c.kind, c.code, c.min, c.max)) << c.what;
        EXPECT_TRUE(mix.CanResolve()) << c.what;
        EXPECT_EQ(mix.formula().ingredients[0].max, f.ingredients[0].max) << c.what;
    }
    // the formula the object holds is the one it started with: a new run gives the first cost
    mix.Mix();
    EXPECT_EQ(mix.CostPerKg, cost);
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

namespace vexa {
namespace {

// A formula read in place solves as a copy of it does, and a price or bound changed through
// the object goes into the object's own copy: the caller's formula stays as it was.
TEST(WarmStart, AFormulaReadInPlaceIsNeverWrittenTo) {
    const auto table =
        realistic::readFeedTable(std::string(VEXA_FEED_DATA_DIR) + "/ingredients.csv");
    const Formula f = realistic::makeFormula(table, 30, 78);
    const Formula before = f;
    MemoryReportDocument doc;
    MemoryMixObject copied(doc, f), inPlace(doc, f, ReadInPlace{});
    copied.Mix();
    inPlace.Mix();
    ASSERT_TRUE(inPlace.Feasible);
    EXPECT_EQ(inPlace.CostPerKg, copied.CostPerKg);
    EXPECT_EQ(&inPlace.formula(), &f);

    const FormulaIngredient& first = f.ingredients[0];
    const Fixed4 price = first.price + Fixed4::fromInt(1);
    ASSERT_TRUE(inPlace.ResolvePrice(first.code, price));
    ASSERT_TRUE(copied.ResolvePrice(first.code, price));
    EXPECT_EQ(inPlace.CostPerKg, copied.CostPerKg);
    EXPECT_NE(&inPlace.formula(), &f);
    EXPECT_EQ(inPlace.formula().ingredients[0].price, price);

    const FormulaNutrient& n = f.nutrients[0];
    const Fixed4 min = n.min.isZero() ? Fixed4::fromRaw(1) : n.min - Fixed4::fromRaw(1);
    const bool warm = inPlace.ResolveBound(kRowNutrient, n.code, min, n.max);
    EXPECT_EQ(warm, copied.ResolveBound(kRowNutrient, n.code, min, n.max));
    if (warm) {
        EXPECT_EQ(inPlace.formula().nutrients[0].min, min);
    }
    EXPECT_EQ(inPlace.CostPerKg, copied.CostPerKg);

    // the caller's formula, value for value
    ASSERT_EQ(f.ingredients.size(), before.ingredients.size());
    for (size_t k = 0; k < f.ingredients.size(); ++k) {
        EXPECT_EQ(f.ingredients[k].price, before.ingredients[k].price);
        EXPECT_EQ(f.ingredients[k].min, before.ingredients[k].min);
        EXPECT_EQ(f.ingredients[k].max, before.ingredients[k].max);
    }
    for (size_t k = 0; k < f.nutrients.size(); ++k) {
        EXPECT_EQ(f.nutrients[k].min, before.nutrients[k].min);
        EXPECT_EQ(f.nutrients[k].max, before.nutrients[k].max);
    }
}

}  // namespace
}  // namespace vexa
