/*
 * Maps the columns of an imported sheet to catalogue targets and reads their numbers. Header texts
 * are compared after normalizeName. guessColumn first tries a nutrient's whole name. It then cuts
 * off a written unit, checks the code and name aliases, and tries nutrient names exactly and then
 * through sameName. detectHeaderRow scores the first 20 rows with guessColumn, while formatOf
 * gathers votes from each column's text cells and detectColumnFormats lets undecided columns
 * follow the decided ones before parseNumber and cellNumber read the values; unitFactor converts
 * between units of one kind through a common base.
 */
#include "importer/column_mapping.h"

#include "engine/utf8.h"
#include "importer/spreadsheet.h"

#include <algorithm>
#include <cctype>

namespace vexa::importer {

namespace {

// Latin vowels with grave, acute, diaeresis or circumflex accents, and ñ and ç, lose their mark in
// either case. ASCII is lowercased, and any other code point passes unchanged, including
// upper-case letters outside ASCII.
char32_t withoutAccent(char32_t c) {
    switch (c) {
        case U'á':
        case U'à':
        case U'ä':
        case U'â':
        case U'Á':
        case U'À':
        case U'Ä':
        case U'Â':
            return U'a';
        case U'é':
        case U'è':
        case U'ë':
        case U'ê':
        case U'É':
        case U'È':
        case U'Ë':
        case U'Ê':
            return U'e';
        case U'í':
        case U'ì':
        case U'ï':
        case U'î':
        case U'Í':
        case U'Ì':
        case U'Ï':
        case U'Î':
            return U'i';
        case U'ó':
        case U'ò':
        case U'ö':
        case U'ô':
        case U'Ó':
        case U'Ò':
        case U'Ö':
        case U'Ô':
            return U'o';
        case U'ú':
        case U'ù':
        case U'ü':
        case U'û':
        case U'Ú':
        case U'Ù':
        case U'Ü':
        case U'Û':
            return U'u';
        case U'ñ':
        case U'Ñ':
            return U'n';
        case U'ç':
        case U'Ç':
            return U'c';
        default:
            return c < 128 ? char32_t(std::tolower(int(c))) : c;
    }
}

// Groups of names that mean the same column; the first is the group's key.
const std::vector<std::vector<std::string>>& aliases() {
    // Built once on first use. Every entry is already in normalizeName form, since only normalized
    // names are compared with it. guessColumn relies on the positions: group 0 code, 1 name, 2
    // price, 3 dry matter.
    static const std::vector<std::vector<std::string>> a = {
        {"codigo", "cod", "code", "id", "clave"},
        {"nombre", "insumo", "ingrediente", "name", "ingredient", "materia prima"},
        {"precio", "price", "costo", "cost"},
        {"materia seca", "ms", "dm", "dry matter"},
        {"proteina bruta", "pb", "proteina cruda", "cp", "crude protein", "proteina"},
        {"energia metabolizable", "em", "me", "metabolizable energy"},
        {"extracto etereo", "ee", "grasa", "fat", "ether extract"},
        {"fibra cruda", "fc", "fibra bruta", "fb", "cf", "crude fiber", "crude fibre"},
        {"calcio", "ca", "calcium"},
        {"fosforo total", "p", "pt", "fosforo", "phosphorus", "total phosphorus"},
        {"fosforo disponible", "pd", "available phosphorus", "avp"},
        {"sodio", "na", "sodium"},
        {"potasio", "k", "potassium"},
        {"cloro", "cl", "chloride", "chlorine"},
        {"lisina", "lys", "lysine"},
        {"metionina", "met", "methionine"},
        {"met + cis", "met+cis", "metionina + cistina", "met + cys", "tsaa"},
        {"treonina", "thr", "threonine"},
        {"triptofano", "trp", "tryptophan"},
    };
    return a;
}

// The alias group of a name, or -1.
int aliasGroup(const std::string& normalized) {
    const auto& a = aliases();
    for (size_t g = 0; g < a.size(); ++g)
        for (const std::string& n : a[g])
            if (n == normalized) return int(g);
    return -1;
}

// Two names for the same thing: equal once normalized, or in the same alias group, or the
// sheet's name is the start of the workspace's ("em" matches "em aves").
bool sameName(const std::string& sheet, const std::string& workspace) {
    if (sheet == workspace) return true;
    const int a = aliasGroup(sheet);
    // The prefix test tries every name of the sheet name's group, not only the sheet name: "pb"
    // matches "proteina bruta aves". The space required after the prefix keeps "p" (total
    // phosphorus) from matching "pb aves".
    if (a >= 0) {
        if (a == aliasGroup(workspace)) return true;
        // The workspace's name begins with one of the group's names ("EM aves").
        for (const std::string& n : aliases()[size_t(a)])
            if (workspace.size() > n.size() && workspace.compare(0, n.size(), n) == 0 &&
                workspace[n.size()] == ' ')
                return true;
    }
    return false;
}

}  // namespace

std::string normalizeName(std::string_view name) {
    std::string out;
    size_t i = 0;
    bool space = false;
    while (i < name.size()) {
        const auto cp = nextCodePoint(name, i);
        if (!cp) break;
        char32_t c = withoutAccent(*cp);
        if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0xA0) {
            // Whitespace only marks a pending space, and only once text has been written. This
            // drops leading and trailing whitespace and turns runs into one space.
            space = !out.empty();
            continue;
        }
        if (space) out += ' ', space = false;
        appendUtf8(out, c);
    }
    return out;
}

// Example: with decimal ',' and thousands '.', "1.234,5 %" becomes "1234.5" before plainNumber
// reads it. With decimal '.' and no thousands separator, "1,5" keeps its comma and is refused.
std::optional<double> parseNumber(std::string_view text, NumberFormat f) {
    std::string t;
    for (char c : text) {
        if (c == ' ' || c == '\t') continue;
        if (f.thousands && c == f.thousands) continue;
        t += c == f.decimal ? '.' : c;
    }
    // A comma still present after the separators were handled is neither of them, so the text is
    // refused rather than read in part.
    if (t.find_first_of(",") != std::string::npos) return std::nullopt;
    // Only one trailing '%' is removed, and the value is not divided by 100.
    if (!t.empty() && t.back() == '%') t.pop_back();
    return plainNumber(t);
}

namespace {

// Each text holding a comma or a point votes for which one is decimal. A text that can be read
// only one way weighs 10, and an ambiguous one weighs 1.
template <class Text>
NumberFormat formatOf(const std::vector<Text>& texts, bool* certain) {
    int commaDecimal = 0, pointDecimal = 0;
    for (std::string_view raw : texts) {
        std::string t;
        for (char c : raw)
            if (c != ' ') t += c;
        // The last occurrences are used. In "1.234,5" the comma comes after the point, so the
        // comma gets the decimal vote.
        const size_t comma = t.rfind(','), point = t.rfind('.');
        if (comma != std::string::npos && point != std::string::npos) {
            (comma > point ? commaDecimal : pointDecimal) += 10;  // the last one is decimal
            continue;
        }
        const size_t at = comma != std::string::npos ? comma : point;
        if (at == std::string::npos) continue;
        const char sep = t[at];
        const size_t digitsAfter = t.size() - at - 1;
        // This is everything ahead of the last separator, minus a leading '-'. It includes earlier
        // separators when there are any.
        const std::string before = t.substr(t[0] == '-' ? 1 : 0, at - (t[0] == '-' ? 1 : 0));
        const bool twice = t.find(sep) != at;
        // A thousands separator has exactly three digits after it and 1-3 digits (not a
        // leading 0) before its first use; anything else is a decimal separator.
        const bool couldBeThousands = digitsAfter == 3 && !before.empty() && before[0] != '0' &&
                                      (twice || before.size() <= 3);
        // A separator used twice, as in "1.234.567", can only group thousands, so the other
        // character gets the decimal vote.
        if (twice) {
            (sep == ',' ? pointDecimal : commaDecimal) += 10;  // "1.234.567": thousands
        } else if (!couldBeThousands) {
            (sep == ',' ? commaDecimal : pointDecimal) += 10;
        } else {
            (sep == ',' ? commaDecimal : pointDecimal) += 1;  // "1,234": weakly a decimal
        }
    }
    // The result is certain only when some strong vote exists. A tie, including no votes at all,
    // gives a decimal point. Every returned format uses the other of ',' and '.' as its thousands
    // separator.
    const bool sure = commaDecimal >= 10 || pointDecimal >= 10;
    if (certain) *certain = sure;
    if (commaDecimal > pointDecimal) return {',', '.'};
    return {'.', ','};
}

}  // namespace

NumberFormat detectNumberFormat(const std::vector<std::string>& texts, bool* certain) {
    return formatOf(texts, certain);
}

std::vector<NumberFormat> detectColumnFormats(const Sheet& sheet, size_t firstRow) {
    const size_t cols = sheet.columns();
    std::vector<NumberFormat> formats(cols);
    std::vector<char> certain(cols, 0);
    int commas = 0, points = 0;
    // The texts of each column, gathered row by row (as the sheet lies in memory).
    std::vector<std::vector<std::string_view>> texts(cols);
    // Rows above firstRow and cells stored as numbers do not vote. The string_views point into the
    // sheet's cells, which outlive them here.
    for (size_t r = firstRow; r < sheet.rows.size(); ++r) {
        const std::vector<Cell>& row = sheet.rows[r];
        for (size_t c = 0; c < row.size(); ++c)
            if (row[c].kind == Cell::Kind::Text) texts[c].push_back(row[c].text);
    }
    for (size_t c = 0; c < cols; ++c) {
        bool sure = false;
        formats[c] = formatOf(texts[c], &sure);
        certain[c] = sure;
        if (sure) (formats[c].decimal == ',' ? commas : points)++;
    }
    // Example: if two columns are sure of ',' and one is sure of '.', an uncertain "3.350" column
    // is read as 3350. When the sure columns tie, or none is sure, each uncertain column keeps its
    // own weak guess.
    if (commas != points)
        for (size_t c = 0; c < cols; ++c)
            if (!certain[c])
                formats[c] = commas > points ? NumberFormat{',', '.'} : NumberFormat{'.', ','};
    return formats;
}

std::optional<double> cellNumber(const Cell& c, NumberFormat f) {
    switch (c.kind) {
        case Cell::Kind::Number:
            return c.number;
        case Cell::Kind::Text:
            return parseNumber(c.text, f);
        default:
            return std::nullopt;
    }
}

// Only ASCII is lowercased and only spaces are removed, so "Mcal / kg" becomes "mcal/kg".
std::optional<Unit> unitFromText(std::string_view text) {
    std::string t;
    for (char c : text)
        if (c != ' ') t += char(std::tolower(static_cast<unsigned char>(c)));
    if (t == "%") return Unit::Percent;
    if (t == "g/kg") return Unit::GramPerKg;
    if (t == "mg/kg") return Unit::MilligramPerKg;
    if (t == "ppm") return Unit::Ppm;
    if (t == "kcal/kg") return Unit::KcalPerKg;
    if (t == "mcal/kg") return Unit::McalPerKg;
    if (t == "mj/kg") return Unit::MjPerKg;
    return std::nullopt;
}

std::string unitText(Unit u) {
    switch (u) {
        case Unit::Same:
            return "(la del nutriente)";
        case Unit::Percent:
            return "%";
        case Unit::GramPerKg:
            return "g/kg";
        case Unit::MilligramPerKg:
            return "mg/kg";
        case Unit::Ppm:
            return "ppm";
        case Unit::KcalPerKg:
            return "kcal/kg";
        case Unit::McalPerKg:
            return "Mcal/kg";
        case Unit::MjPerKg:
            return "MJ/kg";
    }
    return {};
}

// Example: a % column for a g/kg nutrient gets 10000 / 1000 = 10, so 5 % is read as 50 g/kg. MJ/kg
// to kcal/kg gives 1000 / 4.184, about 239.
std::optional<double> unitFactor(Unit from, std::string_view nutrientUnit) {
    if (from == Unit::Same) return 1.0;
    const auto to = unitFromText(nutrientUnit);
    if (!to) return std::nullopt;
    // Each unit in a base of its kind: mass fractions in mg/kg, energy in kcal/kg.
    auto base = [](Unit u) -> std::pair<int, double> {
        switch (u) {
            case Unit::Percent:
                return {0, 10000};
            case Unit::GramPerKg:
                return {0, 1000};
            case Unit::MilligramPerKg:
                return {0, 1};
            case Unit::Ppm:
                return {0, 1};
            case Unit::KcalPerKg:
                return {1, 1};
            case Unit::McalPerKg:
                return {1, 1000};
            case Unit::MjPerKg:
                return {1, 1000.0 / 4.184};
            case Unit::Same:
                break;
        }
        return {-1, 1};
    };
    const auto [ka, fa] = base(from);
    const auto [kb, fb] = base(*to);
    // Same has kind -1. Mass against energy also gives no factor.
    if (ka < 0 || ka != kb) return std::nullopt;
    return fa / fb;
}

ColumnMap guessColumn(std::string_view header, const std::vector<CatalogNutrient>& nutrients,
                      int32_t priceItem, int32_t dryMatterItem) {
    ColumnMap m;
    auto asNutrient = [&](const CatalogNutrient& n) {
        m.nutrient = n.Codigo;
        m.target = n.Codigo == priceItem       ? Target::Price
                   : n.Codigo == dryMatterItem ? Target::DryMatter
                                               : Target::Nutrient;
    };
    // A workspace nutrient's own name, whole, first: "Fósforo total" is never taken for
    // "Fósforo disponible", nor "Proteína (%)" cut at its unit.
    const std::string whole = normalizeName(header);
    // The whole header is compared before any unit is cut, so a nutrient whose name itself holds a
    // unit or parenthesis still matches.
    for (const CatalogNutrient& n : nutrients)
        if (!whole.empty() && normalizeName(n.Nombre) == whole) {
            asNutrient(n);
            return m;
        }
    // A unit written in the header: "PB (%)", "EM, kcal/kg", "Ca g/kg".
    std::string h(header);
    // The first unit in list order found anywhere in the header wins, and the text after it is
    // dropped. "mg/kg" precedes "g/kg", which it contains, so "Ca mg/kg" is not read as g/kg.
    // unitFromText always succeeds on these literals.
    for (const char* u : {"kcal/kg", "mcal/kg", "mj/kg", "mg/kg", "g/kg", "ppm", "%"}) {
        std::string lower = normalizeName(h);
        const size_t at = lower.find(u);
        if (at != std::string::npos) {
            m.unit = *unitFromText(u);
            h = lower.substr(0, at);
            break;
        }
    }
    // Example: "PB (%)" is cut to "pb (" and trimmed to "pb".
    std::string name = normalizeName(h);
    while (!name.empty() &&
           (name.back() == '(' || name.back() == ',' || name.back() == ' ' || name.back() == '['))
        name.pop_back();
    // A header that is only a unit, like "%", stays Ignore with its unit set.
    if (name.empty()) return m;
    // The code and name aliases are settled before any nutrient is tried.
    switch (aliasGroup(name)) {
        case 0:
            m.target = Target::Code;
            return m;
        case 1:
            m.target = Target::Name;
            return m;
        default:
            break;
    }
    // Then by name without the unit, exactly, and only then by alias.
    for (int pass = 0; pass < 2; ++pass)
        for (const CatalogNutrient& n : nutrients) {
            const std::string other = normalizeName(n.Nombre);
            // Pass 0 wants the exact normalized name and pass 1 accepts an alias or prefix. An
            // exact match anywhere in the list therefore beats an alias earlier in it.
            if (pass == 0 ? name != other : !sameName(name, other)) continue;
            asNutrient(n);
            // A unit that cannot convert to the nutrient's own unit is dropped, so the values are
            // taken as written.
            if (m.unit != Unit::Same && !unitFactor(m.unit, n.Unidad)) m.unit = Unit::Same;
            return m;
        }
    // The price and dry-matter fallbacks apply only when no nutrient matched and the item code is
    // non-zero.
    if (aliasGroup(name) == 2 && priceItem) m.target = Target::Price, m.nutrient = priceItem;
    if (aliasGroup(name) == 3 && dryMatterItem)
        m.target = Target::DryMatter, m.nutrient = dryMatterItem;
    return m;
}

size_t detectHeaderRow(const Sheet& sheet, const std::vector<CatalogNutrient>& nutrients) {
    size_t best = sheet.rows.size(), bestScore = 0;
    // Ties keep the earlier row because the score must be strictly greater. The -1 item codes are
    // non-zero, so "precio" and "ms" headers count toward the score too.
    for (size_t r = 0; r < sheet.rows.size() && r < 20; ++r) {
        size_t score = 0;
        for (const Cell& c : sheet.rows[r])
            if (c.kind == Cell::Kind::Text &&
                guessColumn(c.text, nutrients, -1, -1).target != Target::Ignore)
                ++score;
        if (score > bestScore) best = r, bestScore = score;
    }
    // With no scoring row, the first row holding any text is used. A sheet without text gives row
    // 0.
    if (best < sheet.rows.size()) return best;
    for (size_t r = 0; r < sheet.rows.size(); ++r)
        for (const Cell& c : sheet.rows[r])
            if (c.kind == Cell::Kind::Text) return r;
    return 0;
}

}  // namespace vexa::importer
