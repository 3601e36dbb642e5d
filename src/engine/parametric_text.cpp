/*
 * Turns a parametric run's parameter, binding restrictions and shares into the names its table
 * shows. Each code is looked up in the formula, and the code's digits stand in when the formula
 * has no match. Wording is chosen by parameter kind or restriction class and tipo, and
 * ingredientsInRuns picks the ingredient columns worth showing.
 */
#include "engine/parametric_text.h"

namespace vexa {

namespace {

bool onIngredient(ParameterKind k) {
    return k == ParameterKind::Price || k == ParameterKind::IngredientMin ||
           k == ParameterKind::IngredientMax;
}

// Returns the first ingredient with the code, or null; the pointer lives only as long as the
// formula's vector is unchanged.
const FormulaIngredient* ingredientOf(const Formula& f, int32_t code) {
    for (const FormulaIngredient& i : f.ingredients)
        if (i.code == code) return &i;
    return nullptr;
}

const FormulaNutrient* nutrientOf(const Formula& f, int32_t code) {
    for (const FormulaNutrient& n : f.nutrients)
        if (n.code == code) return &n;
    return nullptr;
}

}  // namespace

std::string parameterTitle(const ParametricParameter& p, const Formula& formula) {
    // Fallback when nothing matches: a price of code 7 titles as "Precio de 7".
    std::string name = std::to_string(p.code);
    if (onIngredient(p.kind)) {
        if (const FormulaIngredient* i = ingredientOf(formula, p.code)) name = i->name;
    } else if (p.kind == ParameterKind::RatioMin || p.kind == ParameterKind::RatioMax) {
        // No break here, so the last ratio with that code gives the name.
        for (const FormulaRatio& r : formula.ratios)
            if (r.code == p.code) name = r.name;
    } else if (const FormulaNutrient* n = nutrientOf(formula, p.code)) {
        name = n->name;
    }
    switch (p.kind) {
        case ParameterKind::RatioMin:
            return "Mínimo de la relación " + name;
        case ParameterKind::RatioMax:
            return "Máximo de la relación " + name;
        case ParameterKind::Price:
            return "Precio de " + name;
        case ParameterKind::IngredientMin:
        case ParameterKind::NutrientMin:
            return "Mínimo de " + name;
        case ParameterKind::IngredientMax:
        case ParameterKind::NutrientMax:
            return "Máximo de " + name;
    }
    // Reached only by a value outside the enumerators.
    return name;
}

std::string parameterUnit(const ParametricParameter& p, const Formula& formula) {
    if (p.kind == ParameterKind::Price) return formula.priceUnit;
    if (p.kind == ParameterKind::RatioMin || p.kind == ParameterKind::RatioMax) return ": 1";
    if (onIngredient(p.kind)) return "%";
    const FormulaNutrient* n = nutrientOf(formula, p.code);
    // A nutrient that is not in the formula has an empty unit.
    return n ? n->unit : "";
}

std::string restrictionName(const BindingRestriction& b, const Formula& formula) {
    std::string name = std::to_string(b.code);
    if (b.clase == kClaseInsumo) {
        if (const FormulaIngredient* i = ingredientOf(formula, b.code)) name = i->name;
    } else if (b.clase == kClaseRelacion) {
        for (const FormulaRatio& r : formula.ratios)
            if (r.code == b.code) name = r.name;
    } else if (const FormulaNutrient* n = nutrientOf(formula, b.code)) {
        name = n->name;
    }
    // Any tipo other than min or max, kTipoIgual included, gets " =".
    return name + (b.tipo == kTipoMin ? " mín." : b.tipo == kTipoMax ? " máx." : " =");
}

std::string bindingText(const ParametricPoint& point, const Formula& formula) {
    std::string text;
    for (const BindingRestriction& b : point.binding)
        text += (text.empty() ? "" : "; ") + restrictionName(b, formula);
    return text;
}

std::vector<size_t> ingredientsInRuns(const ParametricRun& run) {
    std::vector<size_t> used;
    size_t count = 0;
    // Rows may hold shares vectors of different lengths, so the longest one sets how many
    // positions are scanned.
    for (const ParametricPoint& pt : run.points) count = std::max(count, pt.shares.size());
    for (size_t k = 0; k < count; ++k)
        for (const ParametricPoint& pt : run.points)
            if (pt.feasible && k < pt.shares.size() && pt.shares[k] >= 0.00005) {
                used.push_back(k);
                break;
            }
    return used;
}

}  // namespace vexa
