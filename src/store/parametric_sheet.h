#pragma once
// A parametric analysis as a sheet of the spreadsheet and CSV exports: one row per breakpoint
// or step, with its value, cost per tonne, change from the current cost, the share of each
// ingredient in the ration at any row, and the binding restrictions.
#include "engine/parametric.h"
#include "store/workbook_file.h"

namespace vexa {

// `currentCostPerKg`: the formula's cost as it stands, for the change column.
SheetTable parametricSheet(const ParametricRun& run, const Formula& formula,
                           double currentCostPerKg);
// The charts' data, as a second sheet ("Gráfico"): the points the cost line joins (a price
// keeps its ration up to the next row, so the ration's columns step there) with the cost and
// the ration stacked as the areas draw it.
SheetTable parametricChartSheet(const ParametricRun& run, const Formula& formula);

}  // namespace vexa

namespace vexa {

// A grid of two parameters as a sheet: the first parameter's values down, the second's across,
// the cost per tonne in each cell ("sin solución" where there is none).
SheetTable parametricGridSheet(const ParametricGrid& grid, const Formula& formula);

}  // namespace vexa
