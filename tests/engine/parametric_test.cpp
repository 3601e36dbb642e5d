// The parametric analysis against new runs of the formula: every breakpoint of an exact run is
// where the ration really changes, the cost between rows is the least cost at any value (also
// by GLPK's reckoning), a step run is a new run at each step, and a bound that cannot be met
// leaves rows "sin solución" around the ones that can.
#include "glpk_reference.h"
#include "realistic_formulas.h"
#include "test_paths.h"

#include "engine/parametric.h"

#include <gtest/gtest.h>

#include <random>

namespace vexa {
namespace {

const realistic::FeedTable& feedTable() {
    static const auto table =
        realistic::readFeedTable(std::string(VEXA_FEED_DATA_DIR) + "/ingredients.csv");
    return table;
}

struct Cold {
    bool feasible = false;
    double cost = 0.0;
    std::vector<Fixed4> shares;
};

Cold coldAt(Formula f, const ParametricParameter& p, Fixed4 value) {
    setParameter(f, p, value);
    MemoryReportDocument doc;
    MemoryMixObject mix(doc, f);
    mix.Mix();
    Cold c{mix.Feasible, mix.CostPerKgExact, {}};
    for (const TInsumo& it : mix.Ingredients) c.shares.push_back(it.Cantidad);
    return c;
}

bool sameRation(const std::vector<Fixed4>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (std::fabs(a[k].toDouble() - b[k]) > 0.0002) return false;
    return true;
}

// A formula of the generated set with a parameter that matters in it: an ingredient left out
// (price), a binding nutrient minimum, an ingredient's maximum.
struct Case {
    const char* what;
    int n;
    uint64_t seed;
    ParameterKind kind;
    bool keptIn = false;  // a price: of an ingredient its minimum keeps in the ration
};

ParametricParameter pick(const Formula& f, ParameterKind kind, bool keptIn, Fixed4& from,
                         Fixed4& to) {
    ParametricParameter p{kind, 0};
    MemoryReportDocument doc;
    MemoryMixObject mix(doc, f);
    mix.Mix();
    if (kind == ParameterKind::Price && keptIn) {
        // above its minimum now: dearer, it falls back to its minimum in steps
        for (size_t k = 0; k < f.ingredients.size(); ++k)
            if (!f.ingredients[k].min.isZero() &&
                mix.Ingredients[k].Cantidad > f.ingredients[k].min &&
                f.ingredients[k].max >= Fixed4::fromInt(100)) {
                p.code = f.ingredients[k].code;
                from = Fixed4::fromRaw(f.ingredients[k].price.raw() / 3);
                to = Fixed4::fromRaw(f.ingredients[k].price.raw() * 3);
                break;
            }
    } else if (kind == ParameterKind::Price) {
        // the cheapest ingredient left out, priced from far below to above its price
        for (size_t k = 0; k < f.ingredients.size(); ++k)
            if (mix.Ingredients[k].Cantidad.isZero() && f.ingredients[k].min.isZero()) {
                p.code = f.ingredients[k].code;
                from = Fixed4::fromRaw(f.ingredients[k].price.raw() / 5);
                to = Fixed4::fromRaw(f.ingredients[k].price.raw() * 2);
                break;
            }
    } else if (kind == ParameterKind::NutrientMin) {
        for (const TNutriente& n : mix.Nutrients)
            if (n.SensibExact > 1e-9 && n.Min > Fixed4() && n.Max.isZero()) {
                p.code = n.Codigo;
                from = Fixed4::fromRaw(n.Min.raw() * 6 / 10);
                to = Fixed4::fromRaw(n.Min.raw() * 14 / 10);
                break;
            }
    } else if (kind == ParameterKind::IngredientMin) {
        // a minimum that binds, from far below it to where the others give way
        for (size_t k = 0; k < f.ingredients.size(); ++k)
            if (mix.Ingredients[k].SensibExact > 1e-9 && !f.ingredients[k].min.isZero() &&
                f.ingredients[k].max >= Fixed4::fromInt(100)) {
                p.code = f.ingredients[k].code;
                from = Fixed4::fromRaw(f.ingredients[k].min.raw() / 4);
                to = f.ingredients[k].min + Fixed4::fromInt(25);
                break;
            }
    } else {
        for (size_t k = 0; k < f.ingredients.size(); ++k)
            if (mix.Ingredients[k].SensibExact > 1e-9 && f.ingredients[k].min.isZero() &&
                f.ingredients[k].max < Fixed4::fromInt(100)) {
                p.code = f.ingredients[k].code;
                // up to where it no longer binds
                from = Fixed4::fromRaw(f.ingredients[k].max.raw() / 4);
                to = Fixed4::fromInt(60);
                break;
            }
    }
    return p;
}

TEST(Parametric, EveryBreakpointIsWhereTheRationChangesAndTheCostBetweenIsTheLeastCost) {
    const Case cases[] = {
        {"a price, 10 ingredients", 10, 11, ParameterKind::Price},
        {"a price, 30 ingredients", 30, 12, ParameterKind::Price},
        {"a price, 60 ingredients", 60, 13, ParameterKind::Price},
        {"a price kept in by a minimum, 30 ingredients", 30, 14, ParameterKind::Price, true},
        {"a price kept in by a minimum, 60 ingredients", 60, 15, ParameterKind::Price, true},
        {"a nutrient minimum, 30 ingredients", 30, 21, ParameterKind::NutrientMin},
        {"a nutrient minimum, 60 ingredients", 60, 22, ParameterKind::NutrientMin},
        {"an ingredient maximum, 30 ingredients", 30, 31, ParameterKind::IngredientMax},
        {"an ingredient maximum, 60 ingredients", 60, 32, ParameterKind::IngredientMax},
        {"an ingredient minimum, 30 ingredients", 30, 51, ParameterKind::IngredientMin},
        {"an ingredient minimum, 60 ingredients", 60, 53, ParameterKind::IngredientMin},
    };
    std::mt19937_64 rng(27);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Formula f = realistic::makeFormula(feedTable(), c.n, c.seed);
        Fixed4 from, to;
        const ParametricParameter p = pick(f, c.kind, c.keptIn, from, to);
        ASSERT_NE(p.code, 0);
        const ParametricRun run = RunParametric(f, p, from, to, {.exact = true, .solver = {}});
        ASSERT_GE(run.points.size(), 2u);
        EXPECT_DOUBLE_EQ(run.points.front().value, from.toDouble());
        EXPECT_DOUBLE_EQ(run.points.back().value, to.toDouble());
        int breakpoints = 0;
        for (size_t i = 0; i < run.points.size(); ++i) {
            const ParametricPoint& pt = run.points[i];
            if (i > 0) {
                EXPECT_GE(pt.value, run.points[i - 1].value);
            }
            if (!pt.breakpoint || !pt.feasible) continue;
            ++breakpoints;
            // just below and just above: a different ration, each the one the rows give
            const Fixed4 below =
                Fixed4::fromRaw(static_cast<int64_t>(std::ceil(pt.value * Fixed4::kScale)) - 2);
            const Fixed4 above =
                Fixed4::fromRaw(static_cast<int64_t>(std::floor(pt.value * Fixed4::kScale)) + 2);
            if (below.toDouble() <= run.points[i - 1].value) continue;  // a segment too short
            if (i + 1 < run.points.size() && above.toDouble() >= run.points[i + 1].value) continue;
            const Cold lo = coldAt(f, p, below), hi = coldAt(f, p, above);
            ASSERT_TRUE(lo.feasible && hi.feasible);
            // the rows on each side give the least cost right next to the breakpoint (a price's
            // breakpoints are exact; a bound's joins pieces shorter than a millionth)
            const double near = c.kind == ParameterKind::Price ? 1e-10 : 1e-6;
            EXPECT_NEAR(*costAt(run, below.toDouble()), lo.cost, near * std::max(1.0, lo.cost));
            EXPECT_NEAR(*costAt(run, above.toDouble()), hi.cost, near * std::max(1.0, hi.cost));
            EXPECT_NE(lo.shares, hi.shares) << "nothing changes at " << pt.value;
            if (c.kind == ParameterKind::Price) {
                EXPECT_TRUE(sameRation(lo.shares, run.points[i - 1].shares)) << pt.value;
                EXPECT_TRUE(sameRation(hi.shares, pt.shares)) << pt.value;
            }
        }
        EXPECT_GE(breakpoints, 1);
        // the cost at 50 values anywhere in the range, against new runs and GLPK
        int glpkChecks = 0;
        for (int k = 0; k < 50; ++k) {
            const Fixed4 v =
                Fixed4::fromRaw(std::uniform_int_distribution<int64_t>(from.raw(), to.raw())(rng));
            const Cold cold = coldAt(f, p, v);
            const auto cost = costAt(run, v.toDouble());
            ASSERT_EQ(cost.has_value(), cold.feasible) << v.toString();
            if (!cold.feasible) continue;
            EXPECT_NEAR(*cost, cold.cost, 1e-6 * std::max(1.0, cold.cost)) << v.toString();
            if (k % 5 == 0) {
                Formula g = f;
                setParameter(g, p, v);
                const auto ref = reference::solveWithGlpk(g);
                EXPECT_NEAR(*cost, ref.costPerKg, 1e-6 * std::max(1.0, ref.costPerKg));
                ++glpkChecks;
            }
        }
        EXPECT_EQ(glpkChecks, 10);
        // warm: far fewer solves than steps of the stored precision
        EXPECT_LT(run.solves, 4 * static_cast<int64_t>(run.points.size()) + 4);
    }
}

TEST(Parametric, StepsAreNewRunsAtEachStepAndUnmetValuesSayWithoutSolution) {
    const Formula f = realistic::makeFormula(feedTable(), 30, 41);
    MemoryReportDocument doc;
    MemoryMixObject mix(doc, f);
    mix.Mix();
    // a binding minimum raised until nothing can meet it: past the richest ingredient's value
    const TNutriente* bound = nullptr;
    for (const TNutriente& n : mix.Nutrients)
        if (n.SensibExact > 1e-9 && n.Min > Fixed4() && n.Max.isZero()) bound = &n;
    ASSERT_NE(bound, nullptr);
    Fixed4 richest;
    for (const FormulaIngredient& i : f.ingredients)
        if (auto v = i.values.find(bound->Codigo); v != i.values.end())
            richest = std::max(richest, v->second);
    const ParametricParameter p{ParameterKind::NutrientMin, bound->Codigo};
    const Fixed4 from = Fixed4::fromRaw(bound->Min.raw() / 2), to = richest;
    ASSERT_LT(from, to);
    const ParametricRun run =
        RunParametric(f, p, from, to, {.exact = false, .intervals = 12, .solver = {}});
    ASSERT_EQ(run.points.size(), 13u);
    int unmet = 0;
    for (const ParametricPoint& pt : run.points) {
        const Cold cold = coldAt(f, p, Fixed4::fromRaw(std::llround(pt.value * Fixed4::kScale)));
        ASSERT_EQ(pt.feasible, cold.feasible) << pt.value;
        if (!pt.feasible) {
            ++unmet;
            continue;
        }
        EXPECT_NEAR(pt.costPerKg, cold.cost, 1e-9 * std::max(1.0, cold.cost)) << pt.value;
        double total = 0;
        for (double s : pt.shares) total += s;
        EXPECT_NEAR(total, 100.0, 1e-9);
        ASSERT_FALSE(pt.binding.empty());
    }
    EXPECT_GT(unmet, 0);
    EXPECT_LT(unmet, 13);
    // the same range exactly: rows up to where the bound can no longer be met, then none
    const ParametricRun exact = RunParametric(f, p, from, to, {.exact = true, .solver = {}});
    ASSERT_GE(exact.points.size(), 3u);
    EXPECT_FALSE(exact.points.back().feasible);
    size_t lastMet = 0;
    for (size_t i = 0; i < exact.points.size(); ++i)
        if (exact.points[i].feasible) lastMet = i;
    const auto limit = static_cast<int64_t>(std::floor(exact.points[lastMet].value * 1e4));
    EXPECT_TRUE(coldAt(f, p, Fixed4::fromRaw(limit)).feasible);
    EXPECT_FALSE(coldAt(f, p, Fixed4::fromRaw(limit + 2)).feasible);
    // a maximum on the same nutrient from below its minimum: no solution until the maximum
    // reaches the minimum, found to the 4th decimal
    const ParametricParameter ceiling{ParameterKind::NutrientMax, bound->Codigo};
    const ParametricRun rising =
        RunParametric(f, ceiling, Fixed4::fromRaw(bound->Min.raw() / 3),
                      Fixed4::fromRaw(bound->Min.raw() * 2), {.exact = true, .solver = {}});
    ASSERT_GE(rising.points.size(), 3u);
    EXPECT_FALSE(rising.points[0].feasible);
    EXPECT_TRUE(rising.points[1].feasible);
    EXPECT_TRUE(rising.points[1].breakpoint);
    EXPECT_DOUBLE_EQ(rising.points[1].value, bound->Min.toDouble());
    EXPECT_TRUE(rising.points.back().feasible);
}

TEST(Parametric, APriceWithinItsRangeMovesTheCostAlongTheSameRation) {
    const Formula f = realistic::makeFormula(feedTable(), 30, 61);
    MemoryReportDocument doc;
    MemoryMixObject mix(doc, f);
    mix.Mix();
    for (size_t k = 0; k < f.ingredients.size(); ++k) {
        const TInsumo& it = mix.Ingredients[k];
        if (it.Cantidad.isZero() || it.NoPriceCeiling || it.PrecioMax <= it.Precio) continue;
        const Fixed4 to = Fixed4::fromRaw((it.Precio.raw() + it.PrecioMax.raw()) / 2);
        const ParametricRun run = RunParametric(f, {ParameterKind::Price, it.Codigo}, it.Precio, to,
                                                {.exact = true, .solver = {}});
        ASSERT_EQ(run.points.size(), 2u) << it.Codigo;
        EXPECT_FALSE(run.points[1].breakpoint);
        EXPECT_EQ(run.points[0].shares, run.points[1].shares);
        EXPECT_NEAR(run.points[1].costPerKg,
                    mix.CostPerKgExact + (to - it.Precio).toDouble() * it.Valor / 100.0, 1e-9);
        return;
    }
    FAIL() << "no ingredient with a price ceiling";
}

TEST(Parametric, ARatioBoundIsSolvedAnewAtEachValueAndItsChangesFoundBetweenSteps) {
    const Formula f = realistic::makeFormula(feedTable(), 30, 71);
    ASSERT_FALSE(f.ratios.empty());
    const FormulaRatio& ratio = f.ratios.front();
    const ParametricParameter p{ParameterKind::RatioMin, ratio.code};
    const Fixed4 now = *parameterValue(f, p);
    ASSERT_GT(now, Fixed4());
    const Fixed4 from = Fixed4::fromRaw(now.raw() / 2), to = Fixed4::fromRaw(now.raw() * 3);
    const ParametricRun steps =
        RunParametric(f, p, from, to, {.exact = false, .intervals = 8, .solver = {}});
    ASSERT_EQ(steps.points.size(), 9u);
    int unmet = 0;
    for (const ParametricPoint& pt : steps.points) {
        const Cold cold = coldAt(f, p, Fixed4::fromRaw(std::llround(pt.value * 1e4)));
        ASSERT_EQ(pt.feasible, cold.feasible) << pt.value;
        unmet += !pt.feasible;
        if (pt.feasible) {
            EXPECT_NEAR(pt.costPerKg, cold.cost, 1e-9) << pt.value;
        }
    }
    const ParametricRun exact = RunParametric(f, p, from, to, {.exact = true, .solver = {}});
    int breakpoints = 0;
    for (size_t i = 1; i < exact.points.size(); ++i) {
        const ParametricPoint& pt = exact.points[i];
        EXPECT_GT(pt.value, exact.points[i - 1].value);
        if (!pt.breakpoint) continue;
        ++breakpoints;
        // one stored unit below, the ration has the shape of the row before: other
        // ingredients in it, or other restrictions binding
        auto shape = [&](int64_t raw) {
            const ParametricPoint one =
                RunParametric(f, p, Fixed4::fromRaw(raw), Fixed4::fromRaw(raw)).points.front();
            std::vector<int64_t> s{one.feasible};
            for (size_t k = 0; k < one.shares.size(); ++k)
                if (one.shares[k] > 0) s.push_back(static_cast<int64_t>(k));
            for (const BindingRestriction& b : one.binding)
                s.push_back(1000000 * b.clase + 1000 * b.tipo + b.code);
            return s;
        };
        const int64_t raw = std::llround(pt.value * 1e4);
        EXPECT_NE(shape(raw - 1), shape(raw)) << pt.value;
        EXPECT_EQ(coldAt(f, p, Fixed4::fromRaw(raw)).feasible, pt.feasible);
    }
    EXPECT_GE(breakpoints, 1);
    EXPECT_EQ(exact.points.back().feasible, unmet == 0 || steps.points.back().feasible);
}

TEST(Parametric, AGridOfTwoParametersIsANewRunAtEveryPair) {
    const Formula f = realistic::makeFormula(feedTable(), 30, 81);
    const ParametricParameter price{ParameterKind::Price, f.ingredients[1].code};
    const FormulaNutrient* n = nullptr;
    for (const FormulaNutrient& x : f.nutrients)
        if (!n && x.min > Fixed4() && x.max.isZero()) n = &x;
    ASSERT_NE(n, nullptr);
    const ParametricParameter minimum{ParameterKind::NutrientMin, n->code};
    const Fixed4 p0 = f.ingredients[1].price;
    const ParametricGrid grid = RunParametricGrid(
        f, price, Fixed4::fromRaw(p0.raw() / 2), Fixed4::fromRaw(p0.raw() * 2), 3, minimum,
        Fixed4::fromRaw(n->min.raw() / 2), Fixed4::fromRaw(n->min.raw() * 4), 4);
    ASSERT_EQ(grid.firstValues.size(), 4u);
    ASSERT_EQ(grid.secondValues.size(), 5u);
    EXPECT_EQ(grid.solves, gridSolves(3, 4));
    int unmet = 0;
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(grid.points[i].size(), 5u);
        for (size_t j = 0; j < 5; ++j) {
            Formula g = f;
            setParameter(g, price, Fixed4::fromDouble(grid.firstValues[i]));
            const Cold cold = coldAt(g, minimum, Fixed4::fromDouble(grid.secondValues[j]));
            const ParametricPoint& pt = grid.points[i][j];
            ASSERT_EQ(pt.feasible, cold.feasible) << i << "," << j;
            unmet += !pt.feasible;
            if (pt.feasible) {
                EXPECT_NEAR(pt.costPerKg, cold.cost, 1e-9) << i << "," << j;
            }
        }
    }
    EXPECT_GT(unmet, 0);  // the nutrient's top values cannot be met
    EXPECT_THROW(RunParametricGrid(f, price, p0, p0, 1, price, p0, p0, 1), EngineError);
}

// The ration of an exact bound run at any value: linear between its rows.
std::vector<double> rationAt(const ParametricRun& run, double value) {
    for (size_t i = 0; i + 1 < run.points.size(); ++i) {
        const ParametricPoint &a = run.points[i], &b = run.points[i + 1];
        if (value < a.value || value > b.value || !a.feasible || !b.feasible) continue;
        const double t = b.value > a.value ? (value - a.value) / (b.value - a.value) : 0.0;
        std::vector<double> shares(a.shares.size());
        for (size_t k = 0; k < shares.size(); ++k)
            shares[k] = a.shares[k] + t * (b.shares[k] - a.shares[k]);
        return shares;
    }
    return {};
}

TEST(Parametric, AHundredValuesAgreeWithGlpk) {
    // a binding nutrient minimum of a 60-ingredient formula, across its whole feasible range
    const Formula f = realistic::makeFormula(feedTable(), 60, 91);
    Fixed4 from, to;
    const ParametricParameter p = pick(f, ParameterKind::NutrientMin, false, from, to);
    ASSERT_NE(p.code, 0);
    const ParametricRun run = RunParametric(f, p, from, to, {.exact = true, .solver = {}});
    std::mt19937_64 rng(100);
    int compared = 0;
    for (int k = 0; k < 100; ++k) {
        const Fixed4 v =
            Fixed4::fromRaw(std::uniform_int_distribution<int64_t>(from.raw(), to.raw())(rng));
        Formula g = f;
        setParameter(g, p, v);
        const auto ref = reference::solveWithGlpk(g);
        const auto cost = costAt(run, v.toDouble());
        ASSERT_EQ(cost.has_value(), ref.feasible) << v.toString();
        if (!ref.feasible) continue;
        ++compared;
        EXPECT_NEAR(*cost, ref.costPerKg, 1e-6 * std::max(1.0, ref.costPerKg)) << v.toString();
        // the run's ration there: 100 %, what GLPK's costs, within every ingredient's bounds
        const std::vector<double> shares = rationAt(run, v.toDouble());
        ASSERT_EQ(shares.size(), f.ingredients.size());
        double total = 0.0, price = 0.0;
        for (size_t i = 0; i < shares.size(); ++i) {
            total += shares[i];
            price += shares[i] * f.ingredients[i].price.toDouble() / 100.0;
            EXPECT_GE(shares[i], f.ingredients[i].min.toDouble() - 0.0002) << i;
            EXPECT_LE(shares[i], f.ingredients[i].max.toDouble() + 0.0002) << i;
        }
        EXPECT_NEAR(total, 100.0, 0.001);
        EXPECT_NEAR(price, ref.costPerKg, 1e-5);
    }
    EXPECT_GT(compared, 50);
}

TEST(Parametric, TwinIngredientsTieAtTheirPriceAndTheRunStaysExact) {
    // a second lot of the ration's main cereal, the same analysis at the same price: the two
    // tie, and moving one lot's price crosses the tie
    Formula f = realistic::makeFormula(feedTable(), 30, 95);
    MemoryReportDocument doc;
    MemoryMixObject mix(doc, f);
    mix.Mix();
    size_t main = 0;
    for (size_t k = 0; k < f.ingredients.size(); ++k)
        if (mix.Ingredients[k].Cantidad > mix.Ingredients[main].Cantidad) main = k;
    FormulaIngredient twin = f.ingredients[main];
    twin.code = 999;
    twin.name += " (segundo lote)";
    f.ingredients.push_back(twin);
    const ParametricParameter p{ParameterKind::Price, twin.code};
    const Fixed4 from = Fixed4::fromRaw(twin.price.raw() / 2),
                 to = Fixed4::fromRaw(twin.price.raw() * 2);
    const ParametricRun run = RunParametric(f, p, from, to, {.exact = true, .solver = {}});
    ASSERT_GE(run.points.size(), 3u);
    // the twin leaves the ration no later than where it costs what its sister does
    const ParametricPoint& last = run.points.back();
    EXPECT_EQ(last.shares.back(), 0.0);
    for (const ParametricPoint& pt : run.points)
        if (pt.value > twin.price.toDouble() + 1e-9) {
            EXPECT_EQ(pt.shares.back(), 0.0) << pt.value;
        }
    std::mt19937_64 rng(7);
    for (int k = 0; k < 30; ++k) {
        const Fixed4 v =
            Fixed4::fromRaw(std::uniform_int_distribution<int64_t>(from.raw(), to.raw())(rng));
        const Cold cold = coldAt(f, p, v);
        ASSERT_TRUE(cold.feasible);
        EXPECT_NEAR(*costAt(run, v.toDouble()), cold.cost, 1e-6) << v.toString();
    }
    EXPECT_NEAR(*costAt(run, twin.price.toDouble()), mix.CostPerKgExact, 1e-6);
}

// Solves stopped by their pass bound give rows that say why and hold no ration, in steps and
// in the exact mode, for a price and for a bound.
TEST(Parametric, RowsOfSolvesStoppedBeforeTheirEndSaySo) {
    const Formula f = realistic::makeFormula(feedTable(), 30, 41);
    ParametricOptions steps{.exact = false, .intervals = 4, .solver = {}};
    steps.solver.iterationLimit = 1;
    ParametricOptions exact = steps;
    exact.exact = true;
    const int32_t nutrient = f.nutrients[0].code;
    for (const ParametricParameter& p :
         {ParametricParameter{ParameterKind::Price, f.ingredients[0].code},
          ParametricParameter{ParameterKind::NutrientMin, nutrient}}) {
        const Fixed4 at = *parameterValue(f, p);
        for (const ParametricOptions& o : {steps, exact}) {
            const ParametricRun run =
                RunParametric(f, p, Fixed4::fromRaw(at.raw() / 2), at + at, o);
            ASSERT_FALSE(run.points.empty());
            for (const ParametricPoint& pt : run.points) {
                EXPECT_NE(pt.refusal.find("límite de iteraciones"), std::string::npos) << pt.value;
                EXPECT_TRUE(pt.shares.empty());
            }
        }
    }
}

TEST(Parametric, AnUnknownParameterOrNoStepsIsRefused) {
    const Formula f = realistic::makeFormula(feedTable(), 10, 5);
    EXPECT_THROW(RunParametric(f, {ParameterKind::Price, 99999}, Fixed4(), Fixed4::fromInt(1)),
                 EngineError);
    EXPECT_THROW(RunParametric(f, {ParameterKind::Price, f.ingredients[0].code}, Fixed4(),
                               Fixed4::fromInt(1), {.exact = false, .intervals = 0, .solver = {}}),
                 EngineError);
}

}  // namespace
}  // namespace vexa

namespace vexa {
namespace {

// The price report's shares past each end of a price range are the shares a new run gives just
// past that end (where the next range is not narrower than the step taken).
TEST(PriceEntries, SharesPastEachEndOfAPriceRangeAreThoseOfANewRunThere) {
    int checked = 0, missed = 0;
    for (uint64_t seed : {101, 102, 103}) {
        const Formula f = realistic::makeFormula(feedTable(), 30, seed);
        MemoryReportDocument doc;
        MemoryMixObject mix(doc, f);
        mix.Mix();
        ASSERT_TRUE(mix.Feasible);
        for (size_t k = 0; k < f.ingredients.size(); ++k) {
            for (int side : {0, 1}) {
                const double share = mix.ShareBeyond(side, static_cast<int32_t>(k) + 1);
                const double end = mix.PriceRange[side][k + 1];
                if (!std::isfinite(share) || !std::isfinite(end) || end < 0.0) continue;
                const Fixed4 past =
                    side == 0 ? Fixed4::fromRaw(static_cast<int64_t>(std::floor(end * 1e4)) - 1)
                              : Fixed4::fromRaw(static_cast<int64_t>(std::ceil(end * 1e4)) + 1);
                if (past < Fixed4()) continue;
                const Cold cold = coldAt(f, {ParameterKind::Price, f.ingredients[k].code}, past);
                ++checked;
                if (std::fabs(cold.shares[k].toDouble() - share) > 0.001) ++missed;
            }
        }
    }
    EXPECT_GT(checked, 40);
    EXPECT_EQ(missed, 0) << missed << " of " << checked;
}

}  // namespace
}  // namespace vexa
