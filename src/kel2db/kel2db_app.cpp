/*
 * Builds the converter program around a VexaApp. runKel2db sets the application names, the Spanish
 * texts and the keypad decimal, installs the Qt dialogs, works out the folders and the settings
 * path, then creates the wizard and runs it modally. The wizard reaches the workspace's services
 * only through a callback, which returns null while the workspace is not connected. Its imported
 * hook passes the written file to handOverToVexa. Shutdown destroys the wizard before the base
 * app, and the dialogs are unset once the try block ends, whether it ended normally or by an
 * exception.
 */
#include "kel2db/kel2db_app.h"

#include "catalog/dialogs.h"
#include "catalog/number_field.h"
#include "catalog/qt_dialogs.h"
#include "shell/qt_spanish.h"
#include "shell/share_import.h"
#include "shell/single_instance.h"
#include "store/request_codes.h"
#include "store/settings.h"
#include "vexa_version.h"

#include <QApplication>
#include <QLineEdit>
#include <QStandardPaths>

namespace vexa {

Kel2dbApp::Kel2dbApp(AppFolders folders) : base_(std::move(folders)) {}

ImportWizard& Kel2dbApp::createWizard() {
    // The lambda checks the connection each time it is called, not once here, so the wizard sees
    // null whenever the workspace has no connection at that moment.
    wizard_ = std::make_unique<ImportWizard>(
        base_.workspace(),
        [this] { return base_.workspace().connected() ? base_.services() : nullptr; },
        base_.settingsFile());
    wizard_->imported = [](const QString& file) { handOverToVexa(file); };
    return *wizard_;
}

void Kel2dbApp::shutdown() {
    // The wizard holds a reference to base_'s workspace, so it must be destroyed before base_
    // shuts down.
    wizard_.reset();
    base_.shutdown();
}

bool handOverToVexa(const QString& file) {
    // Both steps must succeed in order: first the file name goes into the shared block, then the
    // running vexa is sent kAppImportDone; a false from either is returned.
    if (!ShareImport::writeAsConverter("ShareImport", file, true)) return false;
    return SingleInstance::send(SingleInstance::defaultName(), kAppImportDone);
}

int runKel2db(QApplication& app) {
    // The same name as vexa's: both programs read one settings file.
    QApplication::setApplicationName(kProductTitle);
    QApplication::setApplicationDisplayName("Importar datos");
    QApplication::setApplicationVersion(kProductVersion);
    installQtSpanish(app);
    installKeypadDecimal(app);
    QtDialogs dialogs;
    setDialogs(&dialogs);
    int code = 0;
    try {
        AppFolders folders;
        folders.documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
        folders.settingsFile = settingsFilePath(
            QCoreApplication::applicationDirPath().toStdString(),
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString());
        Kel2dbApp kel2db(folders);
        ImportWizard& w = kel2db.createWizard();
        dialogs.setParent(&w);
        const QStringList args = QCoreApplication::arguments().mid(1);
        if (!args.isEmpty()) {
            w.sourceEdit()->setText(args[0]);
            // Emitting the signal runs whatever is connected to the source edit's editingFinished,
            // as if the user had typed the path and left the field.
            emit w.sourceEdit()->editingFinished();
        }
        // The target is only set as text; no signal is emitted for it.
        if (args.size() > 1) w.targetEdit()->setText(args[1]);
        // Exit code 0 only when the wizard is accepted; cancelling or closing gives 1.
        code = w.exec() == QDialog::Accepted ? 0 : 1;
        kel2db.shutdown();
    } catch (const std::exception& e) {
        // Any std::exception from setup or from the wizard is shown and gives code 1; shutdown is
        // skipped then, but kel2db is still destroyed as the stack unwinds.
        dialogs.showError(e.what());
        code = 1;
    }
    setDialogs(nullptr);
    return code;
}

}  // namespace vexa
