#pragma once
// Spreadsheet files as sheets of cells: XLSX and ODS (zipped XML, read as a stream, never
// held as a document) and CSV/TSV text. Which kind a file is comes from its bytes (a zip
// archive with a workbook or an OpenDocument spreadsheet inside), not from its name alone.
#include "importer/sheet.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace vexa::importer {

enum class FileKind { Csv, Xlsx, Ods };

// Throws ImportError for a zip archive that is neither.
FileKind detectKind(const std::filesystem::path& file);
// The sheet names in the file's order (a CSV has one, named after the file).
std::vector<std::string> listSheets(const std::filesystem::path& file,
                                    const ReadLimits& limits = {});
// One sheet; the first when `name` is empty. Throws ImportError (no such sheet, a damaged
// file, a file past the limits).
Sheet readSheet(const std::filesystem::path& file, const std::string& name = {},
                const ReadLimits& limits = {});

// The readers of each kind (what readSheet calls).
std::vector<std::string> listXlsxSheets(const std::filesystem::path& file,
                                        const ReadLimits& limits);
Sheet readXlsxSheet(const std::filesystem::path& file, const std::string& name,
                    const ReadLimits& limits);
std::vector<std::string> listOdsSheets(const std::filesystem::path& file, const ReadLimits& limits);
Sheet readOdsSheet(const std::filesystem::path& file, const std::string& name,
                   const ReadLimits& limits);

// Places cells by their row and column, refusing a sheet whose rows would hold more than
// limits.maxCells cells in all.
class SheetBuilder {
public:
    SheetBuilder(std::string name, const ReadLimits& limits) : limits_(limits) {
        sheet_.name = std::move(name);
    }
    void put(size_t row, size_t column, Cell cell);
    Sheet take();

private:
    Sheet sheet_;
    ReadLimits limits_;
    uint64_t allocated_ = 0;
};

// A number written plainly with a point ("0.435", "1e-05"); empty when it is not one.
std::optional<double> plainNumber(std::string_view text);

}  // namespace vexa::importer
