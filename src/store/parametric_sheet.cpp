/*
 * Turns the engine's parametric results into sheet tables for the exports: a table of points, the
 * chart's data, and a grid of two parameters. Costs per kg become costs per tonne through the
 * factor 1000. The ingredient columns are only those that ingredientsInRuns returns, and each
 * index serves both formula.ingredients and each point's shares.
 */
#include "store/parametric_sheet.h"

#include "engine/parametric_text.h"

#include <cstdio>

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
        // A point with no solution gets only its value, its breakpoint mark and the no-solution
        // text, so its row is shorter than the titles.
        if (!pt.feasible) {
            row.emplace_back(std::string(kParametricNoSolution));
            t.rows.push_back(std::move(row));
            continue;
        }
        row.emplace_back(pt.costPerKg * 1000.0);
        // This is the change per tonne against the formula as it stands: a point at 0.31 per kg
        // against a current 0.30 gives 10.
        row.emplace_back((pt.costPerKg - currentCostPerKg) * 1000.0);
        for (size_t k : used) row.emplace_back(pt.shares[k]);
        row.emplace_back(bindingText(pt, formula));
        t.rows.push_back(std::move(row));
    }
    return t;
}

SheetTable parametricChartSheet(const ParametricRun& run, const Formula& formula) {
    SheetTable t;
    t.name = "Gráfico";
    const std::vector<size_t> used = ingredientsInRuns(run);
    t.titles = {parameterTitle(run.parameter, formula), kParametricCost};
    for (size_t k : used) t.titles.push_back(formula.ingredients[k].name + " (acumulado)");
    const bool stepped = run.exact && run.parameter.kind == ParameterKind::Price;
    for (size_t i = 0; i < run.points.size(); ++i) {
        const ParametricPoint& pt = run.points[i];
        if (!pt.feasible) continue;
        auto add = [&](double x, double cost) {
            std::vector<SheetCell> row{x, cost * 1000.0};
            double sum = 0.0;
            // The shares are stacked: each column holds the running sum up to that ingredient, so
            // the last one is the total of the used ingredients.
            for (size_t k : used) row.emplace_back(sum += pt.shares[k]);
            t.rows.push_back(std::move(row));
        };
        // For an exact price run, points at 100 and 120 give the rows (100, cost at 100, ration at
        // 100), (120, cost at 120, ration at 100), then (120, cost at 120, ration at 120), so the
        // ration steps at 120. A next point with no greater value adds no row.
        add(pt.value, pt.costPerKg);
        // the same ration up to the next row, at the cost the next row starts from
        if (stepped && i + 1 < run.points.size() && run.points[i + 1].feasible &&
            run.points[i + 1].value > pt.value)
            add(run.points[i + 1].value, run.points[i + 1].costPerKg);
    }
    return t;
}

}  // namespace vexa

namespace vexa {

SheetTable parametricGridSheet(const ParametricGrid& grid, const Formula& formula) {
    SheetTable t;
    t.name = "Paramétrico";
    t.titles = {parameterTitle(grid.first, formula) + " \\ " +
                parameterTitle(grid.second, formula)};
    for (double v : grid.secondValues) {
        // Each value of the second parameter titles its column with four decimals.
        char text[64];
        std::snprintf(text, sizeof text, "%.4f", v);
        t.titles.emplace_back(text);
    }
    for (size_t i = 0; i < grid.points.size(); ++i) {
        // Row i takes its value from firstValues[i], so firstValues needs an entry for each row of
        // points.
        std::vector<SheetCell> row{grid.firstValues[i]};
        for (const ParametricPoint& pt : grid.points[i])
            row.push_back(pt.feasible ? SheetCell(pt.costPerKg * 1000.0)
                                      : SheetCell(std::string(kParametricNoSolution)));
        t.rows.push_back(std::move(row));
    }
    return t;
}

}  // namespace vexa
