#pragma once
// A mix object fed from a whole formula held in memory: built in code or read from a JSON
// formula file. The tests and vexa-cli use it; the desktop program uses the database-backed
// descendant instead.
#include "engine/mix_object.h"
#include "engine/spare_blocks.h"
#include "vexa_version.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// The values of one ingredient by nutrient code, kept in code order in one block: a formula
// of a few hundred ingredients is filled, copied and read far faster than with a tree per
// ingredient. It offers the part of a std::map's interface that its users need.
class ValuesByNutrient {
public:
    using value_type = std::pair<int32_t, Fixed4>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    ValuesByNutrient() = default;
    ValuesByNutrient(std::initializer_list<value_type> items) {
        for (const value_type& v : items) (*this)[v.first] = v.second;
    }
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }
    void reserve(size_t n) { items_.reserve(n); }

    iterator find(int32_t code) {
        auto it = lowerBound(code);
        return it != items_.end() && it->first == code ? it : items_.end();
    }
    const_iterator find(int32_t code) const {
        auto it = const_cast<ValuesByNutrient*>(this)->lowerBound(code);
        return it != items_.end() && it->first == code ? const_iterator(it) : items_.cend();
    }
    size_t count(int32_t code) const { return find(code) != end() ? 1 : 0; }
    // The value of `code`, a 0 put in its place first when there is none.
    Fixed4& operator[](int32_t code) {
        auto it = lowerBound(code);
        if (it == items_.end() || it->first != code) it = items_.insert(it, {code, Fixed4()});
        return it->second;
    }
    const Fixed4& at(int32_t code) const {
        auto it = find(code);
        if (it == end()) throw std::out_of_range("no value for the nutrient");
        return it->second;
    }
    std::pair<iterator, bool> emplace(int32_t code, Fixed4 v) {
        auto it = lowerBound(code);
        if (it != items_.end() && it->first == code) return {it, false};
        return {items_.insert(it, {code, v}), true};
    }
    // As emplace; values given in code order go straight to the end.
    iterator emplace_hint(const_iterator, int32_t code, Fixed4 v) {
        if (items_.empty() || items_.back().first < code) {
            items_.emplace_back(code, v);
            return items_.end() - 1;
        }
        return emplace(code, v).first;
    }
    size_t erase(int32_t code) {
        auto it = find(code);
        if (it == items_.end()) return 0;
        items_.erase(it);
        return 1;
    }
    bool operator==(const ValuesByNutrient&) const = default;

private:
    iterator lowerBound(int32_t code) {
        return std::lower_bound(items_.begin(), items_.end(), code,
                                [](const value_type& e, int32_t c) { return e.first < c; });
    }
    std::vector<value_type> items_;
};

// Positions of a formula's items by code, in one sorted block: a code listed twice keeps its
// first position. Built once per formula, then only searched.
class CodeIndex {
public:
    using value_type = std::pair<int32_t, size_t>;  // code, position
    void clear() { items_.clear(); }
    void reserve(size_t n) { items_.reserve(n); }
    // Adds in any order; sort() must follow before the first search.
    void add(int32_t code, size_t position) { items_.emplace_back(code, position); }
    void sort() {
        // by code, then by position: the first position of a code leads (no buffer, as a
        // stable sort would take)
        std::sort(items_.begin(), items_.end());
        items_.erase(std::unique(items_.begin(), items_.end(),
                                 [](const value_type& a, const value_type& b) {
                                     return a.first == b.first;
                                 }),
                     items_.end());
    }
    // Each code's position made its place in code order.
    void numberInOrder() {
        for (size_t k = 0; k < items_.size(); ++k) items_[k].second = k;
    }
    // The position of `code`, or nullptr.
    const size_t* find(int32_t code) const {
        auto it = std::lower_bound(items_.begin(), items_.end(), code,
                                   [](const value_type& e, int32_t c) { return e.first < c; });
        return it != items_.end() && it->first == code ? &it->second : nullptr;
    }
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    std::vector<value_type>::const_iterator begin() const { return items_.begin(); }
    std::vector<value_type>::const_iterator end() const { return items_.end(); }
    int32_t firstCode() const { return items_.front().first; }
    int32_t lastCode() const { return items_.back().first; }
    // Room from (back to) the thread's spare lists (SpareBlocks).
    void takeSpare(SpareList list) { SpareBlocks<value_type>::take(items_, list); }
    void giveBack(SpareList list) { SpareBlocks<value_type>::giveBack(items_, list); }

private:
    std::vector<value_type> items_;
};

struct FormulaIngredient {
    int32_t code = 0;
    std::string name;
    Fixed4 min;                         // 0 when absent
    Fixed4 max = Fixed4::fromInt(100);  // 100 when absent
    Fixed4 price;                       // per kg
    Fixed4 dryMatter;                   // % dry matter
    int32_t type = 0;                   // the ingredient's type, where the workspace keeps one
    ValuesByNutrient values;            // nutrient code → value; missing counts as 0
};

struct FormulaNutrient {
    int32_t code = 0;
    std::string name;
    std::string unit;
    Fixed4 min;  // 0: none
    Fixed4 max;  // 0: none
};

// A ratio restriction: level(nut1) / level(nut2) between min and max (both "n1 : n2"; a
// second term of 0 counts as 1; a max of 0 : 0 means none). Both nutrients must be among the
// formula's nutrients.
struct FormulaRatio {
    int32_t code = 0;
    std::string name;
    int32_t nut1 = 0, nut2 = 0;
    Fixed4 minN1, minN2;
    Fixed4 maxN1, maxN2;
    bool hasMax() const { return !maxN1.isZero() || !maxN2.isZero(); }
};

struct Formula {
    std::string name;
    bool useDryMatter = false;
    bool asFed = false;
    std::string priceUnit = "$/Kg";             // unit printed after the cost
    Fixed4 feedWeight = Fixed4::fromInt(1000);  // kg, for the contribution report by weight
    std::vector<FormulaIngredient> ingredients;
    std::vector<FormulaNutrient> nutrients;
    std::vector<FormulaRatio> ratios;
};

// A formula file that cannot be used; what() is one line naming the problem.
class FormulaFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses a formula from JSON text or a file. Throws FormulaFileError.
Formula parseFormulaJson(std::string_view text);
Formula loadFormulaFile(const std::filesystem::path& path);

// The suggestions of a run written into the formula's bounds, by the rule of applySuggestions
// (engine/suggestions.h). Returns how many were applied.
int applySuggestions(const std::vector<TRecom>& suggestions, Formula& formula);

// Solves a formula held in memory and gives back how the run ended and what it found; writes
// no report. Throws EngineError where Mix does (an empty formula, maxima below 100 %).
MixResult SolveFormula(const Formula& formula, const SolverOptions& options = {});

// One row of the nutrient content of the ration (every nutrient of the formula).
struct NutrientContentRow {
    int32_t Codigo = 0;
    std::string Nombre;
    std::string Unidad;
    double Valor = 0.0;
    bool EsRestr = false;
    int32_t NutId = -1;  // position in Nutrients when restricted
};

// Asks a MemoryMixObject to read its formula where it lies rather than keep a copy.
struct ReadInPlace {};

class MemoryMixObject : public TMixObject {
public:
    MemoryMixObject(ReportDocument& report, Formula formula, int32_t formulaCode = 1);
    // Reads `formula` without copying it: it must outlive this object and stay as it is while
    // the object reads it. A price or bound changed through the object (ResolvePrice,
    // ResolveBound) goes into a copy of the object's own, made then.
    MemoryMixObject(ReportDocument& report, const Formula& formula, ReadInPlace,
                    int32_t formulaCode = 1);
    // A formula that ends with the statement cannot be read in place.
    MemoryMixObject(ReportDocument& report, Formula&& formula, ReadInPlace,
                    int32_t formulaCode = 1) = delete;
    // Its lists go back to the thread's spare lists.
    ~MemoryMixObject() override;

    const Formula& formula() const { return *model_; }
    // Takes another formula for the next Mix: its restrictions, ratios, prices and values,
    // and its dry-matter, as-fed and feed-weight settings.
    void LoadModel(Formula formula);
    const std::vector<NutrientContentRow>& NutrientContent() const { return content_; }
    // Identity printed in the title block of the header.
    ReportIdentity Identity;
    // Title line of the header and the "Base de datos" name.
    std::string ProductTitle = kProductTitle;
    std::string DatabaseName;

    void CountIngredientRows(int32_t& count, Fixed4& sumMax) override;
    void CountNutrientRows() override;
    void AddNutrientRows(ProgrammeCounters& c) override;
    void FillNutrientContent() override;
    void LoadIngredients() override;
    void WriteHeader() override;
    Fixed4 NutrientValue(int32_t ingredient, int32_t nutrient) override;
    void OpenValues() override;
    std::string ItemName(int32_t kind, int32_t code) override;
    std::string NutrientUnit(int32_t code) override;
    std::string ReportFormat(int32_t index) override;
    void SaveResults() override;
    void NotePriceChange(int32_t ingredientCode, Fixed4 price) override;
    bool NoteBoundChange(int32_t kind, int32_t code, Fixed4 min, Fixed4 max) override;

private:
    const FormulaIngredient* findIngredient(int32_t code) const;
    const FormulaNutrient* findNutrient(int32_t code) const;
    const FormulaRatio* findRatio(int32_t code) const;
    // The formula, as this object's own from here on.
    Formula& ownModel();
    // The indexes and bounds of the formula now in model_.
    void indexModel();

    Formula owned_;                   // the formula, unless it is read in place
    const Formula* model_ = &owned_;  // the formula read
    CodeIndex ingredientIndex_, nutrientIndex_;
    std::vector<RestrictionBounds> ingredientBounds_, nutrientBounds_;  // formula order
    std::vector<NutrientContentRow> content_;
    // Values of the formula's nutrients (and of those only a ratio names), ingredient by
    // ingredient, and the slot of each code.
    std::vector<Fixed4> values_;
    std::vector<int32_t> ingredientSlot_, nutrientSlot_;
    size_t tableNutrients_ = 0;  // nutrients per ingredient in values_
};

}  // namespace vexa
