#include "store/parametric_sheet.h"

#include "engine/parametric_text.h"

namespace vexa {

SheetTable parametricSheet(const ParametricRun& run, const Formula& formula,
                           double currentCostPerKg) {
    SheetTable t;
    t.name = "Paramétrico";
    const std::vector<size_t> used = ingredientsInRuns(run);
    t.titles = {parameterTitle(run.parameter, formula), kParametricPoint, kParametricCost,
                kParametricChange};
    for (size_t k : used) t.titles.push_back(formula.ingredients[k].name);
    t.titles.push_back(kParametricBinding);
    for (const ParametricPoint& pt : run.points) {
        std::vector<SheetCell> row{pt.value,
                                   std::string(pt.breakpoint ? kParametricBreakpoint : "")};
        if (!pt.feasible) {
            row.emplace_back(std::string(kParametricNoSolution));
            t.rows.push_back(std::move(row));
            continue;
        }
        row.emplace_back(pt.costPerKg * 1000.0);
        row.emplace_back((pt.costPerKg - currentCostPerKg) * 1000.0);
        for (size_t k : used) row.emplace_back(pt.shares[k]);
        row.emplace_back(bindingText(pt, formula));
        t.rows.push_back(std::move(row));
    }
    return t;
}

}  // namespace vexa
