#pragma once
// A diet split into mixes of the mixer's capacity, each ingredient weighed to a step of its
// type: what the mixing sheet prints.
#include "lotexa/logic/batch_requirements.h"

#include <map>
#include <string>
#include <vector>

namespace vexa::lotexa {

// A mix may pass the capacity by half a percent, so that a diet whose rounded lines weigh a
// few kilos over a whole number of mixes is not given an extra sliver of a mix.
enum class MixSplit {
    Equal,            // n mixes of the same weight, n the fewest that fit the mixer
    FullAndRemainder  // full mixes of the capacity and one mix with what is left
};

struct MixerSettings {
    double capacity = 1000.0;  // kg per mix
    MixSplit split = MixSplit::Equal;
    double handAddBelow = 1.0;             // kg per mix under which a line is added by hand
    std::map<int32_t, double> stepByType;  // kg; a type without one weighs to defaultStep
    double defaultStep = 0.01;
    double stepOf(int32_t tipo) const;
};

// One kind of mix (all equal mixes are one kind; full mixes and the remainder are two).
struct MixKind {
    int count = 0;
    double kg = 0.0;  // the mix's weight as planned
};

struct MixLine {
    std::string Insumo;
    int32_t Ins = 0;
    bool deleted = false;
    bool handAdd = false;
    double step = 0.0;
    std::vector<double> exact;    // kg per mix of each kind, unrounded
    std::vector<double> rounded;  // the same rounded to the step
};

struct MixingPlan {
    DietRow diet;
    double weight = 0.0;  // the sum of the diet's lines
    std::vector<MixKind> kinds;
    std::vector<MixLine> lines;        // weighing order: heaviest first, hand-adds at the end
    std::vector<double> roundedTotal;  // per kind: the sum of the rounded lines
    double roundingError = 0.0;        // the diet's weighed kg (all mixes) minus its weight
    int mixes() const;
};

// Throws std::invalid_argument with a message for the user for a capacity of 0 or less or a
// step of 0 or less.
MixingPlan PlanMixes(const PricedDiet& diet, const MixerSettings& settings);

// x to the nearest multiple of step, halves away from zero.
double roundToMultiple(double x, double step);

}  // namespace vexa::lotexa
