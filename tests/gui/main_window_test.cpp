// The main window's tool bar, the help guide, the open-or-activate rule for a minimised
// window, and read-only mode across every catalogue window.
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QToolBar>
#include <fstream>

#include "catalog/list_window.h"
#include "gui_fixture.h"
#include "reports/grid_export.h"
#include "shell/application.h"
#include "shell/help_guide.h"
#include "shell/settings_dialogs.h"
#include "store/sample_workspace.h"
#include "store/settings.h"
#include "store/workspace.h"
#include "test_paths.h"

namespace vexa::test {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder with a "Documentos" subfolder and scripted dialogs for
// its whole run. Members are built in declaration order, so `dialogs` exists before `scope` takes
// it. They are destroyed in reverse order, so `app` goes first, while the dialogs and folder still
// exist.
class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        docs = fs::path(tmp.path().toStdString()) / "Documentos";
        fs::create_directories(docs);
        // Clears the export-opener hook, so each test starts with no opener set and sets its own
        // if it needs one.
        exportOpener() = nullptr;
    }
    // The RO flag is reached through SisOpc() outside the fixture, so it is cleared after every
    // test. A test that starts read-only then leaves no read-only state for the next one.
    void TearDown() override { SisOpc().RO = false; }
    // The sample workspace opened at start-up, with the main window shown.
    MainWindow& start() {
        // The settings file is VEXA.INI inside the documents folder, so a test that writes that
        // file before calling start() has it read here.
        app = std::make_unique<VexaApp>(AppFolders{docs, docs / "VEXA.INI"});
        app->createSampleIfFirstStart();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void
        // and this one returns a reference.
        EXPECT_TRUE(app->openStartupWorkspace({}));
        MainWindow& w = app->createMainWindow();
        w.show();
        settle();
        return w;
    }
    // Runs the event loop a few times so that posted work, such as showing and activating windows,
    // is handled before the test checks the result.
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    QTemporaryDir tmp;
    fs::path docs;
    ScriptedDialogs dialogs;
    DialogsScope scope{dialogs};
    std::unique_ptr<VexaApp> app;
};

TEST_F(MainWindowFixture, ToolBarIconsAreAllFullSize) {
    MainWindow& w = start();
    auto* bar = w.findChild<QToolBar*>("toolBar");
    ASSERT_NE(bar, nullptr);
    int buttons = 0;
    // QIcon::actualSize never returns more than it is asked for, so equality means each icon has a
    // picture at least as large as the bar's icon size.
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        ++buttons;
        // A picture smaller than the bar's size would be drawn smaller than the others.
        EXPECT_EQ(a->icon().actualSize(bar->iconSize()), bar->iconSize()) << ss(a->objectName());
    }
    // Separators are skipped above, so four counts only the buttons.
    EXPECT_EQ(buttons, 4);
    app->shutdown();
}

TEST_F(MainWindowFixture, AMinimisedWindowIsMaximisedByItsCommand) {
    MainWindow& w = start();
    CommandModule& cm = w.commands();
    // Ins is opened before Nut, so Nut opens beside other windows. The final count is then the
    // start-up formulas, Ins and Nut.
    cm.action("acIns")->trigger();
    settle();
    cm.action("acNut")->trigger();
    settle();
    ChildWindow* nut = cm.slot(WindowKind::Nut);
    ASSERT_NE(nut, nullptr);
    QMdiSubWindow* frame = cm.frameOf(nut);
    frame->showMinimized();  // the user minimises the active window
    settle();
    ASSERT_TRUE(frame->isMinimized());
    EXPECT_TRUE(cm.action("acNut")->isEnabled());  // a minimised window holds nothing back
    // The same command on a minimised window must reuse its slot, which the check below confirms
    // by pointer identity.
    cm.action("acNut")->trigger();
    settle();
    EXPECT_EQ(cm.slot(WindowKind::Nut), nut);  // the same window, not a new one
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_EQ(w.mdiArea()->activeSubWindow(), frame);
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 3);  // with the formulas of the start-up
    app->shutdown();
}

TEST_F(MainWindowFixture, HelpOpensTheGuideBesideTheProgramOrSaysItIsMissing) {
    MainWindow& w = start();
    CommandModule& cm = w.commands();
    std::vector<QUrl> opened;
    helpOpener() = [&](const QUrl& u) {
        opened.push_back(u);
        return true;
    };
    // The documents folder has no "guia" subfolder yet, so the first trigger must report the
    // missing guide and call no opener.
    cm.programFolder = QString::fromStdString(docs.string());
    cm.action("HelpContents1")->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1u);
    // rfind with position 0 only matches at the start, which makes this a starts-with check.
    EXPECT_EQ(dialogs.errors[0].rfind("No existe el archivo de ayuda ", 0), 0u);
    EXPECT_TRUE(opened.empty());

    // With guia/index.html present, each of the three commands opens the same file and differs
    // only in the URL fragment.
    fs::create_directories(docs / "guia");
    std::ofstream(docs / "guia" / "index.html") << "<html></html>";
    const std::vector<std::pair<const char*, const char*>> pages = {
        {"HelpContents1", "contenido"}, {"HelpTopicSearch1", "indice"}, {"HelpOnHelp1", "ayuda"}};
    for (const auto& [command, fragment] : pages) {
        cm.action(command)->trigger();
        ASSERT_FALSE(opened.empty()) << command;
        EXPECT_EQ(opened.back().fragment(), fragment);
        // The expected path is made canonical too, because the temporary folder may be reached
        // through links that the opened URL has resolved.
        EXPECT_EQ(fs::path(opened.back().toLocalFile().toStdString()),
                  fs::canonical(docs / "guia" / "index.html"));
    }
    // Still one error, so a guide that is found adds no new message.
    EXPECT_EQ(dialogs.errors.size(), 1u);
    // No program for HTML: the user learns where the guide is instead of nothing happening.
    helpOpener() = [](const QUrl&) { return false; };
    cm.action("HelpContents1")->trigger();
    ASSERT_EQ(dialogs.errors.size(), 2u);
    EXPECT_EQ(dialogs.errors[1], "La guía del usuario está en " +
                                     fs::canonical(docs / "guia" / "index.html").string() +
                                     ", pero no hay un programa que pueda abrirla.");
    // helpOpener() is a shared hook, so a succeeding opener is put back before the test ends.
    helpOpener() = [](const QUrl&) { return true; };
    app->shutdown();
}

TEST(HelpGuide, IsInstalledBesideTheProgramWithEveryPageTheCommandsOpen) {
    // The desktop program is built in the same folder as the command-line one.
    QString folder = QFileInfo(VEXA_CLI_PATH).absolutePath();
    // An empty result means no guide was found beside the program folder; the folder is printed on
    // failure.
    QString guide = helpGuide(folder);
    ASSERT_FALSE(guide.isEmpty()) << ss(folder);
    QFile f(guide);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString html = QString::fromUtf8(f.readAll());
    // The first three ids are the fragments the help commands open, as checked in the test above.
    for (const char* id : {"contenido", "indice", "ayuda", "archivos", "nutrientes", "insumos",
                           "valores", "opciones"})
        EXPECT_TRUE(html.contains(QString("id=\"%1\"").arg(id))) << id;
}

namespace {

QByteArray fileHash(const fs::path& f) {
    QFile file(QString::fromStdString(f.string()));
    // Returns an empty array when the file cannot be read, which is why the read-only test asserts
    // that the first hash is not empty. Otherwise two failed reads would compare equal.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Every row of the catalogue tables, in a fixed order.
std::string catalogueDump(Database& db) {
    std::string out;
    // Every query has a full ORDER BY, so two dumps of unchanged tables match byte for byte
    // whatever the storage order.
    for (const char* sql : {"SELECT Codigo, Nombre, Unidad, Tipo, Orden FROM Nut ORDER BY Codigo",
                            "SELECT Codigo, Nombre, Redondeo FROM Ins ORDER BY Codigo",
                            "SELECT Ins, Nut, Valor FROM Val ORDER BY Ins, Nut",
                            "SELECT Cat, CNI FROM EN ORDER BY Cat, CNI",
                            "SELECT Cat, CNI FROM EI ORDER BY Cat, CNI"}) {
        Statement st = db.prepare(sql);
        while (st.step()) {
            // Columns are joined with '|' and rows end with a newline, so a value moving between
            // columns changes the dump.
            for (int c = 0; c < st.columnCount(); ++c) out += st.getText(c) + '|';
            out += '\n';
        }
    }
    return out;
}

// Every catalogue window shows its rows and exports them, but offers no change by any way
// in, and the status bar says why (`reason` is the start of it).
void expectCatalogueCannotChange(MainWindow& w, const QString& reason) {
    CommandModule& cm = w.commands();
    const char* editing[] = {"DataSetEdit1",   "DataSetPost1",   "DataSetCancel1",
                             "DataSetInsert1", "DataSetDelete1", "acOrdenS",
                             "acOrdenB",       "acCopiar",       "acInsAll"};
    for (const char* command : {"acNut", "acIns", "acCN", "acCxN", "acPrec"}) {
        cm.action(command)->trigger();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        // qobject_cast gives null when the active window is not a ListWindow, and the ASSERT then
        // stops this helper.
        auto* list = qobject_cast<ListWindow*>(w.mdiArea()->activeSubWindow()->widget());
        ASSERT_NE(list, nullptr) << command;
        EXPECT_TRUE(w.statusBar()->currentMessage().startsWith(reason))
            << command << ss(w.statusBar()->currentMessage());
        // A non-empty list is required, so the refused edit and delete below are refusals and not
        // the effect of having no rows.
        ASSERT_GT(list->list().rowCount(), 0) << command;
        for (const char* name : editing) {
            QAction* a = list->action(name);
            // Commands a given window lacks are skipped, so not every window needs all nine.
            if (a) {
                EXPECT_FALSE(a->isEnabled()) << command << name;
            }
        }
        // Reaching the list another way (keys, double-click) changes nothing either.
        list->list().first();
        EXPECT_FALSE(list->list().edit()) << command;
        EXPECT_FALSE(list->list().insert()) << command;
        EXPECT_FALSE(list->list().remove()) << command;
        list->list().doubleClick();
        EXPECT_FALSE(list->list().editing()) << command;
        // Viewing stays possible.
        EXPECT_TRUE(list->action("acEExport")->isEnabled()) << command;
    }
}

}  // namespace

TEST_F(MainWindowFixture, ReadOnlyModeDisablesEveryEditingCommandAndChangesNothing) {
    // Written before start(), so the workspace opens read-only from the settings.
    std::ofstream(docs / "VEXA.INI") << "[User]\nRO=7\n";
    MainWindow& w = start();
    ASSERT_TRUE(app->workspace().readOnly());
    // A maximised child window adds " - [its caption]" after the program's own caption.
    EXPECT_TRUE(w.windowTitle().endsWith(" [Sólo lectura] - [Fórmulas]")) << ss(w.windowTitle());
    fs::path vxf = app->workspace().currentFile();
    // The file's hash before and after also catches a save that leaves the table contents equal.
    QByteArray before = fileHash(vxf);
    ASSERT_FALSE(before.isEmpty());
    Database& db = *app->workspace().database();
    const std::string data = catalogueDump(db);

    CommandModule& cm = w.commands();
    EXPECT_FALSE(cm.action("acNuevo")->isEnabled());
    EXPECT_FALSE(cm.action("acBDE")->isEnabled());
    // Properties stay reachable in read-only mode so they can be viewed.
    EXPECT_TRUE(cm.action("acProp")->isEnabled());  // opens to be read

    expectCatalogueCannotChange(w, "Modo sólo lectura");

    PropertiesDialog d(app->workspace(), *app->services(), &w);
    EXPECT_TRUE(d.title->isReadOnly());
    EXPECT_TRUE(d.comment->isReadOnly());
    EXPECT_FALSE(d.price->isEnabled());
    EXPECT_FALSE(d.useDryMatter->isEnabled());
    EXPECT_FALSE(d.okButton->isEnabled());
    std::string title = app->workspace().title();
    d.title->setText("Cambiado");
    dialogs.yesNo = {true};
    // accept() is called directly because the OK button is disabled; the title must stay unchanged
    // even by this way in.
    d.accept();  // the Enter key's way in
    EXPECT_EQ(app->workspace().title(), title);
    EXPECT_TRUE(dialogs.questions.empty());  // no conversion offered

    EXPECT_EQ(catalogueDump(db), data);
    EXPECT_FALSE(app->workspace().modified());
    app->shutdown();
    EXPECT_TRUE(dialogs.questions.empty());  // nothing to save
    EXPECT_TRUE(dialogs.errors.empty());
    // Same hash after shutdown, so nothing wrote the workspace file.
    EXPECT_EQ(fileHash(vxf), before);
}

TEST_F(MainWindowFixture, AWorkspaceOpenedReadOnlyOffersNoChangeInTheCatalogue) {
    MainWindow& w = start();
    // Another program holds this workspace; the user agrees to open it read-only.
    const fs::path held = fs::path(SisOpc().VXFPath) / "Otra.vxf";
    // A new workspace file filled with the sample content, so the catalogue windows have rows to
    // show.
    app->workspace().vxf().CrearVXF(
        held, [](Database& db, TDBDef& def) { fillSampleWorkspace(db, def); });
    WorkspaceUi holderUi;
    WorkspaceSettings other;
    other.workRoot = fs::path(tmp.path().toStdString()) / "otro";
    other.vxfPath = other.documents = other.privateFolder = other.workRoot;
    fs::create_directories(other.workRoot);
    // The holder has its own folders under "otro" and opens the file itself, so the main
    // application then finds it in use.
    Tdmvxf holder(other, holderUi);
    holder.AbrirVXF(held);
    ASSERT_EQ(holder.OpenStage, kStageOk);
    // The scripted file choice and the yes answer drive the open dialog and the question to open
    // read-only.
    dialogs.files = {held.string()};
    dialogs.yesNo = {true};
    w.commands().action("acAbrir")->trigger();
    settle();
    ASSERT_EQ(app->workspace().currentFile(), held.string());
    // fileReadOnly() is the file-level state, set apart from the RO setting used in the test
    // above, and the status text checked next differs accordingly.
    ASSERT_TRUE(app->workspace().fileReadOnly());
    Database& db = *app->workspace().database();
    const std::string data = catalogueDump(db);
    expectCatalogueCannotChange(w, "El archivo se abrió en sólo lectura");
    EXPECT_EQ(catalogueDump(db), data);
    EXPECT_FALSE(app->workspace().modified());
    app->shutdown();
}

}  // namespace vexa::test
