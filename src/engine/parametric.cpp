// The parametric analysis: one price or bound moved across a range, each solve warm-started
// from the last optimal basis.
#include "engine/parametric.h"

#include "engine/engine_error.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vexa {

namespace {

bool isPrice(const ParametricParameter& p) {
    return p.kind == ParameterKind::Price;
}
bool isIngredient(const ParametricParameter& p) {
    return p.kind == ParameterKind::Price || p.kind == ParameterKind::IngredientMin ||
           p.kind == ParameterKind::IngredientMax;
}
bool isMinimum(const ParametricParameter& p) {
    return p.kind == ParameterKind::IngredientMin || p.kind == ParameterKind::NutrientMin ||
           p.kind == ParameterKind::RatioMin;
}
bool isRatio(const ParametricParameter& p) {
    return p.kind == ParameterKind::RatioMin || p.kind == ParameterKind::RatioMax;
}

// A ratio bound's second term, 0 counting as 1.
Fixed4 secondTerm(Fixed4 n2) {
    return n2.isZero() ? Fixed4::fromInt(1) : n2;
}

template <class Item>
Item* findItem(std::vector<Item>& list, int32_t code) {
    for (Item& i : list)
        if (i.code == code) return &i;
    return nullptr;
}

// An equality (minimum = maximum, not 0) moves as one bound.
bool movesBoth(const Formula& formula, const ParametricParameter& p) {
    if (p.kind == ParameterKind::Price || isRatio(p)) return false;
    if (isIngredient(p)) {
        for (const FormulaIngredient& i : formula.ingredients)
            if (i.code == p.code) return !i.min.isZero() && i.min == i.max;
        return false;
    }
    for (const FormulaNutrient& n : formula.nutrients)
        if (n.code == p.code) return !n.min.isZero() && n.min == n.max;
    return false;
}

bool applyParameter(Formula& formula, const ParametricParameter& p, Fixed4 value, bool both) {
    if (isRatio(p)) {
        FormulaRatio* r = findItem(formula.ratios, p.code);
        if (r == nullptr) return false;
        Fixed4& n1 = p.kind == ParameterKind::RatioMin ? r->minN1 : r->maxN1;
        const Fixed4 n2 = p.kind == ParameterKind::RatioMin ? r->minN2 : r->maxN2;
        n1 = Fixed4::fromDouble(value.toDouble() * secondTerm(n2).toDouble());
        return true;
    }
    if (isIngredient(p)) {
        FormulaIngredient* i = findItem(formula.ingredients, p.code);
        if (i == nullptr) return false;
        if (p.kind == ParameterKind::Price)
            i->price = value;
        else if (both)
            i->min = i->max = value;
        else if (p.kind == ParameterKind::IngredientMin)
            i->min = value;
        else
            i->max = value;
        return true;
    }
    FormulaNutrient* n = findItem(formula.nutrients, p.code);
    if (n == nullptr) return false;
    if (both)
        n->min = n->max = value;
    else if (p.kind == ParameterKind::NutrientMin)
        n->min = value;
    else
        n->max = value;
    return true;
}

// One solve after another on the same formula, warm where the last run allows it.
class Runner {
public:
    Runner(const Formula& formula, const ParametricParameter& p, ParametricRun& run,
           const SolverOptions& solver = {})
        : formula_(formula), p_(p), run_(run), both_(movesBoth(formula, p)), solver_(solver) {}

    // Solves at `value` and returns its row.
    ParametricPoint solveAt(Fixed4 value) {
        applyParameter(formula_, p_, value, both_);
        ParametricPoint point;
        point.value = value.toDouble();
        try {
            bool warm = false;
            if (mix_ && mix_->CanResolve() && !isRatio(p_)) {
                if (isPrice(p_)) {
                    warm = mix_->ResolvePrice(p_.code, value);
                } else {
                    Fixed4 min, max;
                    bounds(min, max);
                    warm = mix_->ResolveBound(isIngredient(p_) ? kRowIngredient : kRowNutrient,
                                              p_.code, min, max);
                }
            }
            if (!warm) {
                mix_ = std::make_unique<MemoryMixObject>(doc_, formula_);
                mix_->Options = solver_;
                // a row without solution needs no alternative ration
                mix_->Options.relaxInfeasible = false;
                // a bound's rows read no price range
                mix_->Options.rangePrices = isPrice(p_);
                mix_->Mix();
            }
            ++run_.solves;
            run_.pivots += mix_->PivotCount;
            // A run stopped before its end gives no row to trust: the row says why.
            if (const std::string_view why = unfinishedRunMessage(mix_->Status); !why.empty()) {
                mix_.reset();
                point.refusal = why;
                return point;
            }
        } catch (const EngineError& e) {
            ++run_.solves;
            mix_.reset();
            point.refusal = e.what();
            return point;
        }
        fill(point);
        return point;
    }

    MemoryMixObject* mix() { return mix_.get(); }

    // The row of the last solve, moved along its basis to `value` (a bound parameter).
    ParametricPoint movedTo(double value, double from, const TMixObject::BoundMove& m) {
        ParametricPoint point;
        fill(point);
        const double t = value - from;
        point.value = value;
        point.costPerKg += t * m.costPerUnit;
        for (size_t k = 0; k < point.shares.size() && k < m.shareSlope.size(); ++k)
            point.shares[k] = std::max(0.0, valor_[k] + t * m.shareSlope[k]);
        return point;
    }

private:
    void bounds(Fixed4& min, Fixed4& max) {
        if (isIngredient(p_)) {
            const FormulaIngredient* i = findItem(formula_.ingredients, p_.code);
            min = i->min;
            max = i->max;
        } else {
            const FormulaNutrient* n = findItem(formula_.nutrients, p_.code);
            min = n->min;
            max = n->max;
        }
    }

    void fill(ParametricPoint& point) {
        const MemoryMixObject& mix = *mix_;
        point.feasible = mix.Feasible;
        if (!point.feasible) return;
        point.costPerKg = mix.CostPerKgExact;
        point.shares.clear();
        valor_.clear();
        for (const TInsumo& it : mix.Ingredients) {
            point.shares.push_back(it.Cantidad.toDouble());
            valor_.push_back(it.Valor);
        }
        point.binding.clear();
        auto side = [](const TNutriente& item) {
            if (item.Fijo) return kTipoIgual;
            if (!item.ConMax) return kTipoMin;
            if (!item.ConMin) return kTipoMax;
            return std::fabs(item.Valor - item.Min.toDouble()) <=
                           std::fabs(item.Valor - item.Max.toDouble())
                       ? kTipoMin
                       : kTipoMax;
        };
        for (const TInsumo& it : mix.Ingredients)
            if (it.SensibExact > kNoDual)
                point.binding.push_back({kClaseInsumo, it.Codigo, side(it), it.SensibExact});
        for (const TNutriente& n : mix.Nutrients)
            if (n.SensibExact > kNoDual)
                point.binding.push_back({kClaseNutriente, n.Codigo, side(n), n.SensibExact});
        for (const TRelacion& r : mix.Ratios)
            if (r.SensibExact > kNoDual)
                point.binding.push_back({kClaseRelacion, r.Codigo, side(r), r.SensibExact});
    }

    Formula formula_;
    ParametricParameter p_;
    ParametricRun& run_;
    MemoryReportDocument doc_;
    std::unique_ptr<MemoryMixObject> mix_;
    std::vector<double> valor_;  // unrounded shares of the last solve
    // Whether the bound is an equality in the formula as given: a minimum swept up to its
    // maximum does not drag the maximum along from there on.
    bool both_ = false;
    SolverOptions solver_;
};

// The smallest value a formula stores (4 decimals) above x, and above `after`.
Fixed4 nextStoredAbove(double x, Fixed4 after) {
    const double units = std::floor(x * Fixed4::kScale);
    const int64_t raw = units > 9e18 ? INT64_MAX - 1 : static_cast<int64_t>(units) + 1;
    return Fixed4::fromRaw(std::max(raw, after.raw() + 1));
}

// Step i of n from `from` to `to`, at the stored precision.
int64_t stepRaw(Fixed4 from, Fixed4 to, int i, int n) {
    return from.raw() +
           std::llround(static_cast<double>(to.raw() - from.raw()) * i / static_cast<double>(n));
}

// The values of n equal steps, each once (a span narrower than the steps repeats some).
std::vector<Fixed4> stepValues(Fixed4 from, Fixed4 to, int n) {
    std::vector<Fixed4> values;
    for (int i = 0; i <= n; ++i) {
        const Fixed4 v = Fixed4::fromRaw(stepRaw(from, to, i, n));
        if (values.empty() || values.back() != v) values.push_back(v);
    }
    return values;
}

void runSteps(Runner& runner, ParametricRun& run, Fixed4 from, Fixed4 to, int intervals) {
    for (Fixed4 v : stepValues(from, to, intervals)) run.points.push_back(runner.solveAt(v));
}

void runExactPrice(Runner& runner, ParametricRun& run, const ParametricParameter& p,
                   const Formula& formula, Fixed4 from, Fixed4 to) {
    size_t index = 0;
    while (index < formula.ingredients.size() && formula.ingredients[index].code != p.code) ++index;
    Fixed4 at = from;
    ParametricPoint point = runner.solveAt(at);
    run.points.push_back(point);
    if (!point.feasible) {
        // A price never makes a formula feasible or infeasible.
        run.points.push_back(runner.solveAt(to));
        return;
    }
    for (;;) {
        const TMixObject& mix = *runner.mix();
        const double high = mix.PriceRange[1][index + 1];
        if (!(high < to.toDouble())) {
            ParametricPoint end = runner.solveAt(to);
            if (at != to) run.points.push_back(end);
            return;
        }
        const Fixed4 next = std::min(nextStoredAbove(high, at), to);
        ParametricPoint after = runner.solveAt(next);
        if (!after.feasible) {
            run.points.push_back(after);
            return;
        }
        // The new ration from the breakpoint on: its cost joined back to the breakpoint.
        ParametricPoint bp = after;
        bp.value = high;
        bp.breakpoint = true;
        bp.costPerKg -= (next.toDouble() - high) * after.shares[index] / 100.0;
        run.points.push_back(bp);
        at = next;
        if (at == to) {
            run.points.push_back(after);
            return;
        }
    }
}

void runExactBound(Runner& runner, ParametricRun& run, const ParametricParameter& p, Fixed4 from,
                   Fixed4 to) {
    const int32_t kind = isIngredient(p) ? kRowIngredient : kRowNutrient;
    Fixed4 at = from;
    ParametricPoint point = runner.solveAt(at);
    if (!point.feasible) {
        // The values that can be met make one interval: find where it starts, to the stored
        // precision, from a first feasible step.
        run.points.push_back(point);
        int64_t low = from.raw(), high = 0;
        bool found = false;
        for (int i = 1; i <= 20 && !found; ++i) {
            const int64_t raw = stepRaw(from, to, i, 20);
            if (runner.solveAt(Fixed4::fromRaw(raw)).feasible) {
                high = raw;
                found = true;
            } else {
                low = raw;
            }
        }
        if (!found) {
            if (to != from) run.points.push_back(runner.solveAt(to));
            return;
        }
        while (high - low > 1) {
            const int64_t mid = low + (high - low) / 2;
            if (runner.solveAt(Fixed4::fromRaw(mid)).feasible)
                high = mid;
            else
                low = mid;
        }
        at = Fixed4::fromRaw(high);
        point = runner.solveAt(at);
        point.breakpoint = true;
    }
    run.points.push_back(point);
    int unmoved = 0;
    while (at < to) {
        const TMixObject::BoundMove m = runner.mix()->RangeOfBound(kind, p.code, isMinimum(p));
        if (!m.found) {
            // No basis to move along here: the bound has no row (a minimum of 0), or the run
            // could not be continued (its rounded ration needed a second run). A little further
            // on there is one; after a few tries, the rest by steps.
            if (++unmoved > 6) {
                runSteps(runner, run, at, to, 20);
                return;
            }
            const double step = std::max(
                1.0, std::fabs(at.toDouble()) * Fixed4::kScale * 1e-6 * std::pow(4.0, unmoved - 1));
            at = std::min(Fixed4::fromRaw(at.raw() + static_cast<int64_t>(step)), to);
            ParametricPoint point = runner.solveAt(at);
            if (!point.feasible || at == to) {
                run.points.push_back(point);
                return;
            }
            continue;
        }
        unmoved = 0;
        const double high = at.toDouble() + m.up;
        if (!(high < to.toDouble())) {
            run.points.push_back(runner.solveAt(to));
            return;
        }
        // A degenerate vertex may not move at all before its basis changes: no row for that.
        if (high > at.toDouble() + 1e-9 * std::max(1.0, std::fabs(high))) {
            ParametricPoint bp = runner.movedTo(high, at.toDouble(), m);
            bp.breakpoint = true;
            run.points.push_back(bp);
        }
        // The next basis is taken a millionth past the breakpoint: right at it, a share only
        // starting to grow rounds to nothing, and the rounded ration would miss a bound. Pieces
        // shorter than that are joined to the next.
        const Fixed4 next = std::min(nextStoredAbove(high + std::fabs(high) * 1e-6, at), to);
        ParametricPoint after = runner.solveAt(next);
        if (!after.feasible) {
            // Past its last breakpoint the bound cannot be met, nor any further.
            run.points.push_back(after);
            if (next != to) run.points.push_back(runner.solveAt(to));
            return;
        }
        at = next;
        if (at == to) run.points.push_back(after);
    }
}

// What makes two rows the same ration shape: which ingredients are in, which restrictions
// bind, and whether there is a solution at all.
std::vector<int64_t> shapeOf(const ParametricPoint& pt) {
    std::vector<int64_t> shape{pt.feasible ? 1 : 0};
    for (size_t k = 0; k < pt.shares.size(); ++k)
        if (pt.shares[k] > 0.0) shape.push_back(static_cast<int64_t>(k));
    shape.push_back(-1);
    for (const BindingRestriction& b : pt.binding)
        shape.push_back((static_cast<int64_t>(b.clase) << 40) +
                        (static_cast<int64_t>(b.tipo) << 32) + b.code);
    return shape;
}

// Where the parameter is no bound of the programme: 20 steps, and between two steps whose
// rations differ in shape, the first stored value of the second shape, found by halving.
void runExactBySearch(Runner& runner, ParametricRun& run, Fixed4 from, Fixed4 to) {
    ParametricPoint last = runner.solveAt(from);
    int64_t lastRaw = from.raw();
    run.points.push_back(last);
    for (int i = 1; i <= 20; ++i) {
        const int64_t raw = stepRaw(from, to, i, 20);
        if (raw == lastRaw) continue;
        ParametricPoint step = runner.solveAt(Fixed4::fromRaw(raw));
        // each change of shape between the last row and this step, in order
        while (shapeOf(step) != shapeOf(last)) {
            int64_t low = lastRaw, high = raw;
            ParametricPoint first = step;
            while (high - low > 1) {
                const int64_t mid = low + (high - low) / 2;
                ParametricPoint at = runner.solveAt(Fixed4::fromRaw(mid));
                if (shapeOf(at) == shapeOf(last)) {
                    low = mid;
                } else {
                    high = mid;
                    first = at;
                }
            }
            if (high == raw) break;  // the step itself is the first of its shape
            first.breakpoint = true;
            run.points.push_back(first);
            last = first;
            lastRaw = high;
        }
        if (shapeOf(step) != shapeOf(last)) step.breakpoint = true;
        run.points.push_back(step);
        last = step;
        lastRaw = raw;
    }
}

}  // namespace

std::optional<Fixed4> parameterValue(const Formula& formula, const ParametricParameter& p) {
    if (isRatio(p)) {
        for (const FormulaRatio& r : formula.ratios)
            if (r.code == p.code) {
                const bool min = p.kind == ParameterKind::RatioMin;
                return Fixed4::fromDouble((min ? r.minN1 : r.maxN1).toDouble() /
                                          secondTerm(min ? r.minN2 : r.maxN2).toDouble());
            }
        return std::nullopt;
    }
    if (isIngredient(p)) {
        for (const FormulaIngredient& i : formula.ingredients)
            if (i.code == p.code)
                return p.kind == ParameterKind::Price           ? i.price
                       : p.kind == ParameterKind::IngredientMin ? i.min
                                                                : i.max;
        return std::nullopt;
    }
    for (const FormulaNutrient& n : formula.nutrients)
        if (n.code == p.code) return p.kind == ParameterKind::NutrientMin ? n.min : n.max;
    return std::nullopt;
}

bool setParameter(Formula& formula, const ParametricParameter& p, Fixed4 value) {
    return applyParameter(formula, p, value, movesBoth(formula, p));
}

int intervalsForStep(Fixed4 from, Fixed4 to, Fixed4 step) {
    if (step <= Fixed4()) return 1;
    const int64_t span = std::llabs(to.raw() - from.raw());
    const int64_t n = (span + step.raw() - 1) / step.raw();
    return static_cast<int>(std::clamp<int64_t>(n, 1, 1'000'000));
}

ParametricRun RunParametric(const Formula& formula, const ParametricParameter& parameter,
                            Fixed4 from, Fixed4 to, const ParametricOptions& options) {
    if (!parameterValue(formula, parameter))
        throw EngineError("Error: El parámetro no está en la fórmula.");
    if (!options.exact && options.intervals < 1)
        throw EngineError("Error: El número de pasos debe ser al menos 1.");
    if (to < from) std::swap(from, to);
    ParametricRun run;
    run.parameter = parameter;
    run.from = from;
    run.to = to;
    run.exact = options.exact;
    Runner runner(formula, parameter, run, options.solver);
    if (!options.exact)
        runSteps(runner, run, from, to, options.intervals);
    else if (isRatio(parameter))
        runExactBySearch(runner, run, from, to);
    else if (isPrice(parameter))
        runExactPrice(runner, run, parameter, formula, from, to);
    else
        runExactBound(runner, run, parameter, from, to);
    return run;
}

ParametricGrid RunParametricGrid(const Formula& formula, const ParametricParameter& first,
                                 Fixed4 from1, Fixed4 to1, int intervals1,
                                 const ParametricParameter& second, Fixed4 from2, Fixed4 to2,
                                 int intervals2) {
    if (!parameterValue(formula, first) || !parameterValue(formula, second))
        throw EngineError("Error: El parámetro no está en la fórmula.");
    if (first.kind == second.kind && first.code == second.code)
        throw EngineError("Error: Los dos parámetros deben ser distintos.");
    if (intervals1 < 1 || intervals2 < 1)
        throw EngineError("Error: El número de pasos debe ser al menos 1.");
    ParametricGrid grid;
    grid.first = first;
    grid.second = second;
    // the first parameter's steps, as a step run lays them out
    if (to1 < from1) std::swap(from1, to1);
    for (Fixed4 v : stepValues(from1, to1, intervals1)) {
        Formula at = formula;
        setParameter(at, first, v);
        ParametricRun row = RunParametric(at, second, from2, to2,
                                          {.exact = false, .intervals = intervals2, .solver = {}});
        grid.solves += row.solves;
        if (grid.secondValues.empty())
            for (const ParametricPoint& pt : row.points) grid.secondValues.push_back(pt.value);
        grid.firstValues.push_back(v.toDouble());
        grid.points.push_back(std::move(row.points));
    }
    return grid;
}

std::optional<double> costAt(const ParametricRun& run, double value) {
    const auto& pts = run.points;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const ParametricPoint &a = pts[i], &b = pts[i + 1];
        if (value < a.value || value > b.value) continue;
        if (!a.feasible || !b.feasible) return std::nullopt;
        if (b.value == a.value) return a.costPerKg;
        return a.costPerKg + (value - a.value) * (b.costPerKg - a.costPerKg) / (b.value - a.value);
    }
    if (pts.size() == 1 && pts[0].value == value && pts[0].feasible) return pts[0].costPerKg;
    return std::nullopt;
}

}  // namespace vexa
