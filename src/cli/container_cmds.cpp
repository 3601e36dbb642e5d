// vexa-cli pack / unpack / check: the workspace container without the desktop program.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/verbs.h"
#include "engine/utf8.h"
#include "store/container/container.h"
#include "store/workspace_files.h"

namespace vexa::cli {

namespace {

namespace fs = std::filesystem;

// Dates are stored in local time already, so they are shown without any conversion.
std::string showDate(double days) {
    using namespace std::chrono;
    // Values that are not finite or lie more than about three million days from the epoch print as
    // "?", which keeps the day count well inside the range of long and of the calendar types.
    if (!std::isfinite(days) || std::fabs(days) > 3e6) return "?";
    double whole = std::trunc(days);
    // Example: 2.5 days gives whole 2 and 43200 seconds, so the result is the second day after the
    // epoch at 12:00:00. A fraction that rounds up to 86400 seconds moves to the next day at
    // 00:00:00.
    long seconds = std::lround(std::fabs(days - whole) * 86400);
    long dayCount = long(whole) + (seconds >= 86400 ? 1 : 0);
    seconds %= 86400;
    year_month_day ymd{sys_days{year{1899} / December / 30} + std::chrono::days{dayCount}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

// printf pads by bytes; names and headings carry accents, so pad by characters.
std::string padRight(const std::string& text, std::size_t width) {
    const std::size_t chars = utf8Length(text);
    // Example: "Tamaño" is 7 bytes but 6 characters, so a width of 32 adds 26 spaces. Text that is
    // already as wide or wider is returned unchanged.
    return chars >= width ? text : text + std::string(width - chars, ' ');
}

// A damaged file says so, with the container's reason; a refused write says why, naming
// the file the user asked for.
template <typename Run>
int reportingErrors(const fs::path& file, bool writing, Run&& run) {
    // Only ContainerError is caught and turned into exit code 1; any other exception reaches main,
    // which prints it and returns 2.
    try {
        run();
        return 0;
    } catch (const ContainerError& e) {
        std::string cause = writeErrorText(e.systemError(), file);
        // The write message applies only to a writing verb whose failure is not damage. The system
        // cause is preferred, and the exception's text is used when there is none. Damage, and
        // every failure of check or unpack, gets the open message.
        if (writing && !e.isDamage())
            std::cerr << "vexa-cli: No se pudo escribir " << file.string() << ". "
                      << (cause.empty() ? e.what() : cause) << '\n';
        else
            std::cerr << "vexa-cli: " << openErrorText(file, e) << '\n';
        return 1;
    }
}

int check(const fs::path& file) {
    return reportingErrors(file, false, [&] {
        std::vector<ContainerEntryInfo> entries = checkFile(file);
        // The sums add each entry's full size and stored size for the closing line.
        std::uint64_t total = 0, stored = 0;
        std::printf("%s       Tamaño     Guardado  Fecha\n", padRight("Nombre", 32).c_str());
        for (const ContainerEntryInfo& e : entries) {
            std::printf("%s %12llu %12llu  %s\n", padRight(e.name, 32).c_str(),
                        static_cast<unsigned long long>(e.size),
                        static_cast<unsigned long long>(e.storedSize), showDate(e.date).c_str());
            total += e.size;
            stored += e.storedSize;
        }
        std::printf("%zu archivos, %llu bytes (%llu guardados): correcto\n", entries.size(),
                    static_cast<unsigned long long>(total),
                    static_cast<unsigned long long>(stored));
    });
}

const VerbRegistrar packVerb("pack", [](CLI::App& app) {
    // The options write into these paths when the command line is parsed, after this setup lambda
    // has returned, so the shared pointers keep them alive for the callback.
    auto folder = std::make_shared<fs::path>();
    auto file = std::make_shared<fs::path>();
    CLI::App* sub = app.add_subcommand("pack", "Empaqueta los archivos de una carpeta en un .vxf");
    sub->add_option("folder", *folder, "Carpeta de trabajo")->required();
    sub->add_option("file", *file, "Archivo .vxf que se crea o reemplaza")->required();
    sub->callback([folder, file] {
        exitCode() = reportingErrors(*file, true, [&] { packFolder(*folder, *file); });
    });
});

const VerbRegistrar unpackVerb("unpack", [](CLI::App& app) {
    auto file = std::make_shared<fs::path>();
    auto folder = std::make_shared<fs::path>();
    CLI::App* sub = app.add_subcommand("unpack", "Desempaqueta un .vxf en una carpeta");
    sub->add_option("file", *file, "Archivo .vxf")->required();
    sub->add_option("folder", *folder, "Carpeta de destino (se crea si no existe)")->required();
    sub->callback([file, folder] {
        exitCode() = reportingErrors(*file, false, [&] { unpackFile(*file, *folder); });
    });
});

const VerbRegistrar checkVerb("check", [](CLI::App& app) {
    auto file = std::make_shared<fs::path>();
    CLI::App* sub = app.add_subcommand(
        "check",
        "Lista los archivos de un .vxf y verifica cada bloque sin escribir nada en el disco; "
        "0 si está sano");
    sub->add_option("file", *file, "Archivo .vxf")->required();
    // check's return value, 0 when intact and 1 on a container error, becomes the process exit
    // code.
    sub->callback([file] { exitCode() = check(*file); });
});

}  // namespace

}  // namespace vexa::cli
