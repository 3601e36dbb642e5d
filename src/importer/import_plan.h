#pragma once
// An import worked out before anything is written: which rows match which ingredients (by
// code, then by normalised name), which are new or skipped, every value that changes (old,
// new, difference), the values flagged (a change past ±30 %, a negative value, a percentage
// over 100, dry matter over 100) and every cell that could not be read. Applying it writes
// all of it in one transaction, or nothing.
#include "importer/column_mapping.h"
#include "store/db_def.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexa {
class Tdm;
}

namespace vexa::importer {

enum class Orientation { IngredientsAsRows, NutrientsAsRows };
enum class UnmatchedRows { Create, Skip };

struct ImportOptions {
    Orientation orientation = Orientation::IngredientsAsRows;
    std::optional<size_t> headerRow;  // found when empty
    // One per column of the (oriented) sheet; columns past the list are guessed from the
    // header, as are all when the list is empty.
    std::vector<std::optional<ColumnMap>> columns;
    UnmatchedRows unmatched = UnmatchedRows::Create;
    // A row no ingredient matched, decided by hand (by its row in the oriented sheet): an
    // ingredient's code, 0 to skip it, -1 to create it.
    std::map<size_t, int32_t> rowChoices;
    double bigChange = 0.30;  // a change past this share of the old value is flagged
    bool excludeFlagged = false;
    // Into a new workspace, which has no nutrients yet: a column of numbers whose header names
    // no nutrient becomes a new nutrient named by it (its unit from the header, else %).
    bool newNutrientsFromHeaders = false;
};

// One value that changes; its ingredient's and nutrient's names are the plan's (by its row
// and column), not copied into each of a sheet's million values.
struct ValueChange {
    size_t row = 0, column = 0;  // in the oriented sheet
    int32_t ingredient = 0;      // > 0 existing; < 0 new (-1 the first new one)
    int32_t nutrient = 0;        // > 0 existing; < 0 new
    std::optional<double> before;
    double after = 0;
    std::string flag;  // why it is flagged; empty when it is not
    bool excluded = false;
};

struct UnreadCell {
    size_t row = 0, column = 0;
    std::string text;
    std::string why;
};

struct ImportPlan {
    std::string sheetName;
    std::vector<std::string> headers;  // the header row's texts, by column (oriented)
    size_t headerRow = 0;
    std::vector<ColumnMap> columns;
    int matched = 0, created = 0, skipped = 0;
    std::vector<std::string> skippedRows;
    CatalogImport writes;
    std::vector<ValueChange> changes;  // only values that differ from what is stored
    std::vector<UnreadCell> unread;
    std::vector<std::string> notes;  // rows matched otherwise than their code said
    // Rows that matched no ingredient by code or name (whatever was then done with them).
    std::vector<std::pair<size_t, std::string>> unmatchedRows;
    // By row: the ingredient a row's values go to, as the user knows it; by column: the
    // nutrient a column's values go to.
    std::vector<std::string> rowIngredients, columnNutrients;
    int flagged() const;
    const std::string& ingredientName(const ValueChange& c) const { return rowIngredients[c.row]; }
    const std::string& nutrientName(const ValueChange& c) const {
        return columnNutrients[c.column];
    }
};

// The sheet as ingredients by rows.
Sheet transposed(const Sheet& s);

// Throws ImportError when the sheet has no column of names or codes to match rows by.
ImportPlan PlanImport(const Sheet& sheet, const CatalogSnapshot& catalog, const TDBDef& def,
                      const ImportOptions& options);

// Writes the plan's values that change (flagged ones unless excluded) in one transaction.
CatalogImportResult ApplyImport(Tdm& dm, const ImportPlan& plan);

// The summary a command line prints: rows matched, created, skipped; values changed; flags;
// cells not read.
std::string describePlan(const ImportPlan& plan);

}  // namespace vexa::importer
