#pragma once
// What makes "Deshacer" and "Rehacer" exact: every change the program writes into the open
// workspace is recorded row by row (SQLite's session extension, on every table with a
// primary key) and taken as one step at a time; the group member tables, which have no key,
// are kept whole when they change. A step undone puts every row back as it was; redone, as
// it was after. A step that no longer applies (the rows changed since) is refused whole.
#include <memory>
#include <optional>
#include <set>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

class Database;

struct UndoStep {
    std::string changeset;  // the session's changes, in its own format
    // Tables without a key, as they stood before and after the step (rows as SQL literals).
    struct TableImage {
        std::string table;
        std::vector<std::string> rows;
    };
    std::vector<TableImage> before, after;
};

// What a step changed, as the windows care about it: the one typed notification every open
// window listens to after each command, each undo and each redo.
struct WorkspaceChanges {
    std::set<std::string> tables;   // every table with a changed row
    std::set<int32_t> ingredients;  // whose values changed (Val)
    std::set<int32_t> nutrients;    // whose values changed (Val): prices are the price item
    std::set<int32_t> formulas;     // whose row, restrictions or results changed
    std::set<int32_t> groups;       // whose members changed (EN, EI)
    bool empty() const { return tables.empty(); }
    bool touches(const std::string& table) const { return tables.count(table) > 0; }
};
WorkspaceChanges describeChanges(const UndoStep& step);

class UndoJournal {
public:
    // Starts recording every change made through `db`'s connection; throws std::runtime_error
    // when the connection cannot record (an SQLite without the session extension).
    explicit UndoJournal(Database& db);
    ~UndoJournal();
    UndoJournal(const UndoJournal&) = delete;
    UndoJournal& operator=(const UndoJournal&) = delete;

    // The changes since the last call, as one step; none when nothing changed.
    std::optional<UndoStep> take();
    // Put back the rows as the step found them / left them, in one transaction. Changes made
    // since the last take() are taken first (so they are not lost). Throws std::runtime_error
    // (in Spanish) when the database refused or the rows have changed since: nothing applied.
    void undo(const UndoStep& step);
    void redo(const UndoStep& step);
    bool attached() const;

private:
    struct State;
    void apply(const UndoStep& step, bool backwards);
    Database& db_;
    std::shared_ptr<State> state_;
};

}  // namespace vexa
