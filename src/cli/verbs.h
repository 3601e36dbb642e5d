#pragma once
// Each verb of vexa-cli lives in a file of its own and registers itself here, by name,
// through a static VerbRegistrar; main() builds the command line from the list.
#include <CLI/CLI.hpp>

#include <functional>
#include <vector>

namespace vexa::cli {

// Adds one subcommand to the program; the subcommand's callback sets exitCode().
using VerbSetup = std::function<void(CLI::App& app)>;

struct Verb {
    const char* name;  // the subcommand the setup adds
    VerbSetup setup;
};
std::vector<Verb>& verbRegistry();
int& exitCode();

struct VerbRegistrar {
    VerbRegistrar(const char* name, VerbSetup setup) {
        verbRegistry().push_back({name, std::move(setup)});
    }
};

}  // namespace vexa::cli
