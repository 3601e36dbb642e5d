// From the final tableau to the ration: rounding to exactly 100 %, ordering, snapping of
// nutrient levels, out-of-bounds flags and the as-fed conversion.
#include "engine/mix_math.h"
#include "formula_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace vexa {
namespace {

using test::FormulaBuilder;
using test::fx;
using test::MixRun;

std::vector<TInsumo> shares(std::initializer_list<double> values) {
    std::vector<TInsumo> list;
    for (double v : values) {
        TInsumo it;
        it.Valor = v;
        it.Cantidad = Fixed4::fromRaw(-1);  // marks "not written"
        list.push_back(it);
    }
    return list;
}

TEST(RoundToHundred, LargestRemainderHandsOutTheMissingUnits) {
    struct Case {
        const char* what;
        std::vector<TInsumo> list;
        std::vector<int64_t> units;
    };
    const Case cases[] = {
        {"three thirds: the latest of equal remainders gets the unit",
         shares({100.0 / 3, 100.0 / 3, 100.0 / 3}),
         {333333, 333333, 333334}},
        {"the larger remainder gets the unit", shares({50.00004, 49.99996}), {500000, 500000}},
        {"a single ingredient just above 100 %", shares({100.00003}), {1000000}},
        {"a total already above 100 % stays truncated", shares({60.5, 40.5}), {605000, 405000}},
        {"no more units than items are handed out", shares({10, 10}), {100001, 100001}},
        {"all zero: nothing is written", shares({0, 0}), {-1, -1}},
        {"a share of 0 between equal remainders: the latest of them gets the unit",
         shares({100.0 / 3, 0, 100.0 / 3, 100.0 / 3}),
         {333333, 0, 333333, 333334}},
        {"more units missing than remainders: the rest in reverse order",
         shares({10.00004, 0, 10}),
         {100001, 1, 100001}},
        {"solver noise below the bound comes back to it",
         shares({59.999999999999, 30.0, 10.000000000001}),
         {600000, 300000, 100000}},
    };
    for (Case c : cases) {
        RoundToHundred(c.list);
        for (size_t k = 0; k < c.units.size(); ++k)
            EXPECT_EQ(c.list[k].Cantidad.raw(), c.units[k]) << c.what << " #" << k;
    }
}

// The rounding as first written, the shares multiplied in long double (exact: a double's 53 bits
// times 625 fit in its 64): what the rounding in integers must give, unit for unit.
std::vector<int64_t> roundedInLongDouble(const std::vector<TInsumo>& list) {
    const size_t n = list.size();
    std::vector<int64_t> units(n, 0), key(n, 0);
    std::vector<long double> frac(n, 0.0L);
    __int128 total = 0;
    for (size_t k = 0; k < n; ++k) {
        if (list[k].Valor == 0.0) continue;
        const long double s = static_cast<long double>(list[k].Valor) * Fixed4::kScale;
        if (std::isnan(s)) {
            units[k] = 0;
        } else if (s >= 9.2233720368547758e18L || s <= -9.2233720368547758e18L) {
            units[k] = 1000000;
        } else {
            units[k] = static_cast<int64_t>(std::truncl(s));
            frac[k] = s - static_cast<long double>(units[k]);
            key[k] = std::llrintl(frac[k] * 0x1p62L);
        }
        total += units[k];
    }
    if (total == 0) return {};
    const int64_t d =
        static_cast<int64_t>(std::clamp<__int128>(1000000 - total, 0, static_cast<__int128>(n)));
    std::vector<size_t> order(n);
    for (size_t k = 0; k < n; ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (key[a] != key[b]) return key[a] > key[b];
        return frac[a] > frac[b] || (frac[a] == frac[b] && a > b);
    });
    // where fewer remainders are positive than units are missing, the positive ones lead
    if (d > 0) {
        std::vector<size_t> positive;
        for (size_t k = 0; k < n; ++k)
            if (frac[k] > 0) positive.push_back(k);
        if (static_cast<size_t>(d) <= positive.size()) {
            std::sort(positive.begin(), positive.end(), [&](size_t a, size_t b) {
                if (key[a] != key[b]) return key[a] > key[b];
                return frac[a] > frac[b] || (frac[a] == frac[b] && a > b);
            });
            order = positive;
        }
        for (int64_t i = 0; i < d; ++i) ++units[order[static_cast<size_t>(i)]];
    }
    return units;
}

TEST(RoundToHundred, UnitForUnitTheRoundingInLongDouble) {
    std::mt19937_64 rng(20261214);
    std::uniform_real_distribution<double> share(0.0, 100.0);
    // values of every kind a run or a damaged file may hand over
    const double odd[] = {1e-300,
                          4.9406564584124654e-324,  // the least double
                          -1e-15,
                          -3.5,
                          0.00005,
                          12.34565,
                          1.0 / 3,
                          100.0 / 7,
                          9.2233720368547e14,
                          9.223372036854775e14,
                          1e15,
                          -1e15,
                          1e300,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          std::ldexp(1.0, -20),
                          std::ldexp(3.0, -60),
                          std::ldexp(5.0, -75)};
    int lists = 0;
    for (int round = 0; round < 6000; ++round) {
        const size_t n = 1 + rng() % 12;
        std::vector<TInsumo> list(n);
        // Every third list is two shares a few units short of 100 and crumbs far below a unit:
        // which crumbs get the missing units is decided by their remainders alone.
        const bool nearHundred = round % 3 == 0 && n >= 4;
        const bool allNegative = rng() % 4 == 0;  // the units then go to the least negative
        for (size_t k = 0; k < n; ++k) {
            TInsumo& it = list[k];
            if (nearHundred) {
                if (k < 2) {
                    // 1, 3 or 5 units short (the second share's own remainder close to 1)
                    const double second[] = {49.9999, 49.9997, 49.9995};
                    it.Valor = k == 0 ? 50.0 : second[rng() % 3];
                } else {
                    // below 2⁻⁶² of a unit, in binades apart (equal leading bits come with
                    // other exponents); a few bits now and then, so that crumbs match
                    it.Valor = rng() % 3 == 0 ? std::ldexp(static_cast<double>(1 + rng() % 8),
                                                           -(80 + int(rng() % 4)))
                                              : std::ldexp(static_cast<double>(rng() >> 11),
                                                           -(140 + int(rng() % 12)));
                    if (allNegative || rng() % 6 == 0) it.Valor = -it.Valor;
                }
                continue;
            }
            switch (rng() % 7) {
                case 0:
                    it.Valor = 0.0;
                    break;
                case 1:
                    it.Valor = share(rng);
                    break;
                // few bits: equal remainders and exact halves of a step are common
                case 2:
                    it.Valor = std::ldexp(static_cast<double>(rng() % 4096), -(int(rng() % 30)));
                    break;
                case 3:
                    it.Valor = odd[rng() % std::size(odd)];
                    break;
                // shares that add to 100 but for the solver's noise
                case 4:
                    it.Valor = 100.0 / static_cast<double>(n) + std::ldexp(share(rng), -50);
                    break;
                // far below a unit's 2⁻⁶² step: equal steps, remainders told apart exactly
                case 5:
                    it.Valor =
                        std::ldexp(static_cast<double>(rng() >> 11), -(110 + int(rng() % 30)));
                    if (rng() % 5 == 0) it.Valor = -it.Valor;
                    break;
                default:
                    it.Valor = std::nextafter(share(rng), 0.0);
                    break;
            }
        }
        if (nearHundred) std::shuffle(list.begin(), list.end(), rng);
        const std::vector<int64_t> want = roundedInLongDouble(list);
        for (TInsumo& it : list) it.Cantidad = Fixed4::fromRaw(-7);
        RoundToHundred(list);
        for (size_t k = 0; k < n; ++k) {
            const int64_t expected = want.empty() ? -7 : want[k];
            ASSERT_EQ(list[k].Cantidad.raw(), expected)
                << "list " << round << " item " << k << " share " << list[k].Valor;
        }
        ++lists;
    }
    EXPECT_EQ(lists, 6000);
}

TEST(OrdenPorValor, LargestFirstLaterItemFirstAmongEquals) {
    std::vector<TInsumo> list(4);
    const double amounts[] = {5, 0, 7, 5};
    for (size_t i = 0; i < 4; ++i) list[i].Cantidad = fx(amounts[i]);
    auto indices = [](const std::vector<TOrden>& o) {
        std::vector<int32_t> v;
        for (const auto& e : o) v.push_back(e.Indice);
        return v;
    };
    EXPECT_EQ(indices(OrdenPorValor(list, false)), (std::vector<int32_t>{2, 3, 0}));
    EXPECT_EQ(indices(OrdenPorValor(list, true)), (std::vector<int32_t>{2, 3, 0, 1}));
}

TEST(Extraction, BoundsAreMetWithTheValuesAsStored) {
    struct Case {
        const char* what;
        double value, min, max;
        bool feasible;
        int32_t tipo;     // of the suggestion, 0 for none
        double sugerido;  // the bound the ration reaches
    };
    // one ingredient at 100 %: the level is the value with all its 4 decimals
    const Case cases[] = {
        {"12.9999 misses a minimum of 13", 12.9999, 13, 0, false, kTipoMin, 12.9999},
        {"13.0001 passes a maximum of 13", 13.0001, 0, 13, false, kTipoMax, 13.0001},
        {"an equality missed by one unit", 12.9999, 13, 13, false, kTipoIgual, 12.9999},
        {"exactly at the minimum", 13, 13, 0, true, 0, 0},
        {"an unrestricted nutrient", 12.9999, 0, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        MixRun r(FormulaBuilder()
                     .ing(1, "A", 0, 100, 1, {{3, c.value}})
                     .nut(3, "N", "%", c.min, c.max)
                     .build());
        r.go();
        EXPECT_EQ(r->Feasible, c.feasible) << c.what;
        EXPECT_EQ(r.nut(3).Cantidad, fx(c.value)) << c.what;
        EXPECT_EQ(r.nut(3).Fuera, !c.feasible) << c.what;
        if (c.feasible) {
            EXPECT_TRUE(r->Suggestions.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(r->Suggestions.size(), 1u) << c.what;
        EXPECT_EQ(r->Suggestions[0].Tipo, c.tipo) << c.what;
        EXPECT_EQ(r->Suggestions[0].Sugerido, fx(c.sugerido)) << c.what;
    }
}

TEST(Extraction, ShareOneUnitOffItsBoundIsOutOfBounds) {
    // A ration at exactly its bound, then the same tableau with the share moved by one unit.
    for (double share : {10.0, 9.9999, 40.0001, 40.0}) {
        MixRun r(FormulaBuilder().ing(1, "A", 10, 40, 0.3).ing(2, "B", 0, 100, 0.2).build());
        r.go();
        ASSERT_TRUE(r->Feasible);
        ASSERT_EQ(r.ing(1).Cantidad, Fixed4::fromInt(10));
        for (int32_t i = 1; i <= r->RowCount; ++i) {
            if (r->Basis[i] == 1) r->Tableau(r->RhsColumn, i) = share;
            if (r->Basis[i] == 2) r->Tableau(r->RhsColumn, i) = 100 - share;
        }
        r->Feasible = true;
        r->ExtractSolution();
        const bool out = share < 10 || share > 40;
        EXPECT_EQ(r.ing(1).Cantidad, fx(share));
        EXPECT_EQ(r.ing(1).Fuera, out) << share;
        EXPECT_EQ(r->Feasible, !out) << share;
    }
}

TEST(Extraction, DryMatterRationIsConvertedToAsFed) {
    MixRun r(FormulaBuilder()
                 .ing(1, "A", 50, 50, 0.2, {}, 80)
                 .ing(2, "B", 50, 50, 0.3, {}, 50)
                 .dryMatter()
                 .build());
    r.go();
    ASSERT_TRUE(r->Feasible);
    ASSERT_EQ(r->AsFed.size(), 2u);
    EXPECT_EQ(r->AsFed[0].Cantidad, fx(38.4615));
    EXPECT_EQ(r->AsFed[1].Cantidad, fx(61.5385));
    EXPECT_FLOAT_EQ(r->AsFedTotal, 162.5);
    // the cost is that of the as-fed ration: 38.4615 × 0.2 ÷ 100 + 61.5385 × 0.3 ÷ 100
    EXPECT_EQ(r->CostPerKg, fx(0.0769) + fx(0.1846));
    // an ingredient without dry matter has no as-fed amount
    MixRun dry(FormulaBuilder()
                   .ing(1, "A", 50, 50, 0.2, {}, 80)
                   .ing(2, "B", 50, 50, 0.3, {}, 0)
                   .dryMatter()
                   .build());
    dry.go();
    EXPECT_EQ(dry->AsFed[0].Cantidad, Fixed4::fromInt(100));
    EXPECT_EQ(dry->AsFed[1].Cantidad, Fixed4());
}

TEST(Extraction, AsFedFormulaWithoutDryMatterKeepsTheShares) {
    MixRun r(FormulaBuilder()
                 .ing(1, "A", 0, 100, 0.3, {{3, 10}})
                 .ing(2, "B", 0, 100, 0.2, {{3, 30}})
                 .nut(3, "N", "%", 0, 15)
                 .asFed()
                 .build());
    r.go();
    ASSERT_EQ(r->AsFed.size(), 2u);
    EXPECT_EQ(r->AsFed[0].Cantidad, r.ing(1).Cantidad);
    EXPECT_EQ(r->AsFed[1].Cantidad, r.ing(2).Cantidad);
    EXPECT_EQ(r->AsFed[0].Cantidad, Fixed4::fromInt(75));
    EXPECT_FLOAT_EQ(r->AsFedTotal, 100.0);
    EXPECT_EQ(r->CostPerKg, fx(0.275));
}

TEST(Extraction, OrderListHoldsTheRationLargestFirst) {
    MixRun r(FormulaBuilder()
                 .ing(1, "A", 0, 100, 0.9)
                 .ing(2, "B", 30, 100, 0.5)
                 .ing(3, "C", 0, 100, 0.1)
                 .ing(4, "D", 0, 60, 0.05)
                 .build());
    r.go();
    // D up to its maximum, B at its minimum, C fills the rest; A is left out
    ASSERT_EQ(r->OrderCount, 3);
    EXPECT_EQ(r->Order[0].Indice, 3);
    EXPECT_EQ(r->Order[1].Indice, 1);
    EXPECT_EQ(r->Order[2].Indice, 2);
    EXPECT_EQ(r.ing(3).Cantidad, Fixed4::fromInt(10));
}

}  // namespace
}  // namespace vexa
