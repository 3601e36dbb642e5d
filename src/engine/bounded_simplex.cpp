// The bounded-variable simplex of the smaller programme. A nonbasic column sits at its lower or
// its upper bound; the entering column moves until a basic variable reaches one of its bounds
// or the entering column reaches its other bound (then it only flips, no pivot). The basic
// values are carried from step to step and recomputed from the right-hand side now and then.
#include "engine/bounded_simplex.h"

#include "engine/mix_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The working lists of a run, kept from run to run on each thread: a group of formulas solves
// one after another, and at a few rows their allocation is a good part of a run.
struct BoundedLists {
    std::vector<int32_t> basis, rowOf, list;
    std::vector<char> atUpper, blocked;
    std::vector<double> beta, d, cost, weight, nonbasic, column;
    std::vector<int32_t> candidateColumn;
    std::vector<double> candidateGain, candidateRoom, sense;
};

BoundedLists& boundedLists() {
    thread_local BoundedLists lists;
    return lists;
}

class BoundedSimplex {
public:
    BoundedSimplex(BoundedProgramme& p, const SolverOptions& o)
        : p_(p), o_(o), m_(p.rows), n_(p.columns), w_(boundedLists()) {
        rowOf_.assign(static_cast<size_t>(n_), -1);
        atUpper_.assign(static_cast<size_t>(n_), 0);
        blocked_.assign(static_cast<size_t>(n_), 0);
        basis_ = p.basis;
        for (int32_t i = 0; i < m_; ++i) rowOf_[basis_[i]] = i;
        sense_.assign(static_cast<size_t>(n_), 0.0);
        for (int32_t j = 0; j < n_; ++j) setSense(j);
        beta_.assign(static_cast<size_t>(m_), 0.0);
        column_.assign(static_cast<size_t>(m_), 0.0);
        d_.assign(static_cast<size_t>(n_), 0.0);
        if (p.dualStart) {
            candidateColumn_.resize(static_cast<size_t>(n_));
            candidateGain_.resize(static_cast<size_t>(n_));
            candidateRoom_.resize(static_cast<size_t>(n_));
        }
        limit_ = o.iterationLimit > 0 ? o.iterationLimit : 50LL * (m_ + n_) + 1000;
        // As on the full tableau: from devexRows rows on, the entering column by Devex weights.
        devex_ = m_ >= o.devexRows;
        if (devex_) weight_.assign(static_cast<size_t>(n_), 1.0);
    }

    // `out` is written over whole; its lists keep their room.
    void run(BoundedOutcome& out) {
        out.status = SimplexStatus::Optimal;
        out.redundant = false;
        out.dualPasses = 0;
        bool feasible;
        if (p_.dualStart) {
            // the dual simplex, from each column at the bound its price favours; an artificial
            // may only leave, at 0
            cost_.assign(p_.cost.begin(), p_.cost.end());
            for (int32_t j = 0; j < n_; ++j) {
                if (p_.artificial[j]) {
                    cost_[j] = 0.0;
                    p_.upper[j] = 0.0;
                    blocked_[j] = 1;
                } else if (cost_[j] < 0.0 && rowOf_[j] < 0) {
                    atUpper_[j] = 1;
                }
                setSense(j);
            }
            out.status = dualPhase();
            out.dualPasses = passes_;
            feasible = out.status == SimplexStatus::Optimal;
        } else {
            // phase 1: the artificial variables' sum
            cost_.assign(static_cast<size_t>(n_), 0.0);
            for (int32_t j = 0; j < n_; ++j)
                if (p_.artificial[j]) cost_[j] = 1.0;
            out.status = phase();
            feasible = out.status == SimplexStatus::Optimal;
        }
        for (int32_t i = 0; i < m_ && feasible; ++i)
            if (p_.artificial[basis_[i]] && beta_[i] > o_.feasibilityTolerance) feasible = false;
        if (feasible) out.redundant = !driveOutArtificials();
        if (feasible) {
            // phase 2: the artificial columns kept at 0 and barred from entering
            for (int32_t j = 0; j < n_; ++j) {
                cost_[j] = p_.cost[j];
                if (p_.artificial[j]) {
                    p_.upper[j] = 0.0;
                    blocked_[j] = 1;
                }
                setSense(j);
            }
            out.status = phase();
            feasible = out.status == SimplexStatus::Optimal;
        }
        out.feasible = feasible;
        out.basis.assign(basis_.begin(), basis_.end());
        out.atUpper.assign(atUpper_.begin(), atUpper_.end());
        out.passes = passes_;
    }

private:
    // Pivots every artificial variable left basic (at 0, or nearly) out of the basis; false
    // when a row has no other column to take its place (it repeats the others).
    bool driveOutArtificials() {
        bool all = true;
        for (int32_t i = 0; i < m_; ++i) {
            if (!p_.artificial[basis_[i]]) continue;
            const double* ri = p_.row(i);
            int32_t best = -1;
            double bestAbs = o_.pivotTolerance;
            for (int32_t j = 0; j < n_; ++j) {
                // a fixed column stays where it is fixed
                if (rowOf_[j] >= 0 || p_.artificial[j] || !(p_.upper[j] > p_.lower[j])) continue;
                if (std::fabs(ri[j]) > bestAbs) {
                    bestAbs = std::fabs(ri[j]);
                    best = j;
                }
            }
            if (best < 0) {
                all = false;
                continue;
            }
            // the entering column takes up what is left of the artificial's value
            enterMoving(best, i, beta_[i] / ri[best], false);
        }
        return all;
    }

    // The dual simplex: each pass takes the row whose basic value is furthest out of its
    // bounds, brings that value to the bound it passed and lets in the column whose reduced
    // cost reaches 0 first (of near ties, the one with the largest coefficient in the row), so
    // the reduced costs stay those of an optimum. Optimal once every basic value is within its
    // bounds; Unbounded when a row cannot be mended (the programme is infeasible).
    SimplexStatus dualPhase() {
        computeValues();
        computeReducedCosts();
        for (int32_t j = 0; j < n_; ++j)
            if (sense_[j] * d_[j] > o_.optimalityTolerance) return SimplexStatus::Unbounded;
        const bool devex = devex_;
        devex_ = false;  // the primal's pricing weights are not kept by these passes
        int32_t sinceFresh = 0;
        SimplexStatus status = SimplexStatus::Optimal;
        for (;;) {
            // The row out of bounds furthest for the length of its row of the basis's inverse
            // (the dual steepest edge: the columns the run started on hold that inverse).
            int32_t r = -1;
            bool below = false;
            double worst = 0.0;
            for (int32_t i = 0; i < m_; ++i) {
                const int32_t b = basis_[i];
                const double under = p_.lower[b] - beta_[i], over = beta_[i] - p_.upper[b];
                const double out = std::max(under, over);
                if (!(out > o_.feasibilityTolerance)) continue;
                const double score = out * out / inverseRowNorm(i);
                if (score > worst) {
                    worst = score;
                    r = i;
                    below = under > over;
                }
            }
            if (r < 0) break;
            if (passes_ >= limit_) {
                status = SimplexStatus::IterationLimit;
                break;
            }
            ++passes_;
            const double* pr = p_.row(r);
            // A column moving by one unit in its free direction (up from its lower bound, down
            // from its upper) moves the row's basic value by -coefficient × direction; it
            // mends the row where that goes the right way. Its reduced cost then falls toward
            // 0 by `gain` per unit of the dual step.
            const double want = below ? 1.0 : -1.0;
            // the columns that mend the row, each with its gain and its reduced cost's room
            int32_t* col = candidateColumn_.data();
            double* gains = candidateGain_.data();
            double* rooms = candidateRoom_.data();
            int32_t count = 0;
            double bound = kInfinity;
            for (int32_t j = 0; j < n_; ++j) {
                const double s = sense_[j] * want;
                const double gain = s * pr[j];
                if (!(gain > o_.pivotTolerance)) continue;
                const double room = std::max(-sense_[j] * d_[j], 0.0);
                col[count] = j;
                gains[count] = gain;
                rooms[count] = room;
                ++count;
                bound = std::min(bound, (room + o_.optimalityTolerance) / gain);
            }
            const int32_t b = basis_[r];
            const double target = below ? p_.lower[b] : p_.upper[b];
            // Bound flipping: where every column whose reduced cost reaches 0 first has both
            // bounds and moving them all to their other bound still leaves the row out of
            // bounds, they flip (their reduced costs change sign with the dual step, as they
            // must at the other bound) and the next ones are looked at: one pass does the work
            // of several.
            double left = below ? target - beta_[r] : beta_[r] - target;
            int32_t q = -1;
            for (;;) {
                double best = 0.0, mends = 0.0;  // infinite where one has no other bound
                for (int32_t c = 0; c < count; ++c) {
                    if (rooms[c] / gains[c] > bound) continue;
                    const int32_t j = col[c];
                    mends += gains[c] * (p_.upper[j] - p_.lower[j]);
                    if (gains[c] > best) {
                        best = gains[c];
                        q = j;
                    }
                }
                if (q < 0 || !(left - mends > o_.feasibilityTolerance)) break;
                // flip them, keep the others, and find the next bound among those
                left -= mends;
                int32_t kept = 0;
                double next = kInfinity;
                for (int32_t c = 0; c < count; ++c) {
                    if (rooms[c] / gains[c] > bound) {
                        col[kept] = col[c];
                        gains[kept] = gains[c];
                        rooms[kept] = rooms[c];
                        next = std::min(next, (rooms[c] + o_.optimalityTolerance) / gains[c]);
                        ++kept;
                        continue;
                    }
                    flip(col[c]);
                }
                count = kept;
                bound = next;
                q = -1;
            }
            if (q < 0) {
                status = SimplexStatus::Unbounded;
                break;
            }
            enterMoving(q, r, (beta_[r] - target) / pr[q], !below);
            if (++sinceFresh % 64 == 0) {
                computeValues();
                computeReducedCosts();
            }
        }
        devex_ = devex;
        return status;
    }

    // Nonbasic column j goes to its other bound, the basic values with it.
    void flip(int32_t j) {
        const double move = atUpper_[j] ? p_.lower[j] - p_.upper[j] : p_.upper[j] - p_.lower[j];
        for (int32_t i = 0; i < m_; ++i) beta_[i] -= p_.row(i)[j] * move;
        atUpper_[j] = atUpper_[j] ? 0 : 1;
        setSense(j);
    }

    // The squared length of row i of the basis's inverse: its cells in the starting columns
    // (four running sums, so the additions do not wait on one another).
    double inverseRowNorm(int32_t i) const {
        const double* ri = p_.row(i);
        const int32_t* start = p_.basis.data();
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        int32_t k = 0;
        for (; k + 3 < m_; k += 4) {
            const double a = ri[start[k]], b = ri[start[k + 1]], c = ri[start[k + 2]],
                         d = ri[start[k + 3]];
            s0 += a * a;
            s1 += b * b;
            s2 += c * c;
            s3 += d * d;
        }
        for (; k < m_; ++k) s0 += ri[start[k]] * ri[start[k]];
        return (s0 + s1) + (s2 + s3);
    }

    double value(int32_t j) const { return atUpper_[j] ? p_.upper[j] : p_.lower[j]; }

    // The basic values from the right-hand side and the nonbasic columns' values. Only the
    // columns away from 0 are summed, in column order: a term of 0 leaves the sum as it is.
    void computeValues() {
        nonbasic_.clear();
        list_.clear();
        for (int32_t j = 0; j < n_; ++j) {
            if (rowOf_[j] >= 0) continue;
            const double x = value(j);
            if (x == 0.0) continue;
            list_.push_back(j);
            nonbasic_.push_back(x);
        }
        const size_t count = list_.size();
        const int32_t* at = list_.data();
        const double* x = nonbasic_.data();
        for (int32_t i = 0; i < m_; ++i) {
            const double* ri = p_.row(i);
            double sum = 0.0;
            for (size_t c = 0; c < count; ++c) sum += ri[at[c]] * x[c];
            beta_[i] = ri[n_] - sum;
        }
    }

    void computeReducedCosts() {
        for (int32_t j = 0; j < n_; ++j) d_[j] = cost_[j];
        for (int32_t i = 0; i < m_; ++i) {
            const double cb = cost_[basis_[i]];
            if (cb != 0.0) subtractMultiple(d_.data(), p_.row(i), cb, 0, n_);
        }
    }

    // The column that improves the objective most per unit, or the lowest-numbered one that
    // improves it at all under Bland's rule; -1 when none.
    int32_t chooseEntering(bool bland) const {
        int32_t entering = -1;
        const double* sense = sense_.data();
        const double* d = d_.data();
        if (devex_ && !bland) {
            // improvement per unit of (nearly) the distance moved
            double bestScore = 0.0;
            for (int32_t j = 0; j < n_; ++j) {
                const double gain = sense[j] * d[j];
                if (!(gain > o_.optimalityTolerance)) continue;
                const double score = gain * gain / weight_[j];
                if (score > bestScore) {
                    bestScore = score;
                    entering = j;
                }
            }
            return entering;
        }
        double best = o_.optimalityTolerance;
        for (int32_t j = 0; j < n_; ++j) {
            const double gain = sense[j] * d[j];
            if (gain > best) {
                entering = j;
                best = gain;
                if (bland) break;
            }
        }
        return entering;
    }

    // How column j's reduced cost counts as a gain: +1 at its upper bound (it can come down),
    // -1 at its lower bound with room to go up, 0 when it cannot enter (basic, barred, fixed).
    void setSense(int32_t j) {
        double s = 0.0;
        if (rowOf_[j] < 0 && !blocked_[j])
            s = atUpper_[j] ? 1.0 : (p_.upper[j] > p_.lower[j] ? -1.0 : 0.0);
        sense_[j] = s;
    }

    SimplexStatus phase() {
        computeValues();
        computeReducedCosts();
        int32_t degenerateRun = 0, sinceFresh = 0;
        for (;;) {
            const bool bland = degenerateRun >= o_.degenerateRunLimit;
            int32_t e = chooseEntering(bland);
            if (e < 0) {
                // optimal only on fresh reduced costs
                computeReducedCosts();
                e = chooseEntering(bland);
                if (e < 0) return SimplexStatus::Optimal;
            }
            if (passes_ >= limit_) return SimplexStatus::IterationLimit;
            ++passes_;
            const double dir = atUpper_[e] ? -1.0 : 1.0;
            // the ratio test: how far the entering column can move
            double step = p_.upper[e] - p_.lower[e];
            int32_t leaving = -1;
            bool leavesAtUpper = false;
            double leavingAlpha = 0.0;
            for (int32_t i = 0; i < m_; ++i) column_[i] = p_.row(i)[e];
            for (int32_t i = 0; i < m_; ++i) {
                const double alpha = dir * column_[i];
                const int32_t b = basis_[i];
                double room;
                bool toUpper;
                if (alpha > o_.pivotTolerance) {
                    room = std::max(beta_[i] - p_.lower[b], 0.0) / alpha;
                    toUpper = false;
                } else if (alpha < -o_.pivotTolerance && p_.upper[b] < kInfinity) {
                    room = std::max(p_.upper[b] - beta_[i], 0.0) / -alpha;
                    toUpper = true;
                } else {
                    continue;
                }
                const bool better =
                    room < step ||
                    (room == step && leaving >= 0 &&
                     (bland ? b < basis_[leaving] : std::fabs(alpha) > leavingAlpha));
                if (better) {
                    step = room;
                    leaving = i;
                    leavesAtUpper = toUpper;
                    leavingAlpha = std::fabs(alpha);
                }
            }
            if (leaving < 0 && !(step < kInfinity)) return SimplexStatus::Unbounded;
            degenerateRun = step == 0.0 ? degenerateRun + 1 : 0;
            if (step != 0.0)
                for (int32_t i = 0; i < m_; ++i) beta_[i] -= dir * step * column_[i];
            if (leaving < 0) {
                atUpper_[e] = atUpper_[e] ? 0 : 1;  // a bound flip
                setSense(e);
                continue;
            }
            enterBasis(e, leaving, value(e) + dir * step, leavesAtUpper);
            if (++sinceFresh % 64 == 0) {
                computeValues();
                computeReducedCosts();
            }
        }
    }

    // Column e moves by `move` from its bound, the basic values with it, and becomes basic in
    // row r (the dual simplex and the drive-out of artificials, whose step is set by the row).
    void enterMoving(int32_t e, int32_t r, double move, bool leftAtUpper) {
        for (int32_t i = 0; i < m_; ++i) beta_[i] -= p_.row(i)[e] * move;
        enterBasis(e, r, value(e) + move, leftAtUpper);
    }

    // Column e becomes basic in row r at value `entered`; the column it replaces leaves at its
    // upper bound or its lower one.
    void enterBasis(int32_t e, int32_t r, double entered, bool leftAtUpper) {
        const int32_t left = basis_[r];
        pivot(e, r);
        rowOf_[left] = -1;
        atUpper_[left] = leftAtUpper ? 1 : 0;
        rowOf_[e] = r;
        atUpper_[e] = 0;
        basis_[r] = e;
        beta_[r] = entered;
        setSense(left);
        setSense(e);
    }

    void pivot(int32_t e, int32_t r) {
        double* pr = p_.row(r);
        const double piv = pr[e];
        divideRow(pr, piv, 0, n_ + 1);
        pr[e] = 1.0;
        // the nonzero cells of the pivot row, written without a check per cell
        list_.resize(static_cast<size_t>(n_) + 1);
        int32_t* out = list_.data();
        size_t count = 0;
        for (int32_t k = 0; k <= n_; ++k) {
            out[count] = k;
            count += pr[k] != 0.0 ? 1 : 0;
        }
        list_.resize(count);
        if (devex_) {
            // a column's reference weight grows with its share of the move
            const double we = weight_[e];
            for (const int32_t k : list_)
                if (k < n_) weight_[k] = std::max(weight_[k], pr[k] * pr[k] * we);
            const int32_t left = basis_[r];
            weight_[left] = std::max(weight_[left], 1.0);
            weight_[e] = 1.0;
        }
        const bool dense = list_.size() * 8 > static_cast<size_t>(n_);
        for (int32_t i = 0; i < m_; ++i) {
            if (i == r) continue;
            double* ri = p_.row(i);
            const double f = ri[e];
            if (f == 0.0) continue;
            if (dense)
                subtractMultiple(ri, pr, f, 0, n_ + 1);
            else
                for (const int32_t k : list_) ri[k] -= f * pr[k];
            ri[e] = 0.0;
        }
        const double de = d_[e];
        if (de != 0.0)
            for (const int32_t k : list_)
                if (k < n_) d_[k] -= de * pr[k];
        d_[e] = 0.0;
    }

    BoundedProgramme& p_;
    const SolverOptions& o_;
    int32_t m_, n_;
    int64_t limit_ = 0, passes_ = 0;
    BoundedLists& w_;
    std::vector<int32_t>&basis_ = w_.basis, &rowOf_ = w_.rowOf, &list_ = w_.list;
    std::vector<char>&atUpper_ = w_.atUpper, &blocked_ = w_.blocked;
    std::vector<double>&beta_ = w_.beta, &d_ = w_.d, &cost_ = w_.cost, &weight_ = w_.weight;
    std::vector<double>& nonbasic_ = w_.nonbasic;  // computeValues: the values of list_'s columns
    std::vector<double>& column_ = w_.column;      // the entering column, gathered from the rows
    // the dual ratio test's candidates: column, gain and room
    std::vector<int32_t>& candidateColumn_ = w_.candidateColumn;
    std::vector<double>&candidateGain_ = w_.candidateGain, &candidateRoom_ = w_.candidateRoom;
    std::vector<double>& sense_ = w_.sense;  // per column, as setSense gives it
    bool devex_ = false;
};

}  // namespace

void solveBounded(BoundedProgramme& p, const SolverOptions& options, BoundedOutcome& out) {
    BoundedSimplex(p, options).run(out);
}

BoundedOutcome solveBounded(BoundedProgramme& p, const SolverOptions& options) {
    BoundedOutcome out;
    solveBounded(p, options, out);
    return out;
}

}  // namespace vexa
