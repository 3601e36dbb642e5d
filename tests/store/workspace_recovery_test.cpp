// A program killed with unsaved changes loses nothing: the next start offers them back, and
// each answer (recover, keep as a file, discard, later) does what it says and nothing more.
#include "lifecycle_fixture.h"

#include "store/workspace.h"
#include "store/workspace_files.h"
#include "store/schema.h"
#include "store/sqlite_db.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>

namespace vexa {
namespace {

namespace fs = std::filesystem;
using testing::addIngredient;
using testing::createAndOpen;
using testing::DocumentsFolder;
using testing::ScriptedUi;
using Answer = WorkspaceUi::RecoveryAnswer;

class RecoveringUi : public ScriptedUi {
public:
    std::deque<Answer> answers;  // unanswered: Later
    std::vector<std::string> offers;
    Answer askRecoverSession(const std::string& text) override {
        offers.push_back(text);
        if (answers.empty()) return Answer::Later;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
};

int64_t countNamed(Tdmvxf& w, const std::string& name) {
    auto st = w.db().prepare("select count(*) from Ins where Nombre = :N");
    st.bind("N", name);
    st.step();
    return st.getInt64(0);
}

// Count of an ingredient in a workspace file, read through a fresh open.
int64_t countInFile(const DocumentsFolder& docs, const fs::path& file, const std::string& name) {
    ScriptedUi ui;
    Tdmvxf w(docs.settings(), ui);
    w.setLockOnOpen(false);
    w.AbrirVXF(file);
    EXPECT_EQ(w.OpenStage, kStageOk) << (ui.errors.empty() ? "" : ui.errors.front());
    if (w.OpenStage != kStageOk) return -1;
    int64_t n = countNamed(w, name);
    w.CerrarVXF();
    return n;
}

// Opens `file` in another process, lets `work` change it and kills that process (SIGKILL)
// without a save or a close.
template <typename Work>
void killWhileOpen(const DocumentsFolder& docs, const fs::path& file, Work work) {
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        ScriptedUi ui;
        Tdmvxf w(docs.settings(), ui);
        w.AbrirVXF(file);
        if (w.OpenStage != kStageOk) ::_exit(3);
        work(w);
        ::raise(SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

fs::path newWorkspace(const DocumentsFolder& docs) {
    ScriptedUi ui;
    Tdmvxf w(docs.settings(), ui);
    auto file = createAndOpen(w, docs);
    addIngredient(w, "Maíz guardado");
    EXPECT_TRUE(w.GuardarVXF());
    EXPECT_TRUE(w.CerrarVXF());
    return file;
}

TEST(WorkspaceRecovery, EachAnswerToTheOfferDoesWhatItSays) {
    struct Case {
        Answer answer;
        bool open;          // the recovered workspace is open afterwards
        bool offeredAgain;  // the next start asks again
        bool keptFile;      // a separate file holds the changes
    };
    for (const Case c :
         {Case{Answer::Recover, true, false, false}, Case{Answer::KeepAsFile, false, false, true},
          Case{Answer::Discard, false, false, false}, Case{Answer::Later, false, true, false}}) {
        SCOPED_TRACE(int(c.answer));
        DocumentsFolder docs;
        const fs::path file = newWorkspace(docs);
        const std::string before = testing::bytesOf(file);
        killWhileOpen(docs, file, [](Tdmvxf& w) { addIngredient(w, "Sorgo sin guardar"); });

        {
            // A start in read-only mode leaves it for a start that may write.
            RecoveringUi readOnly;
            auto settings = docs.settings();
            settings.readOnly = true;
            Tdmvxf r(settings, readOnly);
            EXPECT_FALSE(r.OfrecerRecuperacion());
            EXPECT_TRUE(readOnly.offers.empty());
        }
        RecoveringUi ui;
        ui.answers = {c.answer};
        const fs::path kept = docs.vxf("Granja recuperada.vxf");
        ui.fileToChoose = kept;
        Tdmvxf w(docs.settings(), ui);
        EXPECT_EQ(w.OfrecerRecuperacion(), c.open);
        ASSERT_EQ(ui.offers.size(), 1u);
        EXPECT_NE(ui.offers[0].find("Se encontraron cambios sin guardar de una sesión anterior"),
                  std::string::npos);
        EXPECT_NE(ui.offers[0].find(file.string()), std::string::npos);
        // Whatever the answer, the user's file is as it was saved.
        EXPECT_EQ(testing::bytesOf(file), before);
        EXPECT_EQ(fs::exists(kept), c.keptFile);
        if (c.keptFile) {
            EXPECT_EQ(countInFile(docs, kept, "Sorgo sin guardar"), 1);
            EXPECT_EQ(ui.notices.size(), 1u);
        }
        if (c.open) {
            EXPECT_EQ(w.CurrentVXF, file);
            EXPECT_TRUE(w.DBModified);
            EXPECT_FALSE(w.readOnlyFile());
            EXPECT_EQ(countNamed(w, "Sorgo sin guardar"), 1);
            EXPECT_EQ(countNamed(w, "Maíz guardado"), 1);
            ASSERT_TRUE(w.GuardarVXF());
            ASSERT_TRUE(w.CerrarVXF());
            EXPECT_EQ(countInFile(docs, file, "Sorgo sin guardar"), 1);
        } else {
            EXPECT_FALSE(w.isOpen());
        }
        RecoveringUi next;
        Tdmvxf again(docs.settings(), next);
        EXPECT_FALSE(again.OfrecerRecuperacion());
        EXPECT_EQ(next.offers.size(), c.offeredAgain ? 1u : 0u);
        // Nothing is left behind once the user decided.
        if (!c.offeredAgain) {
            EXPECT_TRUE(fs::is_empty(docs.settings().workRoot));
        }
    }
}

TEST(WorkspaceRecovery, OnlyASessionWithChangesSinceItsLastSaveIsOffered) {
    struct Case {
        const char* what;
        void (*work)(Tdmvxf&);
        bool offered;
    };
    const Case cases[] = {
        {"opened, nothing changed", [](Tdmvxf&) {}, false},
        {"changed, then saved",
         [](Tdmvxf& w) {
             addIngredient(w, "Sorgo sin guardar");
             if (!w.GuardarVXF()) ::_exit(5);
         },
         false},
        {"only its description changed",
         [](Tdmvxf& w) {
             w.DBDef.Comentario = "Revisado";
             w.recordDBDef();
         },
         true},
        {"saved, then changed",
         [](Tdmvxf& w) {
             addIngredient(w, "Trigo guardado");
             if (!w.GuardarVXF()) ::_exit(5);
             addIngredient(w, "Sorgo sin guardar");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentsFolder docs;
        const fs::path file = newWorkspace(docs);
        killWhileOpen(docs, file, c.work);
        RecoveringUi ui;
        ui.answers = {Answer::Recover};
        Tdmvxf w(docs.settings(), ui);
        EXPECT_EQ(w.OfrecerRecuperacion(), c.offered);
        EXPECT_EQ(ui.offers.size(), c.offered ? 1u : 0u);
        // A folder with nothing unsaved is gone at the start, before any question.
        if (c.offered) {
            // The change that was not saved is back: the row, or the description.
            EXPECT_TRUE(countNamed(w, "Sorgo sin guardar") == 1 ||
                        w.DBDef.Comentario == "Revisado");
        } else {
            EXPECT_TRUE(fs::is_empty(docs.settings().workRoot));
        }
    }
}

// Killed in the middle of a commit (the file may not grow past a limit, and the system stops
// the program when a write would): the next start offers a sound database with every change
// committed before, without the half-written one.
TEST(WorkspaceRecovery, AKillInTheMiddleOfACommitLeavesTheWorkBeforeIt) {
    DocumentsFolder docs;
    const fs::path file = newWorkspace(docs);
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        ScriptedUi ui;
        Tdmvxf w(docs.settings(), ui);
        w.AbrirVXF(file);
        if (w.OpenStage != kStageOk) ::_exit(3);
        addIngredient(w, "Sorgo sin guardar");
        const auto size = fs::file_size(databaseFile(w.WorkDir));
        rlimit limit{rlim_t(size + 65536), rlim_t(size + 65536)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(4);
        Transaction tx(w.db());
        auto insert = w.db().prepare("insert into Ins (Nombre) values (:N)");
        for (int i = 0; i < 20000; ++i) {
            insert.bind("N", "Insumo de un lote muy grande " + std::to_string(i)).execute();
            insert.reset();
        }
        tx.commit();
        ::_exit(5);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;

    RecoveringUi ui;
    ui.answers = {Answer::Recover};
    Tdmvxf w(docs.settings(), ui);
    ASSERT_TRUE(w.OfrecerRecuperacion());
    EXPECT_FALSE(w.readOnlyFile()) << (ui.errors.empty() ? "" : ui.errors.front());
    EXPECT_EQ(countNamed(w, "Sorgo sin guardar"), 1);
    auto st = w.db().prepare("select count(*) from Ins where Nombre like 'Insumo de un lote%'");
    st.step();
    EXPECT_EQ(st.getInt64(0), 0);
    EXPECT_TRUE(w.GuardarVXF());
}

// Marks whose names point outside the working folders, or at a link, are left alone: a
// stray "....pid" once named the documents folder itself, which the start then removed.
TEST(WorkspaceRecovery, AMarkNeverLeadsOutsideTheWorkingFolders) {
    DocumentsFolder docs;
    const fs::path file = newWorkspace(docs);
    const fs::path root = docs.settings().workRoot;
    fs::create_directories(root);
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const fs::path elsewhere = docs.root / "Otra";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "datos") << "x";
    fs::create_directory_symlink(elsewhere, root / "Enlace.000");
    for (const char* mark : {"....pid", "...pid", ".Enlace.000.pid"})
        std::ofstream(root / mark) << child << "\n" << file.string() << "\n";
    RecoveringUi ui;
    Tdmvxf w(docs.settings(), ui);
    EXPECT_FALSE(w.OfrecerRecuperacion());
    EXPECT_TRUE(ui.offers.empty());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::exists(elsewhere / "datos"));
    EXPECT_TRUE(fs::exists(root));
}

// A session whose database was damaged is never saved as if sound, not even as a separate
// file: the user is told why and what to do, and it stays to be opened read-only.
TEST(WorkspaceRecovery, ADamagedSessionIsNotSavedApart) {
    DocumentsFolder docs;
    const fs::path file = newWorkspace(docs);
    killWhileOpen(docs, file, [](Tdmvxf& w) {
        for (int i = 0; i < 3000; ++i) addIngredient(w, "Insumo " + std::to_string(i));
    });
    for (const auto& e : fs::directory_iterator(docs.settings().workRoot)) {
        if (!fs::is_directory(e.path())) continue;
        std::fstream db(databaseFile(e.path()), std::ios::in | std::ios::out | std::ios::binary);
        db.seekg(0, std::ios::end);
        const std::streamoff size = db.tellg();
        db.seekp(size / 2 / 4096 * 4096);
        const std::string junk(64, '\xA5');
        db.write(junk.data(), std::streamsize(junk.size()));
    }
    RecoveringUi ui;
    ui.answers = {Answer::KeepAsFile, Answer::Recover};
    const fs::path kept = docs.vxf("Aparte.vxf");
    ui.fileToChoose = kept;
    {
        Tdmvxf w(docs.settings(), ui);
        EXPECT_FALSE(w.OfrecerRecuperacion());
    }
    EXPECT_FALSE(fs::exists(kept));
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find("están dañados"), std::string::npos) << ui.errors[0];
    // Still there for the next start (another process): recovered, it opens read-only.
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    for (const auto& e : fs::directory_iterator(docs.settings().workRoot)) {
        if (e.path().extension() != ".pid") continue;
        std::ifstream in(e.path());
        std::string pid, rest((std::istreambuf_iterator<char>(in.ignore(64, '\n'))), {});
        in.close();
        std::ofstream(e.path(), std::ios::trunc) << gone << '\n' << rest;
    }
    Tdmvxf w(docs.settings(), ui);
    ASSERT_TRUE(w.OfrecerRecuperacion());
    EXPECT_TRUE(w.readOnlyFile());
}

TEST(WorkspaceRecovery, AProcessThatEndedButWasNotCollectedNoLongerRuns) {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::usleep(100000);  // ended; its parent has not collected it yet
    EXPECT_FALSE(processRunning(child));
    EXPECT_TRUE(processRunning(::getpid()));
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(processRunning(child));
}

TEST(WorkspaceRecovery, ARecoveredSessionWhoseFileAnotherProgramHoldsIsSavedUnderAnotherName) {
    DocumentsFolder docs;
    const fs::path file = newWorkspace(docs);
    killWhileOpen(docs, file, [](Tdmvxf& w) { addIngredient(w, "Sorgo sin guardar"); });
    // Meanwhile another program opened the file.
    ScriptedUi otherUi;
    Tdmvxf other(docs.settings(), otherUi);
    other.AbrirVXF(file);
    ASSERT_EQ(other.OpenStage, kStageOk);

    RecoveringUi ui;
    ui.answers = {Answer::Recover};
    Tdmvxf w(docs.settings(), ui);
    ASSERT_TRUE(w.OfrecerRecuperacion());
    EXPECT_TRUE(w.readOnlyFile());
    EXPECT_EQ(countNamed(w, "Sorgo sin guardar"), 1);
    ui.answerYes = true;  // "¿Desea guardarla con otro nombre?"
    ui.fileToChoose = docs.vxf("Otra.vxf");
    ASSERT_TRUE(w.GuardarVXF());
    EXPECT_EQ(countInFile(docs, docs.vxf("Otra.vxf"), "Sorgo sin guardar"), 1);
}

// Kills at random moments of an editing session, each change acknowledged once committed;
// every next start offers the session back, and the recovered workspace holds at least every
// acknowledged change. VEXA_KILLS sets the number of kills (20 here, 100 for a longer run).
TEST(WorkspaceRecovery, NothingAcknowledgedIsLostWhenTheProgramIsKilled) {
    const char* env = std::getenv("VEXA_KILLS");
    const int kills = env ? std::max(1, std::atoi(env)) : 20;
    DocumentsFolder docs;
    const fs::path file = newWorkspace(docs);
    std::srand(unsigned(::getpid()));
    int64_t saved = 0;  // rows of the edits saved so far
    int offered = 0, lost = 0;
    for (int k = 0; k < kills; ++k) {
        int acks[2];
        ASSERT_EQ(::pipe(acks), 0);
        std::fflush(nullptr);
        pid_t child = ::fork();
        if (child == 0) {
            ::close(acks[0]);
            ScriptedUi ui;
            Tdmvxf w(docs.settings(), ui);
            w.AbrirVXF(file);
            if (w.OpenStage != kStageOk) ::_exit(3);
            // open: the kill is timed from here, so that a slow start (a loaded machine, a
            // sanitized build) does not make every kill land before the first change
            const int32_t ready = 0;
            if (::write(acks[1], &ready, sizeof ready) != sizeof ready) ::_exit(4);
            for (int32_t n = 1;; ++n) {
                addIngredient(w, "Edición " + std::to_string(n));
                if (::write(acks[1], &n, sizeof n) != sizeof n) ::_exit(4);
            }
        }
        ::close(acks[1]);
        int32_t n = 0, acked = 0;
        const bool opened = ::read(acks[0], &n, sizeof n) == ssize_t(sizeof n);
        if (opened) ::usleep(useconds_t(std::rand() % 100000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(opened) << "kill " << k << ": the workspace did not open";
        while (::read(acks[0], &n, sizeof n) == sizeof n) acked = n;
        ::close(acks[0]);

        RecoveringUi ui;
        ui.answers = {Answer::Recover};
        Tdmvxf w(docs.settings(), ui);
        const bool recovered = w.OfrecerRecuperacion();
        if (acked == 0 && !recovered) continue;  // killed before the first change
        offered += recovered;
        ASSERT_TRUE(recovered) << "kill " << k << " after " << acked << " changes";
        auto st = w.db().prepare("select count(*) from Ins where Nombre like 'Edición %'");
        st.step();
        const int64_t rows = st.getInt64(0);
        if (rows < saved + acked) ++lost;
        EXPECT_GE(rows, saved + acked) << "kill " << k;
        ASSERT_TRUE(w.GuardarVXF());
        ASSERT_TRUE(w.CerrarVXF());
        saved = rows;
    }
    std::printf("kills: %d  offered back: %d  with a change lost: %d\n", kills, offered, lost);
    EXPECT_EQ(lost, 0);
    EXPECT_GT(offered, kills / 2);
    EXPECT_TRUE(fs::is_empty(docs.settings().workRoot));
}

}  // namespace
}  // namespace vexa
