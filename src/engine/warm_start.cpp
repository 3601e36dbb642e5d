// Re-solving a formula from the last run's optimal basis after a price changed: the final
// tableau of the run is still a basis of the same programme, and a new price changes only the
// costs, so the basis stays feasible and the primal simplex goes on from it, usually for a few
// pivots, where a new run would build the programme and pass both phases again.
#include "engine/mix_object.h"

namespace vexa {

void TMixObject::keepWarmState() {
    warm_.ready = false;  // Mix says whether the run can be continued
    if (!Feasible) return;
    warm_.ingredients = Ingredients;
    warm_.nutrients = Nutrients;
    warm_.ratios = Ratios;
}

bool TMixObject::ResolvePrice(int32_t ingredientCode, Fixed4 price) {
    if (!warm_.ready) return false;
    int32_t column = 0;
    for (int32_t k = 1; k <= IngredientCount; ++k)
        if (IngredientCode[k] == ingredientCode) column = k;
    if (column == 0) return false;
    NotePriceChange(ingredientCode, price);
    PivotCount = 0;
    // The lists as the programme left them, then the new price.
    Ingredients = warm_.ingredients;
    Nutrients = warm_.nutrients;
    Ratios = warm_.ratios;
    Consumption.clear();
    Order.clear();
    AsFed.clear();
    Suggestions.clear();
    Feasible = true;
    TotalReachable = true;
    Ingredients[static_cast<size_t>(column - 1)].Precio = price;
    warm_.ingredients[static_cast<size_t>(column - 1)].Precio = price;
    IngredientPrice[column] = price;
    // The run goes on as the last phase of Solve left it.
    retired_ = warm_.retired;
    retireArtificials_ = true;
    steepestEdge_ = RowCount >= Options.devexRows;
    exactNorms_ = RowCount >= Options.steepestEdgeRows;
    runPhaseTwo();
    blocked_.clear();
    retired_.clear();
    steepestEdge_ = false;
    ExtractSolution();
    if (!Feasible) {
        // The rounding of the shares left a restriction short: only a new run can say how the
        // ration is best delivered.
        Mix();
        return true;
    }
    FillNutrientContent();
    MixedAt = Now();
    SaveResults();
    return true;
}

}  // namespace vexa
