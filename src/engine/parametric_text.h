#pragma once
// The words of a parametric analysis as its table shows them, shared by every place that shows
// one (the desktop window, its exports, vexa-cli): the parameter's title, the ingredients that
// get a column, each binding restriction by name.
#include "engine/parametric.h"

#include <string>
#include <vector>

namespace vexa {

// "Precio de Maíz", "Mínimo de Proteína cruda", ...
std::string parameterTitle(const ParametricParameter& p, const Formula& formula);
// The unit the parameter is typed in: the price unit, "%" for an ingredient's share, the
// nutrient's unit.
std::string parameterUnit(const ParametricParameter& p, const Formula& formula);
// "Proteína cruda mín.", "Trigo máx.", "Premezcla =".
std::string restrictionName(const BindingRestriction& b, const Formula& formula);
// The binding restrictions of a row, "; " between them.
std::string bindingText(const ParametricPoint& point, const Formula& formula);
// Positions (in the formula's order) of the ingredients in the ration at one row or more.
std::vector<size_t> ingredientsInRuns(const ParametricRun& run);

// Column titles of the table: value, point, cost per tonne, change, one per ingredient of
// ingredientsInRuns, binding restrictions.
inline constexpr const char* kParametricValue = "Valor";
inline constexpr const char* kParametricPoint = "Punto";
inline constexpr const char* kParametricCost = "Costo/t";
inline constexpr const char* kParametricChange = "Cambio/t";
inline constexpr const char* kParametricBinding = "Restricciones activas";
inline constexpr const char* kParametricBreakpoint = "quiebre";
inline constexpr const char* kParametricNoSolution = "sin solución";

}  // namespace vexa
