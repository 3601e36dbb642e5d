// vexa-cli solve run as a user runs it: exit codes, messages and the ration of the sample.
#include "test_paths.h"

#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Outcome of one CLI run. `exit` stays -1 when the shell did not end normally, for example when it
// was killed by a signal, so it can never be confused with the CLI's own codes 0, 1 and 2.
struct CliRun {
    int exit = -1;
    std::string out, err;
};

// Reads the whole file as bytes, with no newline translation, so tests can compare it exactly
// against what was written. A file that cannot be opened yields an empty string rather than an
// error.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A path as one shell word.
std::string quoted(const fs::path& p) {
    // Single quotes make the shell take spaces and other special characters in the temporary path
    // literally. That lets the result be pasted straight into the argument string of `solve`.
    std::string s(1, '\'');
    s.append(p.string());
    s.push_back('\'');
    return s;
}

// Each test gets its own scratch directory, named by process id and test name, so tests never
// share output or formula files. TearDown removes the directory and everything written into it.
class SolveCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vexa_solve_cli_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the CLI through `std::system` with stdout and stderr redirected to files in the scratch
    // directory, then reads both back. `args` is pasted in unchanged, so callers must pass paths
    // already quoted (`kSample`, `quoted`, `write`). Each call overwrites the previous call's
    // output files.
    CliRun solve(const std::string& args) {
        const fs::path out = dir_ / "out.txt", err = dir_ / "err.txt";
        std::string cmd = std::string("'") + VEXA_CLI_PATH + "' solve " + args + " >'" +
                          out.string() + "' 2>'" + err.string() + "'";
        int status = std::system(cmd.c_str());
        CliRun r;
        // `WIFEXITED`/`WEXITSTATUS` decode the wait status that `std::system` returns; the raw
        // value is not the exit code itself.
        r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readAll(out);
        r.err = readAll(err);
        return r;
    }
    std::string write(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the CLI is run on it.
        std::ofstream(p, std::ios::binary) << text;
        return quoted(p);
    }

    fs::path dir_;
};

// Already a quoted shell word, so options can be appended directly after it.
const std::string kSample = std::string("'") + VEXA_SAMPLES_DIR + "/broiler_starter.json'";

// A run stopped by its pass bound prints what it reached, says why and exits with 1.
TEST_F(SolveCli, ARunStoppedBeforeItsEndSaysSo) {
    // With a bound of one pass, the run must still print a parseable JSON result with status
    // `iteration_limit`, exit with 1 and explain why on stderr.
    CliRun r = solve(kSample + " --json --iteration-limit 1");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("límite de iteraciones"), std::string::npos) << r.err;
    EXPECT_EQ(json::parse(r.out)["status"], "iteration_limit");
    // The same sample under a generous bound finishes with 0, so exit 1 above comes from the bound
    // and not from the sample.
    r = solve(kSample + " --iteration-limit 100000");
    EXPECT_EQ(r.exit, 0) << r.err;
    // its suggestions are never written into the file
    const std::string original = readAll(fs::path(VEXA_SAMPLES_DIR) / "infeasible_example.json");
    const std::string file = write("f.json", original);
    r = solve(file + " --apply-suggestions --json --iteration-limit 1");
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(json::parse(r.out)["status"], "iteration_limit");
    // Byte-for-byte comparison: a run cut short must not rewrite the infeasible formula even
    // though `--apply-suggestions` was given.
    EXPECT_EQ(readAll(dir_ / "f.json"), original);
}

TEST_F(SolveCli, SampleGivesASensibleRation) {
    CliRun r = solve(kSample + " --json");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    json res = json::parse(r.out);
    EXPECT_TRUE(res["feasible"].get<bool>());
    EXPECT_EQ(res["status"], "optimal");
    EXPECT_TRUE(res["suggestions"].empty());
    EXPECT_FALSE(res.contains("as_fed"));

    // Same order as the file, shares adding up to exactly 100 within their bounds.
    json input = json::parse(readAll(std::string(VEXA_SAMPLES_DIR) + "/broiler_starter.json"));
    ASSERT_EQ(res["ingredients"].size(), input["ingredients"].size());
    int64_t total = 0;
    // Ordered by descending share, so `begin()` is the largest ingredient. Two ingredients with
    // equal shares would share one key, and the later name would replace the earlier one.
    std::map<double, std::string, std::greater<>> byShare;
    double cost = 0;
    for (size_t i = 0; i < res["ingredients"].size(); ++i) {
        const json& g = res["ingredients"][i];
        EXPECT_EQ(g["code"], input["ingredients"][i]["code"]);
        double share = g["share"].get<double>();
        // Shares are summed as integers in units of 0.0001 % to avoid floating-point drift.
        // Exactly 100 % is therefore 1000000.
        total += std::llround(share * 10000);
        EXPECT_GE(share, g["min"].get<double>() - 1e-9) << g["name"];
        EXPECT_LE(share, g["max"].get<double>() + 1e-9) << g["name"];
        EXPECT_FALSE(g["out_of_bounds"].get<bool>());
        byShare[share] = g["name"].get<std::string>();
        // Cost per kg is the sum of share% × price / 100. The 2e-4 tolerance below absorbs the
        // rounding of shares to four decimals.
        cost += share * g["price"].get<double>() / 100;
    }
    EXPECT_EQ(total, 1000000);
    auto it = byShare.begin();
    EXPECT_EQ(it->second, "Maíz amarillo");
    EXPECT_EQ((++it)->second, "Harina de soya 48%");
    EXPECT_NEAR(res["cost_per_kg"].get<double>(), cost, 2e-4);

    ASSERT_EQ(res["nutrients"].size(), input["nutrients"].size());
    for (const json& n : res["nutrients"]) {
        double level = n["level"].get<double>(), lo = n["min"].get<double>();
        EXPECT_FALSE(n["out_of_bounds"].get<bool>()) << n["name"];
        // the values are used as stored: every bound is met to the unit
        EXPECT_GE(level, lo - 0.0001) << n["name"];
        // A nutrient without a maximum is printed with `max` as null, so only present maxima are
        // checked.
        if (!n["max"].is_null()) {
            EXPECT_LE(level, n["max"].get<double>() + 0.0001) << n["name"];
        }
    }
}

TEST_F(SolveCli, JsonQuantitiesCarryFourDecimals) {
    CliRun r = solve(kSample + " --json");
    ASSERT_EQ(r.exit, 0);
    // A cost per kg below 1 must be printed as a plain decimal starting with `0.`.
    EXPECT_NE(r.out.find("\"cost_per_kg\": 0."), std::string::npos);
    // The fixed premix appears with both bounds at 0.5 printed to four decimals.
    EXPECT_NE(r.out.find("\"min\": 0.5000, \"max\": 0.5000"), std::string::npos);  // premix
    EXPECT_NE(r.out.find("\"max\": 100.0000"), std::string::npos);
    // No exponent notation anywhere in the JSON output.
    EXPECT_EQ(r.out.find("e+"), std::string::npos);
    // every number that is not a code or a shadow price has exactly 4 decimals; an absent
    // limit is null
    json res = json::parse(r.out);
    int absent = 0;
    for (const char* list : {"ingredients", "nutrients"})
        for (const json& item : res[list])
            for (const char* key : {"min", "max", "price_min", "price_max"}) {
                if (!item.contains(key)) continue;
                std::string text = item[key].dump();
                if (item[key].is_null()) {
                    ++absent;
                    continue;
                }
                // A run of 9s would reveal unrounded binary floating-point noise, such as
                // 0.49999…, leaking into the output.
                ASSERT_EQ(text.find("99999"), std::string::npos) << text;
                ASSERT_TRUE(text.find('.') != std::string::npos &&
                            text.size() - text.find('.') - 1 <= 4)
                    << text;
            }
    // Null limits must really occur in the sample; otherwise the loop above would never exercise
    // the null branch.
    EXPECT_GT(absent, 0);  // the sample has nutrients without a maximum and open price ends
    // Shadow prices at full precision: energy and the electrolyte balance bind at levels in
    // the hundreds and thousands, with duals below 1e-3 $/kg per unit.
    int fine = 0;
    for (const json& n : res["nutrients"]) {
        const double dual = n["sensitivity"].get<double>();
        if (dual > 0 && dual < 1e-3) {
            ++fine;
            // Shadow prices are not rounded to four decimals. For example, a dual of 0.00012345
            // gives 1.2345 after ×1e4, which is 0.2345 away from an integer; a value rounded to
            // four decimals would land exactly on an integer.
            EXPECT_GT(std::fabs(dual * 1e4 - std::round(dual * 1e4)), 1e-6) << n["name"];
        }
    }
    // At least two nutrients must show such small, unrounded duals, as the comment above describes
    // for energy and electrolyte balance.
    EXPECT_GE(fine, 2);
}

TEST_F(SolveCli, DryMatterFormulaReportsAsFed) {
    std::string f = write("dm.json", R"({"name": "Base seca", "use_dry_matter": true,
      "ingredients": [
        {"code": 1, "name": "A", "min": 50, "max": 50, "price": 0.2, "dry_matter": 80},
        {"code": 2, "name": "B", "price": 0.3, "dry_matter": 50}],
      "nutrients": []})");
    CliRun r = solve(f + " --json");
    ASSERT_EQ(r.exit, 0) << r.err;
    // Worked case: A is fixed at 50 % dry basis, so B takes the other 50 %. As fed, A is 50 / 0.80
    // = 62.5 and B is 50 / 0.50 = 100, giving a total of 162.5. Rescaled, the shares are 62.5 /
    // 162.5 = 38.4615 and 100 / 162.5 = 61.5385.
    EXPECT_NE(r.out.find("\"as_fed\": [\n    {\"code\": 1, \"share\": 38.4615},\n"
                         "    {\"code\": 2, \"share\": 61.5385}\n  ],\n"
                         "  \"as_fed_total\": 162.5000\n}"),
              std::string::npos)
        << r.out;
}

TEST_F(SolveCli, TextReports) {
    CliRun r = solve(kSample);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("      Fórmula: Pollo de engorde inicio\n"), std::string::npos);
    EXPECT_NE(r.out.find("SOLUCIÓN ÓPTIMA AL MÍNIMO COSTO\n"), std::string::npos);
    EXPECT_NE(r.out.find("TOTAL                      100.0000%   1000.0000"), std::string::npos);
    // The contribution section is not part of the default text report.
    EXPECT_EQ(r.out.find("APORTE NUTRICIONAL"), std::string::npos);

    // An explicit `--report` list replaces the default solution section instead of adding to it.
    r = solve(kSample + " --report contribution,sensitivity");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out.find("SOLUCIÓN ÓPTIMA"), std::string::npos);
    for (const char* heading : {"APORTE NUTRICIONAL DE LA SOLUCIÓN AL MÍNIMO COSTO",
                                "ANALISIS DE SENSIBILIDAD DE INSUMOS", "SENSIBILIDAD DE NUTRIENTES",
                                "ANALISIS DE SENSIBILIDAD DE PRECIOS"})
        EXPECT_NE(r.out.find(heading), std::string::npos) << heading;

    // An infeasible formula still exits with 0 and prints an alternate solution naming the
    // nutrient it falls short on.
    r = solve(std::string("'") + VEXA_SAMPLES_DIR + "/infeasible_example.json'");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("SOLUCIÓN ALTERNA AL MÍNIMO COSTO"), std::string::npos);
    EXPECT_NE(r.out.find(" Bajo en Proteína cruda, %  "), std::string::npos);
}

TEST_F(SolveCli, InfeasibleRunCompletesWithSuggestions) {
    CliRun r = solve(std::string("'") + VEXA_SAMPLES_DIR + "/infeasible_example.json' --json");
    ASSERT_EQ(r.exit, 0) << r.err;
    json res = json::parse(r.out);
    EXPECT_FALSE(res["feasible"].get<bool>());
    EXPECT_EQ(res["status"], "infeasible");
    ASSERT_FALSE(res["suggestions"].empty());
    bool protein = false;
    for (const json& s : res["suggestions"])
        if (s["class"] == 3 && s["code"] == 3) protein = true;
    EXPECT_TRUE(protein);
}

// --apply-suggestions writes the suggested bounds into the formula file and solves again:
// the second run is feasible and the file holds exactly the suggested bounds. A feasible
// formula and its file are left as they are.
TEST_F(SolveCli, ApplyingSuggestionsWritesThemAndSolvesAgain) {
    const std::string original = readAll(fs::path(VEXA_SAMPLES_DIR) / "infeasible_example.json");
    const std::string file = write("f.json", original);
    CliRun r = solve(file + " --apply-suggestions --json");
    ASSERT_EQ(r.exit, 0) << r.err;
    const json runs = json::parse(r.out);
    // With `--apply-suggestions` on an infeasible formula, the output is a JSON array: the first
    // run, then the run after the file was rewritten.
    ASSERT_TRUE(runs.is_array());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FALSE(runs[0]["feasible"].get<bool>());
    EXPECT_TRUE(runs[1]["feasible"].get<bool>());
    const json stored = json::parse(readAll(dir_ / "f.json"));
    ASSERT_FALSE(runs[0]["suggestions"].empty());
    for (const json& s : runs[0]["suggestions"]) {
        // Class 1 suggestions are not written into either the ingredient or the nutrient list, so
        // they are skipped here. Class 2 maps to ingredients and any other class maps to
        // nutrients.
        if (s["class"] == 1) continue;
        const char* list = s["class"] == 2 ? "ingredients" : "nutrients";
        bool found = false;
        for (const json& item : stored[list])
            if (item["code"] == s["code"]) {
                found = true;
                // Reads the suggested value from its printed JSON text, the same form that is
                // stored in the file.
                const double suggested = std::stod(s["suggested"].dump());
                // Type 7 suggestions leave the minimum unchecked and type 6 suggestions leave the
                // maximum unchecked; every other type is checked against both bounds.
                if (s["type"] != 7) {
                    EXPECT_NEAR(item["min"].get<double>(), suggested, 1e-9);
                }
                if (s["type"] != 6) {
                    EXPECT_NEAR(item["max"].get<double>(), suggested, 1e-9);
                }
            }
        EXPECT_TRUE(found) << s.dump();
    }
    // The file as the user wrote it otherwise: names and values unchanged.
    const json before = json::parse(original);
    EXPECT_EQ(stored["name"], before["name"]);
    EXPECT_EQ(stored["ingredients"].size(), before["ingredients"].size());
    for (size_t i = 0; i < before["ingredients"].size(); ++i)
        EXPECT_EQ(stored["ingredients"][i]["values"], before["ingredients"][i]["values"]);

    const std::string feasible = readAll(fs::path(VEXA_SAMPLES_DIR) / "broiler_starter.json");
    const std::string plain = write("g.json", feasible);
    r = solve(plain + " --apply-suggestions --json");
    ASSERT_EQ(r.exit, 0) << r.err;
    // A feasible formula yields a single result object, not an array, and its file stays
    // byte-for-byte identical.
    EXPECT_TRUE(json::parse(r.out).is_object());
    EXPECT_EQ(readAll(dir_ / "g.json"), feasible);
}

// Ratios in formula files: read, printed in the JSON result, and a ratio suggestion written
// back into the file as [n1, 1].
TEST_F(SolveCli, RatiosAreReadPrintedAndTheirSuggestionsWrittenBack) {
    json f = json::parse(readAll(fs::path(VEXA_SAMPLES_DIR) / "broiler_starter.json"));
    int ca = 0, p = 0;
    for (const json& n : f["nutrients"]) {
        if (n["name"] == "Calcio") ca = n["code"];
        if (n["name"] == "Fósforo disponible") p = n["code"];
    }
    // Ratio bounds are pairs [n1, n2]. Here Ca : P must lie between 1 : 0.45 and 1.1 : 0.45, that
    // is between about 2.222 and 2.444, which the level checks below use.
    f["ratios"] = json::array({{{"code", 4},
                                {"name", "Ca : P disp."},
                                {"nut1", ca},
                                {"nut2", p},
                                {"min", {1, 0.45}},
                                {"max", {1.1, 0.45}}}});
    CliRun r = solve(write("r.json", f.dump()) + " --json");
    ASSERT_EQ(r.exit, 0) << r.err;
    json run = json::parse(r.out);
    ASSERT_EQ(run["ratios"].size(), 1u);
    EXPECT_EQ(run["ratios"][0]["name"], "Ca : P disp.");
    EXPECT_FALSE(run["ratios"][0]["out_of_bounds"].get<bool>());
    const double level = run["ratios"][0]["level"].get<double>();
    EXPECT_GE(level, 1 / 0.45 - 1e-4);
    EXPECT_LE(level, 1.1 / 0.45 + 1e-4);
    // the plain report has the section too
    r = solve(write("r2.json", f.dump()));
    EXPECT_NE(r.out.find("RELACIONES ENTRE NUTRIENTES"), std::string::npos);

    // 9 : 1 is out of reach: the relaxed minimum goes into the file
    f["ratios"][0]["min"] = {9, 1};
    f["ratios"][0]["max"] = nullptr;
    r = solve(write("bad.json", f.dump()) + " --apply-suggestions --json");
    ASSERT_EQ(r.exit, 0) << r.err;
    const json runs = json::parse(r.out);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[1]["feasible"].get<bool>());
    const json stored = json::parse(readAll(dir_ / "bad.json"));
    ASSERT_EQ(stored["ratios"][0]["min"].size(), 2u);
    EXPECT_LT(stored["ratios"][0]["min"][0].get<double>(), 9);
    EXPECT_EQ(stored["ratios"][0]["min"][1].get<double>(), 1);
    EXPECT_TRUE(stored["ratios"][0]["max"].is_null());
}

// Each malformed file must exit with 2, print nothing on stdout, and print one stderr line that
// mentions the offending field or value.
TEST_F(SolveCli, BadFilesExitTwoWithOneLine) {
    const std::string ing =
        R"("ingredients": [{"code": 1, "name": "A", "price": 1, "values": {"3": 1}}])";
    const std::string nut = R"("nutrients": [{"code": 3, "name": "P", "unit": "%", "min": 1}])";
    struct {
        std::string text;
        const char* mentions;
    } cases[] = {
        {"{ not json", "JSON"},
        {R"({"name": "x", )" + nut + "}", "ingredients"},
        {R"({"name": "x", "ingredients": [{"code": 1, "price": 1}], )" + nut + "}", "name"},
        {R"({"name": "x", "ingredients": [{"code": 1, "name": "A", "price": "1"}], )" + nut + "}",
         "price"},
        {R"({"name": "x", "ingredients": [{"code": 1, "name": "A", "price": 1, "values": {"9": 1}}], )" +
             nut + "}",
         "9"},
        {R"({"name": "x", "ingredients": [{"code": 1, "name": "A", "price": 1, "min": -1}], )" +
             nut + "}",
         "min"},
        {R"({"name": "x", "ingredients": [{"code": 1, "name": "A", "price": 1, "min": 60, "max": 50}], )" +
             nut + "}",
         "max"},
        {R"({"name": "x", )" + ing +
             R"(, "nutrients": [{"code": 3, "name": "P", "min": 5, "max": 2}]})",
         "max"},
        // Below the 4 decimals: refused, never read as 0.
        {R"({"name": "x", )" + ing +
             R"(, "nutrients": [{"code": 3, "name": "P", "min": 0.00003}]})",
         "\"min\" is 3e-05, below 0.00005"},
        {R"({"name": "x", "ingredients": [{"code": 1, "name": "A", "price": 1, "values": {"3": 0.00004}}], )" +
             nut + "}",
         "below 0.00005"},
    };
    int i = 0;
    for (const auto& c : cases) {
        CliRun r = solve(write("bad" + std::to_string(i++) + ".json", c.text));
        EXPECT_EQ(r.exit, 2) << c.text;
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        // The only newline in stderr is the final character, which proves the message is a single
        // line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
    // A missing file also exits with 2, and its name appears in the message.
    CliRun r = solve(quoted(dir_ / "missing.json"));
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find("missing.json"), std::string::npos);
    // An unknown report name is refused.
    r = solve(kSample + " --report nonsense");
    EXPECT_EQ(r.exit, 2);
    // `--json` combined with a text report selection is refused as well.
    r = solve(kSample + " --json --report solution");
    EXPECT_EQ(r.exit, 2);
    // options of workspaces
    for (const char* opt : {" --formula 3", " --group 1 --all", " --save", " --report summary"}) {
        r = solve(kSample + opt);
        EXPECT_EQ(r.exit, 2) << opt;
        EXPECT_EQ(r.out, "") << opt;
        EXPECT_NE(r.err.find("espacio de trabajo (.vxf)"), std::string::npos) << opt;
    }
}

// Formulas that parse but that the engine refuses exit with 1, printing the engine's exact Spanish
// message and nothing on stdout.
TEST_F(SolveCli, EngineRefusalsExitOneInSpanish) {
    CliRun r = solve(write("empty.json", R"({"name": "x", "ingredients": [], "nutrients": []})"));
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "Error: Se intentó mezclar una fórmula sin insumos\n");
    EXPECT_EQ(r.out, "");
    // The maxima add up to 60 + 39.9999 = 99.9999, just below 100, so no mix can reach 100 %.
    r = solve(write("short.json", R"({"name": "x", "nutrients": [], "ingredients": [
        {"code": 1, "name": "A", "price": 1, "max": 60},
        {"code": 2, "name": "B", "price": 1, "max": 39.9999}]})"));
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "Error: La suma de máximos es menor al 100% en la lista de insumos.\n");
}

}  // namespace
