#pragma once
// The smaller programme of a least-cost run: the formula's rows without the ingredient limits,
// which become bounds on the ingredient columns instead of rows of their own (on most real
// formulas they are two thirds of the rows). A dense bounded-variable simplex solves it: the
// dual simplex from the slacks and surpluses where that start is dual feasible, else the primal
// in two phases, the primal's second phase checking the optimum either way; the run then brings
// its full tableau to the optimal basis found here.
#include "engine/solver_options.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa {

struct BoundedProgramme {
    int32_t rows = 0, columns = 0;
    // rows × (columns + 1), row by row; the last cell of each row is its right-hand side. The
    // column of `basis[i]` is the unit column of row i.
    std::vector<double> cells;
    std::vector<double> lower, upper;  // per column; upper may be +infinity
    std::vector<double> cost;          // the second phase's costs
    std::vector<char> artificial;      // per column: costs 1 in the first phase, 0 after
    std::vector<int32_t> basis;        // per row, the starting basic column
    // The starting basis is a slack, surplus or artificial per row and every price is ≥ 0 or
    // its column has an upper bound: the run starts with the dual simplex (each column at the
    // bound its price favours, the rows' values mended one by one) and needs no first phase.
    // Basic values may then start out of bounds, an artificial's bounds being [0, 0].
    bool dualStart = false;

    double* row(int32_t i) { return &cells[static_cast<size_t>(i) * (columns + 1)]; }
    const double* row(int32_t i) const { return &cells[static_cast<size_t>(i) * (columns + 1)]; }
};

struct BoundedOutcome {
    SimplexStatus status = SimplexStatus::Optimal;
    bool feasible = false;
    bool redundant = false;      // a row repeats the others (its artificial stays basic)
    std::vector<int32_t> basis;  // per row, its basic column at the end
    std::vector<char> atUpper;   // per column not basic: at its upper bound (else its lower)
    int64_t passes = 0;
    int64_t dualPasses = 0;  // of them, made by the dual simplex
};

// Solves `p` (its cells are worked on). The nonbasic columns start at their lower bounds; the
// starting basis must then hold values ≥ 0 within the bounds of its columns (unless
// p.dualStart).
BoundedOutcome solveBounded(BoundedProgramme& p, const SolverOptions& options);
// The same into `out`, written over whole (a caller solving one programme after another keeps
// the room of its lists).
void solveBounded(BoundedProgramme& p, const SolverOptions& options, BoundedOutcome& out);

}  // namespace vexa
