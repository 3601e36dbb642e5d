/*
 * Turns a loaded group's requirements into two sheet tables, keeping the order GroupRequirements
 * already holds. The first has one row per ingredient plus a TOTAL row; the second lists every
 * priced line of every diet, with the diet's name and weight.
 */
#include "lotexa/logic/batch_tables.h"

namespace vexa::lotexa {

std::vector<Table> GroupTables(const GroupRequirements& r) {
    Table req{"Requerimientos", {"Insumo", "Codigo", "Kg", "%", "Precio", "Costo", "Dietas"}, {}};
    // A missing price writes the text "sin precio" and leaves the cost cell empty instead of
    // writing zeros.
    for (const RequirementRow& row : r.rows)
        req.rows.push_back(
            {row.Insumo, double(row.Ins), row.kg, row.pct,
             row.precio ? TableCell(*row.precio) : TableCell(std::string("sin precio")),
             row.precio ? TableCell(row.costo) : TableCell(), double(row.dietas)});
    // The TOTAL row leaves code, price and diet count empty; its percentage is 100 only when there
    // are kilos.
    req.rows.push_back({std::string("TOTAL"), {}, r.kg, r.kg > 0 ? 100.0 : 0.0, {}, r.costo, {}});
    Table diets{"Dietas", {"Dieta", "Peso", "Insumo", "Codigo", "Kg", "%", "Precio", "Costo"}, {}};
    for (const PricedDiet& d : r.diets)
        for (const PricedLine& l : d.lines)
            diets.rows.push_back(
                {d.diet.Nombre, d.kg, ingredientLabel(l.line), double(l.line.Ins), l.line.Valor,
                 l.pct, l.precio ? TableCell(*l.precio) : TableCell(std::string("sin precio")),
                 l.precio ? TableCell(l.costo) : TableCell()});
    return {req, diets};
}

}  // namespace vexa::lotexa
