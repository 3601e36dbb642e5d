// Re-solving a formula from the last run's optimal basis. The final tableau of a run is still a
// basis of the same programme after a price or a bound changed:
// - a new price changes only the costs, so the basis stays feasible and the primal simplex goes
//   on from it;
// - a new bound changes only the right-hand side, so the basis stays optimal for the costs (dual
//   feasible) and the dual simplex brings the basic variables back within their bounds.
// Either way usually a few pivots, where a new run would build the programme and pass both
// phases again.
#include "engine/mix_object.h"
#include "engine/spare_blocks.h"

#include "engine/mix_math.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace vexa {

namespace {

// The rows a restriction puts in the programme (as AddIngredientRows and addNutrientRow lay
// them out): one equality, or a minimum and a maximum row each when present.
struct RowShape {
    bool equal = false, min = false, max = false;
    bool operator==(const RowShape&) const = default;
};

RowShape ingredientShape(Fixed4 min, Fixed4 max) {
    const bool equal = !min.isZero() && min == max;
    return {equal, !equal && !min.isZero(), !equal && max < Fixed4::fromInt(100)};
}

RowShape nutrientShape(Fixed4 min, Fixed4 max) {
    const bool equal = !min.isZero() && min == max && min > Fixed4();
    const bool fixed = !min.isZero() && min == max;
    return {equal, !fixed && min > Fixed4(), !fixed && max > Fixed4()};
}

// The item of the last run's lists that restricts ingredient (kind kRowIngredient) or nutrient
// `code`; null when the formula does not restrict it.
template <class Ingredients, class Nutrients>
auto findRestriction(Ingredients& ingredients, Nutrients& nutrients, int32_t kind, int32_t code) {
    using Item = std::conditional_t<std::is_const_v<Ingredients>, const TNutriente, TNutriente>;
    Item* item = nullptr;
    if (kind == kRowIngredient) {
        for (auto& it : ingredients)
            if (it.Codigo == code) item = &it;
    } else if (kind == kRowNutrient) {
        for (auto& n : nutrients)
            if (n.Codigo == code) item = &n;
    }
    return item;
}

}  // namespace

int32_t TMixObject::boundColumn(const TNutriente& item, bool equal, bool minimum,
                                double& sign) const {
    int32_t column = 0;
    sign = 1.0;
    if (equal) {
        if (item.FilaMin > 0 && item.FilaMin < static_cast<int32_t>(identityColumn_.size()))
            column = identityColumn_[static_cast<size_t>(item.FilaMin)];
    } else if (minimum) {
        if (item.ConMin && item.FilaMin > 0) column = item.ColExceso;
        sign = -1.0;
    } else if (item.ConMax && item.FilaMax > 0) {
        column = item.ColHolgura;
    }
    return column > 0 && column <= ColumnCount ? column : 0;
}

void TMixObject::keepWarmState() {
    warm_.ready = false;  // Mix says whether the run can be continued
    if (!Feasible) return;
    SpareBlocks<TInsumo>::take(warm_.ingredients, SpareList::WarmIngredients);
    SpareBlocks<TNutriente>::take(warm_.nutrients, SpareList::WarmNutrients);
    warm_.ingredients = Ingredients;
    warm_.nutrients = Nutrients;
    warm_.ratios = Ratios;
}

void TMixObject::restoreWarmLists() {
    PivotCount = 0;
    Ingredients = warm_.ingredients;
    Nutrients = warm_.nutrients;
    Ratios = warm_.ratios;
    Consumption.clear();
    Order.clear();
    AsFed.clear();
    Suggestions.clear();
    Feasible = true;
    TotalReachable = true;
}

void TMixObject::finishWarmRun() {
    // The run goes on as the last phase of Solve left it.
    retired_ = warm_.retired;
    retireArtificials_ = true;
    steepestEdge_ = RowCount >= Options.devexRows;
    exactNorms_ = RowCount >= Options.steepestEdgeRows;
    runTrouble_ = MixStatus::Optimal;
    runPhaseTwo();
    blocked_.clear();
    retired_.clear();
    steepestEdge_ = false;
    ExtractSolution();
    extracted_ = true;
    if (!Feasible) {
        // The rounding of the shares left a restriction short: only a new run can say how the
        // ration is best delivered.
        Mix();
        return;
    }
    Status = finalStatus();
    FillNutrientContent();
    MixedAt = Now();
    SaveResults();
}

bool TMixObject::ResolvePrice(int32_t ingredientCode, Fixed4 price) {
    if (!warm_.ready) return false;
    int32_t column = 0;
    for (int32_t k = 1; k <= IngredientCount; ++k)
        if (IngredientCode[k] == ingredientCode) column = k;
    if (column == 0) return false;
    NotePriceChange(ingredientCode, price);
    restoreWarmLists();
    Ingredients[static_cast<size_t>(column - 1)].Precio = price;
    warm_.ingredients[static_cast<size_t>(column - 1)].Precio = price;
    IngredientPrice[column] = price;
    finishWarmRun();
    return true;
}

bool TMixObject::ResolveBound(int32_t kind, int32_t code, Fixed4 min, Fixed4 max) {
    if (!warm_.ready) return false;
    const bool ingredient = kind == kRowIngredient;
    TNutriente* item = findRestriction(warm_.ingredients, warm_.nutrients, kind, code);
    if (item == nullptr) return false;
    // Only the same rows with other right-hand sides: a row added, dropped or turned into an
    // equality is another programme.
    const RowShape was =
        ingredient ? ingredientShape(item->Min, item->Max) : nutrientShape(item->Min, item->Max);
    const RowShape now = ingredient ? ingredientShape(min, max) : nutrientShape(min, max);
    if (!(was == now)) return false;
    if (ingredient && (min < Fixed4() || max < Fixed4())) return false;
    double minSign = 1.0, maxSign = 1.0;
    const int32_t minColumn =
        now.equal || now.min ? boundColumn(*item, now.equal, true, minSign) : 0;
    const int32_t maxColumn = now.max ? boundColumn(*item, false, false, maxSign) : 0;
    // A row the first phase found redundant is no longer in the programme to move.
    if ((now.equal || now.min) && minColumn == 0) return false;
    if (now.max && maxColumn == 0) return false;
    if (ingredient) {
        // maxima below 100 % in all are refused by a new run, with its message
        int64_t sum = 0;
        for (const TInsumo& it : warm_.ingredients) sum += (it.Codigo == code ? max : it.Max).raw();
        if (sum < Fixed4::fromInt(100).raw()) return false;
    }
    if (!NoteBoundChange(kind, code, min, max)) return false;

    const double minShift = (min - item->Min).toDouble();
    const double maxShift = (max - item->Max).toDouble();
    shiftRowBound(minColumn, minSign, minShift);
    shiftRowBound(maxColumn, maxSign, maxShift);
    item->Min = min;
    item->Max = max;
    restoreWarmLists();
    if (!runDualSimplex()) {
        // The new bounds cannot be met (or the passes ran out): a new run relaxes and
        // diagnoses the formula as it does any infeasible one.
        Mix();
        return true;
    }
    finishWarmRun();
    return true;
}

TMixObject::BoundMove TMixObject::RangeOfBound(int32_t kind, int32_t code, bool minimum) const {
    BoundMove m;
    if (!warm_.ready) return m;
    const TNutriente* item = findRestriction(warm_.ingredients, warm_.nutrients, kind, code);
    if (item == nullptr) return m;
    const bool equal = kind == kRowIngredient ? ingredientShape(item->Min, item->Max).equal
                                              : nutrientShape(item->Min, item->Max).equal;
    // The row's column of the inverse of the basis, as ResolveBound moves it.
    double sign = 1.0;
    const int32_t column = boundColumn(*item, equal, minimum, sign);
    if (column == 0) return m;
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    m.found = true;
    m.down = m.up = kInfinity;
    m.shareSlope.assign(static_cast<size_t>(IngredientCount), 0.0);
    double cost = 0.0;
    for (int32_t i = 1; i <= RowCount; ++i) {
        const double d = sign * Tableau(column, i);  // the basic value per unit of the bound
        if (std::fabs(d) <= Options.pivotTolerance) continue;
        const double x = std::max(Tableau(RhsColumn, i), 0.0);
        if (d < 0.0)
            m.up = std::min(m.up, x / -d);
        else
            m.down = std::min(m.down, x / d);
        const int32_t j = Basis[i];
        if (j >= 1 && j <= IngredientCount) {
            m.shareSlope[static_cast<size_t>(j - 1)] = d;
            cost += IngredientPrice[j].toDouble() * d;
        }
    }
    m.costPerUnit = cost / 100.0;
    return m;
}

void TMixObject::shiftRowBound(int32_t column, double sign, double delta) {
    if (delta == 0.0 || column <= 0 || column > ColumnCount) return;
    // The column of the row's own slack is the row's column of the inverse of the basis (times
    // its sign): the basic values move along it.
    const double f = sign * delta;
    for (int32_t i = 1; i <= RowCount; ++i) {
        const double a = Tableau(column, i);
        if (a != 0.0) Tableau(RhsColumn, i) += f * a;
    }
}

bool TMixObject::runDualSimplex() {
    setPhaseTwoCosts();
    const int32_t structural = IngredientCount + SlackCount;
    // The last optimum's reduced costs hold when nothing but the right-hand side moved since;
    // only the objective, which the right-hand side gives, is found again.
    reducedCostsOrMarked();
    const int64_t limit = Options.iterationLimit > 0 ? Options.iterationLimit
                                                     : 50LL * (RowCount + ColumnCount) + 1000;
    retired_ = warm_.retired;
    retireArtificials_ = true;
    bool met = false;
    for (int64_t pass = 0; pass < limit; ++pass) {
        // the row furthest below its bound leaves
        int32_t leaving = 0;
        double worst = -Options.zeroTolerance;
        for (int32_t i = 1; i <= RowCount; ++i) {
            const double rhs = Tableau(RhsColumn, i);
            if (rhs < worst) {
                worst = rhs;
                leaving = i;
            }
        }
        if (leaving == 0) {
            met = true;
            break;
        }
        // the column that keeps every reduced cost at 0 or above
        const double* row = Tableau.rowData(leaving);
        int32_t entering = 0;
        double best = 1.7e308;
        for (int32_t j = 1; j <= structural; ++j) {
            const double a = row[j];
            if (!(a < -Options.pivotTolerance)) continue;
            const double ratio = SafeDivide(std::max(ReducedCost[j], 0.0), -a);
            if (ratio < best) {
                best = ratio;
                entering = j;
            }
        }
        if (entering == 0) break;  // the row cannot be met: infeasible
        const double de = ReducedCost[entering];
        Pivot(entering, leaving);
        const double* pr = Tableau.rowData(leaving);
        for (const int32_t k : pivotColumns_)
            if (k <= ColumnCount) ReducedCost[k] -= de * pr[k];
        ReducedCost[entering] = 0.0;
    }
    retired_.clear();
    // A value left a hair below 0 counts as 0, as the ratio test of the primal simplex takes it.
    if (met)
        for (int32_t i = 1; i <= RowCount; ++i)
            if (Tableau(RhsColumn, i) < 0.0) Tableau(RhsColumn, i) = 0.0;
    return met;
}

}  // namespace vexa
