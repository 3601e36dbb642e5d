// The user guide as the program reaches it: every link of the guide lands on a section that
// exists, every section F1 can open is there, and F1 in each window opens the guide at that
// window's section.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "sample_app_fixture.h"
#include "shell/command_module.h"
#include "shell/help_guide.h"
#include "test_paths.h"

namespace vexa::test {

namespace {

// The guide as built beside the programs (the source with its version filled in).
QString builtGuide() {
    QFile f(helpGuide(QFileInfo(VEXA_CLI_PATH).absolutePath()));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QSet<QString> sectionsOf(const QString& html) {
    QSet<QString> ids;
    for (const auto& m : QRegularExpression(R"re(id="([^"]+)")re").globalMatch(html))
        ids << m.captured(1);
    return ids;
}

}  // namespace

TEST(Guide, EveryLinkAndEveryF1SectionLandsOnASectionThatExists) {
    const QString html = builtGuide();
    ASSERT_FALSE(html.isEmpty());
    const QSet<QString> ids = sectionsOf(html);
    int links = 0;
    for (const auto& m : QRegularExpression(R"re(href="#([^"]+)")re").globalMatch(html)) {
        ++links;
        EXPECT_TRUE(ids.contains(m.captured(1))) << m.captured(1).toStdString();
    }
    EXPECT_GT(links, 40);
    for (const QString& anchor : helpAnchors())
        EXPECT_TRUE(ids.contains(anchor)) << anchor.toStdString();
    for (int context : {1, 2, 4, 5, 8, 10, 11, 12, 13})
        EXPECT_NE(helpAnchorForContext(context), "contenido") << context;
    // Every task the program has, a chapter of its own in the contents.
    for (const char* id :
         {"formular", "infactible", "sensibilidad", "relaciones", "grupo", "mezclas", "reportes",
          "estado", "primer-dia", "lotexa", "importar", "parametrico"})
        EXPECT_TRUE(html.contains(QString("<li><a href=\"#%1\">").arg(id))) << id;
}

// The pictures the guide shows are there, and none is older than the last change of the
// window it shows (scripts/guide_screenshots.sh makes them again).
TEST(Guide, EveryPictureIsThereAndNoOlderThanItsWindow) {
    const QString html = builtGuide();
    const QString source = VEXA_SOURCE_DIR;
    QStringList pictures;
    for (const auto& m : QRegularExpression(R"re(<img src="img/([^"]+)")re").globalMatch(html))
        pictures << m.captured(1);
    ASSERT_FALSE(pictures.isEmpty());
    const QString built = QFileInfo(helpGuide(QFileInfo(VEXA_CLI_PATH).absolutePath())).path();
    for (const QString& p : pictures) {
        EXPECT_TRUE(QFileInfo::exists(source + "/docs/guia/img/" + p)) << p.toStdString();
        EXPECT_TRUE(QFileInfo::exists(built + "/img/" + p)) << p.toStdString();
    }
    // When each was last committed, against the windows it shows.
    auto committed = [&](const QString& file) -> qint64 {
        QProcess git;
        git.start("git", {"-C", source, "log", "-1", "--format=%ct", "--", file});
        if (!git.waitForFinished(10000) || git.exitCode() != 0) return -1;
        return git.readAllStandardOutput().trimmed().toLongLong();
    };
    const std::vector<std::pair<QString, QStringList>> shows = {
        {"ventana-principal.png",
         {"src/shell/main_window.cpp", "src/workflows/formulas_window.cpp"}},
        {"insumos.png", {"src/catalog/ingredients_window.cpp", "src/catalog/list_window.cpp"}},
        {"valores.png", {"src/catalog/value_windows.cpp"}},
        {"mezclas.png", {"src/workflows/mix_windows.cpp"}},
        {"resultados.png", {"src/workflows/formula_window.cpp"}},
        {"grupo-comparacion.png",
         {"src/store/group_run.cpp", "src/workflows/group_run_dialog.cpp"}},
        {"resultados-anteriores.png", {"src/workflows/formula_window.cpp"}},
        {"analisis-parametrico.png",
         {"src/workflows/parametric_window.cpp", "src/workflows/parametric_charts.cpp"}},
        {"restricciones-anteriores.png",
         {"src/workflows/formula_window.cpp", "src/workflows/formula_window_ratios.cpp"}},
    };
    for (const auto& [picture, windows] : shows) {
        EXPECT_TRUE(pictures.contains(picture)) << picture.toStdString();
        const qint64 made = committed("docs/guia/img/" + picture);
        if (made <= 0) continue;  // not committed yet, or no repository: nothing to compare
        for (const QString& w : windows)
            EXPECT_GE(made, committed(w))
                << picture.toStdString() << " is older than " << w.toStdString()
                << ": run scripts/guide_screenshots.sh";
    }
}

using GuideF1 = SampleApp;

TEST_F(GuideF1, F1OpensTheGuideAtTheSectionOfTheWindowInFront) {
    MainWindow& w = start();
    CommandModule& cm = w.commands();
    cm.programFolder = QFileInfo(VEXA_CLI_PATH).absolutePath();
    std::vector<QUrl> opened;
    helpOpener() = [&](const QUrl& u) {
        opened.push_back(u);
        return true;
    };
    const QSet<QString> ids = sectionsOf(builtGuide());
    const std::vector<std::pair<const char*, QString>> windows = {
        {"acNut", "nutrientes"}, {"acIns", "insumos"},  {"acCN", "valores"},
        {"acCxN", "valores"},    {"acPrec", "valores"}, {"acRel", "relaciones"},
        {"acCat", "listas"},     {"acLR", "formular"},  {"acMM", "mezclas"},
    };
    for (const auto& [command, section] : windows) {
        SCOPED_TRACE(command);
        cm.action(command)->trigger();
        settle();
        EXPECT_EQ(cm.helpSectionOfActiveWindow(), section);
        QTest::keyClick(w.mdiArea()->activeSubWindow()->widget(), Qt::Key_F1);
        settle();
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back().fragment(), section);
        EXPECT_TRUE(ids.contains(section));
    }
    FormulaWindow* f = openFormula(w, 1, 1);
    ASSERT_NE(f, nullptr);
    QTest::keyClick(f, Qt::Key_F1);
    settle();
    EXPECT_EQ(opened.back().fragment(), "formular");
    EXPECT_TRUE(dialogs.errors.empty());
    helpOpener() = [](const QUrl&) { return true; };
}

}  // namespace vexa::test
