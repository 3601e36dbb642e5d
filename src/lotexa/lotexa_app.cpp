/*
 * Starts the batch utility: runLotexa sets the program's identity, Spanish Qt texts, keypad
 * decimal, the report number format and a case-insensitive name order, installs the Qt dialogs,
 * then builds the folders and a LotexaApp. LotexaApp wraps a VexaApp that owns the workspace and
 * its services; a window is created only after a workspace has opened. The event loop runs until
 * the window asks to quit, and shutdown then closes the workspace. The global dialogs are unset on
 * every way out, before the local dialogs object is destroyed.
 */
#include "lotexa/lotexa_app.h"

#include "catalog/click_sound.h"
#include "catalog/dialogs.h"
#include "catalog/number_field.h"
#include "catalog/qt_dialogs.h"
#include "shell/qt_spanish.h"
#include "store/name_order.h"
#include "store/settings.h"
#include "vexa_version.h"

#include <QApplication>
#include <QCollator>
#include <QStandardPaths>

namespace vexa {

namespace fs = std::filesystem;

LotexaApp::LotexaApp(AppFolders folders) : base_(std::move(folders)) {}

// The window goes first, while the workspace it holds a reference to still exists.
LotexaApp::~LotexaApp() {
    window_.reset();
}

// With arguments the base opens the named file; without, a recovered session counts as opened, and
// a dialog choice counts only if the workspace ended up connected.
bool LotexaApp::openStartupWorkspace(const std::vector<std::string>& args) {
    if (!args.empty()) return base_.openStartupWorkspace(args);
    VxfWorkspace& ws = base_.workspace();
    if (ws.offerRecovery()) return true;
    return ws.openWithDialog() && ws.connected();
}

LotexaWindow& LotexaApp::createWindow() {
    // The services callback checks the connection on every call, so once the workspace closes the
    // window gets null instead of services.
    window_ = std::make_unique<LotexaWindow>(
        base_.workspace(),
        [this] { return base_.workspace().connected() ? base_.services() : nullptr; },
        base_.settingsFile());
    window_->programFolder = QCoreApplication::applicationDirPath();
    base_.workspace().ui().shell = window_.get();
    return *window_;
}

void LotexaApp::shutdown() {
    base_.shutdown();
}

int runLotexa(QApplication& app) {
    // The same name as vexa's: both programs read one settings file.
    QApplication::setApplicationName(kProductTitle);
    QApplication::setApplicationDisplayName("Lotexa");
    QApplication::setApplicationVersion(kProductVersion);
    installQtSpanish(app);
    installKeypadDecimal(app);
    setReportNumberFormat(localeNumberFormat(QLocale()));
    // Static so the capture-free comparator below can still reach it after this function's setup
    // is done.
    static QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    setNameComparator([](std::string_view a, std::string_view b) {
        const int c = collator.compare(QString::fromUtf8(a.data(), qsizetype(a.size())),
                                       QString::fromUtf8(b.data(), qsizetype(b.size())));
        // Names the collator finds equal, such as "abc" and "ABC", fall back to a byte comparison,
        // so two different names never compare as equal.
        return c != 0 ? c : a.compare(b);
    });
    QtDialogs dialogs;
    setDialogs(&dialogs);
    std::vector<std::string> args;
    // mid(1) drops the program's own path.
    for (const QString& a : QCoreApplication::arguments().mid(1)) args.push_back(a.toStdString());
    int code = 0;
    try {
        AppFolders folders;
        folders.documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
        folders.settingsFile = settingsFilePath(
            QCoreApplication::applicationDirPath().toStdString(),
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString());
        LotexaApp lotexa(folders);
        if (!lotexa.openStartupWorkspace(args)) {
            // Unset before returning, as the local dialogs object is about to be destroyed.
            setDialogs(nullptr);
            return 0;
        }
        LotexaWindow& w = lotexa.createWindow();
        dialogs.setParent(&w);
        // Queued, so the quit runs after the slot that emitted the signal has returned.
        QObject::connect(&w, &LotexaWindow::quitRequested, &app, &QApplication::quit,
                         Qt::QueuedConnection);
        w.show();
        code = QApplication::exec();
        lotexa.shutdown();
    } catch (const std::exception& e) {
        // A failure in startup or in the loop is shown with the dialogs, which still exist here,
        // and the program returns 1.
        dialogs.showError(e.what());
        code = 1;
    }
    setDialogs(nullptr);
    return code;
}

}  // namespace vexa
