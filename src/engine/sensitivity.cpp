// Post-optimal analysis: price ranges of the ingredients and the cost value of each row, read
// from the reduced costs of the final tableau.
#include "engine/mix_math.h"
#include "engine/mix_object.h"
#include "engine/spare_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace vexa {

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Degenerate pivots tried before a range end is taken as found.
constexpr int kRangePivotLimit = 100;

// The first step of a basic ingredient's price each way, down (side 0) and up (side 1), over
// the cells of its row: a cell above 0 bounds the move up, one below 0 the move down, at the
// ratio of its column's room (how far its reduced cost is from 0) to the cell; of equal steps
// the first column taken stays.
struct FirstSteps {
    double step[2] = {kInfinity, kInfinity};
    int32_t entering[2] = {0, 0};
    // `a` is the cell of column j, larger than the tolerance in magnitude
    void take(double a, double room, int32_t j) {
        const int side = a > 0.0 ? 1 : 0;
        const double q = room / std::fabs(a);
        if (q < step[side]) {
            step[side] = q;
            entering[side] = j;
        }
    }
    void copyTo(double s[2], int32_t e[2]) const {
        s[0] = step[0];
        s[1] = step[1];
        e[0] = entering[0];
        e[1] = entering[1];
    }
};

// Calls f(j, a) for each cell a of row `tr` beyond ±tol, columns 1 to `last` in order. Many rows
// of a final tableau are nearly empty (an ingredient held at its limit): blocks of cells all
// within the tolerance of 0 are passed over in one test.
template <class F>
void forCellsBeyond(const double* tr, int32_t last, double tol, F f) {
    constexpr int32_t kBlock = 8;
    int32_t j = 1;
    for (; j + kBlock - 1 <= last; j += kBlock) {
        if (!anyBeyond8(tr + j, tol)) continue;
        for (int32_t b = 0; b < kBlock; ++b)
            if (std::fabs(tr[j + b]) > tol) f(j + b, tr[j + b]);
    }
    for (; j <= last; ++j)
        if (std::fabs(tr[j]) > tol) f(j, tr[j]);
}
}  // namespace

double TMixObject::shareAfterEntering(int32_t k, int32_t entering) const {
    double step = kInfinity;
    for (int32_t i = 1; i <= RowCount; ++i) {
        const double a = Tableau(entering, i);
        if (a > Options.pivotTolerance)
            step = std::min(step, std::max(Tableau(RhsColumn, i), 0.0) / a);
    }
    if (!std::isfinite(step)) return std::numeric_limits<double>::quiet_NaN();
    if (entering == k) return step;
    for (int32_t i = 1; i <= RowCount; ++i)
        if (Basis[i] == k)
            return std::max(Tableau(RhsColumn, i) - step * Tableau(entering, i), 0.0);
    return 0.0;
}

double TMixObject::ShareBeyond(int side, int32_t k) {
    if (side < 0 || side > 1 || k < 1 || k >= static_cast<int32_t>(shareBeyond_[side].size()))
        return std::numeric_limits<double>::quiet_NaN();
    double& share = shareBeyond_[side][static_cast<size_t>(k)];
    const int32_t entering = enteringBeyond_[side][static_cast<size_t>(k)];
    if (std::isnan(share) && entering > 0) share = shareAfterEntering(k, entering);
    return share;
}

double TMixObject::priceRangeEnd(int32_t k, int dir, double* shareBeyond, int32_t* enteringBeyond) {
    if (shareBeyond) *shareBeyond = std::numeric_limits<double>::quiet_NaN();
    if (enteringBeyond) *enteringBeyond = 0;
    const double tol = Options.pivotTolerance;
    // The final tableau is only copied when a degenerate vertex has to be walked (into storage
    // kept for the whole run: a fresh block for each ingredient costs more than the copy).
    DenseTableau& savedTableau = rangeTableau_;
    std::vector<int32_t>& savedBasis = rangeBasis_;
    std::vector<double>& savedReduced = rangeReduced_;
    const double price = Cost[k];
    bool copied = false;
    double total = 0.0, result = kInfinity;
    for (int pass = 0; pass < kRangePivotLimit; ++pass) {
        // On the final tableau from the lists RangePrices made once; on a walked vertex anew.
        int32_t row = 0;
        if (!copied) {
            row = basisRow_[static_cast<size_t>(k)];
        } else {
            for (int32_t i = 1; i <= RowCount; ++i)
                if (Basis[i] == k) row = i;
        }
        int32_t entering = 0;
        double step = kInfinity;
        if (row == 0) {
            // Left out: a higher price keeps it out; a lower one brings it in once its reduced
            // cost reaches 0.
            if (dir > 0) break;
            step = std::max(ReducedCost[k], 0.0);
            entering = k;
        } else {
            // the final tableau's row was scanned by RangePrices; a walked vertex's is scanned here
            const int side = dir > 0 ? 1 : 0;
            if (!copied && !firstStep_[0].empty()) {
                step = firstStep_[side][static_cast<size_t>(k)];
                entering = firstEntering_[side][static_cast<size_t>(k)];
            } else {
                double steps[2];
                int32_t enters[2];
                firstStepsOf(k, row, steps, enters);
                step = steps[side];
                entering = enters[side];
            }
            if (entering == 0) break;
        }
        total += step;
        // Just past this price the entering column improves the cost: if it can move away from
        // the vertex, the ration changes here; if not, pivot and look further from the new basis.
        int32_t leaving = 0;
        auto consider = [&](int32_t i) {
            if (!(Tableau(entering, i) > tol) || Tableau(RhsColumn, i) > Options.zeroTolerance)
                return;
            if (leaving == 0 || Basis[i] < Basis[leaving]) leaving = i;
        };
        if (!copied) {
            for (const int32_t i : degenerateRows_) consider(i);
        } else {
            for (int32_t i = 1; i <= RowCount; ++i) consider(i);
        }
        if (leaving == 0) {
            result = total;
            // Read later from the final tableau, unless this vertex was reached by a walk.
            if (copied && shareBeyond) *shareBeyond = shareAfterEntering(k, entering);
            if (enteringBeyond) *enteringBeyond = copied ? 0 : entering;
            break;
        }
        if (!copied) {
            savedTableau = Tableau;
            savedBasis = Basis;
            savedReduced = ReducedCost;
            copied = true;
        }
        Pivot(entering, leaving);
        Cost[k] = price + dir * total;
        ComputeReducedCosts();
    }
    if (copied) {
        std::swap(Tableau, savedTableau);
        std::swap(Basis, savedBasis);
        std::swap(ReducedCost, savedReduced);
    }
    Cost[k] = price;
    return result;
}

void TMixObject::openPriceRanges(double low, double high) {
    rangeMemo_.valid = false;
    const size_t n = static_cast<size_t>(IngredientCount) + 1;
    SpareBlocks<double>::take(PriceRange[0], SpareList::LowPrice);
    SpareBlocks<double>::take(PriceRange[1], SpareList::HighPrice);
    SpareBlocks<double>::take(shareBeyond_[0], SpareList::ShareBelow);
    SpareBlocks<double>::take(shareBeyond_[1], SpareList::ShareAbove);
    SpareBlocks<int32_t>::take(enteringBeyond_[0], SpareList::EnteringBelow);
    SpareBlocks<int32_t>::take(enteringBeyond_[1], SpareList::EnteringAbove);
    PriceRange[0].assign(n, low);
    PriceRange[1].assign(n, high);
    for (int side : {0, 1}) {
        shareBeyond_[side].assign(n, std::numeric_limits<double>::quiet_NaN());
        enteringBeyond_[side].assign(n, 0);
    }
}

void TMixObject::firstStepsOf(int32_t k, int32_t row, double step[2], int32_t entering[2]) const {
    const double* reduced = ReducedCost.data();
    const char* barred = blocked_.data();
    FirstSteps steps;
    forCellsBeyond(Tableau.rowData(row), IngredientCount + SlackCount, Options.pivotTolerance,
                   [&](int32_t j, double a) {
                       if (j != k && !barred[j]) steps.take(a, std::max(reduced[j], 0.0), j);
                   });
    steps.copyTo(step, entering);
}

void TMixObject::firstStepsOnFinal(int32_t row, double step[2], int32_t entering[2]) const {
    // Only the columns able to enter are looked at.
    const double* room = rangeRoom_.data();
    const double* tr = Tableau.rowData(row);
    const double tol = Options.pivotTolerance;
    FirstSteps steps;
    for (const int32_t j : roomColumns_)
        if (std::fabs(tr[j]) > tol) steps.take(tr[j], room[j], j);
    steps.copyTo(step, entering);
}

bool TMixObject::rangesStillHold() const {
    const RangeMemo& m = rangeMemo_;
    const size_t n = static_cast<size_t>(RhsColumn) + 1;
    if (!m.valid || m.columns != n || m.pivotTolerance != Options.pivotTolerance ||
        m.zeroTolerance != Options.zeroTolerance || Cost.size() < n ||
        SavedReducedCost.size() < n || m.rows.size() != blocked_.size() + degenerateRows_.size())
        return false;
    if (std::memcmp(m.costs.data(), Cost.data(), n * sizeof(double)) != 0 ||
        std::memcmp(m.costs.data() + n, SavedReducedCost.data(), n * sizeof(double)) != 0)
        return false;
    for (size_t j = 0; j < blocked_.size(); ++j)
        if (m.rows[j] != blocked_[j]) return false;
    return std::equal(degenerateRows_.begin(), degenerateRows_.end(),
                      m.rows.begin() + static_cast<std::ptrdiff_t>(blocked_.size()));
}

void TMixObject::rememberRanges() {
    RangeMemo& m = rangeMemo_;
    const size_t n = static_cast<size_t>(RhsColumn) + 1;
    if (Cost.size() < n || SavedReducedCost.size() < n) return;
    m.pivotTolerance = Options.pivotTolerance;
    m.zeroTolerance = Options.zeroTolerance;
    m.columns = n;
    SpareBlocks<double>::take(m.costs, SpareList::MemoCosts);
    SpareBlocks<int32_t>::take(m.rows, SpareList::MemoRows);
    m.costs.resize(2 * n);
    std::memcpy(m.costs.data(), Cost.data(), n * sizeof(double));
    std::memcpy(m.costs.data() + n, SavedReducedCost.data(), n * sizeof(double));
    m.rows.reserve(blocked_.size() + degenerateRows_.size());
    m.rows.assign(blocked_.begin(), blocked_.end());
    m.rows.insert(m.rows.end(), degenerateRows_.begin(), degenerateRows_.end());
    m.valid = true;
}

void TMixObject::RangePrices() {
    std::copy(SavedReducedCost.begin(), SavedReducedCost.begin() + RhsColumn + 1,
              ReducedCost.begin());
    const int64_t pivots = PivotCount;
    // Where each column is basic and which rows sit at 0, read once from the final tableau
    // instead of once per ingredient and direction (a walk from a degenerate vertex reads its
    // own).
    SpareBlocks<int32_t>::take(basisRow_, SpareList::BasisRow);
    SpareBlocks<double>::take(firstStep_[0], SpareList::StepDown);
    SpareBlocks<double>::take(firstStep_[1], SpareList::StepUp);
    SpareBlocks<double>::take(rangeRoom_, SpareList::Room);
    SpareBlocks<int32_t>::take(firstEntering_[0], SpareList::EnteringDown);
    SpareBlocks<int32_t>::take(firstEntering_[1], SpareList::EnteringUp);
    basisRow_.assign(static_cast<size_t>(RhsColumn) + 1, 0);
    degenerateRows_.clear();
    for (int32_t i = 1; i <= RowCount; ++i) {
        if (Basis[i] >= 0 && Basis[i] <= RhsColumn) basisRow_[static_cast<size_t>(Basis[i])] = i;
        if (!(Tableau(RhsColumn, i) > Options.zeroTolerance)) degenerateRows_.push_back(i);
    }
    if (rangesStillHold()) {
        // Only the basic values moved (a bound re-solved without a pivot): the same ends and
        // entering columns; the shares past the ends are read anew from the new values.
        for (int side : {0, 1})
            std::fill(shareBeyond_[side].begin(), shareBeyond_[side].end(),
                      std::numeric_limits<double>::quiet_NaN());
        return;
    }
    openPriceRanges(0.0, 0.0);
    // The first step each way of every basic ingredient on the final tableau. Only a column
    // out of the basis can come in (a basic column's cell in another column's row is exactly
    // 0): how far the reduced cost of each that may is from 0, noted once per column.
    for (int side : {0, 1}) {
        firstStep_[side].assign(static_cast<size_t>(IngredientCount) + 1, kInfinity);
        firstEntering_[side].assign(static_cast<size_t>(IngredientCount) + 1, 0);
    }
    rangeRoom_.assign(static_cast<size_t>(IngredientCount + SlackCount) + 1,
                      std::numeric_limits<double>::quiet_NaN());
    SpareBlocks<int32_t>::take(roomColumns_, SpareList::RoomColumns);
    roomColumns_.clear();
    for (int32_t j = 1; j <= IngredientCount + SlackCount; ++j) {
        if (blocked_[j] || basisRow_[static_cast<size_t>(j)] != 0) continue;
        rangeRoom_[static_cast<size_t>(j)] = std::max(ReducedCost[j], 0.0);
        roomColumns_.push_back(j);
    }
    for (int32_t k = 1; k <= IngredientCount; ++k) {
        const int32_t row = basisRow_[static_cast<size_t>(k)];
        if (row == 0) continue;
        double steps[2];
        int32_t enters[2];
        firstStepsOnFinal(row, steps, enters);
        for (int side : {0, 1}) {
            firstStep_[side][static_cast<size_t>(k)] = steps[side];
            firstEntering_[side][static_cast<size_t>(k)] = enters[side];
        }
    }
    for (int32_t k = 1; k <= IngredientCount; ++k) {
        PriceRange[0][k] =
            Cost[k] - priceRangeEnd(k, -1, &shareBeyond_[0][k], &enteringBeyond_[0][k]);
        PriceRange[1][k] =
            Cost[k] + priceRangeEnd(k, +1, &shareBeyond_[1][k], &enteringBeyond_[1][k]);
    }
    // A walk from a degenerate vertex pivoted (and put the final tableau back): its ends
    // depend on more than the memo holds.
    const bool walked = PivotCount != pivots;
    PivotCount = pivots;
    for (int side : {0, 1}) {
        firstStep_[side].clear();
        firstEntering_[side].clear();
    }
    if (!walked && excludedCells_.empty()) rememberRanges();
}

void TMixObject::ComputeRowValues() {
    // A row with a slack or surplus column costs its reduced cost (positive when the bound
    // binds). An equality has none: its dual is −(reduced cost of the artificial column that
    // started basic in it), which holds the row of the basis inverse; it costs whichever way
    // it binds.
    SpareBlocks<double>::take(RowValue, SpareList::RowValue);
    RowValue.assign(RowCount + 1, 0.0);
    for (int32_t i = 1; i <= RowCount; ++i) {
        const int32_t s = RowSlack[i];
        if (s > 0) {
            RowValue[i] = std::max(SavedReducedCost[s], 0.0);
            continue;
        }
        const int32_t id =
            i < static_cast<int32_t>(identityColumn_.size()) ? identityColumn_[i] : 0;
        if (id >= 1 && id <= ColumnCount && IsArtificialColumn(id))
            RowValue[i] = std::fabs(SavedReducedCost[id]);
    }
}

}  // namespace vexa
