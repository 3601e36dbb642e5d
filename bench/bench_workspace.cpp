// A large workspace end to end: 1,000 ingredients × 150 nutrients, 500 formulas. Measures
// opening the file, solving every formula from the database (results stored) and saving, and
// sets the per-formula time from the database beside the in-memory engine on the same
// formulas: the "db_over_memory" counter is the overhead of the store as a ratio. The group
// run ("Formular todo el grupo") is measured the same way.
//
//     ./bench_workspace [--benchmark_filter=...]
#include "large_workspace.h"
#include "run_program.h"
#include "store/group_run.h"
#include "test_paths.h"

#include <benchmark/benchmark.h>

namespace vexa {
namespace {

using namespace bench;

// The engine alone on every `step`-th formula held in memory, from the first.
Seconds solvedInMemory(const LargeWorkspace& w, size_t step = 1) {
    return secondsOf([&] {
        for (size_t f = 0; f < w.inMemory.size(); f += step) {
            MemoryReportDocument doc;
            MemoryMixObject mix(doc, w.inMemory[f]);
            mix.Mix();
        }
    });
}

// Opening: unpack the file into a fresh working folder and connect.
void BM_Open(benchmark::State& state) {
    auto& w = workspace();
    for (auto _ : state) w.open();
    state.counters["file_MB"] = static_cast<double>(fs::file_size(w.file)) / 1e6;
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every formula solved from the database, results stored; per formula beside the engine
// alone on the same formulas.
void BM_SolveAll(benchmark::State& state) {
    auto& w = workspace();
    Seconds stored, memory;
    int feasible = 0;
    for (auto _ : state) {
        stored += secondsOf([&] {
            for (int f = 1; f <= kFormulas; ++f) {
                MemoryReportDocument doc;
                TMixObject2 mix(doc, f, *w.dm);
                mix.Mix();
                feasible += mix.Feasible;
            }
        });
        state.PauseTiming();
        memory += solvedInMemory(w);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations()) * kFormulas;
    state.counters["ms_per_formula_db"] = stored.wall / n * 1e3;
    state.counters["ms_per_formula_memory"] = memory.wall / n * 1e3;
    state.counters["db_over_memory"] = stored.wall / memory.wall;
    state.counters["cpu_db_over_memory"] = stored.cpu / memory.cpu;
    state.counters["feasible"] = feasible / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SolveAll)->Unit(benchmark::kMillisecond)->Iterations(10);

// "Formular todo el grupo" on each of the groups (100 formulas each): every formula run,
// stored and compared with its previous cost and ration, beside the engine alone on the same
// formulas in memory. "group_over_memory" is the ratio (aim: within 1.5).
void BM_GroupRun(benchmark::State& state) {
    auto& w = workspace();
    Seconds group, memory;
    size_t rows = 0;
    for (auto _ : state) {
        group += secondsOf([&] {
            for (int g = 1; g <= kGroups; ++g) rows += RunGroupFormulas(*w.dm, g, {}).rows.size();
        });
        state.PauseTiming();
        memory += solvedInMemory(w);
        state.ResumeTiming();
    }
    state.counters["formulas"] = double(rows) / double(state.iterations());
    state.counters["group_s"] = group.wall / double(state.iterations());
    state.counters["memory_s"] = memory.wall / double(state.iterations());
    state.counters["group_over_memory"] = group.wall / memory.wall;
    state.counters["cpu_group_over_memory"] = group.cpu / memory.cpu;
}
BENCHMARK(BM_GroupRun)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first run of a group after the file is opened, the catalogue's values not yet read,
// beside the engine alone on the same 100 formulas: what a user waits for the first time.
void BM_GroupRunFirst(benchmark::State& state) {
    auto& w = workspace();
    Seconds group, memory;
    for (auto _ : state) {
        state.PauseTiming();
        w.open();
        state.ResumeTiming();
        group += secondsOf([&] { RunGroupFormulas(*w.dm, 1, {}); });
        state.PauseTiming();
        memory += solvedInMemory(w, kGroups);
        state.ResumeTiming();
    }
    state.counters["ms_first_run"] = group.wall / double(state.iterations()) * 1e3;
    state.counters["first_over_memory"] = group.wall / memory.wall;
}
BENCHMARK(BM_GroupRunFirst)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same from the command line, as a script runs it: `vexa-cli solve FILE --group G --all`
// once per group, each a program of its own that opens the file (unpacks it into a working
// folder and checks it), solves the group's 100 formulas and prints their reports, beside
// the engine alone on the same formulas. "cli_over_memory" is the ratio; "ms_per_group_cli"
// shows what the opening adds.
void BM_GroupRunCli(benchmark::State& state) {
    auto& w = workspace();
    Seconds memory;
    double cli = 0;
    for (auto _ : state) {
        for (int g = 1; g <= kGroups; ++g) {
            const auto t0 = std::chrono::steady_clock::now();
            if (!runQuiet({VEXA_CLI_PATH, "solve", w.file.string(), "--group", std::to_string(g),
                           "--all"}))
                state.SkipWithError("vexa-cli failed");
            cli += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        state.PauseTiming();
        memory += solvedInMemory(w);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["ms_per_group_cli"] = cli / n / kGroups * 1e3;
    state.counters["ms_per_group_memory"] = memory.wall / n / kGroups * 1e3;
    state.counters["cli_over_memory"] = cli / memory.wall;
}
BENCHMARK(BM_GroupRunCli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Saving: DB.def, pack into a temporary file, rotate the backup.
void BM_Save(benchmark::State& state) {
    auto& w = workspace();
    for (auto _ : state) {
        w.vxf->DBModified = true;
        if (!w.vxf->GuardarVXF()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vexa

BENCHMARK_MAIN();
