// The smaller programme's simplex on its own: the same programme started from its slacks and
// surpluses with the dual simplex, and with the two-phase primal, reaches the same optimum;
// a programme that cannot be met is found out either way.
#include "engine/bounded_simplex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace vexa {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// min Σ cost·x over shares x with bounds, Σ x = 100 and rows Σ a·x ≥ b. Columns: the shares,
// then per ≥ row its surplus and its artificial, then the 100 % row's artificial.
struct Lp {
    std::vector<double> cost, lower, upper;
    std::vector<std::vector<double>> rows;  // coefficients per share
    std::vector<double> rhs;
};

BoundedProgramme layOut(const Lp& lp, bool dual) {
    const int32_t n = static_cast<int32_t>(lp.cost.size());
    const int32_t m = static_cast<int32_t>(lp.rows.size()) + 1;
    BoundedProgramme p;
    p.rows = m;
    p.columns = n + 2 * (m - 1) + 1;
    p.cells.assign(static_cast<size_t>(m) * (p.columns + 1), 0.0);
    p.lower.assign(static_cast<size_t>(p.columns), 0.0);
    p.upper.assign(static_cast<size_t>(p.columns), kInf);
    p.cost.assign(static_cast<size_t>(p.columns), 0.0);
    p.artificial.assign(static_cast<size_t>(p.columns), 0);
    p.basis.assign(static_cast<size_t>(m), 0);
    p.dualStart = dual;
    for (int32_t j = 0; j < n; ++j) {
        p.cost[j] = lp.cost[j];
        p.lower[j] = lp.lower[j];
        p.upper[j] = lp.upper[j];
    }
    const int32_t total = p.columns - 1;
    double* t = p.row(0);
    for (int32_t j = 0; j < n; ++j) t[j] = 1.0;
    t[total] = 1.0;
    t[p.columns] = 100.0;
    p.artificial[total] = 1;
    p.basis[0] = total;
    for (int32_t r = 1; r < m; ++r) {
        const int32_t surplus = n + 2 * (r - 1), art = surplus + 1;
        p.artificial[art] = 1;
        double* q = p.row(r);
        // the primal starts on the artificial (the row as laid out: a·x − s + art = b), the
        // dual on the surplus (the row turned round)
        const double sign = dual ? -1.0 : 1.0;
        for (int32_t j = 0; j < n; ++j) q[j] = sign * lp.rows[r - 1][j];
        q[surplus] = -sign;
        q[art] = sign;
        q[p.columns] = sign * lp.rhs[r - 1];
        p.basis[r] = dual ? surplus : art;
    }
    if (!dual) {
        // the primal needs its start ≥ 0 with every share at its lower bound
        double start = 100.0;
        for (double l : lp.lower) start -= l;
        EXPECT_GE(start, 0.0);
        for (size_t r = 0; r < lp.rows.size(); ++r) {
            double level = 0.0;
            for (int32_t j = 0; j < n; ++j) level += lp.rows[r][j] * lp.lower[j];
            EXPECT_GE(lp.rhs[r], level);
        }
    }
    return p;
}

double objective(const BoundedProgramme& solved, const BoundedOutcome& out, const Lp& lp) {
    // the shares: basic ones from their rows (the nonbasic ones at their bounds moved over)
    const int32_t n = static_cast<int32_t>(lp.cost.size());
    std::vector<double> x(static_cast<size_t>(solved.columns), 0.0);
    for (int32_t j = 0; j < solved.columns; ++j)
        x[j] = out.atUpper[j] ? solved.upper[j] : solved.lower[j];
    for (int32_t r = 0; r < solved.rows; ++r) {
        double v = solved.row(r)[solved.columns];
        for (int32_t j = 0; j < solved.columns; ++j)
            if (j != out.basis[r]) v -= solved.row(r)[j] * x[j];
        x[out.basis[r]] = v;
    }
    double sum = 0.0, cost = 0.0;
    for (int32_t j = 0; j < n; ++j) {
        sum += x[j];
        cost += lp.cost[j] * x[j];
        EXPECT_GE(x[j], lp.lower[j] - 1e-9);
        EXPECT_LE(x[j], lp.upper[j] + 1e-9);
    }
    EXPECT_NEAR(sum, 100.0, 1e-9);
    for (size_t r = 0; r < lp.rows.size(); ++r) {
        double level = 0.0;
        for (int32_t j = 0; j < n; ++j) level += lp.rows[r][j] * x[j];
        EXPECT_GE(level, lp.rhs[r] - 1e-7);
    }
    return cost;
}

TEST(BoundedSimplex, TheDualStartReachesThePrimalsOptimum) {
    const SolverOptions options;
    const std::vector<Lp> cases = {
        // three shares, two nutrient minimums, the cheapest share capped
        {{0.30, 0.20, 0.10}, {0, 0, 0}, {kInf, 50, 30}, {{10, 20, 30}, {1, 2, 0.5}}, {1500, 120}},
        // a share paid to take (negative price) with a maximum; the primal start moves it up
        {{-0.05, 0.25, 0.40, 0.18},
         {0, 0, 0, 0},
         {20, kInf, kInf, 60},
         {{5, 12, 30, 9}, {0, 3, 1, 1}},
         {1400, 90}},
        // shares with minimums, one of them among the cheapest: they end basic from above
        // their minimums, their values carried from the first phase into the second
        {{0.12, 0.30, 0.22, 0.15},
         {15, 0, 5, 10},
         {70, kInf, 40, kInf},
         {{10, 30, 20, 12}, {1, 4, 2, 0.5}},
         {1800, 150}},
        {{0.08, 0.35, 0.20}, {20, 0, 10}, {kInf, kInf, 50}, {{8, 40, 15}}, {1500}},
        {{0.15, 0.18, 0.12},
         {2, 23, 8},
         {kInf, kInf, kInf},
         {{29, 37, 27}, {23, 9, 7}},
         {1491, 1234}},
        {{0.34, 0.40, 0.26, 0.09, 0.34},
         {2, 0, 20, 16, 20},
         {kInf, kInf, kInf, kInf, kInf},
         {{9, 27, 24, 14, 3}},
         {1258}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        BoundedProgramme primal = layOut(cases[c], false), dual = layOut(cases[c], true);
        const BoundedOutcome a = solveBounded(primal, options), b = solveBounded(dual, options);
        ASSERT_TRUE(a.feasible);
        ASSERT_TRUE(b.feasible);
        EXPECT_EQ(a.dualPasses, 0);
        EXPECT_GT(b.dualPasses, 0);
        // the dual simplex ends on the optimum itself: the primal that checks it has nothing to do
        EXPECT_EQ(b.passes, b.dualPasses);
        EXPECT_NEAR(objective(dual, b, cases[c]), objective(primal, a, cases[c]), 1e-9);
        // the same columns basic (each may sit in another row)
        std::vector<int32_t> x = a.basis, y = b.basis;
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        EXPECT_EQ(y, x);
    }
}

TEST(BoundedSimplex, TheDualStartFindsOutAProgrammeThatCannotBeMet) {
    // shares of at most 30 % of nutrient levels 1, 2 and 3 cannot reach a level of 3
    const Lp lp{{0.1, 0.2, 0.3}, {0, 0, 0}, {30, 30, 30}, {{1, 2, 3}}, {300}};
    BoundedProgramme p = layOut(lp, true);
    EXPECT_FALSE(solveBounded(p, SolverOptions()).feasible);
    const Lp short100{{0.1, 0.2}, {0, 0}, {40, 40}, {{1, 1}}, {0}};
    BoundedProgramme q = layOut(short100, true);
    EXPECT_FALSE(solveBounded(q, SolverOptions()).feasible);
}

}  // namespace
}  // namespace vexa
