#pragma once
// The requirements and the diets of a group as plain tables: what "Enviar a Excel®" exports
// and what vexa-cli writes as a spreadsheet or comma-separated file.
#include "lotexa/logic/batch_requirements.h"

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace vexa::lotexa {

using TableCell = std::variant<std::monostate, double, std::string>;

struct Table {
    std::string name;  // sheet name
    std::vector<std::string> titles;
    std::vector<std::vector<TableCell>> rows;
};

// "Requerimientos" (one row per ingredient and a total) and "Dietas" (every line of every
// diet, with the diet's name).
std::vector<Table> GroupTables(const GroupRequirements& r);

// Comma-separated, every table after a line with its name, RFC 4180 quoting, '.' decimals.
std::string TablesToCsv(const std::vector<Table>& tables);
// A workbook with one sheet per table (numbers as numbers). Empty on success, else the cause.
std::string WriteXlsx(const std::filesystem::path& file, const std::vector<Table>& tables);

}  // namespace vexa::lotexa
