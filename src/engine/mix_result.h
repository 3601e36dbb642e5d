#pragma once
// What one least-cost run gives back: how it ended and everything it found, as a plain value
// that outlives the run. TMixObject::Result() makes it from a finished run; SolveFormula
// (engine/memory_mix_object.h) solves a formula held in memory and returns it.
#include "engine/fixed4.h"
#include "engine/restriction_items.h"

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vexa {

// How a run ended.
enum class MixStatus {
    Optimal,           // the cheapest ration that meets every restriction
    Infeasible,        // no ration meets them all: the alternative ration and its suggestions
    Unbounded,         // the second phase found no row to leave (never for a sound programme)
    IterationLimit,    // a phase hit its bound on passes; the ration is the last one reached
    NumericalTrouble,  // the arithmetic lost the ration (a cost or share that is not a number)
};

// The status as one token ("optimal", "iteration_limit"...), as vexa-cli prints it.
std::string_view mixStatusName(MixStatus status);
// Optimal or infeasible: the run went to its end and its ration is the one to deliver.
inline bool runFinished(MixStatus status) {
    return status == MixStatus::Optimal || status == MixStatus::Infeasible;
}
// What to tell the user of a run that stopped before its end (pass bound, no row to leave,
// numbers lost): its ration is not known to be the cheapest and is not stored. Empty for an
// optimal or infeasible run, whose ration is the one to deliver.
std::string_view unfinishedRunMessage(MixStatus status);

struct MixResult {
    MixStatus status = MixStatus::Optimal;
    // The ration meets every restriction (false: the alternative ration of an infeasible
    // formula). A run stopped by its pass bound may still hold a ration that meets them.
    bool feasible = true;
    // False when even the 100 % row could not be met (the suggestions then start there).
    bool totalReachable = true;
    Fixed4 costPerKg;
    double costPerKgExact = 0.0;
    Fixed4 costPerTonne;
    // Shares (Cantidad, %), bounds, prices, price ranges and sensitivities, in formula order.
    std::vector<TInsumo> ingredients;
    // Levels, bounds and the cost of tightening each restricted nutrient, in formula order.
    std::vector<TNutriente> nutrients;
    std::vector<TRelacion> ratios;
    std::vector<TRecom> suggestions;
    // The ration as fed (a dry-matter formula); empty otherwise.
    std::vector<TInsumo> asFed;
    // The columns basic in each row of the final programme (index 0 unused): what a later run
    // of the same formula could start from.
    std::vector<int32_t> basis;
    int64_t pivots = 0;
    // When the run was made (the time its reports print).
    std::chrono::system_clock::time_point mixedAt{};
};

}  // namespace vexa
