#include "engine/mix_result.h"

namespace vexa {

std::string_view mixStatusName(MixStatus status) {
    switch (status) {
        case MixStatus::Optimal:
            return "óptima";
        case MixStatus::Infeasible:
            return "sin solución";
        case MixStatus::Unbounded:
            return "no acotada";
        case MixStatus::IterationLimit:
            return "límite de iteraciones";
        case MixStatus::NumericalTrouble:
            return "error numérico";
    }
    return "";
}

}  // namespace vexa
