// The quick start of a least-cost run: the formula is first solved as its smaller programme,
// with the ingredient limits as bounds on the columns, and the full tableau is then brought to
// the basis that programme ends on. Every restriction row of the full tableau is still there
// for the analysis of the optimum (prices, ranges, the cost of each limit), and the second
// phase that follows checks the optimum as it would after a first phase of its own.
#include "engine/bounded_simplex.h"
#include "engine/mix_object.h"

#include <cmath>
#include <limits>
#include <vector>

namespace vexa {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The rows that limit one ingredient column (0: none); an equality is its minimum row.
struct ColumnLimits {
    double lower = 0.0, upper = kInfinity;
    int32_t minRow = 0, maxRow = 0;
    bool fixed = false;
};

// Each limit row as laid out: x + sign × slack (+ artificial) = bound.
struct LimitRow {
    int32_t slack = 0, artificial = 0;
    double sign = 1.0, bound = 0.0;
};

enum class Start : char { AsLaidOut, Surplus, Artificial };

// The working lists of the quick start, kept from run to run on each thread (a group of
// formulas is solved one after another; at a few rows allocating them is a good part of a run).
struct StartLists {
    std::vector<ColumnLimits> limits;
    std::vector<int32_t> rows, full, slackOf, local, basicRow, heldIn;
    std::vector<Start> start;
    std::vector<LimitRow> limitRow;
    std::vector<char> isBasic;
    BoundedProgramme programme;
    BoundedOutcome outcome;
};

StartLists& startLists() {
    thread_local StartLists lists;
    return lists;
}

}  // namespace

bool TMixObject::takeBoundedBasis() {
    reducedMark_.valid = false;  // the tableau is written out anew
    boundedTouched_ = false;
    if (!excludedCells_.empty()) return false;  // a column emptied after rounding
    const int32_t n = IngredientCount;
    StartLists& w = startLists();
    std::vector<ColumnLimits>& limits = w.limits;
    limits.assign(static_cast<size_t>(n) + 1, ColumnLimits{});
    int32_t limitRows = 0;
    auto rowOf = [&](int32_t row, int32_t k) {
        // the row must be the ingredient's own, with the ingredient alone at 1
        if (row < 1 || row > RowCount || RowInfo[row].kind != kRowIngredient) return false;
        if (Tableau(k, row) != 1.0) return false;
        ++limitRows;
        return true;
    };
    for (int32_t k = 1; k <= n; ++k) {
        const TInsumo& it = Ingredients[static_cast<size_t>(k - 1)];
        ColumnLimits& c = limits[static_cast<size_t>(k)];
        if (it.Fijo) {
            if (!rowOf(it.FilaMin, k)) return false;
            c.fixed = true;
            c.minRow = it.FilaMin;
            c.lower = c.upper = Tableau(RhsColumn, it.FilaMin);
            continue;
        }
        if (it.ConMin) {
            if (!rowOf(it.FilaMin, k) || RowSlack[it.FilaMin] == 0) return false;
            c.minRow = it.FilaMin;
            c.lower = Tableau(RhsColumn, it.FilaMin);
        }
        if (it.ConMax) {
            if (!rowOf(it.FilaMax, k) || RowSlack[it.FilaMax] == 0) return false;
            c.maxRow = it.FilaMax;
            c.upper = Tableau(RhsColumn, it.FilaMax);
        }
        if (c.lower > c.upper) return false;  // the full programme says why
    }
    std::vector<int32_t>& rows = w.rows;  // the full rows of the smaller programme
    rows.clear();
    for (int32_t i = 1; i <= RowCount; ++i)
        if (RowInfo[i].kind != kRowIngredient) rows.push_back(i);
    if (limitRows + static_cast<int32_t>(rows.size()) != RowCount) return false;

    // Columns: the ingredients, then each row's slack or surplus and its artificial.
    std::vector<int32_t>& full = w.full;
    full.resize(static_cast<size_t>(n));
    for (int32_t k = 1; k <= n; ++k) full[static_cast<size_t>(k - 1)] = k;
    std::vector<int32_t>& slackOf = w.slackOf;
    slackOf.assign(rows.size(), -1);
    for (size_t r = 0; r < rows.size(); ++r) {
        const int32_t i = rows[r];
        if (RowSlack[i] > 0) {
            slackOf[r] = static_cast<int32_t>(full.size());
            full.push_back(RowSlack[i]);
        }
        if (IsArtificialColumn(Basis[i])) full.push_back(Basis[i]);
    }
    // Where every price is ≥ 0 (or its ingredient has a maximum to sit at), the dual simplex
    // starts from each row's slack or surplus, whatever its value. Otherwise a row whose
    // starting basic variable would be negative once the ingredients sit at their minimums is
    // turned round: it starts on its surplus, or on an artificial of its own where it has none.
    const int32_t m = static_cast<int32_t>(rows.size());
    std::vector<Start>& start = w.start;
    start.assign(rows.size(), Start::AsLaidOut);
    bool dual = true;
    for (int32_t k = 1; k <= n && dual; ++k)
        dual = !(IngredientPrice[k].raw() < 0) || limits[static_cast<size_t>(k)].upper < kInfinity;
    int32_t extra = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const double* t = Tableau.rowData(rows[r]);
        if (dual) {
            if (slackOf[r] >= 0 && t[RowSlack[rows[r]]] < 0.0) start[r] = Start::Surplus;
            continue;
        }
        double v = t[RhsColumn];
        for (int32_t k = 1; k <= n; ++k) v -= t[k] * limits[static_cast<size_t>(k)].lower;
        if (!(v < 0.0)) continue;
        const bool surplus = slackOf[r] >= 0 && t[RowSlack[rows[r]]] < 0.0;
        start[r] = surplus ? Start::Surplus : Start::Artificial;
        if (!surplus) ++extra;
    }
    BoundedProgramme& p = w.programme;
    p.rows = m;
    p.columns = static_cast<int32_t>(full.size()) + extra;
    p.cells.assign(static_cast<size_t>(m) * (p.columns + 1), 0.0);
    p.lower.assign(static_cast<size_t>(p.columns), 0.0);
    p.upper.assign(static_cast<size_t>(p.columns), kInfinity);
    p.cost.assign(static_cast<size_t>(p.columns), 0.0);
    p.artificial.assign(static_cast<size_t>(p.columns), 0);
    p.basis.assign(static_cast<size_t>(m), 0);
    p.dualStart = dual;
    for (int32_t k = 1; k <= n; ++k) {
        const ColumnLimits& c = limits[static_cast<size_t>(k)];
        p.lower[k - 1] = c.lower;
        p.upper[k - 1] = c.upper;
        p.cost[k - 1] = IngredientPrice[k].toDouble();
    }
    std::vector<int32_t>& local = w.local;
    local.assign(static_cast<size_t>(RhsColumn) + 1, -1);
    for (size_t j = 0; j < full.size(); ++j) {
        local[full[j]] = static_cast<int32_t>(j);
        if (IsArtificialColumn(full[j])) p.artificial[j] = 1;
    }
    int32_t nextExtra = static_cast<int32_t>(full.size());
    for (int32_t r = 0; r < m; ++r) {
        const int32_t i = rows[r];
        const double* t = Tableau.rowData(i);
        double* q = p.row(r);
        const double sign = start[r] == Start::AsLaidOut ? 1.0 : -1.0;
        for (int32_t k = 1; k <= n; ++k) q[k - 1] = sign * t[k];
        if (RowSlack[i] > 0) q[local[RowSlack[i]]] = sign * t[RowSlack[i]];
        if (IsArtificialColumn(Basis[i])) q[local[Basis[i]]] = sign * t[Basis[i]];
        q[p.columns] = sign * t[RhsColumn];
        switch (start[r]) {
            case Start::AsLaidOut:
                p.basis[r] = local[Basis[i]];
                break;
            case Start::Surplus:
                p.basis[r] = slackOf[r];
                break;
            case Start::Artificial:
                q[nextExtra] = 1.0;
                p.artificial[nextExtra] = 1;
                p.basis[r] = nextExtra++;
                break;
        }
    }
    BoundedOutcome& out = w.outcome;
    solveBounded(p, Options, out);
    PivotCount += out.passes;
    // The full programme finds out an infeasible formula and says why, and removes a row
    // that repeats the others as it always has.
    if (!out.feasible || out.redundant) return false;

    // The full tableau at that basis, written out rather than pivoted to. A limit row holds
    // its ingredient where the ingredient sits at that limit, else its slack or surplus; the
    // other rows hold the smaller programme's basic columns, their rows as it left them with
    // each ingredient sitting at a limit replaced by what its limit row makes it.
    boundedTouched_ = true;
    startSolve();
    std::vector<int32_t>& basicRow = w.basicRow;  // row in the smaller one
    basicRow.assign(static_cast<size_t>(n) + 1, -1);
    for (int32_t r = 0; r < m; ++r)
        if (out.basis[r] < n) basicRow[static_cast<size_t>(out.basis[r]) + 1] = r;
    std::vector<int32_t>& heldIn = w.heldIn;  // the limit row it is basic in
    heldIn.assign(static_cast<size_t>(n) + 1, 0);
    for (int32_t k = 1; k <= n; ++k) {
        const ColumnLimits& c = limits[static_cast<size_t>(k)];
        if (c.fixed)
            heldIn[k] = c.minRow;
        else if (basicRow[k] < 0)
            heldIn[k] = out.atUpper[k - 1] ? c.maxRow : c.minRow;
    }
    std::vector<LimitRow>& limitRow = w.limitRow;
    limitRow.assign(static_cast<size_t>(RowCount) + 1, LimitRow{});
    for (int32_t i = 1; i <= RowCount; ++i) {
        if (RowInfo[i].kind != kRowIngredient) continue;
        LimitRow& l = limitRow[static_cast<size_t>(i)];
        l.slack = RowSlack[i];
        if (l.slack > 0) l.sign = Tableau(l.slack, i);
        if (IsArtificialColumn(Basis[i])) l.artificial = Basis[i];
        l.bound = Tableau(RhsColumn, i);
    }
    const size_t width = static_cast<size_t>(RhsColumn) + 1;
    for (int32_t r = 0; r < m; ++r) {
        const int32_t i = rows[static_cast<size_t>(r)];
        double* t = Tableau.rowData(i);
        std::fill(t, t + width, 0.0);
        const double* q = p.row(r);
        for (size_t j = 0; j < full.size(); ++j) t[full[j]] = q[j];
        t[RhsColumn] = q[p.columns];
        for (int32_t k = 1; k <= n; ++k) {
            const double a = t[k];
            if (heldIn[k] == 0 || a == 0.0) continue;
            const LimitRow& l = limitRow[static_cast<size_t>(heldIn[k])];
            t[k] = 0.0;
            if (l.slack > 0) t[l.slack] -= a * l.sign;
            if (l.artificial > 0) t[l.artificial] -= a;
            t[RhsColumn] -= a * l.bound;
        }
        Basis[i] = full[static_cast<size_t>(out.basis[r])];
    }
    for (int32_t k = 1; k <= n; ++k) {
        const ColumnLimits& c = limits[static_cast<size_t>(k)];
        for (const int32_t row : {c.minRow, c.maxRow}) {
            if (row == 0) continue;
            if (heldIn[k] == row) {
                Basis[row] = k;  // the row stays as laid out
                continue;
            }
            const LimitRow& l = limitRow[static_cast<size_t>(row)];
            double* t = Tableau.rowData(row);
            if (heldIn[k] > 0) {
                // the other limit row of an ingredient held at a limit
                const LimitRow& h = limitRow[static_cast<size_t>(heldIn[k])];
                std::fill(t, t + width, 0.0);
                if (h.slack > 0) t[h.slack] = -h.sign / l.sign;
                if (h.artificial > 0) t[h.artificial] = -1.0 / l.sign;
                if (l.artificial > 0) t[l.artificial] = 1.0 / l.sign;
                t[RhsColumn] = (l.bound - h.bound) / l.sign;
            } else if (basicRow[k] >= 0) {
                // the ingredient is basic in a row of the smaller programme
                const double* f = Tableau.rowData(rows[static_cast<size_t>(basicRow[k])]);
                for (size_t j = 1; j < width; ++j) t[j] = -f[j] / l.sign;
                t[k] = 0.0;
                if (l.artificial > 0) t[l.artificial] = 1.0 / l.sign;
                t[RhsColumn] = (l.bound - f[RhsColumn]) / l.sign;
            }
            t[l.slack] = 1.0;
            Basis[row] = l.slack;
        }
    }
    // An artificial of a ≥ row out of the basis is out for good, as after a first phase.
    std::vector<char>& isBasic = w.isBasic;
    isBasic.assign(width, 0);
    for (int32_t i = 1; i <= RowCount; ++i) isBasic[Basis[i]] = 1;
    for (int32_t j = IngredientCount + SlackCount + 1; j <= ColumnCount; ++j)
        if (!isBasic[j] && ColumnInfo[j].type == kTipoMin) retired_[j] = blocked_[j] = 1;
    for (int32_t i = 1; i <= RowCount; ++i) {
        double& rhs = Tableau(RhsColumn, i);
        if (rhs < -Options.feasibilityTolerance) return false;
        if (IsArtificialColumn(Basis[i]) && rhs > Options.feasibilityTolerance) return false;
        if (rhs < 0.0 && rhs >= -Options.zeroTolerance) rhs = 0.0;
    }
    return true;
}

}  // namespace vexa
