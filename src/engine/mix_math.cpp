#include "engine/mix_math.h"

#include "engine/div_round.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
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

namespace {

// A share × 10,000 as it is, with nothing rounded: a double is ±m·2^e with m < 2^53, and
// 10,000 = 625·2^4, so the product is ±M·2^k with M = 625·m < 2^63. Whole units and the
// remainder come from M by shifts, without the x87 unit's long double (its loads and stores
// stall at every share of every run).
struct ExactShare {
    bool negative = false;
    uint64_t whole = 0;      // units, toward 0
    uint64_t remainder = 0;  // the remainder is remainder·2^exponent (< 1 unit)
    int exponent = 0;
};

// False where the share is ±2^63 units or more (or infinite), `out` then with no remainder;
// `v` is not NaN.
bool exactShare(double v, ExactShare& out) {
    if (std::isinf(v)) return false;
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t m = bits & ((uint64_t(1) << 52) - 1);
    int e = -1074;
    if (field != 0) {
        m |= uint64_t(1) << 52;
        e = field - 1075;
    }
    const uint64_t M = m * 625;
    const int k = e + 4;
    out = ExactShare{};
    out.negative = (bits >> 63) != 0;
    if (M == 0) return true;
    if (63 - std::countl_zero(M) + k >= 63) return false;
    // (the limit was written as 9.2233720368547758e18, 2^63 − 8: no share × 10,000 lies
    // between, each being a multiple of 625 there)
    if (k >= 0) {
        out.whole = M << k;
    } else if (-k >= 64) {
        out.remainder = M;
        out.exponent = k;
    } else {
        out.whole = M >> -k;
        out.remainder = M & ((uint64_t(1) << -k) - 1);
        out.exponent = k;
    }
    return true;
}

// The remainder in 2⁻⁶² steps, to the nearest (ties to even), with its sign.
int64_t remainderKey(const ExactShare& x) {
    if (x.remainder == 0) return 0;
    const int shift = x.exponent + 62;
    uint64_t q;
    if (shift >= 0) {
        q = x.remainder << shift;  // below 2^62: the remainder is below 2^-exponent
    } else if (-shift > 63) {
        q = 0;  // below half a step (the remainder is below 2^63)
    } else {
        const int r = -shift;
        q = x.remainder >> r;
        const uint64_t rest = x.remainder & ((uint64_t(1) << r) - 1), half = uint64_t(1) << (r - 1);
        if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    }
    return x.negative ? -static_cast<int64_t>(q) : static_cast<int64_t>(q);
}

// −1, 0 or 1 as a's remainder is below, equal to or above b's, exactly.
int compareRemainders(const ExactShare& a, const ExactShare& b) {
    const int sa = a.remainder == 0 ? 0 : a.negative ? -1 : 1;
    const int sb = b.remainder == 0 ? 0 : b.negative ? -1 : 1;
    if (sa != sb) return sa < sb ? -1 : 1;
    if (sa == 0) return 0;
    // magnitudes: first by their highest bit, then aligned (at most 62 places apart)
    const int topA = 63 - std::countl_zero(a.remainder) + a.exponent;
    const int topB = 63 - std::countl_zero(b.remainder) + b.exponent;
    int c;
    if (topA != topB) {
        c = topA < topB ? -1 : 1;
    } else {
        uint64_t x = a.remainder, y = b.remainder;
        if (a.exponent > b.exponent)
            x <<= a.exponent - b.exponent;
        else
            y <<= b.exponent - a.exponent;
        c = x == y ? 0 : x < y ? -1 : 1;
    }
    return sa > 0 ? c : -c;
}

}  // namespace

void RoundToHundred(std::vector<TInsumo>& list) {
    constexpr int64_t kHundred = 1000000;
    const size_t n = list.size();
    // working lists kept from call to call: every run and re-solve rounds its ration
    thread_local std::vector<int64_t> units;
    thread_local std::vector<ExactShare> exact;
    thread_local std::vector<int64_t> key;
    thread_local std::vector<size_t> order;
    units.assign(n, 0);
    exact.assign(n, ExactShare{});
    key.assign(n, 0);
    // wide enough for a list of shares near the largest a unit count holds (a damaged
    // programme's): their sum must not wrap round into a small one
    __int128 total = 0;
    for (size_t k = 0; k < n; ++k) {
        const double v = list[k].Valor;
        if (v == 0.0) continue;       // most shares: no units and no remainder
        if (std::isnan(v)) continue;  // no units and no remainder
        if (!exactShare(v, exact[k])) {
            units[k] = kHundred;  // with no remainder
        } else {
            const ExactShare& x = exact[k];
            units[k] = x.negative ? -static_cast<int64_t>(x.whole) : static_cast<int64_t>(x.whole);
            // rounding keeps the order, so a larger key is a larger remainder and only equal
            // keys need the remainders themselves
            key[k] = remainderKey(x);
        }
        total += units[k];
    }
    if (total == 0) return;
    // largest remainder first; a new item goes before the first entry with a fraction less than
    // or equal to its own, so among equal fractions the later item comes first
    const __int128 missing = kHundred - total;
    const int64_t d = missing <= 0                         ? 0
                      : missing > static_cast<__int128>(n) ? static_cast<int64_t>(n)
                                                           : static_cast<int64_t>(missing);
    if (d > 0) {
        auto before = [&](size_t a, size_t b) {
            if (key[a] != key[b]) return key[a] > key[b];
            const int c = compareRemainders(exact[a], exact[b]);
            return c > 0 || (c == 0 && a > b);
        };
        // Only the first d places are used: most shares are 0 with nothing to round, so the
        // positive remainders are ordered alone when they are enough.
        order.clear();
        for (size_t k = 0; k < n; ++k)
            if (exact[k].remainder != 0 && !exact[k].negative) order.push_back(k);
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
