// XLSX workbooks (Office Open XML): the sheet list from the workbook and its relationships,
// the shared strings (plain and rich text), and one sheet's cells streamed from its part.
#include "importer/spreadsheet.h"
#include "importer/xml_stream.h"
#include "importer/zip_archive.h"

#include <map>

namespace vexa::importer {

namespace {

// "sheet:name" and "name" are the same element whatever prefix the writer chose.
std::string_view local(std::string_view name) {
    // Takes the text after the last colon: "x:sheet" gives "sheet", and a name without a colon
    // comes back whole.
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Returns the first attribute whose local name matches, or an empty view, so an absent attribute
// reads the same as an empty one.
std::string_view attr(const XmlStream::Attributes& a, std::string_view localName) {
    for (const auto& [k, v] : a)
        if (local(k) == localName) return v;
    return {};
}

// Pairs a sheet's display name with the archive path of its XML part.
struct SheetEntry {
    std::string name;
    std::string part;  // "xl/worksheets/sheet1.xml"
};

// Feeds each chunk of the part to the parser and closes the document only when the part was found.
// With required false, a missing part leaves the parser unread.
void parseWhole(ZipArchive& zip, const std::string& part, XmlStream& xml, bool required = true) {
    const bool found = zip.stream(
        part, [&](std::string_view b) { xml.feed(b); }, required);
    if (found) xml.feed({}, true);
}

// The relationships are read first because each workbook <sheet> names its part only through a
// relationship id, so the map must be complete before the workbook is parsed.
std::vector<SheetEntry> sheetEntries(ZipArchive& zip) {
    std::map<std::string, std::string> targets;
    {
        XmlStream rels("xl/_rels/workbook.xml.rels");
        rels.onStart = [&](std::string_view name, const XmlStream::Attributes& a) {
            if (local(name) == "Relationship")
                targets[std::string(attr(a, "Id"))] = std::string(attr(a, "Target"));
        };
        parseWhole(zip, "xl/_rels/workbook.xml.rels", rels);
    }
    std::vector<SheetEntry> out;
    XmlStream wb("xl/workbook.xml");
    wb.onStart = [&](std::string_view name, const XmlStream::Attributes& a) {
        if (local(name) != "sheet") return;
        // The file writes r:id, which local-name matching finds as "id". An id with no
        // relationship yields an empty target. Targets starting with '/' lose the slash; others
        // are relative to xl/, so "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
        std::string target = targets[std::string(attr(a, "id"))];
        if (!target.empty() && target.front() == '/')
            target.erase(0, 1);
        else if (!target.empty())
            target = "xl/" + target;
        out.push_back({std::string(attr(a, "name")), target});
    };
    parseWhole(zip, "xl/workbook.xml", wb);
    return out;
}

// Column index of a reference like "AB12" (0-based); -1 when it has no letters.
long columnOf(std::string_view ref) {
    // Reads the letters in bijective base 26: for "AB12", A gives 1, B gives 1×26+2 = 28, and the
    // result is 27. The cap at 1,000,000 stops overflow on long letter runs.
    long c = 0;
    size_t i = 0;
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
        c = c * 26 + (ref[i] - 'A' + 1);
        if (c > 1000000) return -1;
    }
    return i == 0 ? -1 : c - 1;
}

// Skips the letters and reads the digits, so "AB12" gives 11. No digits, a row 0, a non-digit
// after the letters, or a row above 100,000,000 all give -1.
long rowOf(std::string_view ref) {
    size_t i = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') ++i;
    long r = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9') return -1;
        r = r * 10 + (ref[i] - '0');
        if (r > 100000000) return -1;
    }
    return r - 1;
}

// Collects one string per <si> in file order, so a cell's index selects its text; rich-text items
// join all their <t> runs. A missing part gives an empty table.
std::vector<std::string> sharedStrings(ZipArchive& zip) {
    std::vector<std::string> out;
    XmlStream xml("xl/sharedStrings.xml");
    bool inItem = false, inText = false;
    int phonetic = 0;  // reading guides (<rPh>) are not part of the text
    std::string current;
    xml.onStart = [&](std::string_view name, const XmlStream::Attributes&) {
        const auto n = local(name);
        if (n == "si")
            inItem = true, current.clear();
        else if (n == "rPh")
            ++phonetic;
        else if (n == "t" && inItem && phonetic == 0)
            inText = true;
    };
    xml.onEnd = [&](std::string_view name) {
        const auto n = local(name);
        if (n == "si")
            inItem = false, out.push_back(std::move(current)), current.clear();
        else if (n == "rPh")
            --phonetic;
        else if (n == "t")
            inText = false;
    };
    xml.onText = [&](std::string_view t) {
        if (inText) current.append(t);
    };
    parseWhole(zip, "xl/sharedStrings.xml", xml, false);
    return out;
}

}  // namespace

std::vector<std::string> listXlsxSheets(const std::filesystem::path& file,
                                        const ReadLimits& limits) {
    ZipArchive zip(file, limits);
    std::vector<std::string> names;
    for (const SheetEntry& e : sheetEntries(zip)) names.push_back(e.name);
    return names;
}

Sheet readXlsxSheet(const std::filesystem::path& file, const std::string& name,
                    const ReadLimits& limits) {
    ZipArchive zip(file, limits);
    const std::vector<SheetEntry> entries = sheetEntries(zip);
    const SheetEntry* entry = nullptr;
    for (const SheetEntry& e : entries)
        if (name.empty() ? !entry : e.name == name) entry = entry ? entry : &e;
    if (!entry)
        throw ImportError(name.empty() ? "El libro no tiene hojas."
                                       : "El libro no tiene una hoja llamada «" + name + "».");
    const std::vector<std::string> strings = sharedStrings(zip);

    SheetBuilder sheet(entry->name, limits);
    // Starting at -1 makes a <row> or <c> without an r attribute land one past the previous one,
    // at 0 for the first.
    long row = -1, col = -1;
    // The cell being read.
    std::string type, value, inlineText;
    bool inValue = false, inInline = false, inInlineText = false, hasFormula = false,
         hasValue = false;
    int phonetic = 0;
    XmlStream xml("la hoja " + entry->name);
    xml.onStart = [&](std::string_view n0, const XmlStream::Attributes& a) {
        const auto n = local(n0);
        if (n == "row") {
            const auto r = attr(a, "r");
            row = r.empty() ? row + 1 : rowOf(r);
            if (row < 0) throw ImportError("La hoja " + entry->name + " está dañada (fila).");
            // Columns restart at each row, so cells without references count from column 0.
            col = -1;
        } else if (n == "c") {
            const auto r = attr(a, "r");
            col = r.empty() ? col + 1 : columnOf(r);
            if (col < 0) throw ImportError("La hoja " + entry->name + " está dañada (celda).");
            type = std::string(attr(a, "t"));
            value.clear();
            inlineText.clear();
            hasFormula = hasValue = false;
        } else if (n == "v") {
            inValue = hasValue = true;
        } else if (n == "f") {
            hasFormula = true;
        } else if (n == "is") {
            inInline = true;
        } else if (n == "rPh") {
            ++phonetic;
        } else if (n == "t" && inInline && phonetic == 0) {
            inInlineText = true;
            hasValue = true;
        }
    };
    xml.onText = [&](std::string_view t) {
        if (inValue)
            value.append(t);
        else if (inInlineText)
            inlineText.append(t);
    };
    xml.onEnd = [&](std::string_view n0) {
        const auto n = local(n0);
        if (n == "v") {
            inValue = false;
        } else if (n == "t") {
            inInlineText = false;
        } else if (n == "is") {
            inInline = false;
        } else if (n == "rPh") {
            --phonetic;
        } else if (n == "c") {
            Cell c;
            // A formula whose value the writer left out, or wrote empty, has no value.
            if (type != "inlineStr" && value.empty()) hasValue = false;
            if (!hasValue) {
                if (hasFormula) c.kind = Cell::Kind::NoValue;
            } else if (type == "s") {
                // Type s stores an index into the shared strings; a non-numeric, negative or
                // out-of-range index is refused.
                const auto i = plainNumber(value);
                if (!i || *i < 0 || size_t(*i) >= strings.size())
                    throw ImportError("La hoja " + entry->name +
                                      " está dañada (un texto compartido que no existe).");
                c.kind = Cell::Kind::Text;
                c.text = strings[size_t(*i)];
            } else if (type == "inlineStr") {
                c.kind = Cell::Kind::Text;
                c.text = inlineText;
            } else if (type == "str") {
                c.kind = Cell::Kind::Text;
                c.text = value;
            } else if (type == "b") {
                c.kind = Cell::Kind::Bool;
                // Only the text "1" counts as true; anything else reads as false.
                c.number = value == "1" ? 1 : 0;
                c.text = value == "1" ? "VERDADERO" : "FALSO";
            } else if (type == "e") {
                c.kind = Cell::Kind::Error;
                c.text = value;
            } else if (type == "d") {
                c.kind = Cell::Kind::Text;  // an ISO date written as text
                c.text = value;
            } else {
                // Any other type, including none and n, lands here: text plainNumber accepts
                // becomes a Number that keeps its written text, and anything else becomes an
                // Error.
                const auto v = plainNumber(value);
                if (v) {
                    c.kind = Cell::Kind::Number;
                    c.number = *v;
                    c.text = value;
                } else {
                    c.kind = Cell::Kind::Error;
                    c.text = value;
                }
            }
            // Text cells without text become Empty so that put drops them.
            if (c.kind == Cell::Kind::Text && c.text.empty()) c.kind = Cell::Kind::Empty;
            // A cell that appears before any <row> element goes to row 0.
            sheet.put(size_t(row < 0 ? 0 : row), size_t(col), std::move(c));
        }
    };
    zip.stream(entry->part, [&](std::string_view b) { xml.feed(b); });
    xml.feed({}, true);
    return sheet.take();
}

}  // namespace vexa::importer
