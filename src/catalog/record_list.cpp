/*
 * Keeps a catalogue query's result in memory as rows with a current index, and writes changes back
 * through the list's update statements. open, reopen and refusedWrite all read through load, which
 * replaces fields_ and rows_ but leaves state_ and current_ to the caller. edit and insert fill
 * buffer_; post and remove run their statement and the dependent-row hooks inside one Transaction
 * while HeldModified holds back the store's own modified reports, then patch rows_ in place
 * instead of reading again. A refused write instead reloads from the database and shows the error.
 * atomically nests through batch_ so the workspace is marked modified once, at the outermost
 * commit, and every change of rows or state ends in changed().
 */
#include "catalog/record_list.h"

#include <algorithm>
#include <QString>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <sstream>
#include <stdexcept>

#include "catalog/catalog_context.h"
#include "catalog/dialogs.h"
#include "catalog/requests.h"
#include "store/tdm.h"

namespace vexa {

namespace {

// Lowers byte by byte; used for the case-insensitive matching of field names, table words and sort
// directions.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// While a change is being written the services' own "modified" reports are held back: the
// list marks the workspace once the change is committed, and not at all when it is refused.
class HeldModified {
public:
    // The saved callback is put back by the destructor, so it is restored on every way out of the
    // scope, including an exception that rolls the transaction back; copying is deleted so it is
    // restored only once.
    HeldModified() : dm_(catalogContext().dm) {
        if (dm_) {
            saved_ = std::move(dm_->onModified);
            dm_->onModified = [] {};
        }
    }
    ~HeldModified() {
        if (dm_) dm_->onModified = std::move(saved_);
    }
    HeldModified(const HeldModified&) = delete;
    HeldModified& operator=(const HeldModified&) = delete;

private:
    Tdm* dm_;
    std::function<void()> saved_;
};

// Strips spaces and tabs only: "  Nombre desc " becomes "Nombre desc", and an all-blank item
// becomes empty.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// A static NULL lets value() return a reference for an unknown field or a row out of range.
const SqlValue kNull{};

}  // namespace

// NULL gives an empty string; a double uses the stream's default six significant digits, so
// 0.1234567 becomes "0.123457".
std::string toText(const SqlValue& v) {
    if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
    if (std::holds_alternative<int64_t>(v)) return std::to_string(std::get<int64_t>(v));
    if (std::holds_alternative<double>(v)) {
        std::ostringstream os;
        os << std::get<double>(v);
        return os.str();
    }
    return {};
}

// NULL and unparsable text give def. from_chars accepts neither leading blanks nor '+', hence the
// skipping; text after the number is ignored, so "12.5 kg" gives 12.5.
double toNumber(const SqlValue& v, double def) {
    if (std::holds_alternative<int64_t>(v)) return static_cast<double>(std::get<int64_t>(v));
    if (std::holds_alternative<double>(v)) return std::get<double>(v);
    if (std::holds_alternative<std::string>(v)) {
        // Text the store holds is written with a point; std::from_chars reads it the same in
        // every locale (std::stod would stop at the point in a decimal-comma one).
        const std::string& t = std::get<std::string>(v);
        const char* begin = t.data();
        const char* end = begin + t.size();
        while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
        if (begin < end && *begin == '+') ++begin;
        double out = 0;
        if (std::from_chars(begin, end, out).ec == std::errc()) return out;
    }
    return def;
}

RecordList::RecordList(Database& db, RequestSink& requests, int activationCode)
    : requests_(requests), db_(db), activationCode_(activationCode) {}

void RecordList::setUpdateSql(std::string modify, std::string insert, std::string remove) {
    query_.modify = std::move(modify);
    query_.insert = std::move(insert);
    query_.remove = std::move(remove);
}

// Parameters are bound only when this statement names them, so one parameter map can serve any
// query text. prepare runs before anything is cleared, so a failing query leaves the old rows in
// place.
void RecordList::load() {
    Statement st = db_.prepare(query_.text());
    for (const auto& [name, v] : params_)
        if (st.hasParameter(name)) st.bind(name, v);
    fields_.clear();
    for (int i = 0; i < st.columnCount(); ++i) fields_.push_back(st.columnName(i));
    rows_.clear();
    while (st.step()) {
        Row r;
        r.reserve(fields_.size());
        for (int i = 0; i < st.columnCount(); ++i) r.push_back(st.value(i));
        rows_.push_back(std::move(r));
    }
}

void RecordList::open() {
    load();
    state_ = State::Browse;
    current_ = rows_.empty() ? -1 : 0;
    changed();
}

void RecordList::close() {
    rows_.clear();
    buffer_.clear();
    state_ = State::Closed;
    inserting_ = false;
    current_ = -1;
    changed();
}

// An unposted edit is discarded, not posted. The position is clamped to the new row count: current
// 7 with 5 rows read again gives 4.
void RecordList::reopen() {
    int keep = current_;
    if (editing()) cancel();
    load();
    state_ = State::Browse;
    current_ = rows_.empty() ? -1 : std::clamp(keep, 0, rowCount() - 1);
    changed();
}

// Whole-word match where letters, digits and '_' join words: "Val" is found in "FROM Val v" but
// not in "Valores" or "Val_x".
bool RecordList::reads(const std::string& table) const {
    const std::string text = lower(query_.text()), word = lower(table);
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        auto edge = [&](size_t i) {
            return i >= text.size() ||
                   !(std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_');
        };
        if ((at == 0 || edge(at - 1)) && edge(at + word.size())) return true;
    }
    return false;
}

// A list whose insert and modify statements are both empty counts as read-only, even when it has a
// delete statement.
bool RecordList::canModify() const {
    return isOpen() && !db_.readOnly() && catalogContext().readOnlyText().empty() &&
           !(query_.modify.empty() && query_.insert.empty());
}

int RecordList::fieldIndex(const std::string& name) const {
    std::string n = lower(name);
    for (size_t i = 0; i < fields_.size(); ++i)
        if (lower(fields_[i]) == n) return static_cast<int>(i);
    return -1;
}

// Unlike the int overload, which throws through at(), this one returns NULL for a bad field or
// row.
const SqlValue& RecordList::value(int row, const std::string& f) const {
    int c = fieldIndex(f);
    if (c < 0 || row < 0 || row >= rowCount()) return kNull;
    return rows_[row][c];
}

// While editing the buffer is read, so hooks see values not yet posted; with no current row the
// value is NULL.
SqlValue RecordList::field(const std::string& name) const {
    int c = fieldIndex(name);
    if (c < 0) return {};
    if (editing()) return buffer_.at(c);
    if (current_ < 0) return {};
    return rows_[current_][c];
}

std::string RecordList::text(const std::string& name) const {
    return toText(field(name));
}

// NULL gives def; other values round half away from zero, so 2.5 gives 3 and -2.5 gives -3.
int64_t RecordList::integer(const std::string& name, int64_t def) const {
    SqlValue v = field(name);
    if (std::holds_alternative<std::monostate>(v)) return def;
    return static_cast<int64_t>(std::llround(toNumber(v, static_cast<double>(def))));
}

double RecordList::number(const std::string& name, double def) const {
    return toNumber(field(name), def);
}

// Silently does nothing outside edit state or for an unknown field.
void RecordList::setField(const std::string& name, SqlValue v) {
    int c = fieldIndex(name);
    if (!editing() || c < 0) return;
    buffer_[c] = std::move(v);
}

// Clamping makes prior() on the first row a no-op that sends no notification. A pending edit is
// posted before moving; a check in beforePost that throws propagates before current_ changes.
void RecordList::setCurrent(int row) {
    if (rows_.empty()) return;
    row = std::clamp(row, 0, rowCount() - 1);
    if (row == current_) return;
    if (editing()) post();
    current_ = row;
    if (onCurrentChanged) onCurrentChanged();
}

// Compares text forms, so an integer 5 matches "5" and NULL matches an empty string; the first
// matching row wins.
bool RecordList::locate(const std::string& f, const SqlValue& v) {
    int c = fieldIndex(f);
    if (c < 0) return false;
    for (int i = 0; i < rowCount(); ++i) {
        if (toText(rows_[i][c]) == toText(v)) {
            setCurrent(i);
            return true;
        }
    }
    return false;
}

// With editWithDialog the result is whatever wEditar reports, after the list has already entered
// Edit state.
bool RecordList::edit() {
    if (!canModify() || current_ < 0 || editing()) return false;
    buffer_ = rows_[current_];
    refused_ = false;
    state_ = State::Edit;
    inserting_ = false;
    changed();
    if (editWithDialog) return wEditar();
    return true;
}

// The buffer starts as all NULL; onNewRecord sets defaults before listeners are told, afterInsert
// runs after. No current row is needed.
bool RecordList::insert() {
    if (!canModify() || editing()) return false;
    buffer_.assign(fields_.size(), SqlValue{});
    refused_ = false;
    state_ = State::Insert;
    onNewRecord();
    inserting_ = true;
    changed();
    afterInsert();
    return true;
}

// New values bind as :Field and old ones as :OLD_Field; a parameter is bound only when no field
// has its name, so the row's value wins.
void RecordList::bindRow(Statement& st, const Row& fresh, const Row* old) {
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (st.hasParameter(fields_[i])) st.bind(fields_[i], fresh[i]);
        if (old && st.hasParameter("OLD_" + fields_[i])) st.bind("OLD_" + fields_[i], (*old)[i]);
    }
    for (const auto& [name, v] : params_)
        if (st.hasParameter(name) && fieldIndex(name) < 0) st.bind(name, v);
}

// beforePost runs outside the try, so a check that throws leaves the record in edit state with its
// buffer. HeldModified is built before the Transaction and so outlives it, restoring the callback
// after commit or rollback.
bool RecordList::post() {
    if (!editing()) return false;
    beforePost();  // a failed check leaves the record in edit state
    refused_ = false;
    bool wasInsert = state_ == State::Insert;
    const std::string& sql = wasInsert ? query_.insert : query_.modify;
    try {
        HeldModified held;
        Transaction tx(db_);
        if (!sql.empty()) {
            Statement st = db_.prepare(sql);
            bindRow(st, buffer_, wasInsert ? nullptr : &rows_[current_]);
            st.execute();
        }
        writeDependents(wasInsert);
        tx.commit();
    } catch (const std::exception& e) {
        refusedWrite("No se pudo guardar el registro", e);
        return false;
    }
    // The insert is placed after the current row: current 3 puts it at 4, an empty list at 0.
    if (wasInsert) {
        int at = current_ < 0 ? 0 : current_ + 1;
        rows_.insert(rows_.begin() + at, buffer_);
        current_ = at;
    } else {
        rows_[current_] = buffer_;
    }
    state_ = State::Browse;
    buffer_.clear();
    bool wasInserting = inserting_;
    // ActualizarInfo runs only for posts that began with insert().
    if (wasInserting) ActualizarInfo();
    inserting_ = false;
    markModified();
    afterPost(wasInsert);
    changed();
    return true;
}

// Drops the buffer without touching the database or rows_.
void RecordList::cancel() {
    if (!editing()) return;
    state_ = State::Browse;
    buffer_.clear();
    inserting_ = false;
    changed();
}

// Confirmation comes before the transaction; dependents are deleted before the main row. The
// current row binds as both :Field and :OLD_Field.
bool RecordList::remove() {
    if (!canModify() || current_ < 0 || editing()) return false;
    if (!confirmDelete()) return false;
    refused_ = false;
    try {
        HeldModified held;
        Transaction tx(db_);
        deleteDependents();
        if (!query_.remove.empty()) {
            Statement st = db_.prepare(query_.remove);
            bindRow(st, rows_[current_], &rows_[current_]);
            st.execute();
        }
        tx.commit();
    } catch (const std::exception& e) {
        refusedWrite("No se pudo borrar el registro", e);
        return false;
    }
    rows_.erase(rows_.begin() + current_);
    // The index stays put and so lands on the following row, or on the new last one; deleting the
    // only row gives -1.
    if (current_ >= rowCount()) current_ = rowCount() - 1;
    markModified();
    afterDelete();
    changed();
    return true;
}

// Only the outermost call resets batchModified_. ok needs fn to return true and no write inside to
// have been refused, since refusedWrite sets refused_. An exception is caught so batch_ is
// decremented and the transaction scope ends uncommitted before it is rethrown.
bool RecordList::atomically(const std::function<bool()>& fn) {
    bool ok = false;
    bool marked = false;
    std::exception_ptr failure;
    {
        HeldModified held;
        Transaction tx(db_);
        if (batch_++ == 0) batchModified_ = false;
        refused_ = false;
        try {
            ok = fn() && !refused_;
        } catch (...) {
            failure = std::current_exception();
        }
        --batch_;
        if (ok) {
            tx.commit();
            // A nested success leaves marking to the outermost call.
            marked = batchModified_ && batch_ == 0;
        }
    }
    if (!ok) {
        // The rows written before the failure are gone again: show what is left.
        if (editing()) cancel();
        // Rows patched in memory during fn no longer match the database after rollback, so the
        // list is read again.
        if (isOpen()) reopen();
        if (failure) std::rethrow_exception(failure);
    } else if (marked) {
        catalogContext().modified();
    }
    return ok;
}

void RecordList::markModified() {
    if (batch_ > 0)
        batchModified_ = true;
    else
        catalogContext().modified();
}

void RecordList::refusedWrite(const std::string& what, const std::exception& e) {
    refused_ = true;
    state_ = State::Browse;
    buffer_.clear();
    inserting_ = false;
    int keep = current_;
    // If the reload itself fails the rows are emptied instead of showing rows the database may not
    // hold; fields_ keep their last names.
    try {
        load();
    } catch (const std::exception&) {
        rows_.clear();
    }
    current_ = rows_.empty() ? -1 : std::clamp(keep, 0, rowCount() - 1);
    changed();
    // The error comes after changed() so the grid already shows the reloaded rows.
    dialogs().showError(what + ": " + e.what());
}

void RecordList::doubleClick() {
    if (rowCount() > 0) edit();
}

bool RecordList::userSort(const std::string& ordering) {
    // Refuses when sorting is off or the sort line is not a line after the first of the query
    // text.
    if (ignoresSort || sortLine() <= 0 || sortLine() >= static_cast<int>(queryLines().size()))
        return false;
    std::string cleaned;
    for (char c : ordering)
        if (c != '[' && c != ']') cleaned += c;
    std::vector<SortKey> keys;
    std::stringstream ss(cleaned);
    std::string item;
    // Every item must be a known field with an optional ASC or DESC and nothing else, or the whole
    // ordering is refused before the list is touched: "[Nombre] DESC,[Codigo]" gives Nombre
    // descending, then Codigo ascending. The key takes the field's spelling from the query; an
    // empty item or text gives false.
    while (std::getline(ss, item, ',')) {
        std::istringstream words(trim(item));
        std::string name, dir, extra;
        words >> name >> dir >> extra;
        int c = fieldIndex(name);
        std::string d = lower(dir);
        if (c < 0 || !extra.empty() || !(d.empty() || d == "asc" || d == "desc")) return false;
        keys.push_back({fields_[c], d == "desc"});
    }
    if (keys.empty()) return false;
    if (editing()) post();
    close();
    query_.orderBy(keys);
    open();
    return isOpen();
}

bool RecordList::search(const std::string& wanted, int field) {
    std::string w = foldForSearch(wanted);
    std::vector<std::string> fields = searchFields;
    // An index out of range searches every field.
    if (field >= 0 && field < static_cast<int>(searchFields.size())) fields = {searchFields[field]};
    // Rows are scanned in order and each row's fields in searchFields order, so the earliest row
    // wins; an empty text matches the first row.
    for (int r = 0; r < rowCount(); ++r) {
        for (const auto& f : fields) {
            std::string t = foldForSearch(toText(value(r, f)));
            bool hit = searchMatch == Match::Beginning ? t.rfind(w, 0) == 0
                                                       : t.find(w) != std::string::npos;
            if (hit) {
                setCurrent(r);
                // Sent again because setCurrent sends nothing when the hit is already the current
                // row.
                if (onCurrentChanged) onCurrentChanged();
                return true;
            }
        }
    }
    return false;
}

void RecordList::activated(bool active) {
    // Sends the negation of active; closing sends true.
    requests_.postApp(kAppActivation, activationArg(activationCode_, !active));
}

void RecordList::beforeSave() {
    // An unposted edit is discarded by reopen.
    if (isOpen() && canModify()) reopen();
}

void RecordList::closing(std::int64_t windowRef) {
    if (isOpen()) {
        // A check that throws cancels the edit so the window still closes; a refused write does
        // not throw.
        if (editing()) {
            try {
                post();
            } catch (const std::exception&) {
                cancel();
            }
        }
        close();
    }
    // Both requests are sent even when the list was not open.
    requests_.postApp(kAppWindowClosed, windowRef);
    requests_.postApp(kAppActivation, activationArg(activationCode_, true));
}

void RecordList::ChequearNegativo(const std::string& name) const {
    // NULL passes, and so does text that does not parse, which counts as 0.
    SqlValue v = field(name);
    if (!std::holds_alternative<std::monostate>(v) && toNumber(v) < 0)
        throw std::runtime_error("Error: No se permiten valores negativos");
}

void RecordList::changed() {
    if (onChanged) onChanged();
}

// What the search compares: without case and without accents, so "fosforo" finds
// "Fósforo" and "TEÍ" finds "Proteína".
std::string foldForSearch(const std::string& s) {
    // Decomposition splits accented letters into base letter plus combining mark; dropping the
    // non-spacing marks removes accents before case folding.
    QString d = QString::fromStdString(s).normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing) out += c;
    return out.toCaseFolded().toStdString();
}

}  // namespace vexa
