/*
 * PlanImport works out a whole import without writing anything. It orients the sheet (transposing
 * it when nutrients run along rows) and finds the header row. It then maps every column, either as
 * given or guessed from its header, and matches each data row to a catalogue ingredient, to a new
 * one or to nothing. Each value cell is read, converted by unit factor and, when needed, by basis,
 * and kept only when it differs from the stored value. New ingredients and nutrients are referred
 * to by negative numbers: -1 is the first entry of plan.writes' lists, -2 the second. ApplyImport
 * writes the non-excluded changes, and describePlan prints the plan as text.
 */
#include "importer/import_plan.h"

#include "importer/spreadsheet.h"
#include "store/tdm.h"

#include <cmath>
#include <map>
#include <sstream>

namespace vexa::importer {

namespace {

// The classic locale always prints a '.' decimal point, and precision 10 keeps ten significant
// digits, so 0.30 * 100, which is stored as 30.000000000000004, prints as "30".
std::string shortNumber(double v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(10);
    s << v;
    return s.str();
}

// A column of numbers headed "Calcio g/kg" as the new nutrient "Calcio" in g/kg; left alone
// (ignored) when its cells are not mostly numbers or the header is a name or code.
ColumnMap newNutrientColumn(const Sheet& sheet, size_t headerRow, size_t c,
                            const std::string& header) {
    // No nutrients and zero price and dry-matter items are passed, so only targets that need no
    // catalogue item can match here; whatever is recognised is returned unchanged.
    ColumnMap m = guessColumn(header, {}, 0, 0);
    if (m.target != Target::Ignore) return m;
    size_t numbers = 0, filled = 0;
    std::vector<std::string> texts;
    for (size_t r = headerRow + 1; r < sheet.rows.size(); ++r)
        if (sheet.at(r, c).kind == Cell::Kind::Text) texts.push_back(sheet.at(r, c).text);
    // The number format is detected from the text cells alone, then used to read every cell of the
    // column.
    const NumberFormat f = detectNumberFormat(texts);
    for (size_t r = headerRow + 1; r < sheet.rows.size(); ++r) {
        const Cell& cell = sheet.at(r, c);
        filled += !cell.empty();
        numbers += cellNumber(cell, f).has_value();
    }
    // More than half of the non-empty cells must read as numbers. With 10 filled cells, 5 numbers
    // leaves the column ignored (10 <= 10) and 6 makes it a nutrient.
    if (filled == 0 || numbers * 2 <= filled) return m;
    // The unit written in the header, if any, is the nutrient's own.
    std::string name = header, unit = "%";
    // The first unit found wins, so "mg/kg" is tried before "g/kg", which it contains. Requiring
    // at > 0 means a header that starts with a unit keeps the default %.
    for (const char* u : {"kcal/kg", "Mcal/kg", "MJ/kg", "mg/kg", "g/kg", "ppm", "%"}) {
        const std::string lower = normalizeName(header), lu = normalizeName(u);
        if (const size_t at = lower.find(lu); at != std::string::npos && at > 0) {
            unit = u;
            // The cut is measured from the end, taking the normalised tail's length off the
            // original header. For "Calcio (g/kg)" the tail is "g/kg)", which leaves "Calcio (",
            // and the loop below trims that to "Calcio".
            name = header.substr(0, header.size() - (lower.size() - at));
            break;
        }
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '(' || name.back() == ','))
        name.pop_back();
    m.target = Target::NewNutrient;
    // Falls back to the whole header when trimming leaves nothing.
    m.newNutrient = {0, name.empty() ? header : name, unit, 0};
    m.unit = Unit::Same;
    return m;
}

// A row counts as units only when its name cell says unidad(es) or unit(s) and every other text
// cell is a known unit or not a plain number. Non-text cells are skipped, and a row with no other
// text cell is not a units row.
bool isUnitsRow(const Sheet& sheet, size_t r, const std::string& name) {
    const std::string n = normalizeName(name);
    if (n != "unidad" && n != "unidades" && n != "unit" && n != "units") return false;
    size_t units = 0, filled = 0;
    for (const Cell& c : sheet.rows[r]) {
        if (c.kind != Cell::Kind::Text || c.text == name) continue;
        ++filled;
        units += unitFromText(c.text).has_value() || !plainNumber(c.text);
    }
    return filled > 0 && units == filled;
}

}  // namespace

// Counts every flagged change, excluded ones included.
int ImportPlan::flagged() const {
    int n = 0;
    for (const ValueChange& c : changes) n += !c.flag.empty();
    return n;
}

// Column c of s becomes row c of the result. Each new row has one cell per source row, read
// through s.at, so ragged rows come out rectangular.
Sheet transposed(const Sheet& s) {
    Sheet t;
    t.name = s.name;
    const size_t cols = s.columns();
    t.rows.resize(cols);
    for (size_t c = 0; c < cols; ++c) {
        t.rows[c].resize(s.rows.size());
        for (size_t r = 0; r < s.rows.size(); ++r) t.rows[c][r] = s.at(r, c);
    }
    return t;
}

ImportPlan PlanImport(const Sheet& source, const CatalogSnapshot& catalog, const TDBDef& def,
                      const ImportOptions& options) {
    ImportPlan plan;
    // Turned only when asked: a large sheet is not copied.
    Sheet turned;
    // turned stays empty in the other orientation, and sheet then refers to source directly.
    if (options.orientation == Orientation::NutrientsAsRows) turned = transposed(source);
    const Sheet& sheet = options.orientation == Orientation::NutrientsAsRows ? turned : source;
    plan.sheetName = source.name;
    plan.headerRow = options.headerRow.value_or(detectHeaderRow(sheet, catalog.nutrients));
    const size_t cols = sheet.columns();
    plan.columns.resize(cols);
    plan.headers.resize(cols);
    for (size_t c = 0; c < cols; ++c) plan.headers[c] = sheet.at(plan.headerRow, c).text;
    // One format per column, detected from the rows below the header; it is used for each column
    // whose mapping did not give its own.
    const std::vector<NumberFormat> formats = detectColumnFormats(sheet, plan.headerRow + 1);
    int codeColumn = -1, nameColumn = -1;
    for (size_t c = 0; c < cols; ++c) {
        // A mapping given in the options is taken as is: it gets neither the default basis nor the
        // new-nutrient guess below.
        if (c < options.columns.size() && options.columns[c]) {
            plan.columns[c] = *options.columns[c];
        } else {
            const Cell& h = sheet.at(plan.headerRow, c);
            // A header cell that is not text is guessed from an empty string.
            plan.columns[c] = guessColumn(h.kind == Cell::Kind::Text ? h.text : std::string(),
                                          catalog.nutrients, def.Precio, def.MS);
            // Unless told otherwise, values are on the basis the workspace keeps them on:
            // nothing is converted that the user did not ask to convert.
            plan.columns[c].dryBasis = def.EnBaseFresca;
            if (options.newNutrientsFromHeaders && plan.columns[c].target == Target::Ignore &&
                h.kind == Cell::Kind::Text)
                plan.columns[c] = newNutrientColumn(sheet, plan.headerRow, c, h.text);
        }
        if (!plan.columns[c].formatGiven) plan.columns[c].format = formats[c];
        // Only the first Code column and the first Name column are used to match rows.
        if (plan.columns[c].target == Target::Code && codeColumn < 0) codeColumn = int(c);
        if (plan.columns[c].target == Target::Name && nameColumn < 0) nameColumn = int(c);
    }
    // No column says it holds the names: the first unmapped column of text does (our own
    // listings head it with the other dimension's title, "Nutriente" or "Insumo").
    for (size_t c = 0; c < cols && codeColumn < 0 && nameColumn < 0; ++c) {
        // Columns already mapped, or given explicitly (even as Ignore), are not candidates.
        if (plan.columns[c].target != Target::Ignore ||
            (c < options.columns.size() && options.columns[c]))
            continue;
        size_t texts = 0, filled = 0;
        for (size_t r = plan.headerRow + 1; r < sheet.rows.size(); ++r) {
            const Cell& cell = sheet.at(r, c);
            filled += !cell.empty();
            // Counts text cells that the column's format cannot read as a number.
            texts += cell.kind == Cell::Kind::Text && !cellNumber(cell, plan.columns[c].format);
        }
        // Text must be the majority of the filled cells. Once a column is chosen, the loop
        // condition stops the search.
        if (filled > 0 && texts * 2 > filled) {
            plan.columns[c].target = Target::Name;
            nameColumn = int(c);
        }
    }
    if (codeColumn < 0 && nameColumn < 0)
        throw ImportError(
            "No se encontró una columna con el código o el nombre de los insumos: indique cuál "
            "es (por ejemplo --map 1=nombre).");

    // New nutrients of the mapping, numbered as the import creates them.
    std::map<size_t, int32_t> newNutrientOf;
    // Numbered in column order: with new nutrients in columns 4 and 7, column 4 gets -1 and column
    // 7 gets -2. Two identical headers still make two nutrients.
    for (size_t c = 0; c < cols; ++c)
        if (plan.columns[c].target == Target::NewNutrient) {
            plan.writes.newNutrients.push_back(plan.columns[c].newNutrient);
            newNutrientOf[c] = -int32_t(plan.writes.newNutrients.size());
        }
    std::map<int32_t, std::string> ingredientName;
    std::map<std::string, int32_t> byName;
    // emplace keeps the first ingredient for a normalised name, while ingredientName keeps the
    // last one for a repeated code.
    for (const CatalogIngredient& i : catalog.ingredients) {
        ingredientName[i.Codigo] = i.Nombre;
        byName.emplace(normalizeName(i.Nombre), i.Codigo);
    }
    std::map<int32_t, const CatalogNutrient*> nutrientOf;
    // Pointers into catalog.nutrients, used only while this call runs.
    for (const CatalogNutrient& n : catalog.nutrients) nutrientOf[n.Codigo] = &n;
    // Rows with the same normalised new name share one new ingredient.
    std::map<std::string, int32_t> createdByName;
    // Each value column's nutrient, unit and factor, worked out once rather than per cell.
    struct ColumnTarget {
        int32_t nutrient = 0;
        std::string name, unit;
        std::optional<double> factor;
    };
    std::vector<ColumnTarget> targets(cols);
    plan.columnNutrients.resize(cols);
    plan.rowIngredients.resize(sheet.rows.size());
    for (size_t c = 0; c < cols; ++c) {
        const ColumnMap& m = plan.columns[c];
        ColumnTarget& t = targets[c];
        t.nutrient = m.target == Target::NewNutrient ? newNutrientOf[c] : m.nutrient;
        // A nutrient missing from the catalogue, including a new one (negative), takes its name
        // and unit from the mapping's newNutrient, which is empty for Code and Name columns.
        const bool known = t.nutrient > 0 && nutrientOf.count(t.nutrient);
        t.unit = known ? nutrientOf[t.nutrient]->Unidad : m.newNutrient.Unidad;
        t.name = known ? nutrientOf[t.nutrient]->Nombre : m.newNutrient.Nombre;
        // An empty factor means the column's unit does not convert to the nutrient's; this is
        // reported per cell below, not here.
        t.factor = unitFactor(m.unit, t.unit);
        plan.columnNutrients[c] = t.name;
    }

    for (size_t r = plan.headerRow + 1; r < sheet.rows.size(); ++r) {
        // Rows with no cells are skipped outright.
        if (sheet.rows[r].empty()) continue;
        // The row's ingredient: by code, then by name.
        int32_t ins = 0;
        std::string label;
        if (codeColumn >= 0) {
            const Cell& c = sheet.at(r, size_t(codeColumn));
            // The code must be a whole number that the catalogue knows: "12" and "12.0" match code
            // 12, while "12.5" does not match.
            if (auto v = cellNumber(c, {});
                v && *v == std::floor(*v) && ingredientName.count(int32_t(*v)))
                ins = int32_t(*v), label = ingredientName[ins];
            // An unknown code still labels the row with the cell's own text.
            if (!c.empty()) label = label.empty() ? c.text : label;
        }
        std::string name;
        if (nameColumn >= 0) {
            const Cell& c = sheet.at(r, size_t(nameColumn));
            name = c.text;
            while (!name.empty() && name.back() == ' ') name.pop_back();
            // A code that names another ingredient than the row does is the sheet's own
            // numbering, not ours: the name decides.
            if (ins && !name.empty() && normalizeName(name) != normalizeName(ingredientName[ins])) {
                // Row numbers in notes are 1-based.
                plan.notes.push_back("Fila " + std::to_string(r + 1) + ": el código " +
                                     std::to_string(ins) + " es «" + ingredientName[ins] +
                                     "» en el espacio de trabajo; se usa el nombre «" + name +
                                     "».");
                ins = 0;
                label.clear();
            }
            // Name lookup, which is also reached after a conflicting code was dropped.
            if (!ins && !name.empty()) {
                auto it = byName.find(normalizeName(name));
                if (it != byName.end()) ins = it->second, label = ingredientName[ins];
            }
        }
        if (!ins && name.empty() && label.empty()) continue;  // a row with nothing to match by
        // Our own listings carry a row of units under the names ("Unidad": "%", "kcal/kg"):
        // it is not an ingredient.
        if (!ins && isUnitsRow(sheet, r, name)) continue;
        // Holds the user's decision for an unmatched row, if one was given.
        std::optional<int32_t> choice;
        if (!ins) {
            // Recorded before any choice, so rows later resolved by hand are still listed.
            plan.unmatchedRows.emplace_back(r, name.empty() ? label : name);
            if (auto it = options.rowChoices.find(r); it != options.rowChoices.end())
                choice = it->second;
            // Only a positive known code matches. -1, or an unknown code, leaves the row to be
            // created or skipped below.
            if (choice && *choice > 0 && ingredientName.count(*choice))
                ins = *choice, label = ingredientName[ins];
        }
        // A row is skipped when its choice is 0, or when it has no choice and unmatched rows are
        // to be skipped. A row with no name (only a code label) is always skipped, as a new
        // ingredient needs a name; a choice of -1 creates the row even in Skip mode.
        if (ins) {
            ++plan.matched;
        } else if ((choice ? *choice == 0 : options.unmatched == UnmatchedRows::Skip) ||
                   name.empty()) {
            ++plan.skipped;
            plan.skippedRows.push_back(name.empty() ? label : name);
            continue;
        } else {
            // The second row named "Harina X" reuses the -1 given to the first, and created is
            // counted once.
            auto it = createdByName.find(normalizeName(name));
            if (it == createdByName.end()) {
                plan.writes.newIngredients.push_back(name);
                ins = -int32_t(plan.writes.newIngredients.size());
                createdByName[normalizeName(name)] = ins;
                ++plan.created;
            } else {
                ins = it->second;
            }
            label = name;
        }
        plan.rowIngredients[r] = label;
        // The row's dry matter, for columns given on a dry basis.
        std::optional<double> rowDryMatter;
        // Each DryMatter column overwrites rowDryMatter, so the last such column's reading is the
        // one kept, even when it is empty.
        for (size_t c = 0; c < cols; ++c)
            if (plan.columns[c].target == Target::DryMatter)
                rowDryMatter = cellNumber(sheet.at(r, c), plan.columns[c].format);
        // Otherwise an existing ingredient's stored dry matter is used. New ingredients have none.
        if (!rowDryMatter && ins > 0 && def.MS) {
            auto it = catalog.values.find({ins, def.MS});
            if (it != catalog.values.end()) rowDryMatter = it->second;
        }
        for (size_t c = 0; c < cols; ++c) {
            const ColumnMap& m = plan.columns[c];
            // Only price, dry-matter and nutrient columns carry values.
            if (m.target != Target::Price && m.target != Target::DryMatter &&
                m.target != Target::Nutrient && m.target != Target::NewNutrient)
                continue;
            const Cell& cell = sheet.at(r, c);
            // Blank cells are neither changes nor unread cells.
            if (cell.empty()) continue;
            std::optional<double> v = cellNumber(cell, m.format);
            if (!v) {
                plan.unread.push_back({r, c, cell.text,
                                       cell.kind == Cell::Kind::NoValue
                                           ? "fórmula sin valor calculado"
                                           : "no es un número"});
                continue;
            }
            const ColumnTarget& t = targets[c];
            const int32_t nut = t.nutrient;
            const std::string& unit = t.unit;
            const std::optional<double>& factor = t.factor;
            if (!factor) {
                plan.unread.push_back({r, c, cell.text,
                                       "la unidad " + unitText(m.unit) + " no se convierte a " +
                                           (unit.empty() ? "(sin unidad)" : unit)});
                continue;
            }
            // The unit factor is applied before any change of basis.
            double value = *v * *factor;
            // To the basis the workspace keeps its values on (EnBaseFresca: dry matter).
            if (m.dryBasis != def.EnBaseFresca && m.target != Target::DryMatter &&
                m.target != Target::Price) {
                // The basis cannot be changed without a positive dry matter, so the cell is
                // reported unread.
                if (!rowDryMatter || *rowDryMatter <= 0) {
                    plan.unread.push_back(
                        {r, c, cell.text, "falta la materia seca para cambiar de base"});
                    continue;
                }
                // With dry matter 88, a dry-basis 20 becomes 20 * 88 / 100 = 17.6 on an as-fed
                // workspace, and an as-fed 17.6 becomes 17.6 * 100 / 88 = 20 on a dry-basis one.
                // Price and dry matter are never converted.
                value = m.dryBasis ? value * *rowDryMatter / 100.0 : value * 100.0 / *rowDryMatter;
            }
            ValueChange ch;
            ch.row = r, ch.column = c, ch.ingredient = ins, ch.nutrient = nut;
            // Only an existing ingredient and nutrient can have a stored value.
            if (ins > 0 && nut > 0) {
                auto it = catalog.values.find({ins, nut});
                if (it != catalog.values.end()) ch.before = it->second;
            }
            // Rounded to 4 decimals, so 1.23456 becomes 1.2346. The test below treats differences
            // under half that last digit as no change.
            ch.after = std::round(value * 10000.0) / 10000.0;
            if (ch.before && std::fabs(*ch.before - ch.after) < 0.00005) continue;  // unchanged
            const bool percent = unit == "%";
            // Only the first matching reason is kept. The size test needs a non-zero old value: 10
            // becoming 13.5 with bigChange 0.30 gives 3.5 > 3, which is flagged.
            if (ch.after < 0)
                ch.flag = "valor negativo";
            else if (m.target == Target::DryMatter && ch.after > 100)
                ch.flag = "materia seca mayor que 100";
            else if (percent && ch.after > 100)
                ch.flag = "porcentaje mayor que 100";
            else if (ch.before && *ch.before != 0 &&
                     std::fabs(ch.after - *ch.before) > options.bigChange * std::fabs(*ch.before))
                ch.flag = "cambio mayor que " + shortNumber(options.bigChange * 100) + " %";
            // Excluded changes stay in changes for display but are left out of writes.values.
            ch.excluded = options.excludeFlagged && !ch.flag.empty();
            plan.changes.push_back(std::move(ch));
        }
    }
    // The writes start with the changes as planned; ApplyImport rebuilds this list anyway.
    plan.writes.values.reserve(plan.changes.size());
    for (const ValueChange& c : plan.changes)
        if (!c.excluded) plan.writes.values.push_back({c.ingredient, c.nutrient, c.after});
    return plan;
}

// The value list is rebuilt from the plan's changes, so exclusions toggled after planning are
// honoured; the new ingredients and nutrients are copied from the plan.
CatalogImportResult ApplyImport(Tdm& dm, const ImportPlan& plan) {
    CatalogImport w = plan.writes;
    w.values.clear();
    for (const ValueChange& c : plan.changes)
        if (!c.excluded) w.values.push_back({c.ingredient, c.nutrient, c.after});
    return ApplyCatalogImport(dm, w);
}

std::string describePlan(const ImportPlan& plan) {
    std::ostringstream s;
    int excluded = 0;
    // The excluded count is derived here because the plan keeps no counter for it.
    for (const ValueChange& c : plan.changes) excluded += c.excluded;
    // Rows and columns are printed 1-based.
    s << "Hoja: " << plan.sheetName << " (encabezado en la fila " << plan.headerRow + 1 << ")\n";
    s << "Insumos encontrados: " << plan.matched << ", nuevos: " << plan.created
      << ", omitidos: " << plan.skipped << '\n';
    if (!plan.writes.newNutrients.empty()) {
        s << "Nutrientes nuevos:";
        for (const auto& n : plan.writes.newNutrients) s << ' ' << n.Nombre;
        s << '\n';
    }
    s << "Valores que cambian: " << plan.changes.size() << ", marcados: " << plan.flagged()
      << ", excluidos: " << excluded << '\n';
    s << "Celdas no leídas: " << plan.unread.size() << '\n';
    for (const std::string& n : plan.notes) s << "  " << n << '\n';
    for (const ValueChange& c : plan.changes) {
        // Names come from the plan's per-row and per-column lists, indexed by the change's row and
        // column.
        s << "  " << plan.ingredientName(c) << " / " << plan.nutrientName(c) << ": "
          << (c.before ? shortNumber(*c.before) : std::string("(sin valor)")) << " -> "
          << shortNumber(c.after);
        // Rises get an explicit '+', while falls already carry the number's '-'.
        if (c.before)
            s << " (" << (c.after >= *c.before ? "+" : "") << shortNumber(c.after - *c.before)
              << ")";
        if (!c.flag.empty()) s << "  [" << c.flag << (c.excluded ? ", excluido" : "") << "]";
        s << '\n';
    }
    for (const UnreadCell& u : plan.unread)
        s << "  fila " << u.row + 1 << ", columna " << u.column + 1 << ": '" << u.text << "' "
          << u.why << '\n';
    return s.str();
}

}  // namespace vexa::importer
