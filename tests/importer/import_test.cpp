// Columns mapped onto the catalogue and a lab sheet imported into the sample workspace: the
// values stored equal the sheet's converted; unreadable cells are never written; a refused
// write leaves everything as it was; vexa-cli import as a user runs it.
#include "../store/cli_run.h"
#include "../store/sample_fixture.h"
#include "../store/write_faults.h"

#include "importer/csv_reader.h"
#include "importer/import_plan.h"
#include "importer/mapping_args.h"
#include "importer/spreadsheet.h"
#include "importer/template_export.h"

#include <fstream>
#include <sstream>

namespace vexa::importer {
namespace {

// normalizeName trims and collapses spaces, lowercases and drops accents: "  Proteína   BRUTA "
// becomes "proteina bruta", the Ñ of "Ñame" becomes n, and a non-breaking space counts as an
// ordinary space.
TEST(ColumnMapping, NamesAliasesUnitsAndSeparators) {
    EXPECT_EQ(normalizeName("  Proteína   BRUTA "), "proteina bruta");
    EXPECT_EQ(normalizeName("Ñame\u00a0crudo"), "name crudo");
    const std::vector<CatalogNutrient> nutrients = {
        {1, "Precio", "$/kg", 1},      {2, "Materia Seca", "%", 2}, {3, "EM aves", "kcal/kg", 3},
        {4, "Proteína cruda", "%", 4}, {5, "Calcio", "%", 6},       {6, "Lisina", "%", 0}};
    struct Case {
        const char* header;
        Target target;
        int32_t nutrient;
        Unit unit;
    };
    // Each header must give its target, nutrient code and unit. An abbreviation ("PB", "CP",
    // "Lys") or a Spanish or English name picks the nutrient, and a unit in the header sets the
    // unit: "CP, g/kg" is nutrient 4 in GramPerKg. "Humedad" matches nothing and is ignored with
    // nutrient 0.
    const Case cases[] = {
        {"Código", Target::Code, 0, Unit::Same},
        {"INSUMO", Target::Name, 0, Unit::Same},
        {"PB", Target::Nutrient, 4, Unit::Same},
        {"Proteína bruta (%)", Target::Nutrient, 4, Unit::Percent},
        {"CP, g/kg", Target::Nutrient, 4, Unit::GramPerKg},
        {"ME Mcal/kg", Target::Nutrient, 3, Unit::McalPerKg},
        {"EM", Target::Nutrient, 3, Unit::Same},
        {"DM", Target::DryMatter, 2, Unit::Same},
        {"Costo", Target::Price, 1, Unit::Same},
        {"Ca g/kg", Target::Nutrient, 5, Unit::GramPerKg},
        {"Lys", Target::Nutrient, 6, Unit::Same},
        {"Humedad", Target::Ignore, 0, Unit::Same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // The last two arguments are the codes of the price and dry-matter nutrients, which is why
        // "Costo" maps to Price with nutrient 1 and "DM" maps to DryMatter with nutrient 2.
        const ColumnMap m = guessColumn(c.header, nutrients, 1, 2);
        EXPECT_EQ(m.target, c.target);
        EXPECT_EQ(m.nutrient, c.nutrient);
        EXPECT_EQ(m.unit, c.unit);
    }
    // A workspace's own names win over aliases and prefixes, whatever their order.
    const std::vector<CatalogNutrient> similar = {{7, "Fósforo disponible", "%", 6},
                                                  {8, "Fósforo total", "%", 6},
                                                  {9, "Vitamina E (mg/kg)", "mg/kg", 5}};
    // "Fósforo disponible" and "Fósforo total" share a prefix, yet the full name picks 8. Case,
    // accents and a trailing "%" do not change that. A name that itself holds "(mg/kg)" is matched
    // whole, not read as a unit. Price and dry matter are passed as 0 here.
    EXPECT_EQ(guessColumn("Fósforo total", similar, 0, 0).nutrient, 8);
    EXPECT_EQ(guessColumn("fosforo TOTAL %", similar, 0, 0).nutrient, 8);
    EXPECT_EQ(guessColumn("Vitamina E (mg/kg)", similar, 0, 0).nutrient, 9);
    struct Factor {
        Unit from;
        const char* to;
        std::optional<double> factor;
    };
    // The factor multiplies a value in the first unit to give the catalogue's unit. For example, 3
    // g/kg times 0.1 is 0.3 %, and 1 MJ/kg is 1000/4.184 kcal/kg. Units of different quantities,
    // such as % to kcal/kg, have no factor.
    const Factor factors[] = {{Unit::GramPerKg, "%", 0.1},
                              {Unit::Percent, "g/kg", 10},
                              {Unit::Ppm, "mg/kg", 1},
                              {Unit::MilligramPerKg, "%", 0.0001},
                              {Unit::McalPerKg, "kcal/kg", 1000},
                              {Unit::MjPerKg, "kcal/kg", 1000 / 4.184},
                              {Unit::Percent, "kcal/kg", std::nullopt},
                              {Unit::Percent, "UI/kg", std::nullopt}};
    for (const Factor& f : factors) {
        SCOPED_TRACE(std::string(unitText(f.from)) + " -> " + f.to);
        const auto got = unitFactor(f.from, f.to);
        // Both must agree on having a factor before *got is read, so a missing factor never gets
        // dereferenced.
        ASSERT_EQ(got.has_value(), f.factor.has_value());
        if (got) EXPECT_DOUBLE_EQ(*got, *f.factor);
    }
    struct Column {
        std::vector<std::string> texts;
        NumberFormat format;
        bool certain;
    };
    // A NumberFormat is {decimal, thousands}. "1.234,5" can only have a decimal comma. "1.234.567"
    // repeats the point, so the point must be the thousands separator. "12" and "7" show no
    // separator, so the default is taken without certainty.
    const Column columns[] = {
        {{"0,435", "8,5"}, {',', '.'}, true},    {{"1.234,5", "3,1"}, {',', '.'}, true},
        {{"1,234.5", "0.5"}, {'.', ','}, true},  {{"1.234.567"}, {',', '.'}, true},
        {{"3.350", "2.440"}, {'.', ','}, false},  // either way: follows the file
        {{"12", "7"}, {'.', ','}, false},
    };
    for (const Column& c : columns) {
        // certain starts opposite to the expected answer, so the check only passes if
        // detectNumberFormat actually writes it.
        bool certain = !c.certain;
        EXPECT_EQ(detectNumberFormat(c.texts, &certain), c.format) << c.texts[0];
        EXPECT_EQ(certain, c.certain) << c.texts[0];
    }
    EXPECT_EQ(parseNumber("1.234,5", {',', '.'}), 1234.5);
    EXPECT_EQ(parseNumber("0,435", {',', '.'}), 0.435);
    // With no thousands separator ({'.', 0}), a comma is not a legal character and the text is
    // refused rather than read as 435 or 0.435.
    EXPECT_FALSE(parseNumber("0,435", {'.', 0}));  // a comma where none belongs: not read
    EXPECT_FALSE(parseNumber("abc", {'.', ','}));
    EXPECT_FALSE(parseNumber("", {'.', ','}));
}

// The helpers read the sample database by name. code gives 0 when no row matches, and value gives
// nullopt when there is no Val row for the pair. snapshot joins every Ins, Nut and Val row into
// one string, so any write at all shows up as a difference.
class ImportIntoSample : public ::testing::Test {
protected:
    vexa::testing::SampleDatabase sample;
    int32_t code(const char* table, const std::string& name) {
        Statement q =
            sample.db.prepare(std::string("Select Codigo From ") + table + " Where Nombre = :N");
        q.bind("N", name);
        return q.step() ? q.getInt(0) : 0;
    }
    std::optional<double> value(int32_t ins, int32_t nut) {
        Statement q = sample.db.prepare("Select Valor From Val Where Ins = :I And Nut = :N");
        q.bind("I", ins).bind("N", nut);
        if (!q.step()) return std::nullopt;
        return q.getDouble(0);
    }
    std::string snapshot() {
        Statement q = sample.db.prepare(
            "Select (Select group_concat(Codigo || Nombre, '|') From Ins) || '#' || "
            "(Select group_concat(Codigo || Nombre, '|') From Nut) || '#' || "
            "(Select group_concat(Ins || ':' || Nut || ':' || Valor, '|') From Val)");
        q.step();
        return q.getText(0);
    }
};

// A lab's sheet: Spanish headers, decimal commas, thousands points, calcium in g/kg, a new
// ingredient, a cell that is not a number, a title above the header.
const char* kLab =
    "Laboratorio Norte - muestras de diciembre\n"
    "\n"
    "Insumo;PB (%);EM aves;Calcio g/kg;Humedad\n"
    "maiz AMARILLO;8,9;3.350;0,3;12\n"
    "Harina de soya 48%;47,5;2.440;3,1;11\n"
    "Torta de palmiste;15,2;1.850;2,5;10\n"
    "Sorgo bajo en taninos;s/d;3.250;0,4;12\n";

// The title is row 0 and the blank line is row 1, so the header is found at row 2. "maiz
// AMARILLO", soya and sorghum match existing ingredients by normalized name. Palm kernel cake is
// new, which gives matched 3 and created 1. "s/d" is the one unread cell.
TEST_F(ImportIntoSample, ALabSheetIsStoredAsItsValuesConverted) {
    const CatalogSnapshot catalog = LoadCatalogSnapshot(sample.db);
    const ImportPlan plan = PlanImport(parseCsv(kLab), catalog, sample.def, {});
    EXPECT_EQ(plan.headerRow, 2u);
    EXPECT_EQ(plan.matched, 3);
    EXPECT_EQ(plan.created, 1);
    ASSERT_EQ(plan.unread.size(), 1u);
    EXPECT_EQ(plan.unread[0].text, "s/d");
    const CatalogImportResult r = ApplyImport(*sample.dm, plan);
    ASSERT_EQ(r.ingredientCodes.size(), 1u);

    // Calcium comes in g/kg, so 0,3 is stored as 0.03 % and 3,1 as 0.31 %. With decimal commas
    // elsewhere in the sheet, "3.350" is read as 3350, not 3.35.
    const int32_t pb = code("Nut", "Proteína cruda"), em = code("Nut", "EM aves"),
                  ca = code("Nut", "Calcio");
    struct Expect {
        std::string ingredient;
        int32_t nutrient;
        double value;
    };
    const Expect expected[] = {
        {"Maíz amarillo", pb, 8.9},       {"Maíz amarillo", em, 3350},
        {"Maíz amarillo", ca, 0.03},      {"Harina de soya 48%", pb, 47.5},
        {"Harina de soya 48%", ca, 0.31}, {"Torta de palmiste", em, 1850},
        {"Torta de palmiste", ca, 0.25},  {"Sorgo bajo en taninos", em, 3250},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.ingredient);
        const auto v = value(code("Ins", e.ingredient), e.nutrient);
        ASSERT_TRUE(v);
        EXPECT_DOUBLE_EQ(*v, e.value);
    }
    // The cell that did not parse left the stored value alone: never a 0.
    const auto sorghumPb = value(code("Ins", "Sorgo bajo en taninos"), pb);
    ASSERT_TRUE(sorghumPb);
    EXPECT_NE(*sorghumPb, 0.0);
    // catalog.values, keyed by (ingredient, nutrient), holds the value from before the import; the
    // unread "s/d" must have left exactly that.
    EXPECT_EQ(*sorghumPb, catalog.values.at({code("Ins", "Sorgo bajo en taninos"), pb}));
    // The new ingredient has every other value at 0, as the catalogue makes them.
    EXPECT_EQ(value(r.ingredientCodes[0], code("Nut", "Lisina")), 0.0);
    // Imported again: nothing changes.
    const ImportPlan again =
        PlanImport(parseCsv(kLab), LoadCatalogSnapshot(sample.db), sample.def, {});
    EXPECT_TRUE(again.changes.empty());
    EXPECT_EQ(again.created, 0);
}

TEST_F(ImportIntoSample, LibreOfficesXlsxAndOdsOfOneSheetPlanTheSameImport) {
    const CatalogSnapshot catalog = LoadCatalogSnapshot(sample.db);
    const std::string data = std::string(VEXA_SOURCE_DIR) + "/tests/importer/data/";
    const ImportPlan xlsx =
        PlanImport(readSheet(data + "libreoffice.xlsx"), catalog, sample.def, {});
    const ImportPlan ods = PlanImport(readSheet(data + "libreoffice.ods"), catalog, sample.def, {});
    EXPECT_EQ(xlsx.headerRow, 1u);  // under the merged title
    EXPECT_EQ(describePlan(xlsx), describePlan(ods));
    ASSERT_EQ(xlsx.changes.size(), ods.changes.size());
    const int32_t pb = code("Nut", "Proteína cruda");
    bool soy = false;
    // Changes are compared position by position, so both readers must yield them in the same order
    // as well as with the same values.
    for (size_t i = 0; i < xlsx.changes.size(); ++i) {
        EXPECT_EQ(xlsx.changes[i].after, ods.changes[i].after);
        EXPECT_EQ(xlsx.changes[i].nutrient, ods.changes[i].nutrient);
        // The formula's cached value, never its text or a 0.
        soy = soy || (xlsx.changes[i].nutrient == pb && xlsx.changes[i].after == 44.2);
    }
    EXPECT_TRUE(soy) << describePlan(xlsx);
}

// NutrientsAsRows reads the first column as nutrient names and each further column as an
// ingredient.
TEST_F(ImportIntoSample, FlagsNutrientsAsRowsAndTheMappingGiven) {
    // Nutrients as rows (the layout of our own listings), a big change and an impossible one.
    const char* sheet =
        "Nutriente;Maíz amarillo;Harina de soya 48%\n"
        "Proteína cruda;20;-1\n"
        "Materia Seca;101;89\n";
    ImportOptions o;
    o.orientation = Orientation::NutrientsAsRows;
    ImportPlan plan = PlanImport(parseCsv(sheet), LoadCatalogSnapshot(sample.db), sample.def, o);
    std::map<std::string, std::string> flags;
    for (const ValueChange& c : plan.changes)
        flags[plan.ingredientName(c) + "/" + plan.nutrientName(c)] = c.flag;
    // Each rule leaves its own flag text. A PB of 20 against the stored value trips the change
    // limit, -1 is negative, and 101 % dry matter is impossible.
    EXPECT_EQ(flags["Maíz amarillo/Proteína cruda"], "cambio mayor que 30 %");
    EXPECT_EQ(flags["Harina de soya 48%/Proteína cruda"], "valor negativo");
    EXPECT_EQ(flags["Maíz amarillo/Materia Seca"], "materia seca mayor que 100");
    // Excluded, the flagged values are not written; the rest are.
    o.excludeFlagged = true;
    plan = PlanImport(parseCsv(sheet), LoadCatalogSnapshot(sample.db), sample.def, o);
    ApplyImport(*sample.dm, plan);
    // value returns an optional; comparing it with 20.0 holds whether the stored value differs or
    // is missing.
    EXPECT_NE(value(code("Ins", "Maíz amarillo"), code("Nut", "Proteína cruda")), 20.0);
    EXPECT_EQ(value(code("Ins", "Harina de soya 48%"), code("Nut", "Materia Seca")), 89.0);

    // A column named by the user: a new nutrient with its unit.
    const CatalogSnapshot catalog = LoadCatalogSnapshot(sample.db);
    // The argument is "column=nuevo:name:unit", which creates the nutrient Selenio in mg/kg. Its
    // map fills the second slot of o2.columns, the "Se" column. The empty first slot leaves
    // "Insumo" to be guessed as usual.
    const MappingArg m = parseMappingArg("2=nuevo:Selenio:mg/kg", catalog.nutrients,
                                         sample.def.Precio, sample.def.MS);
    ImportOptions o2;
    o2.columns = {std::nullopt, m.map};
    plan = PlanImport(parseCsv("Insumo;Se\nMaíz amarillo;0,12\n"), catalog, sample.def, o2);
    ApplyImport(*sample.dm, plan);
    EXPECT_EQ(value(code("Ins", "Maíz amarillo"), code("Nut", "Selenio")), 0.12);
    // An unknown nutrient name and an unknown unit are each refused with ImportError.
    EXPECT_THROW(parseMappingArg("2=Vitamina Z", catalog.nutrients, 1, 2), ImportError);
    EXPECT_THROW(parseMappingArg("2=PB@furlongs", catalog.nutrients, 1, 2), ImportError);
}

TEST_F(ImportIntoSample, RowsNoIngredientMatchedAreDecidedByHand) {
    const CatalogSnapshot catalog = LoadCatalogSnapshot(sample.db);
    ImportOptions o;
    const ImportPlan first = PlanImport(parseCsv(kLab), catalog, sample.def, o);
    ASSERT_EQ(first.unmatchedRows.size(), 1u);
    // unmatchedRows pairs a sheet row index with the name read there. That index is the key of
    // rowChoices.
    const size_t palm = first.unmatchedRows[0].first;
    EXPECT_EQ(first.unmatchedRows[0].second, "Torta de palmiste");
    // Assigned to an ingredient of the workspace: its values change, nothing is created.
    const int32_t wheat = code("Ins", "Trigo");
    // Choosing an existing ingredient code folds the row into it. matched rises from 3 to 4 and
    // nothing is created.
    o.rowChoices[palm] = wheat;
    ImportPlan plan = PlanImport(parseCsv(kLab), catalog, sample.def, o);
    EXPECT_EQ(plan.created, 0);
    EXPECT_EQ(plan.matched, 4);
    bool wheatChanged = false;
    for (const ValueChange& c : plan.changes) wheatChanged = wheatChanged || c.ingredient == wheat;
    EXPECT_TRUE(wheatChanged);
    // Skipped: nothing of that row is written.
    o.rowChoices[palm] = 0;
    plan = PlanImport(parseCsv(kLab), catalog, sample.def, o);
    EXPECT_EQ(plan.created, 0);
    EXPECT_EQ(plan.skipped, 1);
    for (const ValueChange& c : plan.changes)
        EXPECT_NE(plan.ingredientName(c), "Torta de palmiste");
}

TEST_F(ImportIntoSample, NothingIsHalfImported) {
    const ImportPlan plan =
        PlanImport(parseCsv(kLab), LoadCatalogSnapshot(sample.db), sample.def, {});
    int writes = 0;
    {
        vexa::test::WriteFaults probe(sample.db, {"Ins", "Nut", "Val"});
        probe.failAt(0);
        Transaction tx(sample.db);
        ApplyImport(*sample.dm, plan);
        writes = probe.writes();
    }
    ASSERT_GT(writes, 3);
    // A write fails at the first, second, middle and last position; for example, 10 writes gives
    // 1, 2, 5 and 10. Each failure must throw SqlError and leave snapshot() exactly as before.
    for (int n : {1, 2, writes / 2, writes}) {
        const std::string before = snapshot();
        vexa::test::WriteFaults faults(sample.db, {"Ins", "Nut", "Val"});
        faults.failAt(n);
        EXPECT_THROW(ApplyImport(*sample.dm, plan), SqlError) << n;
        EXPECT_EQ(snapshot(), before) << n;
    }
    // A sheet's own numbering that clashes with ours: the name decides, and the plan says so.
    const int32_t maize = code("Ins", "Maíz amarillo");
    // Any code other than maize's own, so the sheet's code points away from the row the name
    // identifies.
    const std::string other = std::to_string(maize == 1 ? 2 : 1);
    const ImportPlan clash =
        PlanImport(parseCsv("Código;Nombre;PB\n" + other + ";Maíz amarillo;9,1\n"),
                   LoadCatalogSnapshot(sample.db), sample.def, {});
    ASSERT_EQ(clash.changes.size(), 1u);
    EXPECT_EQ(clash.changes[0].ingredient, maize);
    ASSERT_EQ(clash.notes.size(), 1u);
    EXPECT_NE(clash.notes[0].find("se usa el nombre «Maíz amarillo»"), std::string::npos);
    // No name or code column: refused before anything.
    EXPECT_THROW(
        PlanImport(parseCsv("PB;EM\n1;2\n"), LoadCatalogSnapshot(sample.db), sample.def, {}),
        ImportError);
}

// Reads the whole file in binary, so comparisons are byte for byte.
std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ImportCli, DryRunWritesNothingAndARealRunSavesWithItsBackup) {
    namespace fs = std::filesystem;
    using vexa::testing::quoted;
    using vexa::testing::runCli;
    // The directory name carries the process id so concurrent runs do not share files. It is
    // cleared first in case an earlier run left it behind.
    const fs::path dir =
        fs::temp_directory_path() / ("vexa_import_cli_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path vxf = dir / "Granja.vxf", lab = dir / "lab.csv", err = dir / "err.txt";
    ASSERT_EQ(runCli("sample " + quoted(vxf)).code, 0);
    std::ofstream(lab) << kLab;
    const std::string original = readAll(vxf);

    // A dry run must exit 0 and print the plan's counts and the unread cell. It must leave the
    // workspace bytes untouched and create no .bkp file.
    auto r = runCli("import " + quoted(vxf) + " " + quoted(lab) + " --dry-run", err);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Insumos encontrados: 3, nuevos: 1, omitidos: 0"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("'s/d' no es un número"), std::string::npos);
    EXPECT_EQ(readAll(vxf), original);
    EXPECT_FALSE(fs::exists(dir / "Granja.bkp"));

    // A file that is not a spreadsheet at all, a sheet that does not exist: refused, nothing
    // written.
    std::ofstream(dir / "bomb.xlsx") << "PK\x03\x04 not really";
    // Each bad input must exit with code 2, state that nothing was written, and leave the
    // workspace byte-identical.
    for (const std::string& bad :
         {"import " + quoted(vxf) + " " + quoted(dir / "bomb.xlsx"),
          "import " + quoted(vxf) + " " + quoted(lab) + " --map 9=Vitamina"}) {
        r = runCli(bad, err);
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_NE(r.err.find("No se escribió nada"), std::string::npos) << r.err;
        EXPECT_EQ(readAll(vxf), original);
    }

    // A real run saves and first keeps the previous bytes in Granja.bkp beside the workspace. The
    // dry run after it must find no values left to change.
    r = runCli("import " + quoted(vxf) + " " + quoted(lab), err);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("guardado"), std::string::npos);
    EXPECT_EQ(readAll(dir / "Granja.bkp"), original);
    r = runCli("import " + quoted(vxf) + " " + quoted(lab) + " --dry-run", err);
    EXPECT_NE(r.out.find("Valores que cambian: 0"), std::string::npos) << r.out;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vexa::importer

namespace vexa::importer {
namespace {

// The template is exported and read back twice, with sample.def.EnBaseFresca false and then true.
// Each pass must match every ingredient with no changes, notes or unread cells, so export and
// import use the same basis conversion.
TEST_F(ImportIntoSample, TheTemplateImportsBackUnchangedOnEitherBasis) {
    namespace fs = std::filesystem;
    const fs::path file = sample.folder / "plantilla.xlsx";
    for (bool dryBasis : {false, true}) {
        SCOPED_TRACE(dryBasis ? "values on dry matter" : "values as fed");
        sample.def.EnBaseFresca = dryBasis;
        const CatalogSnapshot catalog = LoadCatalogSnapshot(sample.db);
        ASSERT_EQ(ExportTemplate(file, catalog), "");
        const ImportPlan plan = PlanImport(readSheet(file), catalog, sample.def, {});
        EXPECT_EQ(plan.matched, int(catalog.ingredients.size()));
        EXPECT_EQ(plan.created, 0);
        EXPECT_TRUE(plan.unread.empty());
        EXPECT_TRUE(plan.notes.empty());
        EXPECT_TRUE(plan.changes.empty()) << describePlan(plan);
        // Every nutrient column found its own nutrient, none another's.
        for (size_t c = 2; c < plan.columns.size(); ++c)
            EXPECT_EQ(plan.columns[c].nutrient, catalog.nutrients[c - 2].Codigo)
                << catalog.nutrients[c - 2].Nombre;
    }
}

}  // namespace
}  // namespace vexa::importer
