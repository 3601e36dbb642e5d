#pragma once
// The parametric analysis of a formula ("Análisis paramétrico"): its least cost and ration as
// one ingredient's price or one bound of an ingredient or a nutrient moves between two values.
// Two modes:
// - exact: a row at every value where the ration changes (a breakpoint), found from the ranges
//   of the optimal basis (the price range of the ingredient, or how far the bound can move with
//   the same basis), each next basis by a warm re-solve from the last;
// - steps: a row at each of a number of equal steps, each warm-started from the previous one.
// A ratio's bound is a coefficient of the programme, not a bound of it: its runs solve each
// value anew, and its exact breakpoints are found between steps to the stored precision (the
// cost between two rows is then not a straight line).
// Between two rows of an exact run the cost is linear in the parameter; a price keeps the
// ration of the row at or below it, a bound moves the ration linearly from one row to the next.
#include "engine/memory_mix_object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexa {

enum class ParameterKind {
    Price,
    IngredientMin,
    IngredientMax,
    NutrientMin,
    NutrientMax,
    RatioMin,  // a ratio's bound as "x : 1", its second term kept as the formula has it
    RatioMax,
};

struct ParametricParameter {
    ParameterKind kind = ParameterKind::Price;
    int32_t code = 0;  // the ingredient, nutrient or ratio
};

// The parameter's value in `formula`; none when the formula has no such ingredient or nutrient.
std::optional<Fixed4> parameterValue(const Formula& formula, const ParametricParameter& p);
// Sets it; a bound of an equality (minimum = maximum) moves both ends. False when the formula
// has no such ingredient or nutrient.
bool setParameter(Formula& formula, const ParametricParameter& p, Fixed4 value);

// A restriction that binds at a row: clase kClaseInsumo or kClaseNutriente, tipo kTipoMin,
// kTipoMax or kTipoIgual, and its shadow price (cost per kg of one unit more).
struct BindingRestriction {
    int32_t clase = 0;
    int32_t code = 0;
    int32_t tipo = 0;
    double shadowPrice = 0.0;
};

struct ParametricPoint {
    double value = 0.0;       // the parameter
    bool feasible = false;    // false: "sin solución"
    bool breakpoint = false;  // the ration changes here (exact mode), or starts to exist
    double costPerKg = 0.0;
    std::vector<double> shares;  // % of each ingredient, in the formula's order
    std::vector<BindingRestriction> binding;
    std::string refusal;  // the engine's message when it refused the formula at this value
};

struct ParametricOptions {
    bool exact = false;
    int intervals = 20;    // steps mode
    SolverOptions solver;  // the engine's tolerances and bounds for every solve
};

struct ParametricRun {
    ParametricParameter parameter;
    Fixed4 from, to;
    bool exact = false;
    std::vector<ParametricPoint> points;  // in increasing value
    int64_t solves = 0;                   // runs of the engine, warm or cold
    int64_t pivots = 0;
};

// The number of equal steps that go from `from` to `to` by `step` at most (at least 1).
int intervalsForStep(Fixed4 from, Fixed4 to, Fixed4 step);

// Runs the analysis on a copy of `formula` from `from` to `to` (swapped when given the other
// way round). Throws EngineError for an unknown parameter or fewer than 1 interval.
ParametricRun RunParametric(const Formula& formula, const ParametricParameter& parameter,
                            Fixed4 from, Fixed4 to, const ParametricOptions& options = {});

// Two parameters at once: a step run of the second at each step of the first, warm along each
// run. points[i][j] is at firstValues[i], secondValues[j].
struct ParametricGrid {
    ParametricParameter first, second;
    std::vector<double> firstValues, secondValues;
    std::vector<std::vector<ParametricPoint>> points;
    int64_t solves = 0;
};
// How many solves a grid of so many steps takes.
inline int64_t gridSolves(int firstIntervals, int secondIntervals) {
    return static_cast<int64_t>(firstIntervals + 1) * (secondIntervals + 1);
}
// Throws EngineError for an unknown parameter, the same parameter twice or fewer than 1
// interval.
ParametricGrid RunParametricGrid(const Formula& formula, const ParametricParameter& first,
                                 Fixed4 from1, Fixed4 to1, int intervals1,
                                 const ParametricParameter& second, Fixed4 from2, Fixed4 to2,
                                 int intervals2);

// The cost per kg of an exact run at any value within its range, joining its rows linearly;
// none in a stretch without solution.
std::optional<double> costAt(const ParametricRun& run, double value);

}  // namespace vexa
