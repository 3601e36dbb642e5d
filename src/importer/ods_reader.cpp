// ODS spreadsheets (OpenDocument): the tables of content.xml streamed, repeated rows and
// cells expanded only where they hold something, typed values taken from their attributes.
#include "importer/spreadsheet.h"
#include "importer/xml_stream.h"
#include "importer/zip_archive.h"

#include <charconv>
#include <cstdio>

namespace vexa::importer {

namespace {

// A missing or unreadable count, or one below 1, is 1. Counts are capped at 1e9, and fractions are
// dropped by the conversion to long.
long repeat(const XmlStream::Attributes& a, std::string_view name) {
    const auto v = XmlStream::attribute(a, name);
    if (v.empty()) return 1;
    const auto n = plainNumber(v);
    return n && *n >= 1 ? long(std::min(*n, 1e9)) : 1;
}

// Days since 1899-12-30 (the spreadsheet serial) of "YYYY-MM-DD[THH:MM:SS]".
std::optional<double> dateSerial(std::string_view iso) {
    // A date alone leaves the time at zero. The day is only checked against 1 to 31, not the
    // month's length.
    int y = 0, m = 0, d = 0, hh = 0, mm = 0;
    double ss = 0;
    const std::string s(iso);
    const int got = std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &m, &d, &hh, &mm, &ss);
    if (got < 3 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    // Days from civil (proleptic Gregorian).
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days = era * 146097 + doe - 719468;  // since 1970-01-01
    // 25569 is the serial of 1970-01-01, so that date gives 25569 and 1899-12-30 gives 0; a time
    // of 12:00 adds 0.5.
    return double(days + 25569) + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

}  // namespace

// Lists the name of each table:table element in document order, tables nested in cells included.
std::vector<std::string> listOdsSheets(const std::filesystem::path& file,
                                       const ReadLimits& limits) {
    ZipArchive zip(file, limits);
    std::vector<std::string> names;
    XmlStream xml("content.xml");
    xml.onStart = [&](std::string_view name, const XmlStream::Attributes& a) {
        if (name == "table:table") names.emplace_back(XmlStream::attribute(a, "table:name"));
    };
    zip.stream("content.xml", [&](std::string_view b) { xml.feed(b); });
    // The final empty feed closes the stream.
    xml.feed({}, true);
    return names;
}

// An empty name takes the first table. Once the chosen table ends, every callback ignores the rest
// of the file.
Sheet readOdsSheet(const std::filesystem::path& file, const std::string& name,
                   const ReadLimits& limits) {
    ZipArchive zip(file, limits);
    // Built only when the table is found, as it needs the table's name.
    std::optional<SheetBuilder> sheet;
    bool found = false, inTable = false, done = false;
    int nested = 0;  // tables inside cells are not rows of ours
    long row = 0, col = 0, rowRepeat = 1, cellRepeat = 1;
    bool inCell = false;
    int paragraphs = 0;
    Cell cell;
    std::string text;
    // Only non-empty cells are kept, each with its column.
    std::vector<std::pair<long, Cell>> rowCells;  // the current row's cells and repeats

    XmlStream xml("content.xml");
    xml.onStart = [&](std::string_view n, const XmlStream::Attributes& a) {
        if (done) return;
        if (n == "table:table") {
            if (inTable) {
                ++nested;
                return;
            }
            const std::string tname(XmlStream::attribute(a, "table:name"));
            // With no name, !found picks the first top-level table.
            if (name.empty() ? !found : tname == name) {
                found = inTable = true;
                sheet.emplace(tname, limits);
                row = 0;
            }
            return;
        }
        if (!inTable || nested) return;
        if (n == "table:table-row") {
            // The repeat count applies when the row ends.
            rowRepeat = repeat(a, "table:number-rows-repeated");
            col = 0;
            rowCells.clear();
        } else if (n == "table:table-cell" || n == "table:covered-table-cell") {
            inCell = true;
            cellRepeat = repeat(a, "table:number-columns-repeated");
            // Each cell starts empty, so a string cell stays Empty until its text is known at the
            // cell's end.
            cell = Cell{};
            text.clear();
            paragraphs = 0;
            const auto type = XmlStream::attribute(a, "office:value-type");
            const bool formula = !XmlStream::attribute(a, "table:formula").empty();
            // Numeric types take their value from office:value, and the attribute's text is kept
            // as the cell's text.
            if (type == "float" || type == "percentage" || type == "currency") {
                const auto v = XmlStream::attribute(a, "office:value");
                if (auto num = plainNumber(v)) {
                    cell.kind = Cell::Kind::Number;
                    cell.number = *num;
                    cell.text = std::string(v);
                }
            } else if (type == "date") {
                const auto v = XmlStream::attribute(a, "office:date-value");
                if (auto num = dateSerial(v)) {
                    cell.kind = Cell::Kind::Number;
                    cell.number = *num;
                    char buf[64];
                    // to_chars writes the shortest text that reads back as the same double.
                    const auto r = std::to_chars(buf, buf + sizeof buf, *num);
                    cell.text.assign(buf, r.ptr);
                }
            } else if (type == "boolean") {
                const bool b = XmlStream::attribute(a, "office:boolean-value") == "true";
                cell.kind = Cell::Kind::Bool;
                cell.number = b ? 1 : 0;
                cell.text = b ? "VERDADERO" : "FALSO";
            } else if (type.empty() && formula) {
                // A formula with no value type has no cached result.
                cell.kind = Cell::Kind::NoValue;
            }
        } else if (inCell && n == "text:p") {
            // Text before the first paragraph is ignored by onText. Each later paragraph starts on
            // a new line.
            if (paragraphs++ > 0) text += '\n';
        } else if (inCell && n == "text:s") {
            const auto c = XmlStream::attribute(a, "text:c");
            // text:s stands for c spaces (1 when c is absent), at most 1000.
            text.append(size_t(std::min<long>(c.empty() ? 1 : repeat(a, "text:c"), 1000)), ' ');
        } else if (inCell && n == "text:tab") {
            text += '\t';
        } else if (inCell && n == "text:line-break") {
            text += '\n';
        }
    };
    xml.onText = [&](std::string_view t) {
        // Only text inside paragraphs of a top-level cell is collected.
        if (inCell && !nested && paragraphs > 0) {
            text.append(t);
            if (text.size() > limits.maxField)
                throw ImportError("Una celda de la hoja pasa de " +
                                  std::to_string(limits.maxField / 1000) + " kB.");
        }
    };
    xml.onEnd = [&](std::string_view n) {
        if (done || !inTable) return;
        if (n == "table:table") {
            if (nested)
                --nested;
            else
                inTable = false, done = true;
            return;
        }
        if (nested) return;
        if (n == "table:table-cell" || n == "table:covered-table-cell") {
            inCell = false;
            // A cell of type string (or of no type, with text) is its text.
            if (cell.kind == Cell::Kind::Empty && !text.empty()) {
                cell.kind = Cell::Kind::Text;
                cell.text = text;
            } else if (cell.kind == Cell::Kind::NoValue && !text.empty() &&
                       text.rfind("Err:", 0) == 0) {
                cell.kind = Cell::Kind::Error;
                cell.text = text;
            }
            if (!cell.empty()) rowCells.emplace_back(col, cell);
            // col advances by the whole repeat, even for empty cells.
            col += cellRepeat;
            // Repeats of a cell with something in it are that many cells.
            for (long k = 1; !cell.empty() && k < cellRepeat; ++k)
                rowCells.emplace_back(col - cellRepeat + k, cell);
            // The limit is checked on the current row's cells.
            if (uint64_t(rowCells.size()) > limits.maxCells)
                throw ImportError("La hoja " + name + " tiene más de " +
                                  std::to_string(limits.maxCells) + " celdas.");
        } else if (n == "table:table-row") {
            // Empty rows, however many repeats, only move the row on.
            for (long k = 0; !rowCells.empty() && k < rowRepeat; ++k)
                for (const auto& [c, v] : rowCells) sheet->put(size_t(row + k), size_t(c), v);
            row += rowRepeat;
        }
    };
    zip.stream("content.xml", [&](std::string_view b) {
        // Bytes after the table's end are not parsed.
        if (!done) xml.feed(b);
    });
    // The stream is closed only if the table never ended.
    if (!done) xml.feed({}, true);
    if (!found)
        throw ImportError(name.empty() ? "El libro no tiene hojas."
                                       : "El libro no tiene una hoja llamada «" + name + "».");
    // found is true here, so the builder exists.
    return sheet->take();
}

}  // namespace vexa::importer
