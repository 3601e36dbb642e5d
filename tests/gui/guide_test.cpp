// The user guide as the program reaches it: every link of the guide lands on a section that
// exists, every section F1 can open is there, and F1 in each window opens the guide at that
// window's section.
#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QFileInfo>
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

// The pictures the guide shows are there, and each was made from its windows' sources as they
// are now (scripts/guide_screenshots.sh stamps them; img/fuentes.txt says which windows each
// shows).
TEST(Guide, EveryPictureIsThereAndMadeFromItsWindowsAsTheyAre) {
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
    auto lines = [](const QString& file) {
        QFile f(file);
        QStringList out;
        if (f.open(QIODevice::ReadOnly))
            for (const QString& l : QString::fromUtf8(f.readAll()).split('\n'))
                if (!l.trimmed().isEmpty() && !l.startsWith('#')) out << l.trimmed();
        return out;
    };
    QMap<QString, QString> stamps;
    for (const QString& l : lines(source + "/docs/guia/img/sellos.txt"))
        stamps[l.section(' ', 0, 0)] = l.section(' ', 1, 1);
    QSet<QString> shown;
    for (const QString& l : lines(source + "/docs/guia/img/fuentes.txt")) {
        const QStringList words = l.split(' ', Qt::SkipEmptyParts);
        const QString picture = words.front();
        shown << picture;
        EXPECT_TRUE(pictures.contains(picture)) << picture.toStdString();
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (int i = 1; i < words.size(); ++i) {
            QFile f(source + "/" + words[i]);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << words[i].toStdString();
            hash.addData(f.readAll());
        }
        EXPECT_EQ(stamps.value(picture).toStdString(), hash.result().toHex().toStdString())
            << picture.toStdString() << " was made before its windows last changed: run "
            << "scripts/guide_screenshots.sh";
    }
    // every picture of a window is listed with its sources
    for (const char* p : {"ventana-principal.png", "resultados.png", "analisis-parametrico.png",
                          "grupo-comparacion.png", "mezclas.png"})
        EXPECT_TRUE(shown.contains(p)) << p;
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
