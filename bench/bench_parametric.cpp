// The parametric analysis against new runs of the same formula: an exact run over a price and
// over a nutrient minimum (every breakpoint), and a 100-step run, each beside 100 cold solves
// of the formula in the same run. Aims: the exact run under the time of 5 cold solves, the
// 100-step run under the time of 30.
//
//     ./bench_parametric
#include "../tests/engine/realistic_formulas.h"

#include "engine/parametric.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace vexa {
namespace {

const Formula& formula() {
    static const Formula f = [] {
        const auto table =
            realistic::readFeedTable(std::string(VEXA_FEED_DATA_DIR) + "/ingredients.csv");
        return realistic::makeFormula(table, 30, 2027, 20);
    }();
    return f;
}

// A price that changes the ration over its range (the ingredient left out that comes in
// first as it gets cheaper) and a binding nutrient minimum.
struct Parameters {
    ParametricParameter price, minimum;
    Fixed4 priceFrom, priceTo, minFrom, minTo;
};
const Parameters& parameters() {
    static const Parameters p = [] {
        Parameters q;
        MemoryReportDocument doc;
        MemoryMixObject mix(doc, formula());
        mix.Mix();
        double best = 0;
        for (const TInsumo& it : mix.Ingredients)
            if (it.Cantidad.isZero() && !it.NoPriceFloor && it.Precio > Fixed4() &&
                it.PrecioMin.toDouble() / it.Precio.toDouble() > best) {
                best = it.PrecioMin.toDouble() / it.Precio.toDouble();
                q.price = {ParameterKind::Price, it.Codigo};
                q.priceFrom = Fixed4::fromRaw(it.Precio.raw() / 4);
                q.priceTo = Fixed4::fromRaw(it.Precio.raw() * 3 / 2);
            }
        // a binding minimum over a range that can be met throughout: half of it up to where
        // the richest feeds still meet it
        for (const TNutriente& n : mix.Nutrients) {
            if (!(n.SensibExact > 1e-9 && n.Min > Fixed4() && n.Max.isZero())) continue;
            const ParametricParameter p{ParameterKind::NutrientMin, n.Codigo};
            Fixed4 top = Fixed4::fromRaw(n.Min.raw() * 3 / 2);
            for (; top > n.Min; top = Fixed4::fromRaw(top.raw() - n.Min.raw() / 20)) {
                Formula f = formula();
                setParameter(f, p, top);
                MemoryMixObject at(doc, f);
                at.Mix();
                if (at.Feasible) break;
            }
            q.minimum = p;
            q.minFrom = Fixed4::fromRaw(n.Min.raw() / 2);
            q.minTo = top;
        }
        return q;
    }();
    return p;
}

double seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void hundredCold(const ParametricParameter& p, Fixed4 from, Fixed4 to) {
    for (int i = 0; i < 100; ++i) {
        Formula f = formula();
        setParameter(f, p, Fixed4::fromRaw(from.raw() + (to.raw() - from.raw()) * i / 99));
        MemoryReportDocument doc;
        MemoryMixObject mix(doc, std::move(f));
        mix.Mix();
        benchmark::DoNotOptimize(mix.CostPerKg);
    }
}

void report(benchmark::State& state, double run, double cold, double aim, size_t rows,
            int64_t solves) {
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["solves"] = static_cast<double>(solves);
    state.counters["in_cold_solves"] = run / (cold / 100.0);
    state.counters["aim"] = aim;
}

void BM_Exact(benchmark::State& state) {
    const Parameters& q = parameters();
    const bool price = state.range(0) == 0;
    const ParametricParameter& p = price ? q.price : q.minimum;
    const Fixed4 from = price ? q.priceFrom : q.minFrom, to = price ? q.priceTo : q.minTo;
    double run = 0, cold = 0;
    ParametricRun last;
    for (auto _ : state) {
        run += seconds(
            [&] { last = RunParametric(formula(), p, from, to, {.exact = true, .solver = {}}); });
        state.PauseTiming();
        cold += seconds([&] { hundredCold(p, from, to); });
        state.ResumeTiming();
    }
    report(state, run, cold, 5, last.points.size(), last.solves);
    state.SetLabel(price ? "price" : "nutrient minimum");
}
BENCHMARK(BM_Exact)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_HundredSteps(benchmark::State& state) {
    const Parameters& q = parameters();
    const bool price = state.range(0) == 0;
    const ParametricParameter& p = price ? q.price : q.minimum;
    const Fixed4 from = price ? q.priceFrom : q.minFrom, to = price ? q.priceTo : q.minTo;
    double run = 0, cold = 0;
    ParametricRun last;
    for (auto _ : state) {
        run += seconds([&] {
            last = RunParametric(formula(), p, from, to,
                                 {.exact = false, .intervals = 99, .solver = {}});
        });
        state.PauseTiming();
        cold += seconds([&] { hundredCold(p, from, to); });
        state.ResumeTiming();
    }
    report(state, run, cold, 30, last.points.size(), last.solves);
    state.SetLabel(price ? "price" : "nutrient minimum");
}
BENCHMARK(BM_HundredSteps)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vexa

BENCHMARK_MAIN();
