/*
 * Runs every formula of a group behind a progress dialog that can be cancelled, then shows the
 * cost comparison in a modeless window. runWholeGroup copies the caller's setup and adds a
 * progress callback before calling RunGroupFormulas. It reports failures or an empty group, and
 * posts refresh requests so other windows reload. Finally it builds GroupComparisonDialog, which
 * owns the GroupRun and writes it once into its report view for printing, saving or spreadsheet
 * export.
 */
#include "workflows/group_run_dialog.h"

#include "catalog/dialogs.h"
#include "catalog/requests.h"
#include "reports/dataset_export.h"
#include "reports/grid_export.h"
#include "store/request_codes.h"
#include "store/settings.h"
#include "workflows/report_view.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexa {

GroupComparisonDialog::GroupComparisonDialog(GroupRun run, QWidget* parent)
    : QDialog(parent), run_(std::move(run)) {
    setObjectName("GroupComparison");
    setWindowTitle("Comparación del grupo " + QString::fromStdString(run_.groupName));
    auto* layout = new QVBoxLayout(this);
    report_ = new ReportView(this);
    WriteGroupComparison(report_->document(), run_);
    layout->addWidget(report_, 1);
    auto* buttons = new QHBoxLayout;
    auto* print = new QPushButton("&Imprimir reporte", this);
    auto* excel = new QPushButton("Exportar a Excel®", this);
    auto* save = new QPushButton("Guardar reporte", this);
    auto* close = new QPushButton("&Cerrar", this);
    connect(print, &QPushButton::clicked, report_, &ReportView::printPreview);
    connect(excel, &QPushButton::clicked, this, [this] { exportToExcel(); });
    connect(save, &QPushButton::clicked, this,
            [this] { report_->saveWithDialog(SisOpc().RepPath); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(print);
    buttons->addWidget(excel);
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(860, 520);
}

// Writes a single sheet built from the comparison table into the grid export folder, using the
// current time, and opens the file. Any std::exception is shown to the user and an empty string is
// returned.
QString GroupComparisonDialog::exportToExcel() {
    try {
        const QString file = exportDatasets({exportSheetOf(groupComparisonTable(run_))},
                                            gridExportFolder(), QDateTime::currentDateTime());
        openExportedFile(file);
        return file;
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
        return {};
    }
}

GroupComparisonDialog* runWholeGroup(QWidget* parent, Tdm& dm, RequestSink& requests, int group,
                                     const GroupRunSetup& given) {
    // The range 0 to 1 is only a placeholder until the first callback sets the real maximum.
    QProgressDialog progress("Formulando el grupo...", "Cancelar", 0, 1, parent);
    progress.setWindowTitle("Formular todo el grupo");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);  // a short group never shows it
    GroupRunSetup setup = given;
    // The callback captures the local progress dialog by reference, so it is valid only while
    // RunGroupFormulas runs. The maximum is kept at least 1 so a total of zero still gives a valid
    // range. Example: done 2 of 5 with next "X" reads "Formulando 3 de 5: X". processEvents lets
    // the Cancel click be seen, and a false return tells the run to stop.
    setup.progress = [&](size_t done, size_t total, const std::string& next) {
        progress.setMaximum(int(std::max<size_t>(total, 1)));
        progress.setValue(int(done));
        if (!next.empty())
            progress.setLabelText(QString("Formulando %1 de %2: %3")
                                      .arg(done + 1)
                                      .arg(total)
                                      .arg(QString::fromStdString(next)));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    GroupRun run;
    try {
        run = RunGroupFormulas(dm, group, setup);
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
        return nullptr;
    }
    // The progress dialog is closed before any message box appears.
    progress.reset();
    if (run.total == 0) {
        dialogs().showInfo("El grupo " + run.groupName + " no tiene fórmulas.");
        return nullptr;
    }
    // Failed writes are reported, but the comparison is still shown for the formulas that were
    // run.
    if (!run.unsaved.empty())
        dialogs().showError("No se guardaron los resultados de algunas fórmulas: " +
                            describeFailedWrites(run.unsaved));
    // The formulas list shows the new costs and dates; open formulas read their results.
    requests.postApp(kAppRefreshWindow, 4);
    requests.postApp(kAppRefreshWindow, kRefreshValues);
    // No other object keeps this dialog, so WA_DeleteOnClose frees it when closed; the returned
    // pointer is not valid after that.
    auto* d = new GroupComparisonDialog(std::move(run), parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
    return d;
}

}  // namespace vexa
