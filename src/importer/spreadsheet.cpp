/*
 * Sends a spreadsheet file to the reader for its kind and provides helpers the readers share.
 * detectKind checks the first four bytes for a zip signature, then looks inside the archive for a
 * workbook or content part. listSheets and readSheet switch on that kind and fall back to the CSV
 * reader for anything that is not a zip. Readers parse number text with plainNumber and place
 * cells through SheetBuilder. SheetBuilder counts every slot it allocates, padding rows and cells
 * included, against maxCells and throws ImportError once the count would exceed it.
 */
#include "importer/spreadsheet.h"

#include "importer/csv_reader.h"
#include "importer/zip_archive.h"

#include <charconv>
#include <cmath>
#include <fstream>

namespace vexa::importer {

// Leading spaces and plus signs and trailing spaces are stripped. from_chars must then consume
// every remaining byte and give a finite value, so "1,5", "12abc" and "inf" give no number.
std::optional<double> plainNumber(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '+')) t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (t.empty()) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void SheetBuilder::put(size_t row, size_t column, Cell cell) {
    if (cell.empty()) return;
    auto tooMany = [this] {
        return ImportError("La hoja " + sheet_.name + " tiene más de " +
                           std::to_string(limits_.maxCells) +
                           " celdas: es demasiado grande para importarla.");
    };
    // Checking the index before the sums keeps row + 1 and column + 1 from overflowing. It also
    // refuses one far-off cell, such as row 5,000,000, before anything is allocated.
    if (row >= limits_.maxCells || column >= limits_.maxCells) throw tooMany();
    if (sheet_.rows.size() <= row) {
        allocated_ += row + 1 - sheet_.rows.size();  // an empty row costs about a cell
        if (allocated_ > limits_.maxCells) throw tooMany();
        sheet_.rows.resize(row + 1);
        // Rows of a table are alike: room for as many cells as the row above had.
        if (row > 0) sheet_.rows[row].reserve(sheet_.rows[row - 1].size());
    }
    auto& r = sheet_.rows[row];
    if (r.size() <= column) {
        allocated_ += column + 1 - r.size();
        if (allocated_ > limits_.maxCells) throw tooMany();
        r.resize(column + 1);
    }
    r[column] = std::move(cell);
}

Sheet SheetBuilder::take() {
    return std::move(sheet_);
}

FileKind detectKind(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    if (in.gcount() < 4 || std::string_view(magic, 4) != std::string_view("PK\x03\x04", 4))
        return FileKind::Csv;
    ZipArchive zip(file, ReadLimits{});
    if (zip.has("xl/workbook.xml")) return FileKind::Xlsx;
    if (zip.has("content.xml")) return FileKind::Ods;
    throw ImportError("El archivo " + file.filename().string() +
                      " es un archivo comprimido pero no una hoja de cálculo XLSX u ODS.");
}

std::vector<std::string> listSheets(const std::filesystem::path& file, const ReadLimits& limits) {
    switch (detectKind(file)) {
        case FileKind::Xlsx:
            return listXlsxSheets(file, limits);
        case FileKind::Ods:
            return listOdsSheets(file, limits);
        case FileKind::Csv:
            break;
    }
    return {file.stem().string()};
}

Sheet readSheet(const std::filesystem::path& file, const std::string& name,
                const ReadLimits& limits) {
    switch (detectKind(file)) {
        case FileKind::Xlsx:
            return readXlsxSheet(file, name, limits);
        case FileKind::Ods:
            return readOdsSheet(file, name, limits);
        case FileKind::Csv:
            break;
    }
    return readCsvFile(file, limits);
}

}  // namespace vexa::importer
