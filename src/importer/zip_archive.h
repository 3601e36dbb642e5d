#pragma once
// The zip archive inside XLSX and ODS files, read with libzip entry by entry and in chunks,
// within the limits: an archive that would expand past ReadLimits::maxExpanded bytes in all, or
// past maxRatio × its own size, is refused before (by what it declares) and while (by what
// it gives) it is read.
#include "importer/sheet.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct zip;

namespace vexa::importer {

class ZipArchive {
public:
    // Throws ImportError when the file is not a zip archive or is damaged.
    ZipArchive(const std::filesystem::path& file, const ReadLimits& limits);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool has(const std::string& name) const;
    // Hands the entry's bytes to `sink` in chunks; throws ImportError when it is missing
    // (and `required`), damaged, or passes the limits.
    bool stream(const std::string& name, const std::function<void(std::string_view)>& sink,
                bool required = true);
    // The whole entry, for the small ones (relationships, the manifest); capped at 1 MB.
    std::optional<std::string> read(const std::string& name);

private:
    zip* archive_ = nullptr;
    ReadLimits limits_;
    uint64_t fileSize_ = 0;
    uint64_t expanded_ = 0;  // bytes given out so far, all entries
    std::string fileName_;
};

}  // namespace vexa::importer
