/*
 * Reads delimited text into a Sheet. The bytes become UTF-8: a UTF-8 byte order mark is stripped,
 * and text that is not valid UTF-8 is converted from Windows-1252. Unless a separator is given,
 * detectSeparator picks one from the field counts of the first 20 lines. parseCsv then walks the
 * text character by character, keeping quote state. Limits on file size, cell count and field
 * length stop the import with an ImportError.
 */
#include "importer/csv_reader.h"

#include "engine/utf8.h"
#include "store/container/cp1252.h"

#include <fstream>
#include <map>

namespace vexa::importer {

namespace {

std::string toUtf8(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (isValidUtf8(bytes)) return std::string(bytes);
    return vxf::cp1252ToUtf8(bytes);
}

// Field counts of the first lines with this separator (quotes respected).
std::vector<size_t> fieldCounts(std::string_view t, char sep, size_t lines) {
    std::vector<size_t> counts;
    size_t fields = 1;
    bool quoted = false, any = false;
    for (size_t i = 0; i < t.size() && counts.size() < lines; ++i) {
        const char c = t[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == sep)
            ++fields, any = true;
        else if (!quoted && (c == '\n' || c == '\r')) {
            if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
            counts.push_back(fields);
            fields = 1;
        } else {
            any = true;
        }
    }
    // This counts a last line that has no line break. After a final break it adds a count of 1,
    // which detectSeparator never scores.
    if (any && counts.size() < lines) counts.push_back(fields);
    return counts;
}

}  // namespace

// Example: 20 lines of 5 fields score 20005, which beats 12 lines of 9 fields at 12009, so a
// steady field count outweighs width. Ties, and text with no multi-field line, go to ';', the
// first in order.
char detectSeparator(std::string_view t) {
    char best = ';';
    double bestScore = -1;
    for (char sep : {';', '\t', ','}) {
        const std::vector<size_t> counts = fieldCounts(t, sep, 20);
        if (counts.empty()) continue;
        // The most common field count above 1, and how many lines share it.
        std::map<size_t, int> freq;
        for (size_t n : counts) ++freq[n];
        double score = 0;
        for (auto [n, f] : freq)
            if (n > 1) score = std::max(score, f * 1000.0 + double(n));
        if (score > bestScore) best = sep, bestScore = score;
    }
    return best;
}

Sheet parseCsv(std::string_view bytes, const ReadLimits& limits, char separator) {
    const std::string text = toUtf8(bytes);
    const char sep = separator ? separator : detectSeparator(text);
    Sheet sheet;
    std::vector<Cell> row;
    std::string field;
    // wasQuoted makes a quoted empty field a Text cell. fieldStarted makes a quote open quoting
    // only at the start of a field.
    bool quoted = false, wasQuoted = false, fieldStarted = false;
    uint64_t cells = 0;
    auto endField = [&] {
        Cell c;
        if (!field.empty() || wasQuoted) {
            c.kind = Cell::Kind::Text;
            c.text = std::move(field);
        }
        row.push_back(std::move(c));
        field.clear();
        wasQuoted = fieldStarted = false;
        // Cells are counted over the whole sheet, not per row.
        if (++cells > limits.maxCells)
            throw ImportError("La hoja tiene más de " + std::to_string(limits.maxCells) +
                              " celdas: es demasiado grande para importarla.");
    };
    auto endRow = [&] {
        endField();
        bool blank = true;
        for (const Cell& c : row) blank = blank && c.empty();
        // Blank lines are kept as empty rows, so row indexes follow the text's lines except where
        // a quoted field spans lines.
        sheet.rows.push_back(blank ? std::vector<Cell>{} : std::move(row));
        row.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"')
                    field += '"', ++i;
                else
                    quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && !fieldStarted) {
            quoted = wasQuoted = fieldStarted = true;
        } else if (c == sep) {
            endField();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRow();
        } else {
            field += c;
            fieldStarted = true;
        }
        // The length is checked after every character, inside quotes too.
        if (field.size() > limits.maxField)
            throw ImportError("Un campo del archivo pasa de " +
                              std::to_string(limits.maxField / 1000) +
                              " kB: no parece una tabla de datos.");
    }
    if (quoted) throw ImportError("El archivo termina dentro de un texto entre comillas.");
    // This flushes a last line that has no line break.
    if (!field.empty() || !row.empty() || wasQuoted) endRow();
    // Blank lines at the end are not rows.
    while (!sheet.rows.empty() && sheet.rows.back().empty()) sheet.rows.pop_back();
    return sheet;
}

// The size is checked before the buffer is allocated. A separator of 0 means it is detected. The
// sheet is named after the file's stem, so "insumos.csv" gives "insumos".
Sheet readCsvFile(const std::filesystem::path& file, const ReadLimits& limits, char separator) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) throw ImportError("No se pudo leer el archivo " + file.string() + ".");
    if (size > limits.maxExpanded)
        throw ImportError("El archivo " + file.filename().string() + " pasa de " +
                          std::to_string(limits.maxExpanded / 1000000) +
                          " MB: es demasiado grande para importarlo.");
    std::ifstream in(file, std::ios::binary);
    std::string bytes(size, '\0');
    if (!in.read(bytes.data(), std::streamsize(size)))
        throw ImportError("No se pudo leer el archivo " + file.string() + ".");
    Sheet s = parseCsv(bytes, limits, separator);
    s.name = file.stem().string();
    return s;
}

}  // namespace vexa::importer
