#pragma once
// Which column of a sheet holds what: the header row found, names matched to the catalogue
// without regard to accents and case and through a list of aliases ("PB", "Proteína bruta",
// "CP"), each column's unit and basis, and the reading of its numbers (decimal and thousands
// separators found column by column, never taken from the machine's locale).
#include "importer/sheet.h"
#include "store/catalog_import.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::importer {

// Lower case, no accents, single spaces, trimmed: "  Proteína   Bruta " -> "proteina bruta".
std::string normalizeName(std::string_view name);

struct NumberFormat {
    char decimal = '.';
    char thousands = 0;  // 0: none
    bool operator==(const NumberFormat&) const = default;
};
// A typed number in that format ("1.234,5" with ',' and '.'); empty when the text is not one.
std::optional<double> parseNumber(std::string_view text, NumberFormat f);
// The format the column's text cells are written in: the separator that appears where only a
// decimal one can ("0,435", "8,5", "1.234,5") decides; a column that never says is read with
// a decimal point.
// `certain` (when given) tells whether some text could only be read one way; a column of
// texts like "3.350" could be either, and follows the other columns of its file.
NumberFormat detectNumberFormat(const std::vector<std::string>& texts, bool* certain = nullptr);
// Every column's format from its texts below `firstRow`; a column whose numbers read either
// way ("3.350") follows the columns of the same file that said which separator is decimal.
std::vector<NumberFormat> detectColumnFormats(const Sheet& sheet, size_t firstRow);
// A cell's number: a stored number as it is, a text read in the column's format.
std::optional<double> cellNumber(const Cell& c, NumberFormat f);

enum class Unit { Same, Percent, GramPerKg, MilligramPerKg, Ppm, KcalPerKg, McalPerKg, MjPerKg };
// "%", "g/kg", "mg/kg", "ppm", "kcal/kg", "Mcal/kg", "MJ/kg" (any case, spaces ignored).
std::optional<Unit> unitFromText(std::string_view text);
std::string unitText(Unit u);
// The factor from a unit to a nutrient's own unit (its text in the catalogue); empty when the
// two measure different things or the nutrient's unit is not one of ours.
std::optional<double> unitFactor(Unit from, std::string_view nutrientUnit);

enum class Target { Ignore, Code, Name, Price, DryMatter, Nutrient, NewNutrient };

struct ColumnMap {
    Target target = Target::Ignore;
    int32_t nutrient = 0;         // Price, DryMatter, Nutrient: the code
    CatalogNutrient newNutrient;  // NewNutrient
    Unit unit = Unit::Same;
    bool dryBasis = false;  // values given on dry matter
    NumberFormat format;
    bool formatGiven = false;  // else the format is found from the column's texts
};

// The header's guess: a workspace nutrient by name or alias, code, name, price, dry matter.
ColumnMap guessColumn(std::string_view header, const std::vector<CatalogNutrient>& nutrients,
                      int32_t priceItem, int32_t dryMatterItem);
// The row among the first 20 whose cells name the most known columns; the first row with
// text when none does.
size_t detectHeaderRow(const Sheet& sheet, const std::vector<CatalogNutrient>& nutrients);

}  // namespace vexa::importer
