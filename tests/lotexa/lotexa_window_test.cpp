// The batch utility driven as a user would: a diet sent from vexa and saved, opened in
// lotexa, its requirements read, its weight changed, its mixing sheet printed to PDF and read
// back, the change saved and seen again in vexa; vexa-cli lotes on the same file.
#include "shell/help_guide.h"
#include "test_paths.h"
#include <QTest>
#include <QFileInfo>
#include <QUrl>
#include "../gui/scripted_dialogs.h"
#include "../store/cli_run.h"

#include "catalog/number_text.h"
#include "engine/report_document.h"
#include "lotexa/logic/lotexa_settings.h"
#include "lotexa/lotexa_app.h"
#include "lotexa/mixer_dialog.h"
#include "reports/grid_export.h"
#include "reports/report_render.h"
#include "store/batch_groups.h"
#include "store/mix_object2.h"
#include "workflows/batch_session.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QCoreApplication>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

// Drives lotexa's window, and vexa-cli's lotes command, over a workspace in which sendFromVexa()
// has sent and saved a 2,000 kg batch of the starter formula. Each window test starts lotexa on
// that file with startLotexa() and acts through named actions, with ScriptedDialogs supplying
// typed texts and yes/no answers. The tests check tables, read-only mode, F1 help, exported
// spreadsheets, and PDFs that pdfText turns into text with pdftotext. Saved changes are checked by
// reopening the file in a new VexaApp. TearDown shuts down whichever app a test still holds and
// clears the read-only option.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text is written beside the PDF as .txt, and -layout keeps table cells on their lines. A
// failed command gives an empty string, which the find checks then print.
std::string pdfText(const fs::path& pdf) {
    const fs::path txt = pdf.string() + ".txt";
    const std::string cmd = "pdftotext -layout '" + pdf.string() + "' '" + txt.string() + "'";
    return std::system(cmd.c_str()) == 0 ? readFile(txt) : std::string();
}

void settle() {
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
}

class LotexaWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        docs = fs::path(tmp.path().toStdString()) / "Documentos";
        fs::create_directories(docs);
    }
    // Lotexa is shut down before vexa; tests that reopen an app reset its pointer, so it is not
    // shut down twice.
    void TearDown() override {
        if (lotexa) lotexa->shutdown();
        if (vexa) vexa->shutdown();
        SisOpc().RO = false;
    }
    AppFolders folders() { return AppFolders{docs, docs / "VEXA.INI"}; }

    // The sample workspace opened in vexa, the starter formula solved and its batch of
    // 2,000 kg sent to a new batch group ("Preparar batch", "&Enviar a Lotexa"), then saved.
    fs::path sendFromVexa() {
        vexa = std::make_unique<VexaApp>(folders());
        vexa->createSampleIfFirstStart();
        EXPECT_TRUE(vexa->openStartupWorkspace({}));
        Tdm& dm = *vexa->services();
        Statement q = vexa->workspace().database()->prepare(
            "Select Codigo From LR Where Nombre Like 'Pollo inic%'");
        EXPECT_TRUE(q.step());
        const int32_t formula = q.getInt(0);
        MemoryReportDocument doc;
        TMixObject2 mix(doc, formula, dm);
        mix.Mix();
        EXPECT_TRUE(mix.Feasible);
        BatchSession s(mix, dm);
        // No existing group is given, and the new group is named Granja Norte, the name the tests
        // below look for.
        EXPECT_EQ(s.send(2000, BatchBasis::AsFed, {"Iniciación", std::nullopt, "Granja Norte"}),
                  "");
        // One diet line per scaled row, so this count is what lotexa's lines and requirements
        // tables must show.
        lines = s.scaled().rows.size();
        vexa->workspace().save();
        const fs::path file = vexa->workspace().currentFile();
        // Vexa is shut down and released after saving, so lotexa opens the file alone.
        vexa->shutdown();
        vexa.reset();
        return file;
    }
    LotexaWindow& startLotexa(const fs::path& file) {
        lotexa = std::make_unique<LotexaApp>(folders());
        EXPECT_TRUE(lotexa->openStartupWorkspace({file.string()}));
        LotexaWindow& w = lotexa->createWindow();
        w.show();
        settle();
        return w;
    }
    static int rowOf(QTableWidget* t, const QString& text) {
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 0)->text() == text) return r;
        return -1;
    }

    QTemporaryDir tmp;
    fs::path docs;
    ScriptedDialogs dialogs;
    DialogsScope scope{dialogs};
    std::unique_ptr<VexaApp> vexa;
    std::unique_ptr<LotexaApp> lotexa;
    size_t lines = 0;
};

TEST_F(LotexaWindowTest, ADietSentFromVexaIsWeighedPrintedAndSavedBack) {
    const fs::path file = sendFromVexa();
    ASSERT_GT(lines, 3u);
    LotexaWindow& w = startLotexa(file);
    // [*] is where Qt shows the modified mark, so a title without a change shows just Vexa30.
    EXPECT_EQ(w.windowTitle(), "Vexa30[*]");
    EXPECT_FALSE(w.isWindowModified());

    // The group the diet was sent to, with its diet and every line.
    const int g = rowOf(w.groupsTable(), "Granja Norte");
    ASSERT_GE(g, 0);
    w.groupsTable()->setCurrentCell(g, 0);
    settle();
    ASSERT_EQ(w.dietsTable()->rowCount(), 1);
    EXPECT_EQ(w.dietsTable()->item(0, 0)->text(), "Iniciación");
    EXPECT_EQ(size_t(w.linesTable()->rowCount()), lines);
    // Column 3 of the groups table counts the group's diets.
    EXPECT_EQ(w.groupsTable()->item(g, 3)->text(), "1");

    // The requirements: one row per ingredient, adding up to the diet.
    w.tabs()->setCurrentIndex(1);
    QTableWidget* req = w.requirementsTable();
    ASSERT_EQ(size_t(req->rowCount()), lines);
    double total = 0;
    for (int r = 0; r < req->rowCount(); ++r)
        total += parseUserNumber(req->item(r, 1)->text()).value.value_or(-1e9);
    // A tolerance of 1 kg allows for each line's rounding.
    EXPECT_NEAR(total, 2000, 1.0);
    // Sorted by name on request.
    w.requirementsOrder()->setCurrentIndex(1);
    settle();
    for (int r = 1; r < req->rowCount(); ++r)
        EXPECT_LE(QString::compare(req->item(r - 1, 0)->text(), req->item(r, 0)->text(),
                                   Qt::CaseInsensitive),
                  0);

    // A weight of 0 is refused with its reason and asked again; then 2,500.5 kg typed as the
    // user's locale writes it.
    dialogs.texts = {formatUserNumber(0, 0).toStdString(),
                     formatUserNumber(2500.5, 1).toStdString()};
    w.action("Cambiar &peso...")->trigger();
    settle();
    ASSERT_FALSE(dialogs.errors.empty());
    EXPECT_EQ(dialogs.errors.back(), "El peso de la dieta debe ser mayor que cero.");
    EXPECT_NEAR(parseUserNumber(w.dietsTable()->item(0, 2)->text()).value.value_or(0), 2500.5,
                1e-9);
    EXPECT_TRUE(w.isWindowModified());  // changed, not yet saved

    // The mixing sheet of the diet as PDF, read back.
    QString page;
    // The page is captured as HTML instead of being shown, so it can be rendered to PDF here.
    w.showPage = [&](const QString& html, const QString&) { page = html; };
    lotexa::MixerSettings m = w.mixer();
    // With capacity 1000 and full mixes plus a remainder, the sheet shows the split checked below.
    m.capacity = 1000;
    m.split = lotexa::MixSplit::FullAndRemainder;
    w.setMixer(m);
    w.action("&Hoja de mezclado de la dieta")->trigger();
    ASSERT_FALSE(page.isEmpty());
    const fs::path pdf = fs::path(tmp.path().toStdString()) / "hoja.pdf";
    QString error;
    ASSERT_TRUE(writeReportPdf(page, {"Granja", "Hoja de mezclado", "Ana", "11/12/2026"},
                               QPageSize::A4, QString::fromStdString(pdf.string()), &error))
        << error.toStdString();
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("Hoja de mezclado"), std::string::npos) << text;
    EXPECT_NE(text.find("Iniciación"), std::string::npos);
    EXPECT_NE(text.find("Granja Norte"), std::string::npos);
    // 2,500.5 kg in a 1,000 kg mixer: two full mixes and one of 500.5 kg.
    EXPECT_NE(text.find("2 mezclas de 1000 kg + 1 mezcla"), std::string::npos) << text;
    EXPECT_NE(text.find("Pesado (kg)"), std::string::npos);
    EXPECT_NE(text.find("Preparó"), std::string::npos);
    // The capacity is remembered for the next start.
    EXPECT_EQ(lotexa::LoadMixerSettings(docs / "VEXA.INI").capacity, 1000.0);

    // Saved in lotexa, seen in vexa.
    w.action("&Guardar")->trigger();
    settle();
    EXPECT_FALSE(w.isWindowModified());
    lotexa->shutdown();
    lotexa.reset();
    vexa = std::make_unique<VexaApp>(folders());
    ASSERT_TRUE(vexa->openStartupWorkspace({file.string()}));
    Database& db = *vexa->workspace().database();
    const auto groups = ListBatchGroupRows(db);
    auto it = std::find_if(groups.begin(), groups.end(),
                           [](auto& x) { return x.Nombre == "Granja Norte"; });
    ASSERT_NE(it, groups.end());
    const auto diets = ListDiets(db, it->Codigo);
    ASSERT_EQ(diets.size(), 1u);
    EXPECT_DOUBLE_EQ(diets[0].Cant, 2500.5);
    double sum = 0;
    for (const auto& l : ListDietLines(db, diets[0].Codigo)) sum += l.Valor;
    // The lines add up to the new weight within 1 kg, after each ingredient's rounding.
    EXPECT_NEAR(sum, 2500.5, 1.0);
}

TEST_F(LotexaWindowTest, GroupsAreMadeAndDeletedAndVexaIsStartedOnTheWayBack) {
    const fs::path file = sendFromVexa();
    LotexaWindow& w = startLotexa(file);
    const int before = w.groupsTable()->rowCount();
    dialogs.texts = {"Semana 50"};
    w.action("&Nuevo lote...")->trigger();
    settle();
    ASSERT_EQ(w.groupsTable()->rowCount(), before + 1);
    EXPECT_EQ(w.groupsTable()->item(w.groupsTable()->currentRow(), 0)->text(), "Semana 50");

    // The diet moved into it.
    w.groupsTable()->setCurrentCell(rowOf(w.groupsTable(), "Granja Norte"), 0);
    settle();
    // Picks the new group from the offered list by its name.
    w.chooseFromList = [](const QString&, const QStringList& items, int) -> std::optional<int> {
        return int(items.indexOf("Semana 50"));
    };
    w.action("&Mover a otro lote...")->trigger();
    settle();
    // The diet left its former group, which is still selected.
    EXPECT_EQ(w.dietsTable()->rowCount(), 0);
    w.groupsTable()->setCurrentCell(rowOf(w.groupsTable(), "Semana 50"), 0);
    settle();
    EXPECT_EQ(w.dietsTable()->rowCount(), 1);

    // Deleting asks; No keeps it, Yes removes the group with its diet.
    dialogs.yesNo = {false};
    w.action("&Borrar lote")->trigger();
    settle();
    EXPECT_EQ(w.groupsTable()->rowCount(), before + 1);
    dialogs.yesNo = {true};
    w.action("&Borrar lote")->trigger();
    settle();
    EXPECT_EQ(w.groupsTable()->rowCount(), before);
    EXPECT_EQ(rowOf(w.groupsTable(), "Semana 50"), -1);

    // "Volver a Vexa": the save question, then vexa started with the file.
    QFile exe(tmp.filePath("vexa"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    exe.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    w.programFolder = tmp.path();
    QStringList launched;
    w.launch = [&](const QString& p, const QStringList& args) {
        launched << p << args;
        return true;
    };
    // Yes to every question asked on the way back, which includes the save question.
    dialogs.yesNo = {true};
    dialogs.yesNoCancel = {Dialogs::Answer::Yes};
    w.action("&Volver a Vexa")->trigger();
    settle();
    // Vexa is started with the workspace file as its one argument.
    EXPECT_EQ(launched, (QStringList{exe.fileName(), QString::fromStdString(file.string())}));
    // What was changed was saved: the group is gone from the file too.
    vexa = std::make_unique<VexaApp>(folders());
    ASSERT_TRUE(vexa->openStartupWorkspace({file.string()}));
    for (const auto& g : ListBatchGroupRows(*vexa->workspace().database()))
        EXPECT_NE(g.Nombre, "Semana 50");
}

TEST_F(LotexaWindowTest, VexaCliPrintsTheSamePagesAndTables) {
    const fs::path file = sendFromVexa();
    const fs::path out = fs::path(tmp.path().toStdString());
    using vexa::testing::quoted;
    using vexa::testing::runCli;
    const fs::path err = out / "err.txt";
    // runCli writes stderr into err and returns the exit code together with that text.
    auto run =
        runCli("lotes " + quoted(file) + " --capacity 1000 --out " + quoted(out / "l.txt"), err);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string txt = readFile(out / "l.txt");
    EXPECT_NE(txt.find("Requerimientos del lote Granja Norte"), std::string::npos) << txt;
    EXPECT_NE(txt.find("Hoja de mezclado"), std::string::npos);
    // With --capacity 1000 the mixing sheet shows the same split as the window.
    EXPECT_NE(txt.find("2 mezclas de 1000"), std::string::npos) << txt;

    // Without --capacity the default mixer is used. The kind of output follows the file's
    // extension.
    run = runCli("lotes " + quoted(file) + " --out " + quoted(out / "l.pdf"), err);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string pdf = pdfText(out / "l.pdf");
    EXPECT_NE(pdf.find("Requerimientos del lote"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("Hoja de mezclado"), std::string::npos);

    run = runCli("lotes " + quoted(file) + " --out " + quoted(out / "l.xlsx"), err);
    ASSERT_EQ(run.code, 0) << run.err;
    // Python checks that the xlsx is a sound zip, that its first sheet contains TOTAL and that the
    // workbook names Requerimientos.
    const std::string check =
        "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is "
        "None; s=z.read('xl/worksheets/sheet1.xml').decode(); assert 'TOTAL' in s; "
        "assert 'Requerimientos' in z.read('xl/workbook.xml').decode()\" " +
        quoted(out / "l.xlsx");
    EXPECT_EQ(std::system(check.c_str()), 0);

    run = runCli("lotes " + quoted(file) + " --out " + quoted(out / "l.csv"), err);
    ASSERT_EQ(run.code, 0) << run.err;
    // The CSV starts with its header of comma-separated column names.
    EXPECT_NE(readFile(out / "l.csv").find("Insumo,Codigo,Kg,%,Precio,Costo,Dietas"),
              std::string::npos);

    // Refusals: a group that does not exist, a capacity of 0, an unknown kind of file.
    struct Bad {
        std::string args, message;
    };
    const Bad bad[] = {
        {"--group 999 --out " + quoted(out / "x.txt"), "No existe el lote 999"},
        {"--capacity 0 --out " + quoted(out / "x.txt"), "debe ser mayor que cero"},
        {"--out " + quoted(out / "x.doc"), "debe terminar en"},
    };
    for (const Bad& b : bad) {
        run = runCli("lotes " + quoted(file) + " " + b.args, err);
        // Every refusal exits with code 2 and explains itself on stderr.
        EXPECT_EQ(run.code, 2) << b.args;
        EXPECT_NE(run.err.find(b.message), std::string::npos) << run.err;
        // None of the refused runs wrote its output file.
        EXPECT_FALSE(fs::exists(out / "x.txt"));
    }
}

}  // namespace
}  // namespace vexa::test

namespace vexa::test {
namespace {

TEST_F(LotexaWindowTest, ReadOnlyShowsAndPrintsButChangesNothing) {
    const fs::path file = sendFromVexa();
    // Written before lotexa starts, so it opens the workspace read-only. This replaces the whole
    // settings file.
    std::ofstream(docs / "VEXA.INI") << "[User]\nRO=1\n";
    LotexaWindow& w = startLotexa(file);
    w.groupsTable()->setCurrentCell(rowOf(w.groupsTable(), "Granja Norte"), 0);
    settle();
    EXPECT_NE(w.windowTitle().indexOf("[Sólo lectura]"), -1);
    // Every action that changes the workspace is disabled.
    for (const char* t : {"&Nuevo lote...", "&Borrar lote", "Cambiar &peso...", "&Borrar dieta",
                          "&Mover a otro lote..."})
        EXPECT_FALSE(w.action(t)->isEnabled()) << t;
    // Actions that only show, print or export stay enabled.
    for (const char* t :
         {"&Requerimientos del lote", "&Hoja de mezclado de la dieta", "Enviar a Excel®"})
        EXPECT_TRUE(w.action(t)->isEnabled()) << t;
    // A line's kilos (Enter in the grid) are refused with the reason.
    const QString kg = w.linesTable()->item(0, 1)->text();
    dialogs.texts = {"1"};
    // The kilos are asked for and "1" typed, yet the cell keeps its text and the refusal is
    // reported.
    w.editLineKg(0);
    settle();
    EXPECT_EQ(w.linesTable()->item(0, 1)->text(), kg);
    ASSERT_FALSE(dialogs.errors.empty());
    EXPECT_EQ(dialogs.errors.back(), "El espacio de trabajo está abierto sólo para lectura.");
}

TEST_F(LotexaWindowTest, F1OpensTheGuideAtItsChapter) {
    const fs::path file = sendFromVexa();
    LotexaWindow& w = startLotexa(file);
    w.programFolder = QFileInfo(VEXA_CLI_PATH).absolutePath();  // where the guide is built
    std::vector<QUrl> opened;
    helpOpener() = [&](const QUrl& u) {
        opened.push_back(u);
        return true;
    };
    QTest::keyClick(&w, Qt::Key_F1);
    settle();
    // The recording opener captures opened by reference, so it is replaced before that vector goes
    // out of scope.
    helpOpener() = [](const QUrl&) { return true; };
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].fragment(), "lotexa");
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(LotexaWindowTest, TheRequirementsAndDietsGoToASpreadsheet) {
    const fs::path file = sendFromVexa();
    LotexaWindow& w = startLotexa(file);
    // Exports go into this test's temporary folder.
    gridExportFolder() = tmp.path();
    QString opened;
    // Records the written file's path instead of opening it.
    exportOpener() = [&](const QString& f) {
        opened = f;
        return true;
    };
    w.action("Enviar a Excel®")->trigger();
    exportOpener() = nullptr;
    ASSERT_FALSE(opened.isEmpty()) << (dialogs.errors.empty() ? "" : dialogs.errors.back());
    // Both sheets, Requerimientos and Dietas, are in the exported workbook; the workbook XML is
    // printed if they are not.
    const std::string check =
        "python3 -c \"import zipfile,sys; w=zipfile.ZipFile(sys.argv[1]).read('xl/workbook.xml')"
        ".decode(); assert 'Requerimientos' in w and 'Dietas' in w, w\" '" +
        opened.toStdString() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST(MixerDialogTest, CapacityAndStepsAreReadInTheUsersLocaleAndZeroIsRefused) {
    ScriptedDialogs dialogs;
    DialogsScope scope{dialogs};
    lotexa::MixerSettings s;
    MixerDialog d(s, {{1, "Forraje"}, {5, "Vit y Mineral."}});
    d.capacity()->setText(formatUserNumber(0, 0));
    // A refused capacity gives no settings and reports its reason through the dialogs.
    EXPECT_FALSE(d.settings());
    ASSERT_FALSE(dialogs.errors.empty());
    EXPECT_EQ(dialogs.errors.back(),
              "La capacidad de la mezcladora debe ser un número mayor que cero.");
    d.capacity()->setText(formatUserNumber(2500.5, 1));
    d.fullMixes()->setChecked(true);
    d.handAdd()->setText(formatUserNumber(0.5, 1));
    // The row edited here sets the step of code 5, while code 1 keeps the default step.
    d.steps()->item(2, 1)->setText(formatUserNumber(0.001, 3));
    const auto got = d.settings();
    ASSERT_TRUE(got);
    // Exact equality holds because each value is parsed back from the text formatUserNumber wrote
    // in the user's locale.
    EXPECT_EQ(got->capacity, 2500.5);
    EXPECT_EQ(got->split, lotexa::MixSplit::FullAndRemainder);
    EXPECT_EQ(got->handAddBelow, 0.5);
    EXPECT_EQ(got->stepOf(5), 0.001);
    EXPECT_EQ(got->stepOf(1), s.defaultStep);
}

}  // namespace
}  // namespace vexa::test
