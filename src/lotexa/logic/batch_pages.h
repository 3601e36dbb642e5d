#pragma once
// The batch utility's printed pages as web pages for the report painter: the requirements
// of a group ("Requerimientos del lote") and the mixing sheets ("Hoja de mezclado"), one page
// per diet, for the clerk who weighs the mixes.
#include "lotexa/logic/mixing_plan.h"

#include <string>
#include <vector>

namespace vexa::lotexa {

struct PageContext {
    std::string workspace;  // the workspace's title
    std::string date;       // the day printed, as the user reads dates
    char decimalPoint = '.';
};

// Fixed decimals with the given separator ("1234,50").
std::string formatNumber(double v, int decimals, char point);

std::string RequirementsPage(const GroupRequirements& r, const PageContext& ctx);
// One page per plan; `group` is the batch group's name.
std::string MixingSheetsPage(const std::vector<MixingPlan>& plans, const std::string& group,
                             const MixerSettings& settings, const PageContext& ctx);
// "3 mezclas de 833,3333 kg", "2 mezclas de 1000 kg + 1 mezcla de 500 kg".
std::string describeMixes(const MixingPlan& plan, char point);

}  // namespace vexa::lotexa
