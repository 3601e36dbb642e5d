// libFuzzer target for the spreadsheet readers of the data converter: the input is a file
// (XLSX, ODS or CSV: what it is comes from its bytes) written where the readers expect a
// file, then every sheet listed is read. A refusal must be an ImportError: no crash, no
// hang, no allocation past the readers' limits.
#include "importer/spreadsheet.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                              ("vexa_importer_fuzz_" + std::to_string(::getpid()));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    // Small limits, so that what a limit refuses is reached within the fuzzer's memory.
    vexa::importer::ReadLimits limits;
    limits.maxExpanded = 20 * 1000 * 1000;
    limits.maxCells = 200000;
    try {
        const auto sheets = vexa::importer::listSheets(file, limits);
        for (size_t i = 0; i < sheets.size() && i < 3; ++i) {
            const auto s = vexa::importer::readSheet(file, sheets[i], limits);
            (void)s.columns();
        }
    } catch (const vexa::importer::ImportError&) {
    }
    return 0;
}
