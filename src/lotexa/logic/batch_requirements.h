#pragma once
// What a batch group asks of the mill: every diet's lines priced at the group's price item,
// and the group's requirements (one row per ingredient, the kilos of all its diets).
#include "store/batch_groups.h"
#include "store/db_def.h"

#include <optional>
#include <string>
#include <vector>

namespace vexa::lotexa {

// A diet line with its price and cost at the group's price item.
struct PricedLine {
    StoredDietLine line;
    double pct = 0.0;              // share of the diet's lines, %
    std::optional<double> precio;  // empty: the ingredient has no price
    double costo = 0.0;            // kg × price, 4 decimals; 0 without a price
};

struct PricedDiet {
    DietRow diet;
    std::vector<PricedLine> lines;  // heaviest first
    double kg = 0.0;                // sum of the lines
    double costo = 0.0;
    int sinPrecio = 0;  // lines without a price
};

struct RequirementRow {
    int32_t Ins = 0;
    std::string Insumo;  // "(insumo borrado)" beside the code for a deleted ingredient
    bool deleted = false;
    int32_t Tipo = 0;
    double kg = 0.0;
    double pct = 0.0;  // of the group's kg
    std::optional<double> precio;
    double costo = 0.0;
    int dietas = 0;  // diets that use it
};

enum class RequirementOrder { Kg, Name, Cost };

struct GroupRequirements {
    BatchGroupRow group;
    PriceItem price;
    std::vector<PricedDiet> diets;  // by name
    std::vector<RequirementRow> rows;
    double kg = 0.0;
    double costo = 0.0;
    int sinPrecio = 0;  // ingredients without a price (their kilos count, their cost does not)
};

// The name shown for a line's ingredient.
std::string ingredientLabel(const StoredDietLine& line);

// Reads the group, its diets and lines and their prices in a few statements. Throws
// std::invalid_argument when the group does not exist.
GroupRequirements LoadRequirements(Database& db, const TDBDef& def, int32_t lote,
                                   RequirementOrder order = RequirementOrder::Kg);
void SortRequirements(std::vector<RequirementRow>& rows, RequirementOrder order);

// One row per group with its totals, for the groups list.
struct GroupSummary {
    BatchGroupRow group;
    std::string precio;  // the price item's name
    int dietas = 0;
    double kg = 0.0;
    double costo = 0.0;
};
std::vector<GroupSummary> SummarizeGroups(Database& db, const TDBDef& def);

}  // namespace vexa::lotexa
