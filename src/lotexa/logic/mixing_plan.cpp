#include "lotexa/logic/mixing_plan.h"

#include "engine/fixed4.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vexa::lotexa {

namespace {

double round4(double v) {
    return Fixed4::fromDouble(v).toDouble();
}

// Below a ten-thousandth of a kilo two weights are the same (the store keeps 4 decimals).
constexpr double kTiny = 0.00005;
// How far past its capacity a mix may go (half a percent).
constexpr double kOverfill = 0.005;

}  // namespace

double MixerSettings::stepOf(int32_t tipo) const {
    auto it = stepByType.find(tipo);
    return it != stepByType.end() && it->second > 0 ? it->second : defaultStep;
}

int MixingPlan::mixes() const {
    int n = 0;
    for (const MixKind& k : kinds) n += k.count;
    return n;
}

double roundToMultiple(double x, double step) {
    // In whole ten-thousandths, so that 0.1 steps do not drift (12.35 at 0.1 is 12.4).
    const long long s = std::llround(step * 10000.0);
    const long long v = std::llround(x * 10000.0);
    if (s <= 0) return round4(x);
    const long long q = (std::llabs(v) + s / 2) / s * s;
    return static_cast<double>(v < 0 ? -q : q) / 10000.0;
}

MixingPlan PlanMixes(const PricedDiet& diet, const MixerSettings& settings) {
    if (!(settings.capacity > 0) || !std::isfinite(settings.capacity))
        throw std::invalid_argument("La capacidad de la mezcladora debe ser mayor que cero.");
    if (!(settings.defaultStep > 0))
        throw std::invalid_argument("El paso de redondeo debe ser mayor que cero.");
    MixingPlan plan;
    plan.diet = diet.diet;
    for (const PricedLine& l : diet.lines) plan.weight += l.line.Valor;
    plan.weight = round4(plan.weight);
    const double w = plan.weight;
    const double cap = settings.capacity;
    if (w > kTiny) {
        // A mixer takes a little more than its capacity: a diet that passes a whole number of
        // mixes by a few kilos (its lines rounded up) is not given a sliver of a mix.
        const double fits = cap * (1 + kOverfill);
        if (settings.split == MixSplit::Equal) {
            const int n = std::max(1, static_cast<int>(std::ceil(w / fits - 1e-9)));
            plan.kinds.push_back({n, round4(w / n)});
        } else {
            const int full = static_cast<int>(std::floor(w / cap + 1e-9));
            const double rest = round4(w - full * cap);
            if (full > 0 && rest <= cap * kOverfill) {
                plan.kinds.push_back({full, round4(w / full)});
            } else {
                if (full > 0) plan.kinds.push_back({full, cap});
                if (rest > kTiny) plan.kinds.push_back({1, rest});
            }
        }
    }
    for (const PricedLine& pl : diet.lines) {
        MixLine m;
        m.Insumo = ingredientLabel(pl.line);
        m.Ins = pl.line.Ins;
        m.deleted = pl.line.deleted;
        m.step = settings.stepOf(pl.line.Tipo);
        if (!(m.step > 0))
            throw std::invalid_argument("El paso de redondeo debe ser mayor que cero.");
        for (const MixKind& k : plan.kinds) {
            const double exact = w > 0 ? pl.line.Valor * k.kg / w : 0.0;
            m.exact.push_back(round4(exact));
            m.rounded.push_back(roundToMultiple(exact, m.step));
        }
        const double largest =
            m.exact.empty() ? 0.0 : *std::max_element(m.exact.begin(), m.exact.end());
        m.handAdd = largest < settings.handAddBelow;
        plan.lines.push_back(std::move(m));
    }
    std::stable_sort(plan.lines.begin(), plan.lines.end(), [](const MixLine& a, const MixLine& b) {
        if (a.handAdd != b.handAdd) return !a.handAdd;
        const double ka = a.exact.empty() ? 0 : a.exact.front();
        const double kb = b.exact.empty() ? 0 : b.exact.front();
        return ka > kb;
    });
    plan.roundedTotal.assign(plan.kinds.size(), 0.0);
    double weighed = 0;
    for (const MixLine& m : plan.lines)
        for (size_t k = 0; k < plan.kinds.size(); ++k) {
            plan.roundedTotal[k] += m.rounded[k];
            weighed += m.rounded[k] * plan.kinds[k].count;
        }
    for (double& t : plan.roundedTotal) t = round4(t);
    plan.roundingError = round4(weighed - w);
    return plan;
}

}  // namespace vexa::lotexa
