// vexa-cli's verbs as a user finds them: the help lists every one, a verb's own help and its
// work come the same whether it was named alone or not, and a mistyped verb is refused.
#include "cli_run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using vexa::testing::runCli;

TEST(CliVerbs, EveryVerbIsListedAndEachAnswersOnItsOwn) {
    const vexa::testing::CliRun help = runCli("--help");
    EXPECT_EQ(help.code, 0);
    // in this order, whatever order the program's files registered them in
    size_t last = 0;
    for (const char* verb : {"solve", "new", "sample", "list", "pack", "unpack", "check", "convert",
                             "import", "lotes", "parametric", "report"}) {
        const size_t at = help.out.find(std::string("  ") + verb + " ");
        ASSERT_NE(at, std::string::npos) << verb;
        EXPECT_GT(at, last) << verb;
        last = at;
        const vexa::testing::CliRun own = runCli(std::string(verb) + " --help");
        EXPECT_EQ(own.code, 0) << verb;
        EXPECT_NE(own.out.find(std::string("vexa-cli ") + verb), std::string::npos)
            << verb << ": " << own.out;
    }
}

TEST(CliVerbs, AVerbIsFoundOnlyByItsWholeName) {
    const auto dir = std::filesystem::temp_directory_path() / "vexa_cli_verbs_test";
    std::filesystem::create_directories(dir);
    const auto err = dir / "err.txt";
    // a verb's options are not taken for another's, nor a verb's name cut short
    for (const char* args : {"solv x.json", "Solve x.json", "--json solve x.json", "sample"}) {
        const vexa::testing::CliRun r = runCli(args, err);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_FALSE(r.err.empty()) << args;
    }
    // the verb named first does its work when it is the only one built
    const auto file = dir / "muestra.vxf";
    std::filesystem::remove(file);
    EXPECT_EQ(runCli("sample " + vexa::testing::quoted(file), err).code, 0);
    const vexa::testing::CliRun list =
        runCli("list " + vexa::testing::quoted(file) + " groups", err);
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_FALSE(list.out.empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
