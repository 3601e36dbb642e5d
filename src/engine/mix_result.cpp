/*
 * Turns a run's end status into the short token printed for it, and into the warning shown to the
 * user when the run stopped before its end.
 */
#include "engine/mix_result.h"

namespace vexa {

std::string_view mixStatusName(MixStatus status) {
    switch (status) {
        case MixStatus::Optimal:
            return "optimal";
        case MixStatus::Infeasible:
            return "infeasible";
        case MixStatus::Unbounded:
            return "unbounded";
        case MixStatus::IterationLimit:
            return "iteration_limit";
        case MixStatus::NumericalTrouble:
            return "numerical_trouble";
    }
    // Reached only for a value outside the five listed statuses; it yields an empty token.
    return "";
}

std::string_view unfinishedRunMessage(MixStatus status) {
    switch (status) {
        case MixStatus::IterationLimit:
            return "La formulación se detuvo al llegar al límite de iteraciones: la ración "
                   "mostrada puede no ser la de mínimo costo.";
        case MixStatus::Unbounded:
            return "La formulación no encontró una ración acotada: la ración mostrada puede no "
                   "ser la de mínimo costo. Revise los valores de los insumos.";
        case MixStatus::NumericalTrouble:
            return "La formulación perdió precisión en sus cálculos: la ración mostrada no es "
                   "confiable. Revise los valores de los insumos (valores fuera de escala).";
        // These statuses give an empty view, which callers test with empty() to tell that the
        // ration can be delivered.
        case MixStatus::Optimal:
        case MixStatus::Infeasible:
            break;
    }
    return {};
}

}  // namespace vexa
