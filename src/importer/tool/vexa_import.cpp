// vexa-import FILE.vxf SOURCE [--sheet NAME] [--profile NAME] [--map COLUMN=TARGET ...]
//             [--decimal , | .]
//             [--orientation filas|columnas] [--skip-new] [--exclude-flagged] [--dry-run]
// Ingredient composition and prices from a spreadsheet (XLSX, ODS, CSV) into a workspace:
// prints the change summary and, without --dry-run, writes it in one transaction and saves
// the workspace safely (with its .bkp). vexa-cli import runs this program; it is apart from
// vexa-cli because the zip library it reads spreadsheets with is linked dynamically.
#include "cli/workspace_session.h"
#include "importer/import_plan.h"
#include "importer/mapping_args.h"
#include "importer/spreadsheet.h"
#include "store/ini_file.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

// Prints the usage line to standard error and returns exit status 2, the status every refused
// invocation ends with.
int usage() {
    std::cerr << "uso: vexa-cli import ARCHIVO.vxf ORIGEN [--sheet HOJA] [--profile PERFIL]"
                 " [--map COLUMNA=DESTINO ...]"
                 " [--decimal , | .] [--orientation filas|columnas] [--skip-new]"
                 " [--exclude-flagged] [--dry-run]\n";
    return 2;
}

}  // namespace

// Options may come anywhere among the two positionals; the last --sheet, --profile, --decimal or
// --orientation given wins, while every --map is kept in order.
int main(int argc, char** argv) {
    using namespace vexa;
    using namespace vexa::importer;
    std::vector<std::string> positional, maps;
    std::string sheetName, decimal, orientation, profile;
    bool dryRun = false, skipNew = false, excludeFlagged = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the argument after an option; when none is left it throws invalid_argument, which
        // the catch below turns into a "falta el valor" message for that option.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(a);
            return argv[++i];
        };
        try {
            if (a == "--sheet")
                sheetName = next();
            else if (a == "--map")
                maps.push_back(next());
            else if (a == "--profile")
                profile = next();
            else if (a == "--decimal")
                decimal = next();
            else if (a == "--orientation")
                orientation = next();
            else if (a == "--dry-run")
                dryRun = true;
            else if (a == "--skip-new")
                skipNew = true;
            else if (a == "--exclude-flagged")
                excludeFlagged = true;
            else if (a == "-h" || a == "--help")
                return usage() == 2 ? 0 : 0;
            else if (!a.empty() && a[0] == '-') {
                // Any dash-prefixed argument that is not a known option is refused, a lone "-"
                // included.
                std::cerr << "vexa-cli: opción desconocida " << a << '\n';
                return usage();
            } else
                positional.push_back(a);
        } catch (const std::invalid_argument&) {
            std::cerr << "vexa-cli: falta el valor de " << a << '\n';
            return usage();
        }
    }
    // Exactly two positionals are required: the workspace file and the source spreadsheet.
    if (positional.size() != 2) return usage();
    if (!decimal.empty() && decimal != "," && decimal != ".") {
        std::cerr << "vexa-cli: --decimal debe ser , o .\n";
        return 2;
    }
    cli::CliWorkspace ws(std::cerr);
    if (!ws.open(positional[0], !dryRun)) return 2;
    try {
        // A profile the wizard saved: its columns first, the --map given after it override.
        if (!profile.empty()) {
            std::string value;
            if (const auto ini = cli::userSettingsFile(); !ini.empty())
                value = IniFile::load(ini).readString("Kel2db", "Perfil." + profile);
            if (value.empty()) throw ImportError("No existe el perfil «" + profile + "».");
            std::vector<std::string> fromProfile;
            // Splits the stored profile on ';' and skips empty pieces: "A=Precio;;B=MS" gives
            // "A=Precio" and "B=MS". The last piece ends at value.size(), and then a passes the
            // size and the loop stops.
            for (size_t a = 0, b; a <= value.size(); a = b + 1) {
                b = value.find(';', a);
                if (b == std::string::npos) b = value.size();
                if (b > a) fromProfile.push_back(value.substr(a, b - a));
            }
            // Profile mappings go in front, so later --map arguments, applied in order below,
            // overwrite the same column.
            maps.insert(maps.begin(), fromProfile.begin(), fromProfile.end());
        }
        const Sheet sheet = readSheet(positional[1], sheetName);
        const CatalogSnapshot catalog = LoadCatalogSnapshot(ws.vxf().db());
        const TDBDef& def = ws.vxf().DBDef;
        ImportOptions options;
        if (orientation == "columnas") options.orientation = Orientation::NutrientsAsRows;
        options.unmatched = skipNew ? UnmatchedRows::Skip : UnmatchedRows::Create;
        options.excludeFlagged = excludeFlagged;
        // A first plan finds the header; the mappings given name its columns.
        ImportPlan guess = PlanImport(sheet, catalog, def, options);
        // The second plan starts from the first plan's header row and guessed columns; the
        // mappings below replace only the columns they name.
        options.headerRow = guess.headerRow;
        options.columns.assign(guess.columns.begin(), guess.columns.end());
        for (const std::string& m : maps) {
            MappingArg arg =
                parseMappingArg(m, catalog.nutrients, def.Precio, def.MS, def.EnBaseFresca);
            // size_t(-1) marks a header not yet found; when several headers normalize to the same
            // name, the last of them is used.
            size_t column = arg.column.value_or(size_t(-1));
            if (!arg.column) {
                for (size_t c = 0; c < guess.headers.size(); ++c)
                    if (normalizeName(guess.headers[c]) == normalizeName(arg.header)) column = c;
                if (column == size_t(-1))
                    throw ImportError("No hay una columna '" + arg.header + "' en el encabezado.");
            }
            // A mapping may name a column past the guessed ones; the list then grows with empty
            // entries up to it.
            if (column >= options.columns.size()) options.columns.resize(column + 1);
            options.columns[column] = arg.map;
        }
        for (auto& c : options.columns) {
            if (!c) continue;
            c->formatGiven = !decimal.empty();
            // --decimal , gives the pair {',', '.'} and --decimal . gives {'.', ','}; without
            // --decimal, formatGiven is cleared on every mapped column.
            if (c->formatGiven) c->format = {decimal[0], decimal[0] == ',' ? '.' : ','};
        }
        const ImportPlan plan = PlanImport(sheet, catalog, def, options);
        std::cout << describePlan(plan);
        if (dryRun) return 0;
        // When the plan has no changes, new ingredients or new nutrients, the program writes
        // nothing, not even the workspace file.
        if (plan.changes.empty() && plan.writes.newIngredients.empty() &&
            plan.writes.newNutrients.empty()) {
            std::cout << "Nada que escribir: el espacio de trabajo no cambia.\n";
            return 0;
        }
        const CatalogImportResult r = ApplyImport(ws.dm(), plan);
        ws.vxf().DBModified = true;
        // A failed save returns 2 after ApplyImport has already run, without the "No se escribió
        // nada" message.
        if (!ws.vxf().GuardarVXF()) return 2;
        std::cout << "Escritos " << r.valuesWritten << " valores y guardado " << positional[0]
                  << ".\n";
    } catch (const std::exception& e) {
        // Any exception thrown inside the try, ImportError included, prints its message and ends
        // with status 2.
        std::cerr << "vexa-cli: " << e.what() << " No se escribió nada.\n";
        return 2;
    }
    return 0;
}
