// Starting vexa-cli to solve one formula against starting glpsol on the same programme:
// scripts run one program per formula, so the start is part of every answer. The programme
// given to glpsol is the sample formula written as an LP file (shares in %, the 100 % row,
// bounds, nutrient rows with each value ÷ 100). "cli_over_glpsol" is the ratio of the median wall
// times.
#include "run_program.h"
#include "test_paths.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using vexa::bench::runQuiet;

namespace {

namespace fs = std::filesystem;

// The sample formula as a CPLEX LP file.
std::string lpOf(const fs::path& formulaFile) {
    std::ifstream in(formulaFile);
    const nlohmann::json f = nlohmann::json::parse(in);
    std::ostringstream lp;
    lp << "Minimize\n cost:";
    const auto& ings = f["ingredients"];
    for (size_t i = 0; i < ings.size(); ++i)
        lp << " + " << ings[i]["price"].get<double>() << " x" << i;
    lp << "\nSubject To\n total:";
    for (size_t i = 0; i < ings.size(); ++i) lp << " + x" << i;
    lp << " = 100\n";
    int row = 0;
    for (const auto& n : f["nutrients"]) {
        const std::string code = std::to_string(n["code"].get<int>());
        std::ostringstream terms;
        for (size_t i = 0; i < ings.size(); ++i) {
            const auto& v = ings[i]["values"];
            if (v.contains(code)) terms << " + " << v[code].get<double>() / 100.0 << " x" << i;
        }
        if (terms.str().empty()) continue;
        if (!n["min"].is_null() && n["min"].get<double>() > 0)
            lp << " r" << row++ << ":" << terms.str() << " >= " << n["min"].get<double>() << "\n";
        if (!n["max"].is_null() && n["max"].get<double>() > 0)
            lp << " r" << row++ << ":" << terms.str() << " <= " << n["max"].get<double>() << "\n";
    }
    lp << "Bounds\n";
    for (size_t i = 0; i < ings.size(); ++i) {
        const double lo = ings[i]["min"].is_null() ? 0.0 : ings[i]["min"].get<double>();
        const double hi = ings[i]["max"].is_null() ? 100.0 : ings[i]["max"].get<double>();
        lp << " " << lo << " <= x" << i << " <= " << hi << "\n";
    }
    lp << "End\n";
    return lp.str();
}

void BM_StartAndSolve(benchmark::State& state) {
    const fs::path formula = fs::path(VEXA_SAMPLES_DIR) / "broiler_starter.json";
    const fs::path lp =
        fs::temp_directory_path() / ("vexa_bench_" + std::to_string(getpid()) + ".lp");
    std::ofstream(lp) << lpOf(formula);
    const std::vector<std::string> cli = {VEXA_CLI_PATH, "solve", formula.string()};
    // glpsol removes its output file before writing it: never point it at /dev/null.
    const fs::path out = fs::path(lp).replace_extension(".sol");
    const std::vector<std::string> glpsol = {"glpsol", "--lp", lp.string(), "-o", out.string()};
    if (!runQuiet(glpsol)) {
        state.SkipWithError("glpsol no está instalado o no resolvió el programa");
        return;
    }
    // One start of each after the other, so that a change in the machine's load falls on both;
    // medians, as a start now and then waits for the machine.
    std::vector<double> cliMs, glpsolMs;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        runQuiet(cli);
        auto t1 = std::chrono::steady_clock::now();
        runQuiet(glpsol);
        auto t2 = std::chrono::steady_clock::now();
        cliMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        glpsolMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    fs::remove(lp);
    fs::remove(out);
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["ms_vexa_cli"] = median(cliMs);
    state.counters["ms_glpsol"] = median(glpsolMs);
    state.counters["cli_over_glpsol"] = median(cliMs) / median(glpsolMs);
}
BENCHMARK(BM_StartAndSolve)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
