// Undo and redo put the workspace's rows back exactly: a table of changes of every kind made
// on the sample workspace, each undone and redone and the whole database compared row by row;
// a step that no longer applies is refused whole; a closed connection lets the journal go.
#include "sample_fixture.h"

#include "store/undo_journal.h"

#include <functional>

namespace vexa {
namespace {

// Every row of every table, in a fixed order.
std::string everything(Database& db) {
    std::string out;
    Statement tables = db.prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
        "ORDER BY name");
    while (tables.step()) {
        const std::string t = tables.getText(0);
        Statement cols = db.prepare(
            "SELECT group_concat('quote(\"' || name || '\")', ' || \"|\" || ') "
            "FROM pragma_table_info(:T)");
        cols.bind("T", t);
        cols.step();
        Statement rows =
            db.prepare("SELECT " + cols.getText(0) + " AS r FROM \"" + t + "\" ORDER BY r");
        out += "[" + t + "]\n";
        while (rows.step()) out += rows.getText(0) + "\n";
    }
    return out;
}

TEST(UndoJournal, EveryKindOfChangeIsUndoneAndRedoneExactly) {
    struct Case {
        const char* change;
        const char* sql;
    };
    const Case cases[] = {
        {"a value", "UPDATE Val SET Valor = Valor + 1 WHERE Ins = 1 AND Nut = 1"},
        {"a new ingredient with values",
         "INSERT INTO Ins (Codigo, Nombre) VALUES (900, 'Nuevo'); "
         "INSERT INTO Val (Ins, Nut, Valor) SELECT 900, Codigo, 0 FROM Nut"},
        {"an ingredient deleted with its values and restrictions",
         "DELETE FROM Val WHERE Ins = 2; DELETE FROM RIn WHERE CNI = 2; DELETE FROM Ins WHERE "
         "Codigo = 2"},
        {"a restriction edited", "UPDATE RNu SET Min = 24, Max = NULL WHERE LR = 1 AND CNI = 5"},
        {"a restriction deleted", "DELETE FROM RNu WHERE LR = 1 AND CNI = 5"},
        {"a nutrient renamed", "UPDATE Nut SET Nombre = 'Proteína total' WHERE Codigo = 5"},
        {"group members (a table without a key)",
         "DELETE FROM EI WHERE rowid = (SELECT min(rowid) FROM EI); INSERT INTO EN (Cat, CNI) "
         "VALUES (1, 2)"},
        {"a formula's results",
         "UPDATE RIn SET Resul = 12.5 WHERE LR = 1; UPDATE LR SET Valor "
         "= 0.5, Ultima = '2026-12-12 10:00:00' WHERE Codigo = 1"},
    };
    vexa::testing::SampleDatabase s;
    UndoJournal journal(s.db);
    EXPECT_FALSE(journal.take());  // nothing yet
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const std::string before = everything(s.db);
        s.db.exec("BEGIN");
        s.db.exec(c.sql);
        s.db.exec("COMMIT");
        const std::string after = everything(s.db);
        ASSERT_NE(after, before);
        const std::optional<UndoStep> step = journal.take();
        ASSERT_TRUE(step);
        EXPECT_FALSE(journal.take());  // taken once
        journal.undo(*step);
        EXPECT_EQ(everything(s.db), before);
        journal.redo(*step);
        EXPECT_EQ(everything(s.db), after);
        journal.undo(*step);
        EXPECT_EQ(everything(s.db), before);
        // Undoing and redoing are not steps of their own.
        EXPECT_FALSE(journal.take());
    }
}

TEST(UndoJournal, EachStepSaysWhatItChangedForTheWindows) {
    vexa::testing::SampleDatabase s;
    UndoJournal journal(s.db);
    auto changesOf = [&](const char* sql) {
        s.db.exec(sql);
        const std::optional<UndoStep> step = journal.take();
        return step ? describeChanges(*step) : WorkspaceChanges{};
    };
    WorkspaceChanges c = changesOf("UPDATE Val SET Valor = Valor + 1 WHERE Ins = 3 AND Nut = 1");
    EXPECT_EQ(c.tables, std::set<std::string>{"Val"});
    EXPECT_EQ(c.ingredients, std::set<int32_t>{3});
    EXPECT_EQ(c.nutrients, std::set<int32_t>{1});
    EXPECT_TRUE(c.formulas.empty());
    c = changesOf(
        "DELETE FROM RNu WHERE LR = 2 AND CNI = 5; UPDATE LR SET Nombre = 'x' WHERE "
        "Codigo = 4");
    EXPECT_EQ(c.tables, (std::set<std::string>{"LR", "RNu"}));
    EXPECT_EQ(c.formulas, (std::set<int32_t>{2, 4}));
    c = changesOf("INSERT INTO EN (Cat, CNI) VALUES (2, 7)");
    EXPECT_EQ(c.tables, std::set<std::string>{"EN"});
    EXPECT_EQ(c.groups, std::set<int32_t>{2});
    EXPECT_TRUE(changesOf("SELECT 1").empty());
}

TEST(UndoJournal, AStepThatNoLongerAppliesIsRefusedWhole) {
    vexa::testing::SampleDatabase s;
    UndoJournal journal(s.db);
    s.db.exec("UPDATE Val SET Valor = 11 WHERE Ins = 1 AND Nut = 1");
    s.db.exec("UPDATE Val SET Valor = 22 WHERE Ins = 3 AND Nut = 1");
    const std::optional<UndoStep> step = journal.take();
    ASSERT_TRUE(step);
    // The second row changed again since: undoing would overwrite it.
    s.db.exec("UPDATE Val SET Valor = 33 WHERE Ins = 3 AND Nut = 1");
    journal.take();
    const std::string now = everything(s.db);
    try {
        journal.undo(*step);
        ADD_FAILURE() << "undone";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("No se pudo deshacer"), std::string::npos);
    }
    EXPECT_EQ(everything(s.db), now);  // not even the first row
    // A closed connection lets the journal go; it then refuses without touching anything.
    s.dm.reset();
    s.db.close();
    EXPECT_FALSE(journal.attached());
    EXPECT_FALSE(journal.take());
    EXPECT_THROW(journal.undo(*step), std::runtime_error);
}

}  // namespace
}  // namespace vexa
