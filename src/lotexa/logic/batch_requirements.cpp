/*
 * Computes a batch group's requirements in one pass over its stored diet lines. Each line is
 * priced at the group's price item and added both to its diet and to a per-ingredient row. Totals,
 * percentages and costs are then rounded to four decimals through Fixed4. SortRequirements orders
 * the rows by kilos, cost or name, and breaks ties by name and then code so the order is
 * repeatable. SummarizeGroups loads every group in full just to take its totals.
 */
#include "lotexa/logic/batch_requirements.h"

#include "engine/fixed4.h"
#include "store/name_order.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace vexa::lotexa {

namespace {

// Rounds to four decimals by a round trip through Fixed4.
double round4(double v) {
    return Fixed4::fromDouble(v).toDouble();
}

}  // namespace

std::string ingredientLabel(const StoredDietLine& line) {
    // A deleted ingredient is shown by its code; code 17 becomes "17 (insumo borrado)".
    if (line.deleted) return std::to_string(line.Ins) + " (insumo borrado)";
    return line.Insumo;
}

// Kg and Cost put the largest first; ties, and the Name order, fall back to compareNames and then
// to the code.
void SortRequirements(std::vector<RequirementRow>& rows, RequirementOrder order) {
    auto byName = [](const RequirementRow& a, const RequirementRow& b) {
        const int c = compareNames(a.Insumo, b.Insumo);
        return c != 0 ? c < 0 : a.Ins < b.Ins;
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const RequirementRow& a, const RequirementRow& b) {
                         switch (order) {
                             case RequirementOrder::Kg:
                                 if (a.kg != b.kg) return a.kg > b.kg;
                                 break;
                             case RequirementOrder::Cost:
                                 if (a.costo != b.costo) return a.costo > b.costo;
                                 break;
                             case RequirementOrder::Name:
                                 break;
                         }
                         return byName(a, b);
                     });
}

GroupRequirements LoadRequirements(Database& db, const TDBDef& def, int32_t lote,
                                   RequirementOrder order) {
    GroupRequirements out;
    std::optional<BatchGroupRow> group = FindBatchGroup(db, lote);
    if (!group) throw std::invalid_argument("El lote " + std::to_string(lote) + " ya no existe.");
    out.group = *group;
    out.price = BatchGroupPriceItem(db, def, group->Precio);
    // Prices are read once for the price item's code and looked up per line; an ingredient missing
    // from the map has no price, which is not the same as a zero price.
    const auto prices = IngredientPrices(db, out.price.Codigo);
    auto priceOf = [&prices](int32_t ins) -> std::optional<double> {
        auto it = prices.find(ins);
        if (it == prices.end()) return std::nullopt;
        return it->second;
    };

    // Maps each diet code to its slot in out.diets; a line whose diet is not in this list is
    // skipped below.
    std::map<int32_t, size_t> dietIndex;
    for (const DietRow& d : ListDiets(db, lote)) {
        dietIndex[d.Codigo] = out.diets.size();
        out.diets.push_back({d, {}, 0.0, 0.0, 0});
    }
    std::map<int32_t, RequirementRow> byIngredient;
    for (const StoredDietLine& l : ListGroupLines(db, lote)) {
        auto at = dietIndex.find(l.Die);
        if (at == dietIndex.end()) continue;
        PricedDiet& diet = out.diets[at->second];
        PricedLine p{l, 0.0, priceOf(l.Ins), 0.0};
        // The kilos are rounded first and then the product: 2.5 kg at 1.2 costs 3.0.
        if (p.precio) p.costo = round4(*p.precio * round4(l.Valor));
        diet.kg += l.Valor;
        diet.costo += p.costo;
        if (!p.precio) ++diet.sinPrecio;
        diet.lines.push_back(p);

        // operator[] creates a zeroed row for a new ingredient, and dietas == 0 marks that first
        // sight, so the label, type and price come from the first line seen.
        RequirementRow& r = byIngredient[l.Ins];
        if (r.dietas == 0) {
            r.Ins = l.Ins;
            r.Insumo = ingredientLabel(l);
            r.deleted = l.deleted;
            r.Tipo = l.Tipo;
            r.precio = p.precio;
        }
        r.kg += l.Valor;
        r.dietas += 1;
    }
    // Diet totals are rounded before the percentages are taken, so pct uses the rounded weight;
    // the lines then sort heaviest first, keeping the read order among equal weights.
    for (PricedDiet& d : out.diets) {
        d.kg = round4(d.kg);
        d.costo = round4(d.costo);
        for (PricedLine& l : d.lines) l.pct = d.kg > 0 ? round4(l.line.Valor * 100.0 / d.kg) : 0.0;
        std::stable_sort(
            d.lines.begin(), d.lines.end(),
            [](const PricedLine& a, const PricedLine& b) { return a.line.Valor > b.line.Valor; });
    }
    // std::map iterates in code order. Each row's cost is taken on its summed kilos, not by adding
    // line costs, so it need not equal the sum of the diets' line costs.
    for (auto& [ins, r] : byIngredient) {
        r.kg = round4(r.kg);
        if (r.precio) r.costo = round4(*r.precio * r.kg);
        out.kg += r.kg;
        out.costo += r.costo;
        if (!r.precio) ++out.sinPrecio;
        out.rows.push_back(r);
    }
    out.kg = round4(out.kg);
    out.costo = round4(out.costo);
    // Percentages use the rounded group total, and all stay at 0 when the group has no kilos.
    for (RequirementRow& r : out.rows) r.pct = out.kg > 0 ? round4(r.kg * 100.0 / out.kg) : 0.0;
    SortRequirements(out.rows, order);
    return out;
}

std::vector<GroupSummary> SummarizeGroups(Database& db, const TDBDef& def) {
    std::vector<GroupSummary> out;
    for (const BatchGroupRow& g : ListBatchGroupRows(db)) {
        // Each group is loaded in full, lines and prices included, for its kilos, cost and diet
        // count.
        GroupRequirements r = LoadRequirements(db, def, g.Codigo);
        out.push_back({g, r.price.Nombre, static_cast<int>(r.diets.size()), r.kg, r.costo});
    }
    return out;
}

}  // namespace vexa::lotexa
