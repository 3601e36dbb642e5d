// Starting the desktop program with the sample workspace until its formulas window can be used,
// under the offscreen platform: the wall time from the start of the process to the program's
// word that the window is up (VEXA_TELL_READY). Each start has a home of its own and a fresh
// copy of the workspace, as a user's first start of the day. "ms_to_window" is the median.
#include "run_program.h"
#include "test_paths.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One start: seconds until the program says its window is up, or a negative number.
double startOnce(const fs::path& sample, const fs::path& home) {
    fs::remove_all(home);
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::perms::owner_all);
    const fs::path file = home / "ejemplo.vxf";
    fs::copy_file(sample, file);
    int out[2];
    if (pipe(out) != 0) return -1;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::freopen("/dev/null", "w", stderr);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VEXA_TELL_READY", "1", 1);
        execl(VEXA_GUI_PATH, VEXA_GUI_PATH, file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string said;
    char buf[256];
    double seconds = -1;
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
        said.append(buf, static_cast<size_t>(n));
        if (said.find("vexa: listo") != std::string::npos) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            break;
        }
    }
    close(out[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return seconds;
}

void BM_DesktopStart(benchmark::State& state) {
    const fs::path root =
        fs::temp_directory_path() / ("vexa_bench_start_" + std::to_string(getpid()));
    fs::create_directories(root);
    const fs::path sample = root / "ejemplo.vxf";
    if (!vexa::bench::runQuiet({VEXA_CLI_PATH, "sample", sample.string()})) {
        state.SkipWithError("vexa-cli sample failed");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const double s = startOnce(sample, root / "home");
        if (s < 0) {
            state.SkipWithError("the program never said its window was up");
            break;
        }
        times.push_back(s);
    }
    fs::remove_all(root);
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["ms_to_window"] = times[times.size() / 2] * 1e3;
    state.counters["ms_fastest"] = times.front() * 1e3;
}
BENCHMARK(BM_DesktopStart)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
