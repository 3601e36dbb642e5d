/*
 * Records changes to a workspace database as undoable steps. A SQLite session follows the tables
 * that have a primary key as a changeset, while tables without one are kept as whole text images
 * and compared at each take(). take() closes the current step and starts a fresh session. undo()
 * and redo() apply a step inside a savepoint, inverted or as recorded, with recording paused, then
 * resume recording and reread the images. The State is shared with the connection's close hook
 * through a weak pointer, so either side may go first. describeChanges reads a step without
 * applying it, to report what it touched.
 */
#include "store/undo_journal.h"

#include "store/sqlite_db.h"

// The session extension is in Debian's SQLite; its declarations come with these two.
#define SQLITE_ENABLE_SESSION 1
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <stdexcept>

namespace vexa {

// Shared with the beforeClose hook. db and session are null once detached, which is what
// attached() tests.
struct UndoJournal::State {
    sqlite3* db = nullptr;
    sqlite3_session* session = nullptr;
    // Tables without a key: how to read one whole, and how it stood at the last take().
    std::map<std::string, std::string> imageSql;
    std::map<std::string, std::vector<std::string>> images;

    // Replaces any session with a new one attached to every table of "main" (a null table name),
    // so each take() starts an empty step. While detached, no session is made.
    void startSession() {
        if (session) sqlite3session_delete(session);
        session = nullptr;
        if (!db) return;
        if (sqlite3session_create(db, "main", &session) != SQLITE_OK ||
            sqlite3session_attach(session, nullptr) != SQLITE_OK)
            throw std::runtime_error("No se pueden registrar los cambios para deshacerlos.");
    }
    // Deletes the session before the connection goes and clears db, so a later startSession does
    // nothing.
    void detach() {
        if (session) sqlite3session_delete(session);
        session = nullptr;
        db = nullptr;
    }
};

namespace {

// One text per row from the first field, in the query's order.
std::vector<std::string> readImage(Database& db, const std::string& sql) {
    std::vector<std::string> rows;
    Statement st = db.prepare(sql);
    while (st.step()) rows.push_back(st.getText(0));
    return rows;
}

}  // namespace

// A changeset that fails to open is skipped, leaving only the image part of the description.
WorkspaceChanges describeChanges(const UndoStep& step) {
    WorkspaceChanges c;
    if (!step.changeset.empty()) {
        sqlite3_changeset_iter* it = nullptr;
        if (sqlite3changeset_start(&it, int(step.changeset.size()),
                                   const_cast<char*>(step.changeset.data())) == SQLITE_OK) {
            while (sqlite3changeset_next(it) == SQLITE_ROW) {
                const char* table = nullptr;
                int columns = 0, op = 0, indirect = 0;
                if (sqlite3changeset_op(it, &table, &columns, &op, &indirect) != SQLITE_OK) break;
                const std::string t = table;
                c.tables.insert(t);
                // The key's columns: a deleted row has only its old values.
                auto key = [&](int column) -> int32_t {
                    sqlite3_value* v = nullptr;
                    if (op == SQLITE_DELETE) {
                        sqlite3changeset_old(it, column, &v);
                    } else {
                        sqlite3changeset_new(it, column, &v);
                        // In an update, an unchanged column such as the key has no new value, so
                        // the old one is read instead.
                        if (!v) sqlite3changeset_old(it, column, &v);
                    }
                    // A missing value reads as 0, and the key is cut to 32 bits.
                    return v ? int32_t(sqlite3_value_int64(v)) : 0;
                };
                // In Val the first two key columns are the ingredient and the nutrient; in the
                // formula tables the first is the formula.
                if (t == "Val") {
                    c.ingredients.insert(key(0));
                    c.nutrients.insert(key(1));
                } else if (t == "RIn" || t == "RNu" || t == "RRN" || t == "LR") {
                    c.formulas.insert(key(0));
                }
            }
            sqlite3changeset_finalize(it);
        }
    }
    // The member tables' images: the groups of the rows that came or went.
    for (size_t i = 0; i < step.before.size() && i < step.after.size(); ++i) {
        c.tables.insert(step.before[i].table);
        // Counted, not just seen: a table without a key may hold a row twice.
        std::map<std::string, int> count;
        // A row held twice before and once after counts -1, so its group is reported even though
        // comparing sets would see no change.
        for (const std::string& row : step.before[i].rows) --count[row];
        for (const std::string& row : step.after[i].rows) ++count[row];
        // The group is the leading number of the row text: atol stops at the first comma, so
        // "12,'x'" gives 12.
        for (const auto& [row, n] : count)
            if (n != 0) c.groups.insert(int32_t(std::atol(row.c_str())));
    }
    return c;
}

// Images are read before the session starts, so they hold the state the first step begins from.
UndoJournal::UndoJournal(Database& db) : db_(db), state_(std::make_shared<State>()) {
    state_->db = db.handle();
    // The tables SQLite's sessions cannot follow (no primary key) are kept as images.
    Statement tables = db.prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
        "ORDER BY name");
    while (tables.step()) {
        const std::string t = tables.getText(0);
        Statement cols = db.prepare("SELECT name, pk FROM pragma_table_info(:T) ORDER BY cid");
        cols.bind("T", t);
        std::string select;
        bool keyed = false;
        while (cols.step()) {
            // pk is positive for each primary-key column, and any such column means the session
            // follows the table.
            keyed = keyed || cols.getInt(1) > 0;
            // A row becomes its quoted fields joined by commas, for example 3,'O''Neil', which
            // apply() pastes into VALUES (...).
            select += std::string(select.empty() ? "" : " || ',' || ") + "quote(\"" +
                      cols.getText(0) + "\")";
        }
        // A table with no columns read gets no image.
        if (keyed || select.empty()) continue;
        state_->imageSql[t] = "SELECT " + select + " FROM \"" + t + "\" ORDER BY rowid";
        state_->images[t] = readImage(db, state_->imageSql[t]);
    }
    state_->startSession();
    std::weak_ptr<State> weak = state_;
    // The weak pointer never keeps State alive, and once the journal is gone the hook does
    // nothing.
    db.beforeClose([weak](sqlite3*) {
        if (auto s = weak.lock()) s->detach();
    });
}

UndoJournal::~UndoJournal() {
    state_->detach();
}

bool UndoJournal::attached() const {
    return state_->session != nullptr;
}

// Gives nullopt when detached, or when neither the changeset nor any image changed since the last
// take.
std::optional<UndoStep> UndoJournal::take() {
    if (!attached()) return std::nullopt;
    UndoStep step;
    int size = 0;
    void* bytes = nullptr;
    if (sqlite3session_changeset(state_->session, &size, &bytes) != SQLITE_OK)
        throw std::runtime_error("No se pudieron leer los cambios para deshacerlos.");
    if (size > 0) step.changeset.assign(static_cast<const char*>(bytes), size_t(size));
    sqlite3_free(bytes);
    // The new session starts right after the changeset is read, so the next step holds only later
    // changes. Each image is then compared with the current rows and replaced by them.
    state_->startSession();
    for (auto& [table, image] : state_->images) {
        std::vector<std::string> now = readImage(db_, state_->imageSql[table]);
        if (now == image) continue;
        step.before.push_back({table, image});
        step.after.push_back({table, now});
        image = std::move(now);
    }
    if (step.changeset.empty() && step.before.empty()) return std::nullopt;
    return step;
}

void UndoJournal::undo(const UndoStep& step) {
    apply(step, true);
}

void UndoJournal::redo(const UndoStep& step) {
    apply(step, false);
}

// Recording is off during the apply, so the undo or redo itself never becomes a step.
void UndoJournal::apply(const UndoStep& step, bool backwards) {
    if (!attached()) throw std::runtime_error("El espacio de trabajo ya no está abierto.");
    sqlite3* db = state_->db;
    sqlite3session_enable(state_->session, 0);
    bool conflict = false;
    auto restart = [&] {
        sqlite3session_enable(state_->session, 1);
        for (auto& [table, image] : state_->images) image = readImage(db_, state_->imageSql[table]);
    };
    // The savepoint makes the changeset and the images apply together or not at all, nested inside
    // any open Transaction.
    db_.exec("SAVEPOINT undo_step");
    try {
        if (!step.changeset.empty()) {
            int size = int(step.changeset.size());
            void* changes = const_cast<char*>(step.changeset.data());
            void* inverted = nullptr;
            if (backwards) {
                if (sqlite3changeset_invert(size, changes, &size, &inverted) != SQLITE_OK)
                    throw std::runtime_error("No se pudo preparar el cambio.");
                changes = inverted;
            }
            // Any conflict (a row no longer as recorded) aborts the whole apply. The flag tells
            // that case apart from other errors.
            const int rc = sqlite3changeset_apply(
                db, size, changes, nullptr,
                [](void* ctx, int, sqlite3_changeset_iter*) {
                    *static_cast<bool*>(ctx) = true;
                    return SQLITE_CHANGESET_ABORT;
                },
                &conflict);
            sqlite3_free(inverted);
            if (rc != SQLITE_OK || conflict)
                throw std::runtime_error(conflict ? "los datos cambiaron desde entonces"
                                                  : std::string(sqlite3_errstr(rc)));
        }
        // Each image table is emptied and refilled from the saved row texts of the chosen side.
        for (const UndoStep::TableImage& image : backwards ? step.before : step.after) {
            db_.exec("DELETE FROM \"" + image.table + "\"");
            for (const std::string& row : image.rows)
                db_.exec("INSERT INTO \"" + image.table + "\" VALUES (" + row + ")");
        }
        db_.exec("RELEASE undo_step");
    } catch (const std::exception& e) {
        try {
            // Errors from rolling back are swallowed so that the first cause is the one reported.
            db_.exec("ROLLBACK TO undo_step");
            db_.exec("RELEASE undo_step");
        } catch (const std::exception&) {
        }
        // Recording resumes and the images are reread on both paths, so the next take() compares
        // against the data as it now stands.
        restart();
        throw std::runtime_error(std::string("No se pudo ") + (backwards ? "deshacer" : "rehacer") +
                                 " el cambio: " + e.what() + ". Los datos quedan como estaban.");
    }
    restart();
}

}  // namespace vexa
