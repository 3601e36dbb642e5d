#pragma once
// "Formular todo el grupo": every formula of a group run with a progress dialog that can be
// cancelled, then the comparison of costs in a window of its own, printable and exportable to
// a spreadsheet.
#include <QDialog>

#include "store/group_run.h"

class QPushButton;

namespace vexa {

class ReportView;
class RequestSink;

class GroupComparisonDialog : public QDialog {
    Q_OBJECT
public:
    GroupComparisonDialog(GroupRun run, QWidget* parent = nullptr);
    const GroupRun& run() const { return run_; }
    ReportView* report() const { return report_; }
    // "Exportar a Excel®": returns the written file, empty on failure (already shown).
    QString exportToExcel();

private:
    GroupRun run_;
    ReportView* report_;
};

// Runs the group's formulas (storing their results unless `readOnly`), then tells the open
// windows and shows the comparison (modeless, deleted on close). Returns the dialog, or null
// when nothing was run (no such group, a group without formulas; the user was told).
GroupComparisonDialog* runWholeGroup(QWidget* parent, Tdm& dm, RequestSink& requests, int group,
                                     const GroupRunSetup& setup);

}  // namespace vexa
