/*
 * Builds and wires the vexa application: options, folders, the workspace, the main window, its
 * commands and an undo stack backed by a journal of database changes. The constructor reads the
 * options and creates the workspace, whose afterOpen hook calls connected() each time a database
 * opens; connected() points the shared catalog context at that database and starts a fresh
 * UndoJournal. Each commit schedules takeUndoStep on the main window's event loop, which turns the
 * pending journal changes into one JournalCommand, and undo and redo go back through
 * applyUndoStep. createMainWindow sets main_ before it registers the handlers that use it.
 */
#include "shell/application.h"

#include "reports/listado_export.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QUndoCommand>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>

#include "catalog/catalog_context.h"
#include "catalog/ingredients_window.h"
#include "catalog/nutrients_window.h"
#include "catalog/ratios_window.h"
#include "catalog/value_windows.h"
#include "reports/grid_export.h"
#include "shell/about_dialog.h"
#include "shell/formula_editor_hook.h"
#include "store/shared_db_procs.h"
#include "shell/formula_lists.h"
#include "shell/mix_commands.h"
#include "shell/settings_dialogs.h"
#include "shell/startup.h"
#include "store/container/signal_cleanup.h"
#include "store/sample_workspace.h"

namespace vexa {

namespace fs = std::filesystem;

// Takes the decimal and thousands separators from the locale; the currency symbol is set only when
// the locale has one, otherwise NumberFormat keeps its own default.
NumberFormat localeNumberFormat(const QLocale& locale) {
    NumberFormat nf;
    nf.decimalSeparator = locale.decimalPoint().toStdString();
    nf.thousandsSeparator = locale.groupSeparator().toStdString();
    const QString symbol = locale.currencySymbol();
    if (!symbol.isEmpty()) nf.currencySymbol = symbol.toStdString();
    return nf;
}

std::string readOnlyReason(const WorkspaceService& ws) {
    // No reason while no workspace is connected; the read-only option is checked before the file's
    // own read-only state.
    if (!ws.connected()) return {};
    if (ws.readOnly())
        return "Modo sólo lectura (Sistema > Opciones del sistema): los catálogos se pueden "
               "ver y exportar, no modificar.";
    if (ws.fileReadOnly())
        return "El archivo se abrió en sólo lectura (lo usa otro programa, no se puede escribir "
               "o está dañado): los catálogos se pueden ver y exportar, no modificar.";
    return {};
}

VexaApp::VexaApp(AppFolders f) : settingsFile_(f.settingsFile) {
    StandardFolders sf = standardFolders(CarpetaDocumentos(f.documents));
    folders_ = sf;
    // Options are loaded before any folder is created, since VXFPath and RepPath come from them.
    SisOpc() = LeerOpciones(settingsFile_, sf.documents);
    // SIGTERM and SIGINT remove the working folder and the lock of the open workspace.
    vxf::installSignalCleanup();
    std::error_code ec;
    // Taken before current_path changes below, so openStartupWorkspace can still resolve relative
    // command-line files; errors of these calls go into ec and do not stop startup.
    launchFolder_ = fs::current_path(ec);
    fs::create_directories(sf.workRoot, ec);
    fs::create_directories(sf.temp, ec);
    fs::create_directories(SisOpc().VXFPath, ec);
    // The default workspace file is named relative to the workspace folder.
    fs::current_path(SisOpc().VXFPath, ec);
    gridExportFolder() = QString::fromStdString(SisOpc().RepPath);

    WorkspaceSettings ws;
    ws.workRoot = sf.workRoot;
    ws.vxfPath = SisOpc().VXFPath;
    ws.documents = sf.documents;
    ws.privateFolder = sf.temp;
    ws.readOnly = SisOpc().RO;
    ws.userName = SisOpc().Nombre;
    ws_ = std::make_unique<VxfWorkspace>(ws);
    // Runs on every later open of a database, not only the first.
    ws_->afterOpen = [this](Database& db) { connected(db); };
}

VexaApp::~VexaApp() {
    // The window goes first so it cannot use the catalog context after the context is cleared
    // below.
    main_.reset();
    CatalogContext& ctx = catalogContext();
    ctx.db = nullptr;
    ctx.dm = nullptr;
    ctx.markModified = nullptr;
    ctx.props = nullptr;
    ctx.readOnlyReason = nullptr;
    setRequests(nullptr);
}

void VexaApp::connected(Database& db) {
    // Created on the first connection only; later connections keep it and only reassign its
    // handlers.
    if (!dm_) dm_ = std::make_unique<Tdm>(db, ws_->vxf().DBDef);
    dm_->onModified = [this] { ws_->setModified(); };
    dm_->AbrirTablas();
    CatalogContext& ctx = catalogContext();
    ctx.db = &db;
    ctx.dm = dm_.get();
    ctx.markModified = [this] { ws_->setModified(); };
    ctx.props = [this] { return ws_->props(); };
    // Flags left over from the previous workspace are reset.
    ctx.nutrientsChanged = ctx.ingredientsChanged = ctx.sideBySide = false;
    ctx.readOnlyReason = [this] { return readOnlyReason(*ws_); };
    // Every change from here on can be undone, until another workspace opens.
    undo_.clear();
    journal_.reset();
    // A read-only workspace gets no journal, so takeUndoStep and applyUndoStep do nothing for it.
    if (!ws_->readOnly()) {
        try {
            journal_ = std::make_unique<UndoJournal>(db);
            // The callback checks this weak copy of alive_ before touching the app, so a commit
            // after alive_ is released does nothing.
            std::weak_ptr<bool> alive = alive_;
            db.onEachCommit([this, alive] {
                // takePending_ folds all commits made before the next event-loop turn into one
                // scheduled takeUndoStep; without a main window there is nothing to schedule on.
                if (alive.expired() || takePending_ || !main_) return;
                takePending_ = true;
                // After the command that committed has returned: one command, one step.
                QTimer::singleShot(0, main_.get(), [this] { takeUndoStep(); });
            });
        } catch (const std::exception&) {
            journal_.reset();  // no undo, everything else as before
        }
    }
}

void VexaApp::createSampleIfFirstStart() {
    fs::path folder = SisOpc().VXFPath;
    std::error_code ec;
    // No default file name means no sample; a relative name is placed in the workspace folder.
    if (SisOpc().VXFFile.empty()) return;
    fs::path target = fs::path(SisOpc().VXFFile).is_absolute() ? fs::path(SisOpc().VXFFile)
                                                               : folder / SisOpc().VXFFile;
    if (fs::exists(target, ec)) return;
    // Any .vxf file in the folder, compared case-insensitively, cancels the sample; e.g.
    // "Granja.VXF" counts.
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        std::string ext = e.path().extension().string();
        for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".vxf") return;  // the user has workspaces of their own
    }
    try {
        // Errors while creating the sample are shown and startup continues without it.
        ws_->vxf().CrearVXF(target,
                            [](Database& db, TDBDef& def) { fillSampleWorkspace(db, def); });
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
    }
}

bool VexaApp::openStartupWorkspace(const std::vector<std::string>& args) {
    // A file named on the command line is relative to where the program was started, not to
    // the workspace folder it stands in now.
    std::vector<std::string> files = args;
    // Only the first argument is resolved: "a.vxf" started from /home/u becomes /home/u/a.vxf.
    if (!files.empty() && fs::path(files.front()).is_relative() && !launchFolder_.empty())
        files.front() = (launchFolder_ / files.front()).lexically_normal().string();
    // Unsaved work of a session that ended without closing comes first: recovered, it is
    // the workspace this session starts with.
    if (ws_->offerRecovery()) return true;
    return vexa::openStartupWorkspace(files, SisOpc().VXFFile, *ws_);
}

MainWindow& VexaApp::createMainWindow() {
    main_ = std::make_unique<MainWindow>(*ws_);
    main_->setWindowTitle(kAppTitle);
    main_->userName = [] { return QString::fromStdString(SisOpc().Nombre); };
    main_->company = [] { return QString::fromStdString(SisOpc().Compania); };
    main_->readOnly = [] { return SisOpc().RO; };
    main_->settingsFile = settingsFile_;
    main_->setUndo(
        &undo_,
        [this] {
            takeUndoStep();  // the last command's changes, if not yet a step
            undo_.undo();
        },
        [this] { undo_.redo(); });
    // The undo history is emptied after Save As.
    main_->commands().afterSaveAs = [this] { undo_.clear(); };
    sink_.setTarget(main_.get());
    setRequests(&sink_);
    ws_->ui().shell = main_.get();
    registerWindows(main_->commands());
    postRequest(main_.get(), kAppCmdEvent, kAppStartupDone, 0);
    return *main_;
}

void VexaApp::registerWindows(CommandModule& cm) {
    cm.registerWindow(WindowKind::Nut,
                      [this] { return new NutrientsWindow(*catalogContext().db, *dm_, sink_); });
    cm.registerWindow(WindowKind::Rel,
                      [this] { return new RatiosWindow(*catalogContext().db, *dm_, sink_); });
    cm.registerWindow(WindowKind::Ins,
                      [this] { return new IngredientsWindow(*catalogContext().db, *dm_, sink_); });
    cm.registerWindow(WindowKind::Vals, [this] {
        return new IngredientValuesWindow(*catalogContext().db, *dm_, sink_);
    });
    cm.registerWindow(WindowKind::ValN, [this] {
        return new NutrientValuesWindow(*catalogContext().db, *dm_, sink_);
    });
    registerFormulaLists(cm, sink_);
    auto databaseName = [this] { return NombreBD(ws_->vxf().DBDef, ws_->vxf().CurrentVXF); };
    registerMixCommands(cm, sink_, databaseName);
    registerFormulaEditor(cm, sink_, databaseName,
                          [&cm](FormulaWindow& w) { connectFormulaEditor(cm, w); });
    cm.setHandler("acAcerca", [this] {
        QLocale shown;  // the user's decimal separator, no thousands: "1030,04"
        shown.setNumberOptions(QLocale::OmitGroupSeparator);
        AboutDialog d(shown.toString(ws_->version(), 'f', 2),
                      QString::fromStdString(SisOpc().Nombre),
                      QString::fromStdString(SisOpc().Compania), main_.get());
        d.exec();
    });
    cm.setHandler("acPrtSetup", [this] {
        // Static, so the chosen page setup lasts between calls for the life of the program.
        static QPrinter printer;
        QPrintDialog d(&printer, main_.get());
        d.exec();
    });
    cm.setHandler("acSisOpc", [this] {
        if (showSystemOptions(main_.get())) {
            // Options are saved and the export folder refreshed only when the dialog returns true.
            GuardarOpciones(settingsFile_, SisOpc());
            gridExportFolder() = QString::fromStdString(SisOpc().RepPath);
        }
    });
    cm.setHandler("acProp", [this] { showDatabaseProperties(*ws_, *dm_, main_.get()); });
    registerReports(cm);
}

void VexaApp::registerReports(CommandModule& cm) {
    // The report module reads the database, the workspace title, price and MS, the user and the
    // report folder through these callbacks, so each run sees the values of that moment.
    reports_ = std::make_unique<ReportModule>(ReportModule::Source{
        [this] { return ws_->connected() ? ws_->database() : nullptr; },
        [this] {
            TDBDef d;
            d.Nombre = ws_->title();
            d.Precio = ws_->props().Precio;
            d.MS = ws_->props().MS;
            return d;
        },
        [] {
            // An empty user name in the options falls back to systemUserName().
            return QString::fromStdString(SisOpc().Nombre.empty() ? systemUserName()
                                                                  : SisOpc().Nombre);
        },
        [] { return QString::fromStdString(SisOpc().RepPath); }});
    reports_->writeMissingTemplates(main_.get());
    // Each report command maps its action name to a run of its tag; reportCommandRunner lets other
    // code run a report by tag with its own parent.
    for (const ReportCommand& c : reportCommands())
        cm.setHandler(QString::fromUtf8(c.action),
                      [this, tag = c.tag] { reports_->run(tag, main_.get()); });
    reportCommandRunner() = [this](int tag, QWidget* parent) { reports_->run(tag, parent); };
    cm.setHandler("acListDB", [this] {
        // Nothing is listed while no workspace is connected.
        if (Database* db = ws_->connected() ? ws_->database() : nullptr)
            runListadoBaseDatos(*db, QString::fromStdString(ws_->title()), gridExportFolder(),
                                main_.get());
    });
}

void VexaApp::shutdown() {
    // The undo stack is emptied before the journal is released, and both before the workspace's
    // Terminar().
    if (main_) main_->close();
    undo_.clear();
    journal_.reset();
    ws_->vxf().Terminar();
}

namespace {

// One step of the undo stack: its rows are already as the step left them when it is pushed.
class JournalCommand : public QUndoCommand {
public:
    // The step is already applied when pushed, so the first redo(), which QUndoStack::push calls,
    // is skipped; later redos reapply it. A step that fails to apply marks itself obsolete and
    // QUndoStack drops it.
    JournalCommand(VexaApp& app, UndoStep step, const QString& text)
        : QUndoCommand(text), app_(app), step_(std::move(step)) {}
    void undo() override {
        if (!app_.applyUndoStep(step_, true)) setObsolete(true);
    }
    void redo() override {
        if (first_) {
            first_ = false;
            return;
        }
        if (!app_.applyUndoStep(step_, false)) setObsolete(true);
    }

private:
    VexaApp& app_;
    UndoStep step_;
    bool first_ = true;
};

}  // namespace

void VexaApp::takeUndoStep() {
    // Cleared first so a commit during this call can schedule another take.
    takePending_ = false;
    if (!journal_) return;
    std::optional<UndoStep> step;
    try {
        // A failing take is dropped silently and no step is pushed.
        step = journal_->take();
    } catch (const std::exception&) {
        return;
    }
    // An empty result means no changes since the last step.
    if (!step) return;
    QString what = "el cambio";
    // The step text names the active subwindow, e.g. a window titled "Fórmulas" gives "el cambio
    // en Fórmulas"; without one it stays "el cambio".
    if (main_)
        if (QMdiSubWindow* w = main_->mdiArea()->activeSubWindow())
            what = "el cambio en " + w->widget()->windowTitle();
    // The changes are described before the step is moved into the command.
    const WorkspaceChanges changes = describeChanges(*step);
    undo_.push(new JournalCommand(*this, std::move(*step), what));
    if (main_) main_->commands().workspaceChanged(changes);
}

bool VexaApp::applyUndoStep(const UndoStep& step, bool backwards) {
    if (!journal_) return false;
    try {
        if (backwards)
            journal_->undo(step);
        else
            journal_->redo(step);
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
        return false;
    }
    // Only a successful undo or redo marks the workspace modified and tells the commands what
    // changed; a failure shows its error and returns false, which makes the command obsolete.
    ws_->setModified();
    if (main_) main_->commands().workspaceChanged(describeChanges(step));
    return true;
}

}  // namespace vexa
