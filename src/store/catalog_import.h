#pragma once
// What the data converter reads of a workspace's catalogue (ingredients, nutrients, values)
// and writes into it: new nutrients, new ingredients and values, all in one transaction.
#include "store/sqlite_db.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vexa {

class Tdm;

struct CatalogIngredient {
    int32_t Codigo = 0;
    std::string Nombre;
};

struct CatalogNutrient {
    int32_t Codigo = 0;
    std::string Nombre;
    std::string Unidad;
    int32_t Tipo = 0;
};

struct CatalogSnapshot {
    std::vector<CatalogIngredient> ingredients;
    std::vector<CatalogNutrient> nutrients;
    std::map<std::pair<int32_t, int32_t>, double> values;  // (ingredient, nutrient) -> Valor
};
CatalogSnapshot LoadCatalogSnapshot(Database& db);

// A reference to an ingredient or a nutrient: an existing code (> 0) or the index of a new
// one in the import (-1 for the first new one, -2 for the second...).
struct CatalogValueWrite {
    int32_t ingredient = 0;
    int32_t nutrient = 0;
    double value = 0;  // stored with 4 decimals
};

struct CatalogImport {
    std::vector<CatalogNutrient> newNutrients;  // Codigo ignored
    std::vector<std::string> newIngredients;
    std::vector<CatalogValueWrite> values;
};

struct CatalogImportResult {
    std::vector<int32_t> nutrientCodes;    // of the new nutrients, in order
    std::vector<int32_t> ingredientCodes;  // of the new ingredients, in order
    int valuesWritten = 0;
};

// Writes everything or nothing: a refused write throws SqlError and leaves every table as it
// was. New nutrients and ingredients get a 0 for every value they have no other value for, as
// the catalogue windows give them. Marks the workspace modified through dm.onModified.
CatalogImportResult ApplyCatalogImport(Tdm& dm, const CatalogImport& import);

}  // namespace vexa
