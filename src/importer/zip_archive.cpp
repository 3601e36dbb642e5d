/*
 * Opens a zip archive with libzip and hands out its entries while holding to a size budget twice.
 * The constructor sums the uncompressed sizes the entries declare and refuses the archive when
 * that sum passes maxExpanded or maxRatio times the file size. stream then counts the bytes
 * actually inflated, across all entries through expanded_, against the same two limits. read
 * builds on stream to collect one small entry into a string, and the libzip handle is discarded by
 * the destructor.
 */
#include "importer/zip_archive.h"

#include <zip.h>

#include <memory>

namespace vexa::importer {

namespace {

// Message for both limit checks; maxExpanded is shown in whole megabytes (2500000 bytes reads as 2
// MB) and maxRatio is truncated to an integer.
std::string tooBig(const std::string& file, const ReadLimits& l) {
    return "El archivo " + file + " se expande a más de " +
           std::to_string(l.maxExpanded / 1000000) + " MB o a más de " +
           std::to_string(int(l.maxRatio)) +
           " veces su tamaño: no se importa (podría ser un archivo hecho para agotar la memoria).";
}

}  // namespace

ZipArchive::ZipArchive(const std::filesystem::path& file, const ReadLimits& limits)
    : limits_(limits), fileName_(file.filename().string()) {
    std::error_code ec;
    // The size on disk is the base of the ratio limit; the error_code overload turns an unreadable
    // file into ImportError rather than a filesystem exception.
    fileSize_ = std::filesystem::file_size(file, ec);
    if (ec) throw ImportError("No se pudo leer el archivo " + file.string() + ".");
    int err = 0;
    archive_ = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!archive_)
        throw ImportError("El archivo " + fileName_ +
                          " no es una hoja de cálculo legible (el archivo comprimido está dañado "
                          "o incompleto).");
    // What every entry declares, before anything is inflated.
    uint64_t declared = 0;
    const zip_int64_t n = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // Entries whose stat fails or that report no size add nothing here; the checks in stream
        // still count what they give.
        if (zip_stat_index(archive_, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            declared += st.size;
    }
    // The file size is clamped to at least 1, so an empty file still gets a limit of maxRatio; a
    // 10000-byte file with maxRatio 100 may declare up to 1000000 bytes.
    if (declared > limits_.maxExpanded ||
        double(declared) > limits_.maxRatio * double(std::max<uint64_t>(fileSize_, 1))) {
        // Refused before the object exists: its destructor will not let the archive go.
        zip_discard(archive_);
        archive_ = nullptr;
        throw ImportError(tooBig(fileName_, limits_));
    }
}

ZipArchive::~ZipArchive() {
    if (archive_) zip_discard(archive_);
}

bool ZipArchive::has(const std::string& name) const {
    return zip_name_locate(archive_, name.c_str(), 0) >= 0;
}

bool ZipArchive::stream(const std::string& name, const std::function<void(std::string_view)>& sink,
                        bool required) {
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
    if (index < 0) {
        if (!required) return false;
        throw ImportError("El archivo " + fileName_ +
                          " no es una hoja de cálculo completa (falta " + name + ").");
    }
    // zip_fclose is the deleter, so the entry is closed on every exit, including when the sink or
    // a limit check throws.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> f(
        zip_fopen_index(archive_, zip_uint64_t(index), 0), zip_fclose);
    if (!f) throw ImportError("El archivo " + fileName_ + " está dañado (" + name + ").");
    // One 64 KiB buffer is reused for every chunk; the view handed to the sink points into it and
    // is valid only during that call.
    std::string buf(64 * 1024, '\0');
    const double ratioLimit = limits_.maxRatio * double(std::max<uint64_t>(fileSize_, 1));
    for (;;) {
        const zip_int64_t got = zip_fread(f.get(), buf.data(), buf.size());
        if (got < 0)
            throw ImportError("El archivo " + fileName_ + " está dañado o incompleto (" + name +
                              ").");
        if (got == 0) break;
        // expanded_ is never reset, so the limits bound the total inflated over every stream call
        // on this archive, not each entry alone.
        expanded_ += uint64_t(got);
        // What the entry gives counts, whatever it declared.
        if (expanded_ > limits_.maxExpanded || double(expanded_) > ratioLimit)
            throw ImportError(tooBig(fileName_, limits_));
        sink(std::string_view(buf.data(), size_t(got)));
    }
    return true;
}

// An absent entry gives nullopt; the 1000000-byte cap holds on top of the archive limits.
std::optional<std::string> ZipArchive::read(const std::string& name) {
    std::string out;
    if (!stream(
            name,
            [&](std::string_view b) {
                out.append(b);
                if (out.size() > 1000000)
                    throw ImportError("El archivo " + fileName_ + " está dañado (" + name +
                                      " es demasiado grande).");
            },
            false))
        return std::nullopt;
    return out;
}

}  // namespace vexa::importer
