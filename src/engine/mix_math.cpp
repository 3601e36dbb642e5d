#include "engine/mix_math.h"

#include "engine/div_round.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa {

Fixed4 CurrencyRatio(Fixed4 a, Fixed4 b) {
    if (b.isZero()) return Fixed4();
    // a / b exactly in units: a·10⁴ / b, rounded to the nearest unit, ties to even.
    const __int128 q = divRoundEven(static_cast<__int128>(a.raw()) * Fixed4::kScale, b.raw());
    constexpr __int128 kMaxRaw = std::numeric_limits<int64_t>::max();
    if (q > kMaxRaw || q < -kMaxRaw) return Fixed4::fromInt(1000000000);
    return Fixed4::fromRaw(static_cast<int64_t>(q));
}

std::optional<Fixed4> toFixed4(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    if (Fixed4 f; nearFixed4(v, f)) return f;
    const long double s = static_cast<long double>(v) * Fixed4::kScale;
    // the largest Fixed4 is 922337203685477.5807
    if (s >= 9.2233720368547758e18L || s <= -9.2233720368547758e18L) return std::nullopt;
    return Fixed4::fromRaw(nearestInteger(s));
}

void RoundToHundred(std::vector<TInsumo>& list) {
    constexpr int64_t kHundred = 1000000;
    const size_t n = list.size();
    // working lists kept from call to call: every run and re-solve rounds its ration
    thread_local std::vector<int64_t> units;
    thread_local std::vector<long double> frac;
    thread_local std::vector<int64_t> key;
    thread_local std::vector<size_t> order;
    units.assign(n, 0);
    frac.assign(n, 0.0L);
    key.assign(n, 0);
    int64_t total = 0;
    for (size_t k = 0; k < n; ++k) {
        if (list[k].Valor == 0.0) continue;  // most shares: no units and no remainder
        const long double s = static_cast<long double>(list[k].Valor) * Fixed4::kScale;
        if (std::isnan(s)) {
            units[k] = 0;
        } else if (s >= 9.2233720368547758e18L || s <= -9.2233720368547758e18L) {
            units[k] = kHundred;
        } else {
            // toward 0 from the nearest integer: truncl would switch the x87 rounding mode
            // twice for every share, which stalls the unit
            int64_t t = nearestInteger(s);
            if (s >= 0.0L ? static_cast<long double>(t) > s : static_cast<long double>(t) < s)
                t += s >= 0.0L ? -1 : 1;
            units[k] = t;
            frac[k] = s - static_cast<long double>(t);
            // the remainder in 2⁻⁶² steps: rounding keeps the order, so a larger key is a larger
            // remainder and only equal keys need the remainders themselves
            key[k] = nearestInteger(frac[k] * 0x1p62L);
        }
        total += units[k];
    }
    if (total == 0) return;
    // largest remainder first; a new item goes before the first entry with a fraction less than
    // or equal to its own, so among equal fractions the later item comes first
    int64_t d = kHundred - total;
    if (d > static_cast<int64_t>(n)) d = static_cast<int64_t>(n);
    if (d > 0) {
        auto before = [&](size_t a, size_t b) {
            if (key[a] != key[b]) return key[a] > key[b];
            return frac[a] > frac[b] || (frac[a] == frac[b] && a > b);
        };
        // Only the first d places are used: most shares are 0 with nothing to round, so the
        // positive remainders are ordered alone when they are enough.
        order.clear();
        for (size_t k = 0; k < n; ++k)
            if (frac[k] > 0) order.push_back(k);
        if (static_cast<size_t>(d) <= order.size()) {
            std::partial_sort(order.begin(), order.begin() + d, order.end(), before);
        } else {
            order.resize(n);
            for (size_t k = 0; k < n; ++k) order[k] = k;
            std::sort(order.begin(), order.end(), before);
        }
        for (int64_t i = 0; i < d; ++i) ++units[order[static_cast<size_t>(i)]];
    }
    for (size_t k = 0; k < n; ++k) list[k].Cantidad = Fixed4::fromRaw(units[k]);
}

}  // namespace vexa
