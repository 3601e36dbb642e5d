#pragma once
// The engine's guarded arithmetic and the rounding of a ration to exactly 100 %.
#include "engine/fixed4.h"
#include "engine/restriction_items.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace vexa {

// x ÷ y; 0 when the division faults (zero divisor, overflow, underflow, NaN). Inline: every
// pivot goes through it.
inline double SafeDivide(double x, double y) {
    if (y == 0.0 || std::isnan(x) || std::isnan(y)) return 0.0;
    const double r = x / y;
    if (!std::isfinite(r) || std::fpclassify(r) == FP_SUBNORMAL) return 0.0;
    return r;
}

// row[k] -= f × pivot[k] over [first, last): the bulk of every pivot of the simplex.
void subtractMultiple(double* __restrict row, const double* __restrict pivot, double f,
                      int32_t first, int32_t last);

// row[k] ÷= divisor over [first, last), each cell as SafeDivide gives it (divisor not 0).
void divideRow(double* __restrict row, double divisor, int32_t first, int32_t last);

// a ÷ b rounded to Fixed4; 0 on a zero divisor, underflow or other fault, 1 000 000 000 on
// overflow.
Fixed4 CurrencyRatio(Fixed4 a, Fixed4 b);

// Whether any of the 8 cells from `p` is beyond ±tol (NaN is not): the test that lets a scan
// of a nearly empty tableau row pass over a block at once, two cells to an instruction.
inline bool anyBeyond8(const double* p, double tol) {
    typedef double Pair __attribute__((vector_size(16)));
    typedef long long Mask __attribute__((vector_size(16)));
    const Pair up = {tol, tol}, down = {-tol, -tol};
    Mask m = {0, 0};
    for (int b = 0; b < 8; b += 2) {
        Pair v;
        std::memcpy(&v, p + b, sizeof v);
        m |= (v > up) | (v < down);
    }
    return (m[0] | m[1]) != 0;
}

// `s` to the nearest integer, ties to even (|s| below 2⁶³): one x87 store where there is one,
// where the library's llrintl is a call.
inline int64_t nearestInteger(long double s) {
#if defined(__x86_64__) || defined(__i386__)
    long long r;
    asm("fistpll %0" : "=m"(r) : "t"(s) : "st");
    return static_cast<int64_t>(r);
#else
    return static_cast<int64_t>(std::llrintl(s));
#endif
}

// The common case of a double as Fixed4, in line (every share, level and range of a ration goes
// through it): true, with `out` set, where the value is well away from a half unit. The product
// in double lies within 2⁻¹³ of the one in long double below 2⁴⁰ units, so wherever it is
// farther than that from a half unit both round to the same integer; only near a tie does the
// long double product decide (toFixed4).
inline bool nearFixed4(double v, Fixed4& out) {
    const double p = v * static_cast<double>(Fixed4::kScale);
    if (!(std::fabs(p) < 0x1p40)) return false;
    // to the nearest integer, ties to even, as nearbyint in the default rounding mode (the
    // program never sets another): beside 2⁵² a double has no fraction left, and the sum is
    // rounded so. Without SSE4.1 nearbyint is a library call; this is two additions.
    const double r = p >= 0.0 ? (p + 0x1p52) - 0x1p52 : (p - 0x1p52) + 0x1p52;
    if (!(std::fabs(p - r) < 0.499)) return false;
    out = Fixed4::fromRaw(static_cast<int64_t>(r));
    return true;
}

// A double as Fixed4 (nearest unit, ties to even), or nothing when out of range or not finite.
std::optional<Fixed4> toFixed4(double v);
// As above, but an out-of-range value gives `fallback`.
inline Fixed4 toFixed4Or(double v, Fixed4 fallback) {
    if (Fixed4 f; nearFixed4(v, f)) return f;
    return toFixed4(v).value_or(fallback);
}

// Rounds the Valor shares of `list` to Cantidad so that they add up to 100.0000 (largest
// remainder; among equal remainders the later item gets the unit).
void RoundToHundred(std::vector<TInsumo>& list);

}  // namespace vexa
