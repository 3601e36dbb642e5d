#pragma once
// Batch groups (LOTES) and the diets sent to them (DIETAS with their lines in DETDIE): what
// the main program sends and what the batch utility lists, edits and totals.
#include "store/db_def.h"
#include "store/sqlite_db.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexa {

class Tdm;

struct BatchGroup {
    int32_t Codigo = 0;
    std::string Nombre;
};

// Every batch group, by name.
std::vector<BatchGroup> ListBatchGroups(Database& db);

struct DietLine {
    int32_t Ins = 0;
    double Valor = 0.0;  // kg as fed, 4 decimals
};

struct DietToSend {
    std::string Nombre;             // cut to 30 characters
    std::optional<int32_t> LoteId;  // an existing group, or
    std::string NewGroupName;       // a new group created with this name (30 characters)
    DateTime Fecha{};               // the moment of the run
    double Cant = 0.0;              // the batch's weight in kg
    std::vector<DietLine> Lines;
    DateTime Now{};  // the new group's date
};

// Writes the new group (if any), the diet and its lines in one transaction and returns the
// diet's code; marks the workspace modified through dm.onModified. A refused write throws
// SqlError and leaves the tables as they were.
int32_t SendDiet(Tdm& dm, const DietToSend& diet);

// ---- reading, for the batch utility

struct BatchGroupRow {
    int32_t Codigo = 0;
    std::string Nombre;
    std::optional<int32_t> Precio;  // the group's price item; empty or 0: the default one
    std::optional<DateTime> Fecha;
};
std::vector<BatchGroupRow> ListBatchGroupRows(Database& db);  // by name, then code
std::optional<BatchGroupRow> FindBatchGroup(Database& db, int32_t lote);

struct DietRow {
    int32_t Codigo = 0;
    std::string Nombre;
    std::optional<DateTime> Fecha;
    double Cant = 0.0;  // the diet's weight, kg
    int32_t LoteId = 0;
};
std::vector<DietRow> ListDiets(Database& db, int32_t lote);  // by name, then code
std::optional<DietRow> FindDiet(Database& db, int32_t die);

// A diet line with what the catalogue says of its ingredient. A line whose ingredient was
// deleted keeps its code and quantity, with `deleted` set and an empty name.
struct StoredDietLine {
    int32_t Die = 0;
    int32_t Ins = 0;
    double Valor = 0.0;  // kg
    std::string Insumo;
    bool deleted = false;
    int32_t Tipo = 0;   // ingredient type (TI), 0 when none
    int Redondeo = -4;  // rounding exponent of the ingredient, -4 when empty or not a number
};
std::vector<StoredDietLine> ListDietLines(Database& db, int32_t die);  // by ingredient name
// Every line of every diet of the group, diet by diet.
std::vector<StoredDietLine> ListGroupLines(Database& db, int32_t lote);

// The price of every ingredient that has one for the price item (Val of the item); an
// ingredient without a value is absent, never 0.
std::unordered_map<int32_t, double> IngredientPrices(Database& db, int32_t priceItem);

struct PriceItem {
    int32_t Codigo = 0;  // 0 when the workspace names no price item at all
    std::string Nombre;
    std::string Unidad;
    bool fellBack = false;  // the group's own item no longer exists: the default is used
};
// The item a group is priced at: its own when set and still a nutrient, else the
// workspace's default price item.
PriceItem BatchGroupPriceItem(Database& db, const TDBDef& def, std::optional<int32_t> own);
// The nutrients of type "Precio", by name.
std::vector<BatchGroup> ListPriceItems(Database& db);

struct IngredientType {
    int32_t Codigo = 0;
    std::string Nombre;
};
std::vector<IngredientType> ListIngredientTypes(Database& db);  // TI by code

// ---- writing: each change is one transaction; a refused write throws (SqlError, or
// std::invalid_argument for a value refused before writing) and leaves every table as it
// was; a change marks the workspace modified through dm.onModified.

int32_t CreateBatchGroup(Tdm& dm, const std::string& nombre, std::optional<int32_t> precio,
                         DateTime now);
void RenameBatchGroup(Tdm& dm, int32_t lote, const std::string& nombre);
void SetBatchGroupPrice(Tdm& dm, int32_t lote, std::optional<int32_t> precio);
// The group, its diets and their lines.
void DeleteBatchGroup(Tdm& dm, int32_t lote);
// A new group with a copy of every diet and line; returns its code.
int32_t CopyBatchGroup(Tdm& dm, int32_t lote, const std::string& nombre, DateTime now);

void RenameDiet(Tdm& dm, int32_t die, const std::string& nombre);
// The diet's weight becomes `kg` and its lines scale in proportion, each rounded to its
// ingredient's step (10^Redondeo kg, halves away from zero). A weight of 0 or less is refused.
void SetDietWeight(Tdm& dm, int32_t die, double kg);
// One line's kg; the diet's weight follows by the same difference. Below 0 is refused.
void SetDietLineKg(Tdm& dm, int32_t die, int32_t ins, double kg);
void MoveDiet(Tdm& dm, int32_t die, int32_t lote);
int32_t CopyDiet(Tdm& dm, int32_t die, int32_t lote);  // the copy's code
void DeleteDiet(Tdm& dm, int32_t die);                 // with its lines

}  // namespace vexa
