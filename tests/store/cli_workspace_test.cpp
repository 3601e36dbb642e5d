// vexa-cli on workspaces, run as a user would: new, sample, list and solve with --save.
#include "cli_run.h"
#include "lifecycle_fixture.h"

#include "store/workspace.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vexa {
namespace {

namespace fs = std::filesystem;
using testing::bytesOf;
using testing::DocumentsFolder;
using testing::quoted;
using testing::ScriptedUi;

// Runs vexa-cli with the arguments alone and leaves runCli's other parameters at their defaults;
// tests that read stderr from a file of their own call runCli directly.
testing::CliRun cli(const std::string& args) {
    return testing::runCli(args);
}

TEST(CliWorkspace, SampleListsAndSolvesEveryFormula) {
    DocumentsFolder docs;
    auto file = docs.vxf("Vexa30.VXF");
    ASSERT_EQ(cli("sample " + quoted(file)).code, 0);
    EXPECT_FALSE(fs::exists(backupPath(file)));  // built in one go

    auto groups = cli("list " + quoted(file) + " groups");
    ASSERT_EQ(groups.code, 0);
    // Each listed row is the code, a tab, then the name, one row per line, so the whole listing
    // can be checked as one exact string.
    EXPECT_EQ(groups.out, "1\tPollos de engorde\n2\tGallinas ponedoras\n3\tCerdos\n");
    auto formulas = cli("list " + quoted(file) + " formulas");
    EXPECT_EQ(formulas.out.substr(0, formulas.out.find('\n') + 1),
              "1\tPollo iniciación (0-3 semanas)\n");
    // The first 24 characters cover exactly the first two nutrient rows: "1\tPrecio\n" is 9 and
    // "2\tMateria Seca\n" is 15.
    EXPECT_EQ(cli("list " + quoted(file) + " nutrients").out.substr(0, 24),
              "1\tPrecio\n2\tMateria Seca\n");

    // These bytes are taken before any solve so the end of the test can show that runs without
    // --save leave the file as it was.
    const std::string before = bytesOf(file);
    int solved = 0, feasible = 0;
    // Groups 1 to 3 are the three listed above; --all solves every formula of the group, and
    // --json prints an array with one object per formula.
    for (int g = 1; g <= 3; ++g) {
        auto r = cli("solve " + quoted(file) + " --group " + std::to_string(g) + " --all --json");
        ASSERT_EQ(r.code, 0) << g;
        auto results = nlohmann::json::parse(r.out);
        for (const auto& f : results) {
            ++solved;
            feasible += f.at("feasible").get<bool>();
            EXPECT_FALSE(f.at("name").get<std::string>().empty());
            EXPECT_FALSE(f.at("ingredients").empty());
        }
    }
    // The sample has eight formulas over its three groups, and only one is infeasible; the exit
    // codes stayed 0, so an infeasible formula is not a failed run.
    EXPECT_EQ(solved, 8);
    EXPECT_EQ(feasible, 7);

    // Formula codes 1 to 8 are the eight solved above; --report takes a comma-separated list of
    // the sections to print.
    for (int lr = 1; lr <= 8; ++lr) {
        auto r = cli("solve " + quoted(file) + " --formula " + std::to_string(lr) +
                     " --report solution,content,contribution,sensitivity,summary");
        ASSERT_EQ(r.code, 0) << lr;
        EXPECT_NE(r.out.find("Base de datos: Vexa30 - Grupo: "), std::string::npos);
        EXPECT_NE(r.out.find("AL MÍNIMO COSTO\n"), std::string::npos);
        EXPECT_NE(r.out.find("CONTENIDO NUTRICIONAL DE LA SOLUCIÓN"), std::string::npos);
        EXPECT_NE(r.out.find("APORTE NUTRICIONAL"), std::string::npos);
        EXPECT_NE(r.out.find("RESUMEN DE LA SOLUCIÓN"), std::string::npos);
        EXPECT_NE(r.out.find("SENSIBILIDAD DE NUTRIENTES"), std::string::npos);
        // The total row shows the shares adding up to 100% and the amounts to 1000.0000, with the
        // columns padded to fixed widths.
        EXPECT_NE(r.out.find("TOTAL                      100.0000%   1000.0000"), std::string::npos)
            << r.out;
    }
    // Without --save nothing reaches the file.
    EXPECT_EQ(bytesOf(file), before);
    EXPECT_FALSE(fs::exists(backupPath(file)));
}

TEST(CliWorkspace, AGroupRunComparedAndSaved) {
    DocumentsFolder docs;
    auto file = docs.vxf("Granja.vxf");
    ASSERT_EQ(cli("sample " + quoted(file)).code, 0);
    // Exit code 2 marks a usage error here, since --compare without --all is refused before
    // anything runs.
    EXPECT_EQ(cli("solve " + quoted(file) + " --group 1 --compare").code, 2);  // needs --all
    // --compare with --json is also refused, but only a non-zero code is checked, not which one.
    EXPECT_NE(cli("solve " + quoted(file) + " --group 1 --all --compare --json").code, 0);
    // Never run: no cost before; saved, the second run compares with the first.
    auto first = cli("solve " + quoted(file) + " --group 1 --all --compare --save");
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_NE(first.out.find("COMPARACIÓN DE COSTOS DEL GRUPO Pollos de engorde"),
              std::string::npos);
    EXPECT_NE(first.out.find("Fórmulas formuladas: 4 de 4"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("NO FACTIBLE"), std::string::npos);  // listed, never skipped
    EXPECT_NE(first.out.find("No se cumplen: "), std::string::npos);
    auto again = cli("solve " + quoted(file) + " --group 1 --all --compare");
    ASSERT_EQ(again.code, 0);
    // The name is cut to fit its column; before and after costs are equal and the difference is
    // zero, because nothing changed between the two runs.
    EXPECT_NE(again.out.find("Pollo iniciación (0-3 se         0.3335        0.3335        0.0000"),
              std::string::npos)
        << again.out;
    // The counts cover all four formulas of group 1: three feasible, one infeasible, none failed.
    EXPECT_NE(again.out.find("Factibles: 3   No factibles: 1   Con error: 0"), std::string::npos);
    // A group code the file does not have is a usage error, not a failed solve.
    EXPECT_EQ(cli("solve " + quoted(file) + " --group 99 --all --compare").code, 2);
}

TEST(CliWorkspace, SaveStoresTheResultsAndKeepsTheBackup) {
    DocumentsFolder docs;
    auto file = docs.vxf("Granja.vxf");
    ASSERT_EQ(cli("sample " + quoted(file)).code, 0);
    const std::string before = bytesOf(file);
    auto r = cli("solve " + quoted(file) + " --formula 7 --json --save");
    ASSERT_EQ(r.code, 0);
    auto result = nlohmann::json::parse(r.out);
    EXPECT_EQ(result.at("formula"), 7);
    EXPECT_EQ(result.at("name"), "Cerdo crecimiento (25-50 kg)");
    // The backup holds the file's bytes from before the save.
    EXPECT_EQ(bytesOf(backupPath(file)), before);

    ScriptedUi ui;
    Tdmvxf w(docs.settings(), ui);
    w.AbrirVXF(file);
    ASSERT_EQ(w.OpenStage, 0);
    auto lr = w.db().prepare("Select Valor, Ultima From LR Where Codigo = 7");
    ASSERT_TRUE(lr.step());
    // The stored cost and the JSON cost are both turned into Fixed4 values before comparing, so
    // they are not compared as raw doubles.
    EXPECT_EQ(lr.getFixed4(0), Fixed4::fromDouble(result.at("cost_per_kg").get<double>()));
    EXPECT_TRUE(lr.getDateTime(1).has_value());
    // Every ingredient in the JSON result must have a row of formula 7 in RIn whose Resul equals
    // its share.
    for (const auto& g : result.at("ingredients")) {
        auto q = w.db().prepare("Select Resul From RIn Where LR = 7 And CNI = :C");
        q.bind("C", g.at("code").get<int>());
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.getFixed4(0), Fixed4::fromDouble(g.at("share").get<double>()));
    }
    auto other = w.db().prepare("Select Ultima From LR Where Codigo = 1");
    ASSERT_TRUE(other.step());
    EXPECT_TRUE(other.isNull(0));  // only the solved formula carries results
}

// A run stopped by its pass bound says so, exits with 1 and stores nothing, --save or not.
TEST(CliWorkspace, ARunStoppedBeforeItsEndStoresNothing) {
    DocumentsFolder docs;
    auto file = docs.vxf("Granja.vxf");
    ASSERT_EQ(cli("sample " + quoted(file)).code, 0);
    auto r =
        testing::runCli("solve " + quoted(file) + " --formula 7 --json --save --iteration-limit 1",
                        docs.root / "errores.txt");
    // Exit code 1 sets a run stopped by its iteration bound apart from the usage errors that
    // return 2.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("límite de iteraciones"), std::string::npos) << r.err;
    // The JSON result is still printed, with a status saying why the run stopped.
    EXPECT_EQ(nlohmann::json::parse(r.out).at("status"), "iteration_limit");
    ScriptedUi ui;
    Tdmvxf w(docs.settings(), ui);
    w.AbrirVXF(file);
    ASSERT_EQ(w.OpenStage, 0);
    auto lr = w.db().prepare("Select Ultima From LR Where Codigo = 7");
    ASSERT_TRUE(lr.step());
    // Ultima stays null, so --save stored no results for the stopped run.
    EXPECT_TRUE(lr.isNull(0));
}

// A workspace formula made infeasible: --apply-suggestions solves it again with the suggested
// bounds; the file changes only with --save, and then holds those bounds.
TEST(CliWorkspace, ApplyingSuggestionsToAStoredFormula) {
    DocumentsFolder docs;
    auto file = docs.vxf("Granja.vxf");
    ASSERT_EQ(cli("sample " + quoted(file)).code, 0);
    const std::string before = bytesOf(file);
    // Formula 4 is infeasible as stored, so the output is an array of two runs: the formula as
    // stored, then the formula solved again with the suggested bounds.
    auto r = cli("solve " + quoted(file) + " --formula 4 --json --apply-suggestions");
    ASSERT_EQ(r.code, 0);
    auto runs = nlohmann::json::parse(r.out);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FALSE(runs[0].at("feasible").get<bool>());
    EXPECT_TRUE(runs[1].at("feasible").get<bool>());
    EXPECT_EQ(bytesOf(file), before);  // without --save the file is untouched

    r = cli("solve " + quoted(file) + " --formula 4 --json --apply-suggestions --save");
    ASSERT_EQ(r.code, 0);
    runs = nlohmann::json::parse(r.out);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[1].at("feasible").get<bool>());
    ScriptedUi ui;
    Tdmvxf w(docs.settings(), ui);
    w.AbrirVXF(file);
    ASSERT_EQ(w.OpenStage, 0);
    int checked = 0;
    for (const auto& s : runs[0].at("suggestions")) {
        // Class 1 suggestions are skipped; class 2 bounds are read from RIn, and all other classes
        // from RNu, each by formula and code.
        if (s.at("class") == 1) continue;
        auto q = w.db().prepare(s.at("class") == 2
                                    ? "Select \"Min\", \"Max\" From RIn Where LR = 4 And CNI = :C"
                                    : "Select \"Min\", \"Max\" From RNu Where LR = 4 And CNI = :C");
        q.bind("C", s.at("code").get<int>());
        ASSERT_TRUE(q.step());
        const Fixed4 suggested = Fixed4::fromDouble(s.at("suggested").get<double>());
        // A type 7 suggestion leaves Min unchecked and a type 6 leaves Max unchecked; any other
        // type must have set both bounds to the suggested value.
        if (s.at("type") != 7) {
            EXPECT_EQ(q.getFixed4(0), suggested);
        }
        if (s.at("type") != 6) {
            EXPECT_EQ(q.getFixed4(1), suggested);
        }
        ++checked;
    }
    // At least one bound has to have been checked, so an empty or all-class-1 suggestion list
    // cannot pass unnoticed.
    EXPECT_GT(checked, 0);
    // The workspace is closed before the next vexa-cli run opens the same file.
    w.CerrarVXF();
    // Solved again as stored, the formula is feasible at once.
    r = cli("solve " + quoted(file) + " --formula 4 --json --apply-suggestions");
    ASSERT_EQ(r.code, 0);
    // The output reads as a single object here, not a two-run array, because the stored formula is
    // already feasible and no second run is needed.
    EXPECT_TRUE(nlohmann::json::parse(r.out).at("feasible").get<bool>());
}

TEST(CliWorkspace, NewWorkspaceAndErrors) {
    DocumentsFolder docs;
    auto file = docs.vxf("Vacia.vxf");
    ASSERT_EQ(cli("new " + quoted(file)).code, 0);
    auto r = cli("list " + quoted(file) + " ingredients");
    EXPECT_EQ(r.code, 0);
    // A new workspace lists no ingredients, and the command still exits 0 with empty output.
    EXPECT_EQ(r.out, "");
    // A file that does not exist is a usage error with code 2.
    EXPECT_EQ(cli("list " + quoted(docs.vxf("NoEsta.vxf")) + " groups").code, 2);
    EXPECT_EQ(cli("solve " + quoted(file) + " --formula 3").code, 2);  // no such formula
    EXPECT_EQ(cli("solve " + quoted(file)).code, 2);                   // which formula?
}

}  // namespace
}  // namespace vexa
