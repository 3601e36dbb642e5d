#pragma once
// "Formular todo el grupo": every formula of a group run with the current prices, its results
// stored as F9 stores them, and the comparison a nutritionist reads after a new price list:
// one row per formula with the cost before and after, the difference, whether it was
// feasible, the ingredients that entered or left the ration and the restrictions now missed.
// A cancel between two formulas keeps what was run and leaves the rest as it was.
#include "engine/report_document.h"
#include "store/mix_object2.h"
#include "store/tdm.h"
#include "store/workbook_file.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexa {

class Tdm;

struct GroupRunRow {
    int32_t formula = 0;
    std::string name;
    // The cost per kg the formula's last run left (LR.Valor) and this run's; none when there
    // was none before, or when the engine refused the formula.
    std::optional<double> before, after;
    bool ran = false;       // false: the engine refused it (error says why)
    bool feasible = false;  // false: an alternative ration, restrictions relaxed
    std::string error;
    std::vector<std::string> entered, left;  // ingredients, by name
    std::vector<std::string> missed;         // restrictions the ration does not meet
    std::optional<double> difference() const;
    std::optional<double> percent() const;  // of the cost before; none when it was 0
};

struct GroupRun {
    int32_t group = 0;
    std::string groupName;
    std::vector<GroupRunRow> rows;  // the formulas run, in the group's order
    size_t total = 0;               // formulas in the group
    bool cancelled = false;
    std::vector<FailedWrite> unsaved;  // results the database refused
};

struct GroupRunSetup {
    std::string databaseName;
    ReportIdentity identity;
    bool storeResults = true;  // false in the read-only mode: runs and compares, stores nothing
    SolverOptions options;     // the engine's tolerances and bounds for every run
    // Before each formula (done so far, total, the next one's name); false cancels.
    std::function<bool(size_t, size_t, const std::string&)> progress;
};

// Throws std::invalid_argument when there is no such group.
GroupRun RunGroupFormulas(Tdm& dm, int32_t group, const GroupRunSetup& setup);

// The comparison as a report ("COMPARACIÓN DE COSTOS DEL GRUPO ..."), numbers in the report's
// number format.
void WriteGroupComparison(ReportDocument& doc, const GroupRun& run);
// The comparison as a sheet for the spreadsheet export.
SheetTable groupComparisonTable(const GroupRun& run);

}  // namespace vexa
