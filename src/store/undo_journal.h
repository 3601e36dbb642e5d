#pragma once
// What makes "Deshacer" and "Rehacer" exact: every change the program writes into the open
// workspace is recorded row by row (SQLite's session extension, on every table with a
// primary key) and taken as one step at a time; the group member tables, which have no key,
// are kept whole when they change. A step undone puts every row back as it was; redone, as
// it was after. A step that no longer applies (the rows changed since) is refused whole.
#include <memory>
#include <optional>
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
