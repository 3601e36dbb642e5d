/*
 * Turns plain tables into CSV text or into a minimal XLSX workbook written to a file. WriteXlsx
 * builds the package parts as strings (content types, root relationships, the workbook's sheet
 * list and its relationships, then one worksheet per table) and hands each to ZipWriter. ZipWriter
 * appends a stored local entry per part and collects its central record, and finish() closes the
 * archive. The resulting bytes go to writeWholeFile, whose result is returned. Every cell string
 * is written inline in its sheet, so the package needs no shared-strings part.
 */
#include "store/workbook_file.h"

#include "store/file_target.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <zlib.h>

namespace vexa {

namespace {

std::string xmlEscape(const std::string& s) {
    std::string out;
    // Bytes at 0x80 and above pass through unchanged, so UTF-8 text stays intact. Apostrophes are
    // not escaped because every attribute this file writes is double-quoted.
    for (unsigned char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Control characters other than tab and line breaks are not allowed in XML.
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
                out += static_cast<char>(c);
        }
    }
    return out;
}

std::string number(double v) {
    // The shortest text that reads back as the same number, with a point whatever the locale.
    char buf[64];
    // std::to_chars with no format gives the shortest round-trip form, for example 2.5 becomes
    // "2.5" and 1e21 becomes "1e+21". The 64-byte buffer holds any double.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string columnName(size_t i) {
    std::string s;
    // This is bijective base 26, so there is no zero digit. i=0 gives n=1 and "A"; i=25 gives "Z".
    // For i=26, n=27 yields 'A' and then n=1 yields another 'A', giving "AA". For i=27, n=28
    // yields 'B' and then 'A', giving "AB".
    for (size_t n = i + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), char('A' + (n - 1) % 26));
    return s;
}

std::string sheetXml(const SheetTable& t) {
    std::string x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData>";
    // Row numbers and cell references are 1-based, while r and c are 0-based. An empty (monostate)
    // cell writes nothing, but later cells still carry their own column letter, so the gap is
    // kept.
    auto row = [&x](size_t r, const std::vector<SheetCell>& cells) {
        x += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (size_t c = 0; c < cells.size(); ++c) {
            const std::string ref = columnName(c) + std::to_string(r + 1);
            if (const double* d = std::get_if<double>(&cells[c]))
                x += "<c r=\"" + ref + "\"><v>" + number(*d) + "</v></c>";
            else if (const std::string* s = std::get_if<std::string>(&cells[c]))
                x += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
                     xmlEscape(*s) + "</t></is></c>";
        }
        x += "</row>";
    };
    // The titles are widened to cells so they go through the same row writer as string cells. They
    // become spreadsheet row 1, and data row r becomes row r+2.
    std::vector<SheetCell> titles(t.titles.begin(), t.titles.end());
    row(0, titles);
    for (size_t r = 0; r < t.rows.size(); ++r) row(r + 1, t.rows[r]);
    x += "</sheetData></worksheet>";
    return x;
}

// A zip archive of stored (uncompressed) entries: all a workbook needs.
class ZipWriter {
public:
    // Adds one stored entry to the archive. The offset of the local header is taken before
    // anything is appended, because the central record must point back to where that header
    // starts.
    void add(const std::string& name, const std::string& data) {
        const uLong crc =
            crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        const uint32_t offset = static_cast<uint32_t>(out_.size());
        header(out_, 0x04034b50, name, data.size(), crc, 0, false);
        // The data goes in uncompressed, so the compressed and uncompressed sizes written in both
        // headers are the same value.
        out_ += data;
        header(central_, 0x02014b50, name, data.size(), crc, offset, true);
        ++count_;
    }
    // The central directory follows the last entry's data, and the end record gives its size and
    // start offset. The end record's fields are, in order: this disk, the disk where the directory
    // starts, the entries on this disk, the total entries, and the comment length. The method
    // moves out_, so the writer is spent after one call.
    std::string finish() {
        const uint32_t start = static_cast<uint32_t>(out_.size());
        out_ += central_;
        put32(out_, 0x06054b50);
        put16(out_, 0);
        put16(out_, 0);
        put16(out_, count_);
        put16(out_, count_);
        put32(out_, static_cast<uint32_t>(central_.size()));
        put32(out_, start);
        put16(out_, 0);
        return std::move(out_);
    }

private:
    // Writes the value little-endian; 0x0800 becomes the bytes 0x00, 0x08.
    static void put16(std::string& s, uint32_t v) {
        s += char(v & 0xff);
        s += char((v >> 8) & 0xff);
    }
    static void put32(std::string& s, uint32_t v) {
        put16(s, v & 0xffff);
        put16(s, v >> 16);
    }
    // The local and central headers share most fields. Only the central one has the "made by"
    // version, the comment, disk and attribute fields and the local header offset. Both end with
    // the file name and no extra field.
    static void header(std::string& s, uint32_t sig, const std::string& name, size_t size,
                       uLong crc, uint32_t offset, bool central) {
        put32(s, sig);
        if (central) put16(s, 20);  // made by
        put16(s, 20);               // needed to extract
        put16(s, 0x0800);           // names in UTF-8
        put16(s, 0);                // stored
        put16(s, 0);                // time
        // In the date, bits 0–4 hold the day and bits 5–8 hold the month (0x20 means month 1),
        // with a year offset of 0.
        put16(s, 0x21);             // date: 1980-01-01
        put32(s, static_cast<uint32_t>(crc));
        put32(s, static_cast<uint32_t>(size));
        put32(s, static_cast<uint32_t>(size));
        put16(s, static_cast<uint32_t>(name.size()));
        put16(s, 0);
        if (central) {
            put16(s, 0);  // comment
            put16(s, 0);  // disk
            put16(s, 0);  // internal attributes
            put32(s, 0);  // external attributes
            put32(s, offset);
        }
        s += name;
    }
    std::string out_, central_;
    uint32_t count_ = 0;
};

// A sheet name holds at most 31 characters and none of []:*?/\.
std::string sheetName(const std::string& name, size_t i) {
    std::string n;
    for (char c : name)
        if (!std::strchr("[]:*?/\\", c)) n += c;
    // If every character was stripped, a name such as "[]" at index 2 falls back to "Hoja3". The
    // 31-character cut counts bytes.
    if (n.empty()) n = "Hoja" + std::to_string(i + 1);
    return n.substr(0, 31);
}

}  // namespace

std::string TablesToCsv(const std::vector<SheetTable>& tables) {
    auto field = [](const SheetCell& c) -> std::string {
        if (const double* d = std::get_if<double>(&c)) return number(*d);
        const std::string* s = std::get_if<std::string>(&c);
        if (!s) return {};
        // A field is quoted only when it holds a comma, a quote or a line break. Inside quotes,
        // each quote is doubled, so a"b is written as "a""b". An empty cell gives an empty field.
        if (s->find_first_of(",\"\r\n") == std::string::npos) return *s;
        std::string q = "\"";
        for (char ch : *s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        return q + "\"";
    };
    std::string out;
    for (size_t t = 0; t < tables.size(); ++t) {
        // Tables after the first are preceded by one blank line. Every line ends in CRLF.
        if (t > 0) out += "\r\n";
        out += field(tables[t].name) + "\r\n";
        std::vector<SheetCell> titles(tables[t].titles.begin(), tables[t].titles.end());
        auto line = [&](const std::vector<SheetCell>& cells) {
            for (size_t i = 0; i < cells.size(); ++i) {
                if (i) out += ',';
                out += field(cells[i]);
            }
            out += "\r\n";
        };
        line(titles);
        for (const auto& r : tables[t].rows) line(r);
    }
    return out;
}

std::string WriteXlsx(const std::filesystem::path& file, const std::vector<SheetTable>& tables) {
    ZipWriter zip;
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/"
        "vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    std::string sheets, rels;
    for (size_t i = 0; i < tables.size(); ++i) {
        // The number n = i + 1 ties three places together: the part name sheetN.xml, its
        // content-type override, and the relationship id rIdN that the sheet entry refers to
        // through the r: prefix declared on the workbook element.
        const std::string n = std::to_string(i + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        sheets += "<sheet name=\"" + xmlEscape(sheetName(tables[i].name, i)) + "\" sheetId=\"" + n +
                  "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "worksheet\" Target=\"worksheets/sheet" +
                n + ".xml\"/>";
    }
    types += "</Types>";
    zip.add("[Content_Types].xml", types);
    zip.add("_rels/.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
            "2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.add("xl/workbook.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheets>" +
                sheets + "</sheets></workbook>");
    zip.add(
        "xl/_rels/workbook.xml.rels",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
            rels + "</Relationships>");
    for (size_t i = 0; i < tables.size(); ++i)
        zip.add("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheetXml(tables[i]));
    // The whole archive is built in memory before the file is written in one call.
    return writeWholeFile(file, zip.finish());
}

}  // namespace vexa
