#pragma once
// What the batch utility remembers between runs, in its own section of the settings file:
// the mixer's capacity, how a diet is split into mixes, the hand-add threshold and the
// weighing step of each ingredient type.
#include "lotexa/logic/mixing_plan.h"

#include <filesystem>

namespace vexa::lotexa {

// A missing file or key gives the defaults; a value that is not a number (or not above 0)
// is ignored.
MixerSettings LoadMixerSettings(const std::filesystem::path& iniFile);
// Only this section's keys are written; throws std::runtime_error when it cannot be saved.
void SaveMixerSettings(const std::filesystem::path& iniFile, const MixerSettings& s);

// "1.5", "1,5" -> 1.5; empty when the text is not a plain decimal number.
std::optional<double> parseDecimal(const std::string& text);

}  // namespace vexa::lotexa
