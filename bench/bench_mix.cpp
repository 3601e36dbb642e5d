// Time per Mix for formulas of 10 to 1,000 ingredients, against GLPK's simplex and COIN-OR
// Clp's dual simplex on the same programmes in the same run. Two sets of formulas: the plain
// set (n / 2 nutrients, a maximum on a third of the ingredients) and the realistic set (built
// from the feed table as nutritionists build formulas: two thirds of the ingredients limited,
// a fixed premix, 5 to 30 nutrients, an equality and a ratio). Each side builds its programme
// from the formula and solves it from scratch. After the table a summary line per set and
// size gives engine ÷ GLPK against its target (0.25 up to 120 ingredients, 0.5 from 250), as
// the median of rounds in which the two solve the same formulas in turn (BM_EngineOverGlpk;
// without it, the ratio of the two timings), and engine ÷ Clp; then warm re-solve ÷ cold solve
// after a price change and after a bound change, taken the same way (BM_WarmPriceOverCold,
// BM_WarmBoundOverCold).
#include "../tests/engine/realistic_formulas.h"
#include "clp_reference.h"

#include "engine/memory_mix_object.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <random>

namespace {

using namespace vexa;

// n ingredients, n / 2 nutrients (the first energy-like, the rest percentages), bounds around a
// reference ration so the formula is feasible with several binding restrictions.
Formula makePlainFormula(int n) {
    std::mt19937_64 rng(1000 + static_cast<uint64_t>(n));
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<>(lo, hi)(rng);
    };
    Formula f;
    f.name = "bench";
    const int m = n / 2;
    for (int j = 0; j < m; ++j) {
        FormulaNutrient nut;
        nut.code = 100 + j;
        nut.name = std::string(1, 'N').append(std::to_string(j));
        nut.unit = j == 0 ? "kcal/kg" : "%";
        f.nutrients.push_back(nut);
    }
    std::vector<double> x(static_cast<size_t>(n));
    double sum = 0;
    for (auto& v : x) sum += v = uniform(0.1, 1.0);
    for (int k = 0; k < n; ++k) {
        FormulaIngredient ing;
        ing.code = k + 1;
        ing.name = std::string(1, 'I').append(std::to_string(k));
        ing.price = Fixed4::fromRaw(between(500, 15000));
        x[k] *= 100 / sum;
        if (k % 3 == 0)
            ing.max = Fixed4::fromRaw(static_cast<int64_t>(std::ceil(x[k] * 1.5 * 10000)));
        for (int j = 0; j < m; ++j)
            if (uniform(0, 1) < 0.7)
                ing.values[100 + j] = j == 0 ? Fixed4::fromInt(between(500, 4000))
                                             : Fixed4::fromRaw(100 * between(1, 5000));
        f.ingredients.push_back(ing);
    }
    for (auto& nut : f.nutrients) {
        double level = 0;
        for (size_t k = 0; k < x.size(); ++k)
            if (auto it = f.ingredients[k].values.find(nut.code);
                it != f.ingredients[k].values.end())
                level += reference::programmeCoefficient(it->second) * x[k];
        nut.min = Fixed4::fromRaw(static_cast<int64_t>(std::floor(level * 0.97 * 10000)));
        if (nut.code % 3 == 0)
            nut.max = Fixed4::fromRaw(static_cast<int64_t>(std::ceil(level * 1.1 * 10000)));
    }
    return f;
}

enum Set { Plain = 0, Realistic = 1 };
constexpr int kRealisticPerSize = 5;  // formulas per size in the realistic set

const realistic::FeedTable& feedTable() {
    static const realistic::FeedTable t =
        realistic::readFeedTable(std::string(VEXA_FEED_DATA_DIR) + "/ingredients.csv");
    return t;
}

// The formulas of one set and size: the plain set has one, the realistic set several.
const std::vector<Formula>& formulas(int set, int n) {
    static std::map<std::pair<int, int>, std::vector<Formula>> cache;
    auto& list = cache[{set, n}];
    if (list.empty()) {
        if (set == Plain)
            list.push_back(makePlainFormula(n));
        else
            for (int i = 0; i < kRealisticPerSize; ++i)
                list.push_back(realistic::makeFormula(feedTable(), n, 7000 + 31 * n + i));
    }
    return list;
}

struct Timing {
    double engineUs = 0, glpkUs = 0, clpUs = 0, warmUs = 0, warmBoundUs = 0;
    // medians of rounds taken in turn: engine ÷ GLPK, warm price and bound re-solve ÷ cold solve
    double pairedRatio = 0, warmPairedRatio = 0, warmBoundPairedRatio = 0;
    int64_t pivots = 0;
    int32_t rows = 0, limited = 0;
};
std::map<std::pair<int, int>, Timing>& timings() {
    static std::map<std::pair<int, int>, Timing> t;
    return t;
}

// CPU time of this thread: the machine may be busy with other work while the benchmark runs.
double cpuMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// Runs `solve` over the formulas of the set once per iteration; the time per formula.
template <typename Solve>
double perFormula(benchmark::State& state, const std::vector<Formula>& list, Solve solve) {
    const double start = cpuMicroseconds();
    for (auto _ : state)
        for (const Formula& f : list)
            if (!solve(f)) return 0.0;
    return (cpuMicroseconds() - start) / static_cast<double>(state.iterations()) /
           static_cast<double>(list.size());
}

void BM_EngineMix(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    const auto& list = formulas(set, n);
    std::vector<double> cost;
    for (const Formula& f : list) cost.push_back(reference::solveWithGlpk(f).costPerKg);
    Timing& t = timings()[{set, n}];
    size_t at = 0;
    t.engineUs = perFormula(state, list, [&](const Formula& f) {
        MemoryReportDocument doc;
        MemoryMixObject mix(doc, f, ReadInPlace{});
        mix.Mix();
        t.pivots = mix.PivotCount;
        t.rows = mix.RowCount;
        const double want = cost[at++ % cost.size()];
        if (!mix.Feasible || std::fabs(mix.CostPerKg.toDouble() - want) > 1e-4) {
            state.SkipWithError("the engine disagrees with GLPK");
            return false;
        }
        benchmark::DoNotOptimize(mix.CostPerKg);
        return true;
    });
    t.limited = realistic::limitedIngredients(list.front());
    state.counters["rows"] = static_cast<double>(t.rows);
    state.counters["pivots"] = static_cast<double>(t.pivots);
}

// The formulas of a set and size solved once, then changed one after another and solved again
// from their last optimal basis, as the parametric runs and "Formular todo el grupo" do. A
// formula that cannot be continued (its ration dropped a share in rounding, or the change left it
// infeasible) is solved anew, as the program solves it: counted in the time and in newRuns.
class WarmChain {
public:
    WarmChain(int set, int n, uint64_t seed) : rng_(seed) {
        for (const Formula& f : formulas(set, n)) {
            mixes_.push_back(std::make_unique<MemoryMixObject>(doc_, f));
            mixes_.back()->Mix();
            // the nutrient minima a bound change may move, found once
            minima_.emplace_back();
            for (const FormulaNutrient& nut : f.nutrients)
                if (nut.min > Fixed4() && nut.min != nut.max) minima_.back().push_back(&nut);
        }
    }
    int64_t newRuns() const { return newRuns_; }

    // A price changed by −20 % to +25 % (ResolvePrice, the primal simplex).
    void price() {
        const size_t i = at_++ % mixes_.size();
        MemoryMixObject& mix = *mixes_[i];
        const auto& ing = mix.formula().ingredients[std::uniform_int_distribution<size_t>(
            0, mix.formula().ingredients.size() - 1)(rng_)];
        const double factor = std::uniform_real_distribution<>(0.8, 1.25)(rng_);
        const auto price = Fixed4::fromRaw(
            std::max<int64_t>(1, std::llround(static_cast<double>(ing.price.raw()) * factor)));
        if (!mix.ResolvePrice(ing.code, price)) {
            Formula changed = mix.formula();
            for (FormulaIngredient& it : changed.ingredients)
                if (it.code == ing.code) it.price = price;
            solveAnew(i, std::move(changed));
        }
        benchmark::DoNotOptimize(mixes_[i]->CostPerKg);
    }

    // A nutrient's minimum moved a few % around the formula's own (ResolveBound, the dual
    // simplex); false when the formula has no minimum to move.
    bool bound() {
        const size_t i = at_++ % mixes_.size();
        MemoryMixObject& mix = *mixes_[i];
        const std::vector<const FormulaNutrient*>& minima = minima_[i];
        if (minima.empty()) return false;
        const FormulaNutrient& nut =
            *minima[std::uniform_int_distribution<size_t>(0, minima.size() - 1)(rng_)];
        const double factor = std::uniform_real_distribution<>(0.97, 1.03)(rng_);
        auto min = Fixed4::fromRaw(
            std::max<int64_t>(1, std::llround(static_cast<double>(nut.min.raw()) * factor)));
        if (nut.max > Fixed4() && min >= nut.max) min = nut.min;
        if (!mix.CanResolve() || !mix.ResolveBound(kRowNutrient, nut.code, min, nut.max)) {
            Formula changed = mixes_[i]->formula();
            for (FormulaNutrient& it : changed.nutrients)
                if (it.code == nut.code) it.min = min;
            solveAnew(i, std::move(changed));
        }
        benchmark::DoNotOptimize(mixes_[i]->CostPerKg);
        return true;
    }

private:
    void solveAnew(size_t i, Formula changed) {
        mixes_[i] = std::make_unique<MemoryMixObject>(doc_, std::move(changed));
        mixes_[i]->Mix();
        ++newRuns_;
    }

    std::vector<std::unique_ptr<MemoryMixObject>> mixes_;
    std::vector<std::vector<const FormulaNutrient*>> minima_;  // per formula
    MemoryReportDocument doc_;
    std::mt19937_64 rng_;
    size_t at_ = 0;
    int64_t newRuns_ = 0;
};

// A price changed and the formula solved again from the last optimal basis, one change after
// another on the same formula: the time per re-solve.
void BM_EngineWarmPrice(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    WarmChain chain(set, n, static_cast<uint64_t>(n));
    timings()[{set, n}].warmUs = perFormula(state, formulas(set, n), [&](const Formula&) {
        chain.price();
        return true;
    });
    state.counters["new_runs"] = static_cast<double>(chain.newRuns());
}

// A nutrient's minimum moved and the formula solved again from the last optimal basis: the time
// per re-solve.
void BM_EngineWarmBound(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    WarmChain chain(set, n, static_cast<uint64_t>(n) + 1);
    timings()[{set, n}].warmBoundUs = perFormula(state, formulas(set, n), [&](const Formula&) {
        if (chain.bound()) return true;
        state.SkipWithError("no nutrient minimum to move");
        return false;
    });
    state.counters["new_runs"] = static_cast<double>(chain.newRuns());
}

void BM_GlpkSimplex(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    timings()[{set, n}].glpkUs = perFormula(state, formulas(set, n), [&](const Formula& f) {
        auto r = reference::solveWithGlpk(f);
        if (!r.feasible) state.SkipWithError("GLPK found the formula infeasible");
        benchmark::DoNotOptimize(r.costPerKg);
        return r.feasible;
    });
}

void BM_ClpDual(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    timings()[{set, n}].clpUs = perFormula(state, formulas(set, n), [&](const Formula& f) {
        auto r = reference::solveWithClp(f);
        if (!r.feasible) state.SkipWithError("Clp found the formula infeasible");
        benchmark::DoNotOptimize(r.costPerKg);
        return r.feasible;
    });
}

// Rounds of a paired measure: fewer where one round takes seconds.
int roundsFor(int n) {
    return n >= 1000 ? 5 : n >= 250 ? 9 : 21;
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Solves every formula of the list `times` times with the engine; the CPU time.
double engineBatch(const std::vector<Formula>& list, int times) {
    const double start = cpuMicroseconds();
    for (int r = 0; r < times; ++r)
        for (const Formula& f : list) {
            MemoryReportDocument doc;
            MemoryMixObject mix(doc, f, ReadInPlace{});
            mix.Mix();
            benchmark::DoNotOptimize(mix.CostPerKg);
        }
    return cpuMicroseconds() - start;
}

// How many times over the list a batch of a few milliseconds solves it.
int batchTimes(const std::vector<Formula>& list) {
    const double once = std::max(engineBatch(list, 1), 1.0);
    return std::max(1, static_cast<int>(3000.0 / once));
}

double glpkBatch(const std::vector<Formula>& list, int times) {
    const double start = cpuMicroseconds();
    for (int r = 0; r < times; ++r)
        for (const Formula& f : list) benchmark::DoNotOptimize(reference::solveWithGlpk(f));
    return cpuMicroseconds() - start;
}

// The engine and GLPK in turn on the same formulas, a few milliseconds each, round after
// round (which goes first alternates): the median of the rounds' ratios. The machine's speed
// drifts over seconds; two timings taken apart carry that drift into their ratio, a round's
// pair hardly does.
void BM_EngineOverGlpk(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    const auto& list = formulas(set, n);
    const int times = batchTimes(list);
    const int rounds = roundsFor(n);
    std::vector<double> ratios;
    for (auto _ : state)
        for (int r = 0; r < rounds; ++r) {
            double engine, glpk;
            if (r % 2 == 0) {
                engine = engineBatch(list, times);
                glpk = glpkBatch(list, times);
            } else {
                glpk = glpkBatch(list, times);
                engine = engineBatch(list, times);
            }
            ratios.push_back(engine / glpk);
        }
    const double m = median(ratios);
    timings()[{set, n}].pairedRatio = m;
    state.counters["engine_over_glpk"] = m;
}

// Warm re-solves (price changes, or bound changes) and cold solves of the same formulas in turn,
// round after round: the median of the rounds' ratios of the time per re-solve to the time per
// solve.
template <bool Bound>
void warmOverCold(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    const auto& list = formulas(set, n);
    WarmChain chain(set, n, static_cast<uint64_t>(n) + (Bound ? 1 : 0));
    const int times = batchTimes(list);
    const size_t steps = static_cast<size_t>(times) * list.size();
    std::vector<double> ratios;
    for (auto _ : state)
        for (int r = 0; r < roundsFor(n); ++r) {
            const double cold = engineBatch(list, times);
            const double start = cpuMicroseconds();
            for (size_t k = 0; k < steps; ++k) {
                if constexpr (Bound) {
                    if (!chain.bound()) {
                        state.SkipWithError("no nutrient minimum to move");
                        return;
                    }
                } else {
                    chain.price();
                }
            }
            ratios.push_back((cpuMicroseconds() - start) / cold);
        }
    const double m = median(ratios);
    (Bound ? timings()[{set, n}].warmBoundPairedRatio : timings()[{set, n}].warmPairedRatio) = m;
    state.counters["warm_over_cold"] = m;
}
void BM_WarmPriceOverCold(benchmark::State& state) {
    warmOverCold<false>(state);
}
void BM_WarmBoundOverCold(benchmark::State& state) {
    warmOverCold<true>(state);
}

// The same sets and sizes for every solver, so their ratios pair up.
void formulaSizes(benchmark::internal::Benchmark* b) {
    for (int set : {Plain, Realistic})
        for (int n : {10, 30, 60, 120, 250, 400, 1000}) b->Args({set, n});
    b->ArgNames({"set", "n"});
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_EngineMix)->Apply(formulaSizes);
BENCHMARK(BM_EngineWarmPrice)->Apply(formulaSizes);
BENCHMARK(BM_EngineWarmBound)->Apply(formulaSizes);
BENCHMARK(BM_GlpkSimplex)->Apply(formulaSizes);
BENCHMARK(BM_ClpDual)->Apply(formulaSizes);
BENCHMARK(BM_EngineOverGlpk)->Apply(formulaSizes)->Iterations(1);
BENCHMARK(BM_WarmPriceOverCold)->Apply(formulaSizes)->Iterations(1);
BENCHMARK(BM_WarmBoundOverCold)->Apply(formulaSizes)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "\nCPU time per solve, engine Mix against GLPK's simplex and Clp's dual simplex"
        " (same run, same programmes):\n");
    for (const auto& [key, t] : timings()) {
        const auto [set, n] = key;
        if (t.engineUs <= 0 || t.glpkUs <= 0) continue;
        const double target = n <= 120 ? 0.25 : 0.5;
        // the rounds taken in turn where they ran, else the two timings apart
        const double ratio = t.pairedRatio > 0 ? t.pairedRatio : t.engineUs / t.glpkUs;
        std::printf(
            "  %-9s %4d ingredients (%4d limited), %2d nutrients, %4d rows: engine %9.1f us"
            " (%lld pivots), GLPK %9.1f us, Clp %9.1f us; engine/GLPK %.2f (target %.2f%s),"
            " engine/Clp %.2f\n",
            set == Plain ? "plain" : "realistic", n, t.limited,
            set == Plain ? n / 2 : realistic::nutrientsFor(n), t.rows, t.engineUs,
            static_cast<long long>(t.pivots), t.glpkUs, t.clpUs, ratio, target,
            ratio <= target ? ", met" : ", not met", t.clpUs > 0 ? t.engineUs / t.clpUs : 0.0);
    }
    std::printf(
        "\nA price changed, solved again from the last optimal basis against a new run"
        " (aim 0.2 at 30 to 120 ingredients):\n");
    for (const auto& [key, t] : timings()) {
        const auto [set, n] = key;
        if (t.engineUs <= 0 || t.warmUs <= 0) continue;
        const double ratio = t.warmPairedRatio > 0 ? t.warmPairedRatio : t.warmUs / t.engineUs;
        std::printf("  %-9s %4d ingredients: warm %9.1f us, cold %9.1f us, warm/cold %.2f%s\n",
                    set == Plain ? "plain" : "realistic", n, t.warmUs, t.engineUs, ratio,
                    n < 30 || n > 120 ? ""
                    : ratio <= 0.2    ? " (met)"
                                      : " (not met)");
    }
    std::printf(
        "\nA nutrient minimum moved, solved again from the last optimal basis (dual simplex)"
        " against a new run (aim 0.2 at 30 to 120 ingredients):\n");
    for (const auto& [key, t] : timings()) {
        const auto [set, n] = key;
        if (t.engineUs <= 0 || t.warmBoundUs <= 0) continue;
        const double ratio =
            t.warmBoundPairedRatio > 0 ? t.warmBoundPairedRatio : t.warmBoundUs / t.engineUs;
        std::printf("  %-9s %4d ingredients: warm %9.1f us, cold %9.1f us, warm/cold %.2f%s\n",
                    set == Plain ? "plain" : "realistic", n, t.warmBoundUs, t.engineUs, ratio,
                    n < 30 || n > 120 ? ""
                    : ratio <= 0.2    ? " (met)"
                                      : " (not met)");
    }
    return 0;
}
