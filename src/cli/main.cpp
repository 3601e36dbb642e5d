// vexa-cli: the engine and the store without the desktop program.
#include "cli/verbs.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <string_view>
#include <vector>
#include <iostream>

namespace vexa::cli {

std::vector<Verb>& verbRegistry() {
    static std::vector<Verb> verbs;
    return verbs;
}

int& exitCode() {
    static int code = 0;
    return code;
}

}  // namespace vexa::cli

int main(int argc, char** argv) {
    CLI::App app{"vexa-cli: formulación de raciones al mínimo costo sin la ventana"};
    app.require_subcommand(1);
    // A script runs one verb per call, so the start is part of every answer: a call that names
    // its verb builds only that verb's options (a few hundred microseconds and most of the
    // start's memory for all of them). Anything else (help, a mistyped verb) gets them all.
    const auto& verbs = vexa::cli::verbRegistry();
    const auto named = std::find_if(verbs.begin(), verbs.end(), [&](const auto& v) {
        return argc > 1 && std::strcmp(argv[1], v.name) == 0;
    });
    if (named != verbs.end()) {
        named->setup(app);
    } else {
        // The help lists the verbs in this order, whatever order the files registered them in.
        static constexpr std::string_view kOrder[] = {"solve",  "new",    "sample",     "list",
                                                      "pack",   "unpack", "check",      "convert",
                                                      "import", "lotes",  "parametric", "report"};
        auto rank = [](const char* name) {
            return std::find(std::begin(kOrder), std::end(kOrder), name) - std::begin(kOrder);
        };
        std::vector<const vexa::cli::Verb*> all;
        for (const auto& v : verbs) all.push_back(&v);
        std::stable_sort(all.begin(), all.end(), [&](const auto* a, const auto* b) {
            return rank(a->name) < rank(b->name);
        });
        for (const auto* v : all) v->setup(app);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    } catch (const std::exception& e) {
        std::cerr << "vexa-cli: " << e.what() << '\n';
        return 2;
    }
    return vexa::cli::exitCode();
}
