/*
 * Solves a ReferenceProgramme with Clp and reports only feasibility and the objective. The
 * programme arrives as one-based triplets (ia row, ja column, ar value) plus a bound type per
 * column and row. The first overload turns the triplets into the column-major arrays that
 * loadProblem takes, maps bound types onto Clp's infinite bounds, and runs the dual simplex. The
 * Formula overload builds the programme with referenceProgramme and hands it on.
 */
#pragma once
// The engine's programme handed to COIN-OR Clp's dual simplex in process: a second reference
// beside GLPK for the engine's benchmark, on the same programme (see glpk_reference.h).
#include "../tests/engine/glpk_reference.h"

#include <coin/ClpSimplex.hpp>

#include <cfloat>
#include <vector>

namespace vexa::reference {

struct ClpResult {
    bool feasible = false;
    double costPerKg = 0.0;
};

inline ClpResult solveWithClp(const ReferenceProgramme& p) {
    const int n = static_cast<int>(p.columns.size());
    const int m = static_cast<int>(p.rows.size());
    // column-major copy of the triplets
    std::vector<CoinBigIndex> start(static_cast<size_t>(n) + 1, 0);
    // Each entry is counted at start[j] for its one-based column j, and the prefix sum then makes
    // start[k] the number of entries in columns 1..k. For example, ja = {1,2,2} counts to {0,1,2}
    // and sums to {0,1,3}, so column 1 holds slot 0 and column 2 holds slots 1 and 2.
    for (int j : p.ja) ++start[static_cast<size_t>(j)];
    for (int k = 1; k <= n; ++k) start[static_cast<size_t>(k)] += start[static_cast<size_t>(k) - 1];
    std::vector<int> index(p.ar.size());
    std::vector<double> value(p.ar.size());
    // The next free slot of each column begins at that column's start; the last start is only the
    // end marker.
    std::vector<CoinBigIndex> fill(start.begin(), start.end() - 1);
    for (size_t e = 0; e < p.ar.size(); ++e) {
        // Both ja and ia are one-based, hence the minus one on each.
        const auto at = static_cast<size_t>(fill[static_cast<size_t>(p.ja[e] - 1)]++);
        index[at] = p.ia[e] - 1;
        value[at] = p.ar[e];
    }
    // An Upper-only bound has no lower limit; every other type keeps lo.
    auto lower = [](ReferenceProgramme::Bound b, double lo) {
        return b == ReferenceProgramme::Upper ? -COIN_DBL_MAX : lo;
    };
    // Lower has no upper limit, Fixed pins the upper bound to lo, and every other type takes hi.
    auto upper = [](ReferenceProgramme::Bound b, double lo, double hi) {
        return b == ReferenceProgramme::Lower   ? COIN_DBL_MAX
               : b == ReferenceProgramme::Fixed ? lo
                                                : hi;
    };
    std::vector<double> collb, colub, obj, rowlb, rowub;
    for (const auto& c : p.columns) {
        collb.push_back(lower(c.type, c.lo));
        colub.push_back(upper(c.type, c.lo, c.hi));
        obj.push_back(c.cost);
    }
    for (const auto& r : p.rows) {
        rowlb.push_back(lower(r.type, r.lo));
        rowub.push_back(upper(r.type, r.lo, r.hi));
    }
    ClpSimplex model;
    model.setLogLevel(0);
    model.loadProblem(n, m, start.data(), index.data(), value.data(), collb.data(), colub.data(),
                      obj.data(), rowlb.data(), rowub.data());
    model.dual();
    ClpResult res;
    // Infeasible, unbounded or stopped runs all read as not feasible and leave costPerKg at 0.
    res.feasible = model.isProvenOptimal();
    if (res.feasible) res.costPerKg = model.objectiveValue();
    return res;
}

inline ClpResult solveWithClp(const Formula& f) {
    return solveWithClp(referenceProgramme(f));
}

}  // namespace vexa::reference
