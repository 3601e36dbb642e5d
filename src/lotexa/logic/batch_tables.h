#pragma once
// The requirements and the diets of a group as plain tables: what "Enviar a Excel®" exports
// and what vexa-cli writes as a spreadsheet or comma-separated file.
#include "lotexa/logic/batch_requirements.h"
#include "store/workbook_file.h"

#include <vector>

namespace vexa::lotexa {

using TableCell = SheetCell;
using Table = SheetTable;

// "Requerimientos" (one row per ingredient and a total) and "Dietas" (every line of every
// diet, with the diet's name).
std::vector<Table> GroupTables(const GroupRequirements& r);

}  // namespace vexa::lotexa
