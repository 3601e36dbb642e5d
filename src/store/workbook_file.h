#pragma once
// Plain tables written as a comma-separated file or as a small XLSX workbook (one sheet per
// table, numbers as numbers, stored zip entries): what the batch utility's exports, the data
// converter's template and vexa-cli write without a spreadsheet library (vexa-cli is linked
// statically and Debian has no static libxlsxwriter).
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace vexa {

using SheetCell = std::variant<std::monostate, double, std::string>;

struct SheetTable {
    std::string name;  // sheet name
    std::vector<std::string> titles;
    std::vector<std::vector<SheetCell>> rows;
};

// Comma-separated, every table after a line with its name, RFC 4180 quoting, '.' decimals.
std::string TablesToCsv(const std::vector<SheetTable>& tables);
// A workbook with one sheet per table. Empty on success, else the cause.
std::string WriteXlsx(const std::filesystem::path& file, const std::vector<SheetTable>& tables);

}  // namespace vexa
