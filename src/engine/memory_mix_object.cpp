/*
 * Runs the mixing engine on a Formula held in memory: the base TMixObject asks this class, through
 * its hooks, for bounds, prices, nutrient values, names and units. The formula is either owned
 * (moved in) or read in place from the caller and copied only when a price or bound change must be
 * recorded. indexModel builds code indexes and bound lists in the formula's order, so a position
 * found through an index addresses the model entry and its bound record alike; OpenValues adds a
 * dense ingredient-by-nutrient table that NutrientValue consults before falling back to the
 * indexes. The storage of these lists is taken from spare lists and handed back in the destructor.
 * SolveFormula runs that whole path once on a read-in-place object.
 */
#include "engine/memory_mix_object.h"

#include "engine/suggestions.h"

namespace vexa {

// The formula is moved into owned_ and indexed there.
MemoryMixObject::MemoryMixObject(ReportDocument& report, Formula formula, int32_t formulaCode)
    : TMixObject(report, formulaCode) {
    // No price nutrient nor dry-matter one (the defaults): prices come with the ingredients.
    LoadModel(std::move(formula));
}

// The caller's formula is read where it lives and must outlive this object; nothing is copied
// until ownModel is called.
MemoryMixObject::MemoryMixObject(ReportDocument& report, const Formula& formula, ReadInPlace,
                                 int32_t formulaCode)
    : TMixObject(report, formulaCode) {
    model_ = &formula;
    indexModel();
}

// Each list goes back to the same spare list it was taken from, so the next object can reuse its
// storage.
MemoryMixObject::~MemoryMixObject() {
    // The indexes and lists, for the next formula of this thread.
    using L = SpareList;
    ingredientIndex_.giveBack(L::IngredientIndex);
    nutrientIndex_.giveBack(L::NutrientIndex);
    SpareBlocks<RestrictionBounds>::giveBack(ingredientBounds_, L::IngredientBounds);
    SpareBlocks<RestrictionBounds>::giveBack(nutrientBounds_, L::NutrientBounds);
    SpareBlocks<Fixed4>::giveBack(values_, L::Values);
    SpareBlocks<int32_t>::giveBack(ingredientSlot_, L::IngredientSlot);
    SpareBlocks<int32_t>::giveBack(nutrientSlot_, L::NutrientSlot);
    SpareBlocks<NutrientContentRow>::giveBackFilled(content_, L::Content);
}

// Replaces the model and rebuilds every index and bound list from it.
void MemoryMixObject::LoadModel(Formula formula) {
    owned_ = std::move(formula);
    model_ = &owned_;
    indexModel();
}

// Copies a read-in-place model on the first change only. The indexes keep positions, not pointers,
// so they stay valid after the copy.
Formula& MemoryMixObject::ownModel() {
    if (model_ != &owned_) {
        owned_ = *model_;
        model_ = &owned_;
    }
    return owned_;
}

// Indexes map codes to positions in the model's lists, and the bound lists follow the same order,
// so ingredientBounds_[k] always describes model ingredients[k]. Each index is sorted before any
// lookup.
void MemoryMixObject::indexModel() {
    ingredientIndex_.clear();
    nutrientIndex_.clear();
    ingredientBounds_.clear();
    nutrientBounds_.clear();
    RatioRestrictions.clear();
    using L = SpareList;
    ingredientIndex_.takeSpare(L::IngredientIndex);
    nutrientIndex_.takeSpare(L::NutrientIndex);
    SpareBlocks<RestrictionBounds>::take(ingredientBounds_, L::IngredientBounds);
    SpareBlocks<RestrictionBounds>::take(nutrientBounds_, L::NutrientBounds);
    ingredientIndex_.reserve(model_->ingredients.size());
    ingredientBounds_.reserve(model_->ingredients.size());
    for (size_t i = 0; i < model_->ingredients.size(); ++i) {
        const FormulaIngredient& ing = model_->ingredients[i];
        ingredientIndex_.add(ing.code, i);
        ingredientBounds_.push_back({ing.code, ing.min, ing.max});
    }
    ingredientIndex_.sort();
    nutrientIndex_.reserve(model_->nutrients.size());
    nutrientBounds_.reserve(model_->nutrients.size());
    for (size_t i = 0; i < model_->nutrients.size(); ++i) {
        const FormulaNutrient& n = model_->nutrients[i];
        nutrientIndex_.add(n.code, i);
        nutrientBounds_.push_back({n.code, n.min, n.max});
    }
    nutrientIndex_.sort();
    for (const FormulaRatio& r : model_->ratios)
        RatioRestrictions.push_back({r.code, r.nut1, r.nut2, r.minN1, r.minN2, r.maxN1, r.maxN2});
    // The formula's flags and feed weight are copied into the base class's fields that the run
    // reads.
    UseDryMatter = model_->useDryMatter;
    AsFedFormula = model_->asFed;
    FeedWeight = model_->feedWeight;
}

// The report produced during the run is discarded; only the returned result is kept. Options must
// be set before Mix.
MixResult SolveFormula(const Formula& formula, const SolverOptions& options) {
    MemoryReportDocument unused;
    MemoryMixObject mix(unused, formula, ReadInPlace{});
    mix.Options = options;
    mix.Mix();
    return mix.Result();
}

// Null for a code not in the formula.
const FormulaIngredient* MemoryMixObject::findIngredient(int32_t code) const {
    const size_t* at = ingredientIndex_.find(code);
    return at ? &model_->ingredients[*at] : nullptr;
}

// A linear scan returning the first match.
const FormulaRatio* MemoryMixObject::findRatio(int32_t code) const {
    for (const FormulaRatio& r : model_->ratios)
        if (r.code == code) return &r;
    return nullptr;
}

const FormulaNutrient* MemoryMixObject::findNutrient(int32_t code) const {
    const size_t* at = nutrientIndex_.find(code);
    return at ? &model_->nutrients[*at] : nullptr;
}

void MemoryMixObject::CountIngredientRows(int32_t& count, Fixed4& sumMax) {
    CountIngredientRowsOf(ingredientBounds_, count, sumMax);
}

void MemoryMixObject::CountNutrientRows() {
    CountNutrientRowsOf(nutrientBounds_);
}

// i is the position of the bound record, which is also the position of the ingredient in the
// model; dry matter is loaded only when the formula uses it.
void MemoryMixObject::LoadIngredients() {
    LoadIngredientsOf(ingredientBounds_, [&](TInsumo& it, size_t i) {
        it.Precio = model_->ingredients[i].price;
        if (UseDryMatter) it.MS = model_->ingredients[i].dryMatter;
        it.ItId = model_->ingredients[i].type;
    });
}

void MemoryMixObject::AddNutrientRows(ProgrammeCounters& c) {
    AddNutrientRowsOf(nutrientBounds_, c);
}

// One row per entry of Nutrients in its order; a code the formula does not know gets an empty name
// and unit.
void MemoryMixObject::FillNutrientContent() {
    // Every nutrient of the formula is in the nutrient list, so each one is "restricted" here
    // (possibly without bounds) and its level comes from the solution.
    // Rows written in place: a re-solve of the same object reuses their text.
    SpareBlocks<NutrientContentRow>::take(content_, SpareList::Content);
    content_.resize(Nutrients.size());
    for (size_t p = 0; p < Nutrients.size(); ++p) {
        const FormulaNutrient* n = findNutrient(Nutrients[p].Codigo);
        NutrientContentRow& row = content_[p];
        row.Codigo = Nutrients[p].Codigo;
        row.Nombre.assign(n ? n->name : std::string_view());
        row.Unidad.assign(n ? n->unit : std::string_view());
        row.Valor = Nutrients[p].Cantidad.toDouble();
        row.EsRestr = true;
        row.NutId = static_cast<int32_t>(p);
    }
}

void MemoryMixObject::WriteHeader() {
    WriteStandardHeader(ProductTitle, Identity, DatabaseName, 0);
}

// Fast path: the ingredient's slot is its row and the nutrient's slot its column. Example:
// ingredientSlot_[12] = 3 and nutrientSlot_[7] = 1 with 4 table nutrients read values_[3·4 + 1].
// Before OpenValues, or for codes without a slot, the ingredient is looked up and its own values
// searched; an unknown ingredient or nutrient gives 0.
Fixed4 MemoryMixObject::NutrientValue(int32_t ingredient, int32_t nutrient) {
    // The run asks for each value several times: from the dense table when both codes have a
    // slot in it.
    const size_t nutrients = tableNutrients_;
    if (!values_.empty() && ingredient >= 0 && nutrient >= 0 &&
        static_cast<size_t>(ingredient) < ingredientSlot_.size() &&
        static_cast<size_t>(nutrient) < nutrientSlot_.size()) {
        const int32_t i = ingredientSlot_[static_cast<size_t>(ingredient)];
        const int32_t n = nutrientSlot_[static_cast<size_t>(nutrient)];
        if (i >= 0 && n >= 0)
            return values_[static_cast<size_t>(i) * nutrients + static_cast<size_t>(n)];
    }
    const FormulaIngredient* ing = findIngredient(ingredient);
    if (!ing) return Fixed4();
    auto it = ing->values.find(nutrient);
    return it == ing->values.end() ? Fixed4() : it->second;
}

// Builds the dense table NutrientValue reads. A slot vector holds one entry per code from 0 to the
// largest, −1 where no item has that code; it stays empty when any code is negative or reaches
// 65536.
void MemoryMixObject::OpenValues() {
    // Codes as slots only while they stay small; large codes go through the indexes.
    constexpr int32_t kMaxSlot = 1 << 16;
    auto slots = [](const CodeIndex& index, std::vector<int32_t>& slot) {
        slot.clear();
        if (index.empty() || index.firstCode() < 0 || index.lastCode() >= kMaxSlot) return;
        slot.assign(static_cast<size_t>(index.lastCode()) + 1, -1);
        for (const auto& [code, i] : index)
            slot[static_cast<size_t>(code)] = static_cast<int32_t>(i);
    };
    // The table's nutrients, one column per code: the formula's and those only a ratio names,
    // a code named twice once (the columns in code order).
    CodeIndex tableIndex;
    tableIndex.takeSpare(SpareList::TableIndex);
    // Example: nutrients 3 and 9 with a ratio naming 9 and 20 give columns 3→0, 9→1, 20→2.
    tableIndex.reserve(model_->nutrients.size() + 2 * model_->ratios.size());
    for (const FormulaNutrient& n : model_->nutrients) tableIndex.add(n.code, 0);
    for (const FormulaRatio& r : model_->ratios)
        for (int32_t code : {r.nut1, r.nut2}) tableIndex.add(code, 0);
    tableIndex.sort();
    tableIndex.numberInOrder();
    SpareBlocks<int32_t>::take(ingredientSlot_, SpareList::IngredientSlot);
    SpareBlocks<int32_t>::take(nutrientSlot_, SpareList::NutrientSlot);
    slots(ingredientIndex_, ingredientSlot_);
    slots(tableIndex, nutrientSlot_);
    const size_t nutrients = tableNutrients_ = tableIndex.size();
    SpareBlocks<Fixed4>::take(values_, SpareList::Values);
    // Every cell starts at 0, so a value an ingredient does not list reads as 0.
    values_.assign(model_->ingredients.size() * nutrients, Fixed4());
    // both in code order: one walk of the two lists per ingredient
    for (size_t i = 0; i < model_->ingredients.size(); ++i) {
        auto column = tableIndex.begin();
        for (const auto& [code, v] : model_->ingredients[i].values) {
            while (column != tableIndex.end() && column->first < code) ++column;
            if (column == tableIndex.end()) break;
            if (column->first == code) values_[i * nutrients + column->second] = v;
        }
    }
    tableIndex.giveBack(SpareList::TableIndex);
}

// An unknown kind or code gives an empty name.
std::string MemoryMixObject::ItemName(int32_t kind, int32_t code) {
    switch (kind) {
        case kNameIngredient: {
            const FormulaIngredient* ing = findIngredient(code);
            return ing ? ing->name : "";
        }
        case kNameNutrient: {
            const FormulaNutrient* n = findNutrient(code);
            return n ? n->name : "";
        }
        case kNameRatio: {
            const FormulaRatio* r = findRatio(code);
            return r ? r->name : "";
        }
        case kNameFormula:
            return model_->name;
        default:
            return "";
    }
}

std::string MemoryMixObject::NutrientUnit(int32_t code) {
    // The price code answers with the formula's price unit before any nutrient lookup.
    if (code == PriceNutrient) return model_->priceUnit;
    const FormulaNutrient* n = findNutrient(code);
    return n ? n->unit : "";
}

std::string MemoryMixObject::ReportFormat(int32_t index) {
    // The leading part of the solution lines: the name in 25 characters, then the share under
    // the "%" of the heading.
    if (index == 6) return "%-25s  %8.4f";
    return "";
}

// Nothing is stored: the results are read back through Result().
void MemoryMixObject::SaveResults() {}

// Every ingredient with the code takes the new price, in the owned copy.
void MemoryMixObject::NotePriceChange(int32_t ingredientCode, Fixed4 price) {
    for (FormulaIngredient& i : ownModel().ingredients)
        if (i.code == ingredientCode) i.price = price;
}

// Updates the model and the bound list at the same position, so a later count or load sees the new
// bounds. Returns false for an unknown code or a kind other than ingredient or nutrient.
bool MemoryMixObject::NoteBoundChange(int32_t kind, int32_t code, Fixed4 min, Fixed4 max) {
    if (kind == kRowIngredient) {
        const size_t* at = ingredientIndex_.find(code);
        if (!at) return false;
        FormulaIngredient& ing = ownModel().ingredients[*at];
        ing.min = min;
        ing.max = max;
        ingredientBounds_[*at].min = min;
        ingredientBounds_[*at].max = max;
        return true;
    }
    if (kind == kRowNutrient) {
        const size_t* at = nutrientIndex_.find(code);
        if (!at) return false;
        FormulaNutrient& nut = ownModel().nutrients[*at];
        nut.min = min;
        nut.max = max;
        nutrientBounds_[*at].min = min;
        nutrientBounds_[*at].max = max;
        return true;
    }
    return false;
}

// Builds bound lists in the formula's order, lets the list-based overload apply the suggestions,
// and writes every bound back by position; returns the overload's count of suggestions applied.
int applySuggestions(const std::vector<TRecom>& suggestions, Formula& formula) {
    std::vector<RestrictionBounds> ingredients, nutrients;
    for (const FormulaIngredient& i : formula.ingredients)
        ingredients.push_back({i.code, i.min, i.max});
    for (const FormulaNutrient& n : formula.nutrients) nutrients.push_back({n.code, n.min, n.max});
    std::vector<RatioBounds> ratios;
    for (const FormulaRatio& r : formula.ratios)
        ratios.push_back({r.code, r.nut1, r.nut2, r.minN1, r.minN2, r.maxN1, r.maxN2});
    const int applied = applySuggestions(suggestions, ingredients, nutrients, ratios);
    for (size_t k = 0; k < ingredients.size(); ++k) {
        formula.ingredients[k].min = ingredients[k].min;
        formula.ingredients[k].max = ingredients[k].max;
    }
    for (size_t k = 0; k < nutrients.size(); ++k) {
        formula.nutrients[k].min = nutrients[k].min;
        formula.nutrients[k].max = nutrients[k].max;
    }
    for (size_t k = 0; k < ratios.size(); ++k) {
        FormulaRatio& r = formula.ratios[k];
        r.minN1 = ratios[k].minN1;
        r.minN2 = ratios[k].minN2;
        r.maxN1 = ratios[k].maxN1;
        r.maxN2 = ratios[k].maxN2;
    }
    return applied;
}

}  // namespace vexa
