#include "store/formulation_cache.h"

#include "engine/mix_math.h"
#include "engine/utf8.h"
#include "store/sqlite_db.h"

#include <sqlite3.h>

#include <algorithm>

namespace vexa {

namespace {
// A bound on what is kept: a few hundred thousand values are a large workspace.
constexpr size_t kMaxEntries = 4'000'000;

// An ingredient's values in nutrient order.
void sortByNutrient(FormulationCache::Values& v) {
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}
}  // namespace

std::pair<int64_t, int64_t> FormulationCache::stamp() {
    // Changes by this connection, and commits by any other one.
    Statement q = db_.cached("PRAGMA data_version");
    const int64_t version = q.step() ? q.getInt64(0) : -1;
    return {db_.totalChanges(), version};
}

void FormulationCache::refresh() {
    const auto now = stamp();
    if (now == stamp_) return;
    clear();
    stamp_ = now;
}

void FormulationCache::clear() {
    values_.clear();
    types_.clear();
    groups_.clear();
    codesRead_ = false;
    ingredientCodes_.clear();
    nutrientCodes_.clear();
    groupsReadAhead_.clear();
    entries_ = 0;
}

int32_t FormulationCache::ingredientType(int32_t ingredient) {
    auto it = types_.find(ingredient);
    if (it != types_.end()) return it->second;
    Statement s = db_.cached("Select ItId From Ins Where Codigo = :Codigo");
    s.bind("Codigo", ingredient);
    const int32_t type = s.step() ? s.getInt(0) : 0;
    ++entries_;
    return types_.emplace(ingredient, type).first->second;
}

void FormulationCache::readCodes() {
    if (codesRead_) return;
    auto read = [&](const char* sql, std::vector<int32_t>& codes) {
        codes.clear();
        Statement q = db_.cached(sql);
        while (q.step()) codes.push_back(q.getInt(0));
        std::sort(codes.begin(), codes.end());
        entries_ += codes.size();
    };
    read("Select Codigo From Ins", ingredientCodes_);
    read("Select Codigo From Nut", nutrientCodes_);
    codesRead_ = true;
}

bool FormulationCache::ingredientExists(int32_t code) {
    readCodes();
    return std::binary_search(ingredientCodes_.begin(), ingredientCodes_.end(), code);
}

bool FormulationCache::nutrientExists(int32_t code) {
    readCodes();
    return std::binary_search(nutrientCodes_.begin(), nutrientCodes_.end(), code);
}

const std::vector<ContentNutrient>& FormulationCache::groupNutrients(int32_t group) {
    auto it = groups_.find(group);
    if (it != groups_.end()) return it->second;
    std::vector<ContentNutrient> list;
    Statement q = db_.cached(
        "Select A.Codigo, A.Nombre, A.Unidad, T.Tipo From Nut A Join EN B On A.Codigo = B.CNI "
        "Left Join TN T On T.Codigo = coalesce(A.Tipo, 2) Where B.Cat = :Cat Order By A.Orden");
    q.bind("Cat", group);
    // cut once here, not at every run that lists them
    while (q.step())
        list.push_back({q.getInt(0), utf8Left(q.getText(1), 25), utf8Left(q.getText(2), 16),
                        utf8Left(q.getText(3), 12)});
    entries_ += list.size();
    return groups_.emplace(group, std::move(list)).first->second;
}

void FormulationCache::markCurrent() {
    stamp_ = stamp();
}

const FormulationCache::Values& FormulationCache::valuesOf(int32_t ingredient) {
    auto it = values_.find(ingredient);
    if (it != values_.end()) return it->second;
    if (entries_ > kMaxEntries) clear();
    Values v;
    Statement q = db_.cached("Select Nut, Valor From Val Where Ins = :Ins");
    q.bind("Ins", ingredient);
    while (q.step()) {
        if (q.isNull(1)) continue;
        v.emplace_back(q.getInt(0), toFixed4Or(q.getDouble(1), Fixed4()));
    }
    sortByNutrient(v);
    entries_ += v.size();
    return values_.emplace(ingredient, std::move(v)).first->second;
}

void FormulationCache::readAheadGroup(int32_t group) {
    // Only a saving: where the tables cannot be read this way, each formula's run reads what
    // it needs and says what is wrong, as it always did.
    try {
        refresh();
        if (std::find(groupsReadAhead_.begin(), groupsReadAhead_.end(), group) !=
            groupsReadAhead_.end())
            return;
        readCodes();
        std::vector<int32_t> wanted;
        Statement q = db_.cached(
            "Select Distinct R.CNI From RIn R Join LR F On F.Codigo = R.LR Where F.Cat = :Cat");
        q.bind("Cat", group);
        while (q.step())
            if (q.isInteger(0) && !values_.count(q.getInt(0))) wanted.push_back(q.getInt(0));
        // A pass over the table reads every value of the catalogue at about half the cost of
        // reading them an ingredient at a time: worth it from a quarter of the ingredients on.
        if (!wanted.empty() && wanted.size() * 4 >= ingredientCodes_.size()) {
            std::sort(wanted.begin(), wanted.end());  // each once already (Distinct)
            readValuesInOnePass(wanted);
        }
        // Values read one by one from here on are kept too: until the cache is emptied, the
        // group's next run finds nothing left to read ahead.
        groupsReadAhead_.push_back(group);
    } catch (const SqlError&) {
    }
}

void FormulationCache::readValuesInOnePass(const std::vector<int32_t>& ingredients) {
    std::vector<Values> read(ingredients.size());
    size_t kept = 0;
    try {
        Statement q = db_.cached("Select Ins, Nut, Valor From Val");
        // The table is read through the library's own calls: a row of a large catalogue is a
        // few dozen nanoseconds, and each checked accessor would be a third of it.
        sqlite3_stmt* row = q.handle();
        while (q.step()) {
            const int type = sqlite3_column_type(row, 0);
            if (type == SQLITE_NULL) continue;  // matches no ingredient
            // A code stored as text or as a real number may still equal an ingredient's code
            // in the query of one ingredient, by the column's rules: leave it to that query.
            if (type != SQLITE_INTEGER) return;
            const int64_t ins = sqlite3_column_int64(row, 0);
            auto at = std::lower_bound(ingredients.begin(), ingredients.end(), ins);
            if (at == ingredients.end() || *at != ins) continue;
            if (sqlite3_column_type(row, 2) == SQLITE_NULL) continue;
            if (entries_ + ++kept > kMaxEntries) return;  // more than is kept at once
            // the nutrient's code and the value as getInt and getDouble give them
            read[static_cast<size_t>(at - ingredients.begin())].emplace_back(
                q.getInt(1), toFixed4Or(sqlite3_column_double(row, 2), Fixed4()));
        }
    } catch (const SqlError&) {
        return;  // each ingredient is read on its own, and says what is wrong
    }
    for (size_t i = 0; i < ingredients.size(); ++i) {
        Values& v = read[i];
        sortByNutrient(v);
        // A nutrient stored twice for one ingredient (a damaged table) keeps the choice that
        // the query of the ingredient alone makes.
        if (std::adjacent_find(v.begin(), v.end(), [](const auto& a, const auto& b) {
                return a.first == b.first;
            }) != v.end())
            continue;
        entries_ += v.size();
        values_.emplace(ingredients[i], std::move(v));
    }
}

Fixed4 FormulationCache::value(int32_t ingredient, int32_t nutrient) {
    const Values& v = valuesOf(ingredient);
    auto it = std::lower_bound(v.begin(), v.end(), nutrient,
                               [](const auto& e, int32_t n) { return e.first < n; });
    return it != v.end() && it->first == nutrient ? it->second : Fixed4();
}

}  // namespace vexa
