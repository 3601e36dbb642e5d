/*
 * Runs one least-cost formulation and owns the programme it is solved on. Mix calls
 * solveAndExtract, which builds the programme: the counts come first, then storage, then the 100 %
 * row, the ingredient rows, the nutrient rows and the ratio rows, and last the emptying of
 * excluded columns. It then solves from scratch or from a bounded basis, keeps the warm state and
 * extracts the ration. Columns are numbered as ingredients 1..IngredientCount, then slacks and
 * surpluses, then artificials, with the right-hand side at ColumnCount + 1. Every index 0 is
 * unused. Each vector's block is taken from and handed back to its own SpareBlocks list, so one
 * thread's runs reuse storage.
 */
#include "engine/mix_object.h"

#include "engine/spare_blocks.h"

#include "engine/mix_math.h"
#include "engine/text_format.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace vexa {

// Both dimensions get one extra slot, since index 0 is unused. For example, columns 5 (the
// right-hand side included) and rows 3 gives 4 × 6 = 24 zeroed cells.
void DenseTableau::allocate(int32_t columns, int32_t rows) {
    columns_ = columns;
    rows_ = rows;
    // Taking the spare block before assign lets the assignment reuse the block's capacity.
    SpareBlocks<double>::take(cells_, SpareList::Tableau);
    cells_.assign(static_cast<size_t>(rows + 1) * static_cast<size_t>(columns + 1), 0.0);
}

void DenseTableau::giveBack() {
    SpareBlocks<double>::giveBack(cells_, SpareList::Tableau);
    // The counts are zeroed with the block, so columns() and rows() report an empty tableau
    // afterwards.
    columns_ = rows_ = 0;
}

TMixObject::TMixObject(ReportDocument& report, int32_t formulaCode)
    : FormulaCode(formulaCode), Report(&report) {}

// Every vector goes back to the spare list that AllocateProgramme, AddNutrientRowsFromList and the
// other take calls drew it from, so each list keeps blocks of one role.
TMixObject::~TMixObject() {
    // The programme's lists, for the next run of this thread to fill again.
    using L = SpareList;
    Tableau.giveBack();
    for (auto [v, list] : {std::pair{&Cost, L::Cost},
                           {&ReducedCost, L::ReducedCost},
                           {&SavedReducedCost, L::SavedReducedCost},
                           {&PriceRange[0], L::LowPrice},
                           {&PriceRange[1], L::HighPrice},
                           {&shareBeyond_[0], L::ShareBelow},
                           {&shareBeyond_[1], L::ShareAbove},
                           {&firstStep_[0], L::StepDown},
                           {&firstStep_[1], L::StepUp},
                           {&rangeRoom_, L::Room},
                           {&reducedMark_.values, L::MarkValues},
                           {&rangeMemo_.costs, L::MemoCosts},
                           {&valueCells_, L::ValueCells},
                           {&coefficients_, L::Coefficients},
                           {&RowValue, L::RowValue}})
        SpareBlocks<double>::giveBack(*v, list);
    for (auto [v, list] : {std::pair{&RowSlack, L::RowSlack},
                           {&Basis, L::Basis},
                           {&IngredientCode, L::IngredientCode},
                           {&basisRow_, L::BasisRow},
                           {&enteringBeyond_[0], L::EnteringBelow},
                           {&enteringBeyond_[1], L::EnteringAbove},
                           {&firstEntering_[0], L::EnteringDown},
                           {&firstEntering_[1], L::EnteringUp},
                           {&reducedMark_.basis, L::MarkBasis},
                           {&roomColumns_, L::RoomColumns},
                           {&rangeMemo_.rows, L::MemoRows},
                           {&identityColumn_, L::IdentityColumn},
                           {&valueCodes_, L::ValueCodes}})
        SpareBlocks<int32_t>::giveBack(*v, list);
    SpareBlocks<ColumnDescriptor>::giveBack(ColumnInfo, L::ColumnInfo);
    SpareBlocks<RowDescriptor>::giveBack(RowInfo, L::RowInfo);
    SpareBlocks<Fixed4>::giveBack(IngredientPrice, L::IngredientPrice);
    SpareBlocks<char>::giveBack(blocked_, L::Blocked);
    SpareBlocks<char>::giveBack(retired_, L::Retired);
    SpareBlocks<char>::giveBack(warm_.retired, L::Retired);  // where a finished run leaves it
    SpareBlocks<TInsumo>::giveBack(Ingredients, L::Ingredients);
    SpareBlocks<TInsumo>::giveBack(warm_.ingredients, L::WarmIngredients);
    SpareBlocks<TNutriente>::giveBack(Nutrients, L::Nutrients);
    SpareBlocks<TNutriente>::giveBack(warm_.nutrients, L::WarmNutrients);
    SpareBlocks<TOrden>::giveBack(Order, L::Order);
}

// The whole header is written only for a fresh report. When appending to a document that already
// has more than three lines, only the blank separator line is added.
void TMixObject::WriteStandardHeader(std::string_view productTitle, const ReportIdentity& identity,
                                     const std::string& databaseName, int32_t groupCode) {
    ReportDocument& doc = *Report;
    // Clearing here discards anything the document held, so the time block always belongs to this
    // run.
    if (!AppendReport || doc.LineCount() <= 3) {
        doc.Clear();
        WriteTitleBlock(doc, productTitle, identity);
        const std::time_t t = std::chrono::system_clock::to_time_t(MixedAt);
        std::tm tmv{};
        // localtime_r fills the caller's tmv instead of a shared static, which matters when
        // several runs report on different threads.
        localtime_r(&t, &tmv);
        char when[32];
        // The formatted time is 19 characters for a four-digit year, well within the 32-byte
        // buffer.
        std::strftime(when, sizeof when, "%d/%m/%Y %H:%M:%S", &tmv);
        doc.AppendLine(
            formatText("Base de datos: %s - Grupo: %s\r\n      Fórmula: %s\r\n Fecha y hora: %s",
                       {databaseName, ItemName(kNameGroup, groupCode),
                        ItemName(kNameFormula, FormulaCode), std::string(when)}));
    }
    doc.AppendLine("");
}

std::string TMixObject::SolutionAdjective() const {
    return Feasible ? "ÓPTIMA" : "ALTERNA";
}

void TMixObject::Mix() {
    // These are reset before anything can throw (ValidateIngredients raises EngineError inside
    // buildProgramme), so a failed Mix never leaves the object looking continuable.
    PivotCount = 0;
    warm_.ready = false;
    OpenValues();
    // The first solve excludes nothing; droppedShares adds marks only after a rounded ration is
    // seen.
    excluded_.clear();
    const bool solved = solveAndExtract();
    // Only a run met at its first programme can be continued from its basis.
    const bool continuable = solved && Feasible && excludedCells_.empty();
    // The ration is delivered with its shares rounded to 4 decimals. When the programme is met
    // but a share below 0.00005 % that is dropped leaves a nutrient short, the ration is solved
    // again without the ingredients so dropped (the ration delivered has none of them anyway);
    // if that is not possible, the first result stands, flagged.
    if (solved && !Feasible && droppedShares()) {
        bool met = false;
        // At most four re-solves are made. Each round can only mark more ingredients, and the loop
        // stops early when a round met nothing and no new ingredient was marked.
        for (int attempt = 0; attempt < 4 && !met; ++attempt) {
            met = solveAndExtract() && Feasible;
            if (!met && !droppedShares()) break;
        }
        // The fallback solves again with no exclusions, so the delivered ration is the first
        // result, still infeasible.
        if (!met) {
            excluded_.clear();
            solveAndExtract();
        }
    }
    // Cleared so that any later build, such as one for a re-solve, excludes no column.
    excluded_.clear();
    // continuable was judged on the first solve only; a run that needed exclusions drops its warm
    // state entirely.
    if (continuable)
        warm_.ready = true;
    else
        warm_ = WarmState{};
    // Status, content, time and saving come after the last solve, so they all describe the ration
    // finally extracted.
    Status = finalStatus();
    FillNutrientContent();
    MixedAt = Now();
    SaveResults();
}

// Finds the value entry of nutrient `code`: the hint is checked first, then a linear scan is made,
// and only then is a new entry created. A new entry is filled from NutrientValue by column, so
// IngredientCode must already be filled.
size_t TMixObject::valueEntry(int32_t code, size_t hint) {
    if (hint < valueCodes_.size() && valueCodes_[hint] == code) return hint;
    for (size_t e = 0; e < valueCodes_.size(); ++e)
        if (valueCodes_[e] == code) return e;
    // The pointer is used at once, before anything else can grow valueCells_.
    double* values = addValueEntry(code);
    for (int32_t k = 1; k <= IngredientCount; ++k)
        values[k] = NutrientValue(IngredientCode[k], code).toDouble();
    // The new entry is always the last one.
    return valueCodes_.size() - 1;
}

// Each entry is a block of IngredientCount + 1 doubles with slot 0 unused. With 3 ingredients the
// width is 4, and the third entry spans cells 8..11. The resize can move valueCells_, which
// invalidates earlier pointers from this method or valueRow.
double* TMixObject::addValueEntry(int32_t code) {
    const size_t width = static_cast<size_t>(IngredientCount) + 1;
    valueCodes_.push_back(code);
    valueCells_.resize(valueCodes_.size() * width, 0.0);
    return valueCells_.data() + (valueCodes_.size() - 1) * width;
}

MixStatus TMixObject::finalStatus() const {
    // A phase that hit its pass bound or found no row to leave wins over any ration check.
    if (runTrouble_ != MixStatus::Optimal) return runTrouble_;
    bool numbers = std::isfinite(CostPerKgExact);
    double total = 0.0;
    for (const TInsumo& it : Ingredients) {
        numbers = numbers && std::isfinite(it.Valor);
        total += it.Valor;
    }
    // Where the 100 % row was met, the shares the basis holds make 100 to the arithmetic's
    // last digits; a ration that drifted from it was lost to rounding along the way.
    // (A run told not to relax an infeasible formula extracts no ration at all.)
    if (extracted_ && TotalReachable && !(std::fabs(total - 100.0) <= 1e-6)) numbers = false;
    if (!numbers) return MixStatus::NumericalTrouble;
    return Feasible ? MixStatus::Optimal : MixStatus::Infeasible;
}

// A flat copy of the last run, to be read after the object is gone.
MixResult TMixObject::Result() const {
    MixResult r;
    r.status = Status;
    r.feasible = Feasible;
    r.totalReachable = TotalReachable;
    r.costPerKg = CostPerKg;
    r.costPerKgExact = CostPerKgExact;
    r.costPerTonne = CostPerTonne();
    r.ingredients = Ingredients;
    r.nutrients = Nutrients;
    r.ratios = Ratios;
    r.suggestions = Suggestions;
    r.asFed = AsFed;
    // At most RowCount + 1 basis entries are copied, and fewer if Basis is shorter.
    r.basis.assign(
        Basis.begin(),
        Basis.begin() + std::min<size_t>(Basis.size(), static_cast<size_t>(RowCount) + 1));
    r.pivots = PivotCount;
    r.mixedAt = MixedAt;
    return r;
}

bool TMixObject::solveAndExtract() {
    // Each run on the same object starts from a clean outcome.
    Feasible = true;
    runTrouble_ = MixStatus::Optimal;
    TotalReachable = true;
    Suggestions.clear();
    buildProgramme();
    bool fromBasis = false;
    // If the bounded start fails after it already pivoted the tableau, the programme is laid out
    // again so Solve starts from the initial basis.
    if (Options.boundedColumns) {
        fromBasis = takeBoundedBasis();
        if (!fromBasis && boundedTouched_) buildProgramme();
    }
    BoundedStart = fromBasis;
    Solve(fromBasis);
    // Solve leaves its verdict in Feasible; it is read before extraction, which may relax an
    // infeasible formula.
    const bool solved = Feasible;
    // The warm state is kept whether or not the run was met; Mix decides afterwards whether it
    // stays ready.
    keepWarmState();
    extracted_ = false;
    if (!solved && !Options.relaxInfeasible) return false;  // no ration to extract
    ExtractSolution();
    extracted_ = true;
    return solved;
}

// The order is required. ValidateIngredients zeroes every counter before the counts,
// AllocateProgramme sizes storage from the final counts, and the row builders share one
// ProgrammeCounters so that each continues the previous one's numbering.
void TMixObject::buildProgramme() {
    ValidateIngredients();
    LoadIngredients();
    CountNutrientRows();
    CountRatioRows();
    // the 100 % row
    ++ArtificialCount;
    ++RowCount;
    ColumnCount = ArtificialCount + IngredientCount + SlackCount;
    RhsColumn = ColumnCount + 1;
    AllocateProgramme();
    ProgrammeCounters counters;
    ResetProgramme(counters);
    AddTotalRow(counters);
    AddIngredientRows(counters);
    AddNutrientRows(counters);
    AddRatioRows(counters);
    // This comes last, so every cell of an excluded column is already written and can be recorded
    // before it is zeroed.
    excludeColumns();
}

bool TMixObject::droppedShares() {
    // Only a nutrient missed with every ingredient restriction met is the rounding's doing.
    bool nutrientShort = false;
    for (const TNutriente& n : Nutrients) nutrientShort = nutrientShort || n.Fuera;
    for (const TInsumo& it : Ingredients)
        if (it.Fuera) return false;
    if (!nutrientShort) return false;
    // resize only appends zeros, so marks from earlier rounds survive.
    excluded_.resize(static_cast<size_t>(IngredientCount) + 1, 0);
    bool added = false;
    for (int32_t k = 1; k <= IngredientCount; ++k) {
        const TInsumo& it = Ingredients[static_cast<size_t>(k - 1)];
        // a column left empty can never enter: only where its price keeps it out as well
        if (it.Valor > 0.0 && it.Cantidad.isZero() && it.Min.isZero() && it.Precio >= Fixed4() &&
            !excluded_[static_cast<size_t>(k)]) {
            excluded_[static_cast<size_t>(k)] = 1;
            added = true;
        }
    }
    return added;
}

void TMixObject::excludeColumns() {
    excludedCells_.clear();
    // Columns beyond excluded_'s size are treated as not excluded.
    for (int32_t k = 1; k < static_cast<int32_t>(excluded_.size()) && k <= IngredientCount; ++k) {
        if (!excluded_[static_cast<size_t>(k)]) continue;
        for (int32_t i = 1; i <= RowCount; ++i) {
            const double v = Tableau(k, i);
            if (v == 0.0) continue;
            // ≤ and ≥ rows keep their dual in the slack or surplus; an equality in its
            // artificial, which starts basic in it
            const int32_t key = RowSlack[i] > 0 ? RowSlack[i] : Basis[i];
            // A row with no key column is still emptied, just not recorded.
            if (key > 0) excludedCells_.push_back({k, key, Tableau(key, i), v});
            Tableau(k, i) = 0.0;
        }
    }
}

void TMixObject::rangeExcludedPrices() {
    // d = c − Σ y·a over the emptied cells, each row's dual y = −d(key) / coefficient(key)
    // (the key columns cost nothing in the second phase).
    std::vector<double> reduced(static_cast<size_t>(IngredientCount) + 1, 0.0);
    for (int32_t k = 1; k <= IngredientCount; ++k) reduced[static_cast<size_t>(k)] = Cost[k];
    for (const ExcludedCell& c : excludedCells_) {
        // Cells with no usable key coefficient, or whose key lies past the programme's columns,
        // add nothing to the reduced cost.
        if (c.rowColumnSign == 0.0 || c.rowColumn > ColumnCount) continue;
        const double dual = -SavedReducedCost[c.rowColumn] / c.rowColumnSign;
        reduced[static_cast<size_t>(c.ingredient)] -= dual * c.value;
    }
    // A positive reduced cost d lowers the entry price by d. With Cost 10 and d 3 the lower end is
    // 7. A negative d leaves the end at the price itself.
    for (int32_t k = 1; k < static_cast<int32_t>(excluded_.size()) && k <= IngredientCount; ++k)
        if (excluded_[static_cast<size_t>(k)])
            PriceRange[0][k] = Cost[k] - std::max(reduced[static_cast<size_t>(k)], 0.0);
}

// Besides checking the list, this zeroes all four counters, so every build sizes its programme
// from scratch.
void TMixObject::ValidateIngredients() {
    IngredientCount = 0;
    SlackCount = 0;
    ArtificialCount = 0;
    RowCount = 0;
    int32_t count = 0;
    Fixed4 sum;
    CountIngredientRows(count, sum);
    // RowCount at this point holds only the ingredient rows.
    IngredientRowCount = RowCount;
    if (count == 0) throw EngineError("Error: Se intentó mezclar una fórmula sin insumos");
    // Maxima summing below 100 can never fill the 100 % row. For example, maxima of 40 and 50 sum
    // to 90 and raise this error.
    if (sum < Fixed4::fromInt(100))
        throw EngineError("Error: La suma de máximos es menor al 100% en la lista de insumos.");
}

// Sizes one ingredient's rows. An equality needs one artificial, a minimum needs an artificial and
// a surplus, and a maximum below 100 needs a slack. For example, min 5 and max 20 give 2 rows, 1
// artificial and 2 slacks, while min 0 and max 100 add only the column.
void TMixObject::CountIngredientRestriction(Fixed4 min, Fixed4 max) {
    ++IngredientCount;
    if (!min.isZero() && min == max) {
        ++ArtificialCount;
        ++RowCount;
    } else if (!min.isZero()) {
        ++ArtificialCount;
        ++SlackCount;
        ++RowCount;
    }
    // A maximum row whenever Max < 100 and the restriction is not an equality. A maximum of 0
    // excludes the ingredient: left out of the programme it would be used freely and then
    // reported as out of bounds.
    if (!(!min.isZero() && min == max) && max < Fixed4::fromInt(100)) {
        ++SlackCount;
        ++RowCount;
    }
}

// Unlike an ingredient, a nutrient's maximum counts only when positive, because 0 here means no
// maximum. An equality returns early with its single row.
void TMixObject::CountNutrientRestriction(Fixed4 min, Fixed4 max) {
    if (!min.isZero() && min == max) {
        ++ArtificialCount;
        ++RowCount;
        return;
    }
    if (!min.isZero()) {
        ++ArtificialCount;
        ++SlackCount;
        ++RowCount;
    }
    if (max > Fixed4()) {
        ++SlackCount;
        ++RowCount;
    }
}

// Recomputes the layout from the counts. Column vectors get RhsColumn + 1 slots, row vectors
// RowCount + 1 and ingredient vectors IngredientCount + 1, all 1-based.
void TMixObject::AllocateProgramme() {
    ColumnCount = ArtificialCount + IngredientCount + SlackCount;
    RhsColumn = ColumnCount + 1;
    Tableau.allocate(RhsColumn, RowCount);
    SpareBlocks<double>::take(Cost, SpareList::Cost);
    SpareBlocks<double>::take(ReducedCost, SpareList::ReducedCost);
    SpareBlocks<double>::take(SavedReducedCost, SpareList::SavedReducedCost);
    SpareBlocks<int32_t>::take(RowSlack, SpareList::RowSlack);
    SpareBlocks<int32_t>::take(Basis, SpareList::Basis);
    SpareBlocks<int32_t>::take(IngredientCode, SpareList::IngredientCode);
    SpareBlocks<ColumnDescriptor>::take(ColumnInfo, SpareList::ColumnInfo);
    SpareBlocks<RowDescriptor>::take(RowInfo, SpareList::RowInfo);
    SpareBlocks<Fixed4>::take(IngredientPrice, SpareList::IngredientPrice);
    Cost.assign(RhsColumn + 1, 0.0);
    ReducedCost.assign(RhsColumn + 1, 0.0);
    SavedReducedCost.assign(RhsColumn + 1, 0.0);
    ColumnInfo.assign(RhsColumn + 1, ColumnDescriptor{});
    RowInfo.assign(RowCount + 1, RowDescriptor{});
    RowSlack.assign(RowCount + 1, 0);
    Basis.assign(RowCount + 1, 0);
    IngredientPrice.assign(IngredientCount + 1, Fixed4());
    IngredientCode.assign(IngredientCount + 1, 0);
}

void TMixObject::ResetProgramme(ProgrammeCounters& c) {
    Nutrients.clear();
    valueCodes_.clear();
    valueCells_.clear();
    // The tableau is about to be rewritten, so memoised price ranges and marked reduced costs no
    // longer apply.
    rangeMemo_.valid = false;
    reducedMark_.valid = false;
    Consumption.clear();
    Ratios.clear();
    Order.clear();
    AsFed.clear();
    // The ingredient counter is incremented before use, so it starts at 0. With 3 ingredients, 2
    // slacks and 2 artificials, the slacks are columns 4 and 5, the artificials 6 and 7, and the
    // right-hand side is 8.
    c.ingredientColumn = 0;
    c.slackColumn = IngredientCount + 1;
    c.artificialColumn = IngredientCount + SlackCount + 1;
    c.row = 1;
    std::fill(SavedReducedCost.begin(), SavedReducedCost.end(), 0.0);
    std::fill(Cost.begin(), Cost.end(), 0.0);
    // A rebuild starts from the initial basis and descriptors as well.
    std::fill(Basis.begin(), Basis.end(), 0);
    std::fill(RowSlack.begin(), RowSlack.end(), 0);
    std::fill(RowInfo.begin(), RowInfo.end(), RowDescriptor{});
    std::fill(ColumnInfo.begin(), ColumnInfo.end(), ColumnDescriptor{});
}

// Row 1 and the first artificial column always belong to the 100 % row: every ingredient has
// coefficient 1, the right-hand side is 100, and the artificial starts basic at phase-one cost 1.
void TMixObject::AddTotalRow(ProgrammeCounters& c) {
    const int32_t r = c.row, a = c.artificialColumn;
    RowInfo[r] = {kRowTotal, 0};
    for (int32_t k = 1; k <= IngredientCount; ++k) Tableau(k, r) = 1.0;
    Tableau(a, r) = 1.0;
    ColumnInfo[a] = {kRowTotal, 0, r, 0, 0};
    Tableau(RhsColumn, r) = 100.0;
    Cost[a] = 1.0;
    Basis[r] = a;
    ++c.artificialColumn;
    ++c.row;
}

void TMixObject::AddIngredientRows(ProgrammeCounters& c) {
    const Fixed4 hundred = Fixed4::fromInt(100);
    for (int32_t pos = 0; pos < static_cast<int32_t>(Ingredients.size()); ++pos) {
        TInsumo& it = Ingredients[pos];
        // Column j is the ingredient's list position plus one, which droppedShares and
        // excludeColumns rely on.
        const int32_t j = ++c.ingredientColumn;
        IngredientCode[j] = it.Codigo;
        IngredientPrice[j] = it.Precio;
        // Fijo follows the same test as CountIngredientRestriction, so the rows added match the
        // rows counted.
        if (it.Fijo) {
            Tableau(j, addEqualRow(it, kRowIngredient, pos, c)) = 1.0;
            continue;
        }
        // ConMin is set here only for a non-fixed ingredient; addEqualRow sets it for a fixed one.
        it.ConMin = !it.Min.isZero();
        if (it.ConMin) Tableau(j, addMinRow(it, kRowIngredient, pos, c)) = 1.0;
        it.ConMax = it.Max < hundred;  // a maximum of 0 excludes the ingredient
        if (it.ConMax) Tableau(j, addMaxRow(it, kRowIngredient, c)) = 1.0;
    }
}

// An equality row starts basic on its artificial at the minimum, which equals the maximum, with
// phase-one cost 1.
int32_t TMixObject::addEqualRow(TNutriente& item, int32_t kind, int32_t position,
                                ProgrammeCounters& c) {
    const int32_t r = c.row, a = c.artificialColumn;
    RowInfo[r] = {kind, item.Codigo};
    Tableau(a, r) = 1.0;
    Tableau(RhsColumn, r) = item.Min.toDouble();
    Cost[a] = 1.0;
    Basis[r] = a;
    item.FilaMin = r;
    item.ConMin = true;
    ColumnInfo[a] = {kind, item.Codigo, r, kTipoIgual, position};
    ++c.artificialColumn;
    ++c.row;
    return r;
}

// The surplus has coefficient −1, so the artificial starts basic instead. RowSlack records the
// surplus as the row's key for duals and exclusion.
int32_t TMixObject::addMinRow(TNutriente& item, int32_t kind, int32_t position,
                              ProgrammeCounters& c) {
    const int32_t r = c.row, s = c.slackColumn, a = c.artificialColumn;
    RowInfo[r] = {kind, item.Codigo};
    Tableau(s, r) = -1.0;
    Tableau(a, r) = 1.0;
    Tableau(RhsColumn, r) = item.Min.toDouble();
    Cost[a] = 1.0;
    Basis[r] = a;
    RowSlack[r] = s;
    item.FilaMin = r;
    item.ColExceso = s;
    ColumnInfo[a] = {kind, item.Codigo, r, kTipoMin, position};
    ++c.artificialColumn;
    ++c.slackColumn;
    ++c.row;
    return r;
}

// A maximum row starts basic on its own slack with cost 0, so it needs no artificial and no
// phase-one cost.
int32_t TMixObject::addMaxRow(TNutriente& item, int32_t kind, ProgrammeCounters& c) {
    const int32_t r = c.row, s = c.slackColumn;
    RowInfo[r] = {kind, item.Codigo};
    Tableau(s, r) = 1.0;
    Tableau(RhsColumn, r) = item.Max.toDouble();
    Basis[r] = s;
    RowSlack[r] = s;
    item.FilaMax = r;
    item.ColHolgura = s;
    ++c.slackColumn;
    ++c.row;
    return r;
}

void TMixObject::AddNutrientRowsFromList(ProgrammeCounters& c) {
    // room for every nutrient's values, and a few more for the ratios' (valueEntry)
    const size_t entries = Nutrients.size() + 4;
    // The spare blocks are taken before reserve so that their capacity is reused.
    SpareBlocks<int32_t>::take(valueCodes_, SpareList::ValueCodes);
    SpareBlocks<double>::take(valueCells_, SpareList::ValueCells);
    valueCodes_.reserve(entries);
    valueCells_.reserve(entries * (static_cast<size_t>(IngredientCount) + 1));
    for (int32_t pos = 0; pos < static_cast<int32_t>(Nutrients.size()); ++pos)
        addNutrientRow(Nutrients[pos], pos, c);
}

void TMixObject::CountIngredientRowsOf(const std::vector<RestrictionBounds>& rows, int32_t& count,
                                       Fixed4& sumMax) {
    // count and sumMax accumulate into the caller's values, which ValidateIngredients starts at
    // zero.
    for (const RestrictionBounds& b : rows) {
        ++count;
        sumMax += b.max;
        CountIngredientRestriction(b.min, b.max);
    }
}

void TMixObject::CountNutrientRowsOf(const std::vector<RestrictionBounds>& rows) {
    for (const RestrictionBounds& b : rows) CountNutrientRestriction(b.min, b.max);
}

void TMixObject::LoadIngredientsOf(
    const std::vector<RestrictionBounds>& rows,
    const std::function<void(TInsumo& item, size_t index)>& complete) {
    Ingredients.clear();
    SpareBlocks<TInsumo>::take(Ingredients, SpareList::Ingredients);
    Ingredients.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        TInsumo it;
        it.Codigo = rows[i].code;
        it.Min = rows[i].min;
        it.Max = rows[i].max;
        // complete runs before Fijo is set, so any bounds it changes decide whether the ingredient
        // is fixed.
        complete(it, i);
        it.Fijo = it.Max == it.Min && !it.Min.isZero();
        Ingredients.push_back(it);
    }
}

void TMixObject::AddNutrientRowsOf(const std::vector<RestrictionBounds>& rows,
                                   ProgrammeCounters& c) {
    Nutrients.clear();
    SpareBlocks<TNutriente>::take(Nutrients, SpareList::Nutrients);
    Nutrients.reserve(rows.size());
    for (const RestrictionBounds& b : rows) {
        TNutriente n;
        n.Codigo = b.code;
        n.Min = b.min;
        n.Max = b.max;
        // Fuera starts false for every nutrient of a new programme.
        n.Fuera = false;
        Nutrients.push_back(n);
    }
    AddNutrientRowsFromList(c);
}

void TMixObject::addNutrientRow(TNutriente& n, int32_t position, ProgrammeCounters& c) {
    // The programme sees each value as stored (all 4 decimals): v ÷ 100, one rounding.
    std::vector<double>& coef = coefficients_;
    SpareBlocks<double>::take(coef, SpareList::Coefficients);
    coef.assign(IngredientCount + 1, 0.0);
    // values keep the stored value as a double, while coef holds it ÷ 100. For example, 12.3456
    // gives coef 0.123456 and value 12.3456.
    double* values = addValueEntry(n.Codigo);
    for (int32_t k = 1; k <= IngredientCount; ++k) {
        const Fixed4 v = NutrientValue(IngredientCode[k], n.Codigo);
        coef[k] = programmeCoefficient(v);
        values[k] = v.toDouble();
    }
    auto fillRow = [&](int32_t r) {
        for (int32_t k = 1; k <= IngredientCount; ++k) Tableau(k, r) = coef[k];
    };
    bool hasRow = false;
    n.Fijo = n.Min == n.Max && !n.Min.isZero();
    // An equality row is made only for a positive level, and it also serves as the maximum row.
    if (n.Fijo && n.Min > Fixed4()) {
        const int32_t r = addEqualRow(n, kRowNutrient, position, c);
        fillRow(r);
        n.FilaMax = r;
        n.ConMax = true;
        hasRow = true;
    } else {
        n.ConMin = n.Min > Fixed4();
        if (n.ConMin) {
            fillRow(addMinRow(n, kRowNutrient, position, c));
            hasRow = true;
        }
        // A maximum of 0 adds no row.
        n.ConMax = n.Max > Fixed4();
        if (n.ConMax) {
            fillRow(addMaxRow(n, kRowNutrient, c));
            hasRow = true;
        }
    }
    // Cantidad is reset only for a nutrient that got a row.
    if (hasRow) n.Cantidad = Fixed4();
}

}  // namespace vexa
