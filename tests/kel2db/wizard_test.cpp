// The data converter's wizard driven as a user would: a laboratory's sheet with Spanish
// headers, decimal commas and g/kg values imported into the sample workspace, the values in
// the database equal to the sheet's converted; and the hand-off to the vexa that started the
// converter, which offers to open the file written.
#include "shell/help_guide.h"
#include <QApplication>
#include <QTest>
#include <QFileInfo>
#include <QUrl>
#include "../gui/scripted_dialogs.h"

#include "catalog/request_event.h"
#include "kel2db/kel2db_app.h"
#include "vexa_version.h"
#include "shell/companions.h"
#include "shell/share_import.h"
#include "shell/single_instance.h"
#include "store/request_codes.h"
#include "store/settings.h"
#include "test_paths.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QLabel>
#include <gtest/gtest.h>

#include <fstream>

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

// Drives the converter's import wizard as a user would and checks what it writes. WizardTest gives
// each test a fresh temporary Documentos folder and a lab CSV written from kLab. sampleFile()
// makes the sample workspace the way a first start does. runWizard() sets source and target, steps
// through the layout, columns, rows and changes pages checking each one, then clicks Finish.
// ScriptedDialogs answers questions and collects errors, and the last error is printed when a page
// check fails. Other tests cover the hand-off to a running vexa, F1 help, and an exported template
// whose saved profile vexa-cli then uses.
void settle() {
    // Eight passes let events posted while earlier ones are handled run as well. This is a fixed
    // count, not a wait on any condition.
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
}

// A title line and a blank line come before the header, so the header is the third line. Fields
// use semicolons, decimal commas, and dots as thousands marks: 3.350 is meant as 3350.
const char* kLab =
    "Laboratorio Norte - muestras de diciembre\n"
    "\n"
    "Insumo;Proteína bruta;EM aves;Calcio g/kg;Humedad\n"
    "Maíz amarillo;8,9;3.350;0,3;12\n"
    "Harina de soya 48%;47,5;2.440;3,1;11\n"
    "Torta de palmiste;15,2;1.850;2,5;10\n";

class WizardTest : public ::testing::Test {
protected:
    // Each test gets its own Documentos folder under its own QTemporaryDir, so VEXA.INI and
    // workspaces never carry over between tests.
    void SetUp() override {
        docs = fs::path(tmp.path().toStdString()) / "Documentos";
        fs::create_directories(docs);
        lab = fs::path(tmp.path().toStdString()) / "laboratorio.csv";
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before the wizard reads it.
        std::ofstream(lab) << kLab;
    }
    // The read-only option lives in shared SisOpc state and is cleared so it cannot leak into the
    // next test.
    void TearDown() override { SisOpc().RO = false; }
    // Every program a test starts gets these folders, so all of them read and write one VEXA.INI.
    AppFolders folders() { return AppFolders{docs, docs / "VEXA.INI"}; }
    // The sample workspace's file, made as a first start makes it.
    fs::path sampleFile() {
        // The path is built from SisOpc before the app is destroyed at return. The app lives only
        // long enough to create the sample.
        VexaApp app(folders());
        app.createSampleIfFirstStart();
        return fs::path(SisOpc().VXFPath) / SisOpc().VXFFile;
    }
    // The columns page keeps its choices in combo boxes set as cell widgets; qobject_cast gives
    // null for any other widget.
    static QComboBox* combo(QTableWidget* t, int row, int col) {
        return qobject_cast<QComboBox*>(t->cellWidget(row, col));
    }
    // The wizard through all its pages on the lab sheet into `target`.
    void runWizard(ImportWizard& w, const fs::path& target, bool newTarget) {
        w.show();
        w.sourceEdit()->setText(QString::fromStdString(lab.string()));
        // Setting the text does not emit the signal, so editingFinished is emitted by hand to make
        // the wizard load the file. A CSV yields one sheet.
        emit w.sourceEdit()->editingFinished();
        ASSERT_EQ(w.sheetBox()->count(), 1);
        w.targetEdit()->setText(QString::fromStdString(target.string()));
        w.newTarget()->setChecked(newTarget);
        // Each next() is followed by settle(), so work queued by the page change runs before the
        // page is checked.
        w.next();
        settle();
        ASSERT_EQ(w.currentId(), ImportWizard::LayoutPage) << last();
        EXPECT_EQ(w.headerRow()->value(), 3);  // the title above is skipped
        // The preview shows the raw text beside the number read.
        EXPECT_EQ(w.preview()->item(3, 1)->text(),
                  QString("8,9  → 8") + QLocale().decimalPoint() + "9");
        w.next();
        settle();
        ASSERT_EQ(w.currentId(), ImportWizard::ColumnsPage) << last();
        QTableWidget* cols = w.columns();
        // One row per header column: Insumo, Proteína bruta, EM aves, Calcio g/kg, Humedad.
        ASSERT_EQ(cols->rowCount(), 5);
        EXPECT_EQ(combo(cols, 0, 1)->currentText(), "Nombre");
        if (newTarget) {
            // A new workspace has no nutrients: the headers make them.
            EXPECT_EQ(combo(cols, 1, 1)->currentText(), "nuevo:Proteína bruta:%");
            EXPECT_EQ(combo(cols, 3, 1)->currentText(), "nuevo:Calcio:g/kg");
            EXPECT_EQ(combo(cols, 4, 1)->currentText(), "nuevo:Humedad:%");
        } else {
            EXPECT_EQ(combo(cols, 1, 1)->currentText(), "Proteína cruda");  // by alias
            EXPECT_EQ(combo(cols, 3, 1)->currentText(), "Calcio");
            EXPECT_EQ(combo(cols, 3, 2)->currentText(), "g/kg");
            // The factor to the nutrient's own unit is shown: g/kg to %.
            EXPECT_EQ(cols->item(3, 5)->text(),
                      QString("× 0") + QLocale().decimalPoint() + "1 → %");
            // Humedad matches no nutrient of the sample, so its column is ignored rather than
            // imported.
            EXPECT_EQ(combo(cols, 4, 1)->currentText(), "Ignorar");
        }
        w.next();
        settle();
        ASSERT_EQ(w.currentId(), ImportWizard::RowsPage) << last();
        // Against a new workspace all three ingredients are new. The sample already has two of
        // them, leaving only Torta de palmiste.
        ASSERT_EQ(w.rows()->rowCount(), newTarget ? 3 : 1);
        w.next();
        settle();
        ASSERT_EQ(w.currentId(), ImportWizard::ChangesPage) << last();
        EXPECT_GT(w.changes()->rowCount(), 0);
        // Finish is what writes the target; settle() lets that work and the hand-off callback run
        // before the test checks them.
        w.button(QWizard::FinishButton)->click();
        settle();
    }
    std::string last() const { return dialogs.errors.empty() ? "" : dialogs.errors.back(); }

    QTemporaryDir tmp;
    fs::path docs, lab;
    ScriptedDialogs dialogs;
    // Declared after dialogs, so it is built from a constructed ScriptedDialogs and destroyed
    // before it.
    DialogsScope scope{dialogs};
};

TEST_F(WizardTest, ALabSheetIsImportedIntoTheSampleAsItsValuesConverted) {
    const fs::path file = sampleFile();
    {
        Kel2dbApp kel2db(folders());
        ImportWizard& w = kel2db.createWizard();
        QString handedOver;
        // The callback records the file the wizard hands over after a successful import.
        w.imported = [&](const QString& f) { handedOver = f; };
        runWizard(w, file, false);
        EXPECT_TRUE(dialogs.errors.empty()) << last();
        EXPECT_EQ(handedOver.toStdString(), file.string());
        kel2db.shutdown();
    }
    // A backup of the target is left beside it, under the same name with the extension .bkp.
    EXPECT_TRUE(fs::exists(fs::path(file).replace_extension(".bkp")));
    // The values in the file, read back.
    VexaApp vexa(folders());
    ASSERT_TRUE(vexa.openStartupWorkspace({file.string()}));
    Database& db = *vexa.workspace().database();
    // A missing value gives -1, so the equality checks fail instead of the test throwing.
    auto value = [&](const char* ins, const char* nut) {
        Statement q = db.prepare(
            "Select V.Valor From Val V Join Ins I On I.Codigo = V.Ins Join Nut N On N.Codigo = "
            "V.Nut Where I.Nombre = :I And N.Nombre = :N");
        q.bind("I", ins).bind("N", nut);
        return q.step() ? q.getDouble(0) : -1.0;
    };
    EXPECT_DOUBLE_EQ(value("Maíz amarillo", "Proteína cruda"), 8.9);
    // The thousands dot is dropped: 3.350 in the sheet is 3350 in the database.
    EXPECT_DOUBLE_EQ(value("Maíz amarillo", "EM aves"), 3350);
    EXPECT_DOUBLE_EQ(value("Maíz amarillo", "Calcio"), 0.03);  // 0,3 g/kg
    EXPECT_DOUBLE_EQ(value("Harina de soya 48%", "Calcio"), 0.31);
    EXPECT_DOUBLE_EQ(value("Torta de palmiste", "EM aves"), 1850);  // a new ingredient
    vexa.shutdown();
}

TEST_F(WizardTest, VexaStartsTheConverterAndOffersTheFileItWrote) {
    const fs::path sample = sampleFile();
    VexaApp vexa(folders());
    ASSERT_TRUE(vexa.openStartupWorkspace({sample.string()}));
    MainWindow& main = vexa.createMainWindow();
    CommandModule& cm = main.commands();
    // "Importar" starts the converter (the launcher replaced) with the block created.
    QFile exe(tmp.filePath("kel2db"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    exe.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    cm.programFolder = tmp.path();
    QStringList launched;
    companionLauncher() = [&](const QString& p, const QStringList&) {
        launched << p;
        return true;
    };
    cm.action("acImport")->trigger();
    ASSERT_EQ(launched, QStringList{exe.fileName()});
    // The share-import block is created before the converter starts, and it is still open here.
    ASSERT_TRUE(cm.shareImport().isOpen());

    // The converter writes a new workspace and hands it over as the installed programs do:
    // the block, then request 4 through the running vexa's socket (under this test's name).
    const QByteArray user = qgetenv("USER");
    // USER is changed before defaultName() is called and restored after the wait, so this test's
    // pid is part of the name both sides use.
    qputenv("USER", QString("kel2db-test-%1").arg(QCoreApplication::applicationPid()).toUtf8());
    SingleInstance running(SingleInstance::defaultName());
    // This process must claim the name, so that it is the running vexa the converter hands its
    // request to.
    ASSERT_TRUE(running.claim());
    QObject::connect(&running, &SingleInstance::requestReceived, &main,
                     [&main](int c) { postRequest(&main, kAppCmdEvent, c, 0); });
    const fs::path created = docs / "Laboratorio.vxf";
    {
        Kel2dbApp kel2db(folders());
        ImportWizard& w = kel2db.createWizard();
        // Answers yes to the question whether to open the file just written.
        dialogs.yesNo = {true};
        runWizard(w, created, true);
        kel2db.shutdown();
    }
    // The request arrives through the event loop, so the test polls every 5 ms, for at most 10 s,
    // until the workspace has switched to the new file.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && vexa.workspace().currentFile() != created.string()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    qputenv("USER", user);
    ASSERT_FALSE(dialogs.questions.empty()) << last();
    EXPECT_EQ(dialogs.questions.back(),
              "Se ha importado el archivo '" + created.string() + "'. ¿Desea abrir este archivo?");
    EXPECT_EQ(vexa.workspace().currentFile(), created.string());
    // A new workspace: the default rows of a new database, and the three ingredients.
    Statement q = vexa.workspace().database()->prepare("Select Count(*) From Ins");
    ASSERT_TRUE(q.step());
    // Only the three ingredients of the lab sheet; a new database holds no others.
    EXPECT_EQ(q.getInt(0), 3);
    // Cleared so that later tests do not call a lambda whose captured list no longer exists.
    companionLauncher() = nullptr;
    vexa.shutdown();
}

// Runs a shell command with stderr merged into stdout and returns all output. The exit status is
// discarded, and a failed popen gives an empty string.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    char buf[4096];
    for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) ::pclose(p);
    return out;
}

TEST_F(WizardTest, F1OpensTheGuideAtItsChapter) {
    Kel2dbApp kel2db(folders());
    ImportWizard& w = kel2db.createWizard();
    w.programFolder = QFileInfo(VEXA_CLI_PATH).absolutePath();  // where the guide is built
    std::vector<QUrl> opened;
    helpOpener() = [&](const QUrl& u) {
        opened.push_back(u);
        return true;
    };
    w.show();
    w.activateWindow();
    // The window must be active for the simulated F1 key press to reach it.
    QApplication::setActiveWindow(&w);
    QCoreApplication::processEvents();
    QTest::keyClick(&w, Qt::Key_F1);
    QCoreApplication::processEvents();
    // The recording opener captures opened by reference, so it is replaced before that vector goes
    // out of scope.
    helpOpener() = [](const QUrl&) { return true; };
    ASSERT_EQ(opened.size(), 1u);
    // The guide is opened at its import chapter, named by the URL fragment.
    EXPECT_EQ(opened[0].fragment(), "importar");
    kel2db.shutdown();
}

TEST_F(WizardTest, TheTemplateComesBackUnchangedAndItsProfileServesTheCommandLine) {
    const fs::path file = sampleFile();
    const fs::path plantilla = fs::path(tmp.path().toStdString()) / "plantilla.xlsx";
    {
        Kel2dbApp kel2db(folders());
        ImportWizard& w = kel2db.createWizard();
        w.targetEdit()->setText(QString::fromStdString(file.string()));
        // The template is written from the target workspace's current values.
        ASSERT_TRUE(w.exportTemplate(plantilla.string())) << last();
        kel2db.shutdown();
    }
    {
        Kel2dbApp kel2db(folders());
        ImportWizard& w = kel2db.createWizard();
        w.show();
        w.sourceEdit()->setText(QString::fromStdString(plantilla.string()));
        emit w.sourceEdit()->editingFinished();
        w.targetEdit()->setText(QString::fromStdString(file.string()));
        // Two steps with one settle reach the columns page. The header row is not checked, because
        // the template's layout is the wizard's own.
        w.next();
        w.next();
        settle();
        ASSERT_EQ(w.currentId(), ImportWizard::ColumnsPage) << last();
        // The profile is saved into the shared VEXA.INI, which is later copied where vexa-cli
        // reads its settings.
        w.saveProfile("Plantilla");
        w.next();
        settle();
        // No rows and no changes: the template carries the target's own values, so importing it
        // alters nothing.
        EXPECT_EQ(w.rows()->rowCount(), 0);
        w.next();
        settle();
        ASSERT_EQ(w.currentId(), ImportWizard::ChangesPage) << last();
        EXPECT_EQ(w.changes()->rowCount(), 0) << w.summary()->text().toStdString();
        // Cancels without writing, so the workspace stays as exported.
        w.reject();
        kel2db.shutdown();
    }
    // The profile, where vexa-cli reads the desktop programs' settings.
    const fs::path config = fs::path(tmp.path().toStdString()) / "config";
    fs::create_directories(config / kProductTitle);
    fs::copy_file(docs / "VEXA.INI", config / kProductTitle / "VEXA.INI");
    // XDG_CONFIG_HOME points vexa-cli at config/<kProductTitle>/VEXA.INI, the copied settings
    // holding the Plantilla profile.
    const std::string cli = "XDG_CONFIG_HOME='" + config.string() + "' " + VEXA_CLI_PATH +
                            " import '" + file.string() + "' '" + plantilla.string() + "'";
    const std::string out = run(cli + " --profile Plantilla --dry-run");
    EXPECT_NE(out.find("Valores que cambian: 0"), std::string::npos) << out;
    // A profile that is not in the settings is refused with its name in the message.
    EXPECT_NE(run(cli + " --profile Otro --dry-run").find("No existe el perfil «Otro»"),
              std::string::npos);
}

}  // namespace
}  // namespace vexa::test
