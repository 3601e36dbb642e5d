// What the main window tells of the workspace: its title marks unsaved changes until they are
// saved, "Guardar" has a key of its own, and "Sistema" lists the workspaces opened last,
// newest first, dropping one that no longer exists with a word to the user.
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <deque>
#include <fstream>

#include "catalog/qt_dialogs.h"
#include "gui_fixture.h"
#include "shell/application.h"
#include "store/ini_file.h"
#include "store/recent_files.h"
#include "store/sample_workspace.h"

namespace vexa::test {

namespace fs = std::filesystem;

namespace {

// File choosers answered by the test; messages noted instead of shown.
class NotedDialogs : public QtDialogs {
public:
    std::deque<std::string> files;
    std::vector<std::string> infos, errors;
    std::optional<std::string> chooseFile(const FileChoice&) override {
        if (files.empty()) return std::nullopt;
        std::string f = files.front();
        files.pop_front();
        return f;
    }
    void showInfo(const std::string& text) override { infos.push_back(text); }
    void showError(const std::string& text) override { errors.push_back(text); }
};

class WorkspaceState : public ::testing::Test {
protected:
    void SetUp() override {
        docs = fs::path(tmp.path().toStdString()) / "Documentos";
        fs::create_directories(docs);
        setDialogs(&dialogs);
        app = std::make_unique<VexaApp>(AppFolders{docs, docs / "VEXA.INI"});
        app->createSampleIfFirstStart();
        EXPECT_TRUE(app->openStartupWorkspace({}));
        first = app->workspace().currentFile();
        w = &app->createMainWindow();
        w->show();
        settle();
    }
    void TearDown() override {
        app->shutdown();
        app.reset();
        setDialogs(nullptr);
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // The "Sistema" menu's entries of recent workspaces, as it shows them when opened.
    QStringList recentEntries() {
        QMenu* menu = w->menu("&Sistema");
        emit menu->aboutToShow();
        QStringList out;
        for (QAction* a : w->recentFileActions())
            if (!a->isSeparator()) out << a->text();
        return out;
    }
    QAction* recentEntry(const QString& fileName) {
        recentEntries();
        for (QAction* a : w->recentFileActions())
            if (a->text().contains(" " + fileName + "  (")) return a;
        return nullptr;
    }

    QTemporaryDir tmp;
    fs::path docs;
    NotedDialogs dialogs;
    std::unique_ptr<VexaApp> app;
    MainWindow* w = nullptr;
    std::string first;
};

}  // namespace

TEST_F(WorkspaceState, TheTitleMarksUnsavedChangesUntilTheyAreSaved) {
    EXPECT_TRUE(w->windowTitle().contains("[*]"));
    EXPECT_FALSE(w->isWindowModified());
    // A change through the catalogue's store, as every window makes them.
    app->workspace().database()->exec("UPDATE Ins SET Nombre = 'Maíz nuevo' WHERE Codigo = 1");
    catalogContext().markModified();
    EXPECT_TRUE(w->isWindowModified());
    QAction* save = w->commands().action("acGuardar");
    EXPECT_EQ(save->shortcut(), QKeySequence("Ctrl+Shift+G"));
    // A key no other command has (Ctrl+S stays "Salir").
    for (QAction* a : w->findChildren<QAction*>())
        if (a != save) EXPECT_NE(a->shortcut(), save->shortcut()) << a->text().toStdString();
    EXPECT_EQ(w->commands().action("acSalir")->shortcut(), QKeySequence("Ctrl+S"));
    save->trigger();
    EXPECT_FALSE(app->workspace().modified());
    EXPECT_FALSE(w->isWindowModified());
}

TEST_F(WorkspaceState, RecentWorkspacesAreListedNewestFirstAndAMissingOneIsDropped) {
    const fs::path other = fs::path(first).parent_path() / "Otra.vxf";
    app->workspace().vxf().CrearVXF(
        other, [](Database& db, TDBDef& def) { fillSampleWorkspace(db, def); });
    const QString firstName = QString::fromStdString(fs::path(first).filename().string());
    ASSERT_EQ(recentEntries().size(), 1);
    EXPECT_TRUE(recentEntries()[0].startsWith("&1 " + firstName))
        << recentEntries()[0].toStdString();

    dialogs.files = {other.string()};
    w->commands().action("acAbrir")->trigger();
    ASSERT_EQ(app->workspace().currentFile(), other.string());
    QStringList entries = recentEntries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].startsWith("&1 Otra.vxf")) << entries[0].toStdString();
    EXPECT_TRUE(entries[1].startsWith("&2 " + firstName)) << entries[1].toStdString();

    // Back to the first one from the list; it comes first again.
    QAction* back = recentEntry(firstName);
    ASSERT_TRUE(back);
    back->trigger();
    EXPECT_EQ(app->workspace().currentFile(), first);
    EXPECT_TRUE(recentEntries()[0].startsWith("&1 " + firstName));

    // A workspace deleted since: the user is told, it leaves the list, nothing else changes.
    fs::remove(other);
    QAction* gone = recentEntry("Otra.vxf");
    ASSERT_TRUE(gone);
    gone->trigger();
    ASSERT_EQ(dialogs.infos.size(), 1u);
    EXPECT_NE(dialogs.infos[0].find("ya no existe"), std::string::npos) << dialogs.infos[0];
    EXPECT_EQ(app->workspace().currentFile(), first);
    EXPECT_EQ(LoadRecentFiles(docs / "VEXA.INI"), std::vector<std::string>{first});
    EXPECT_EQ(recentEntries().size(), 1);
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST(RecentFiles, NewestFirstOnceEachAtMostEight) {
    std::vector<std::string> l;
    for (int i = 1; i <= 10; ++i) l = withRecentFile(l, "/d/f" + std::to_string(i) + ".vxf");
    ASSERT_EQ(l.size(), kRecentFiles);
    EXPECT_EQ(l.front(), "/d/f10.vxf");
    EXPECT_EQ(l.back(), "/d/f3.vxf");
    // Opened again under another spelling of its path: it moves up, not in twice.
    l = withRecentFile(l, "/d/x/../f5.vxf");
    EXPECT_EQ(l.size(), kRecentFiles);
    EXPECT_EQ(l.front(), "/d/x/../f5.vxf");
    EXPECT_EQ(std::count_if(l.begin(), l.end(),
                            [](const std::string& f) { return f.find("f5") != std::string::npos; }),
              1);
    EXPECT_EQ(withoutRecentFile(l, "/d/f10.vxf").size(), kRecentFiles - 1);
    // Kept in the settings file without touching its other lines.
    QTemporaryDir dir;
    const fs::path ini = fs::path(dir.path().toStdString()) / "VEXA.INI";
    {
        std::ofstream out(ini);
        out << "[User]\r\nNombre=Ana\r\n";
    }
    SaveRecentFiles(ini, {"/d/a.vxf", "/d/b.vxf"});
    EXPECT_EQ(LoadRecentFiles(ini), (std::vector<std::string>{"/d/a.vxf", "/d/b.vxf"}));
    SaveRecentFiles(ini, {"/d/b.vxf"});
    EXPECT_EQ(LoadRecentFiles(ini), std::vector<std::string>{"/d/b.vxf"});
    EXPECT_EQ(IniFile::load(ini).readString("User", "Nombre"), "Ana");
}

}  // namespace vexa::test
