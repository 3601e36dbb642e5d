// Spreadsheet files read into sheets: files written by other programs' libraries and by hand
// with every kind of cell, CSV dialects, and hostile files refused with their message.
#include "importer/csv_reader.h"
#include "importer/spreadsheet.h"

#include "test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace vexa::importer {
namespace {

namespace fs = std::filesystem;
using Kind = Cell::Kind;

// Checks the importer's readers against fixture spreadsheets. Before any test runs, a Python
// script writes the fixture files into a temporary folder named after the process, and two files
// saved by LibreOffice are copied from the source tree beside them; tests reach them through
// file(). Each case pairs a file, and optionally its sheet list and a sheet name, with Expect
// records, and check() compares them cell by cell with the Sheet read. Hostile files must fail
// with an ImportError carrying a known message under a capped address space, and the Csv test
// feeds raw bytes to detectSeparator and parseCsv.
class Readers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id in the name keeps two runs of this suite at the same time from writing
        // into one folder.
        folder() = fs::temp_directory_path() / ("vexa_importer_" + std::to_string(::getpid()));
        const std::string cmd = std::string(VEXA_SYSTEM_PYTHON) + " '" + VEXA_SOURCE_DIR +
                                "/tests/importer/make_fixtures.py' '" + folder().string() + "'";
        // The script's exit status must be 0 before any fixture is used; on failure the whole
        // command line is printed so it can be rerun by hand.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        // Files saved by LibreOffice Calc are kept in the repository (data/make_libreoffice.sh).
        for (const char* f : {"libreoffice.xlsx", "libreoffice.ods"})
            fs::copy_file(fs::path(VEXA_SOURCE_DIR) / "tests/importer/data" / f, folder() / f);
    }
    // Removes the folder with every generated and copied fixture once all tests of the suite have
    // run.
    static void TearDownTestSuite() { fs::remove_all(folder()); }
    // A function-local static lets the static setup, the teardown and file() share one path
    // without a definition outside the class.
    static fs::path& folder() {
        static fs::path f;
        return f;
    }
    // Only meaningful after SetUpTestSuite has set the folder; before that it would join the name
    // to an empty path.
    static fs::path file(const char* name) { return folder() / name; }
};

// One expected cell. The number is compared only for Number and Bool cells, so the other kinds
// leave it at its default 0.
struct Expect {
    size_t row, col;
    Kind kind;
    std::string text;
    double number = 0;
};

void check(const Sheet& s, const std::vector<Expect>& cells) {
    for (const Expect& e : cells) {
        // The trace names the sheet and the row,col, so a failing expectation points at its cell
        // rather than only at the loop.
        SCOPED_TRACE(s.name + " " + std::to_string(e.row) + "," + std::to_string(e.col));
        const Cell& c = s.at(e.row, e.col);
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_EQ(c.text, e.text);
        // A Bool cell carries its truth as a number too: VERDADERO is expected with number 1.
        if (e.kind == Kind::Number || e.kind == Kind::Bool) EXPECT_DOUBLE_EQ(c.number, e.number);
    }
}

// Two lists run through one loop: files generated by the script, and files LibreOffice Calc saved,
// which share one list of expected cells.
TEST_F(Readers, EveryKindOfCellOfFilesWrittenByOtherPrograms) {
    struct Case {
        const char* file;
        std::vector<std::string> sheets;
        std::string sheet;
        std::vector<Expect> cells;
    };
    // An empty sheets list skips the listSheets check. An empty sheet name reads the first sheet:
    // the openpyxl case with "" expects the Laboratorio cells, not those of Precios.
    const std::vector<Case> cases = {
        {"openpyxl.xlsx",
         {"Laboratorio", "Precios"},
         "",
         {{0, 0, Kind::Text, "Código"},
          {1, 1, Kind::Text, "Maíz amarillo"},
          {1, 2, Kind::Number, "8.5", 8.5},
          {2, 4, Kind::Number, "89.5", 89.5},
          {3, 2, Kind::NoValue, ""},  // a formula with no value kept: never a 0
          {3, 4, Kind::Empty, ""}}},
        {"openpyxl.xlsx",
         {},
         "Precios",
         {{0, 0, Kind::Text, "Lista de precios"},  // merged header: the first cell holds it
          {0, 1, Kind::Empty, ""},
          {2, 1, Kind::Number, "0.19", 0.19}}},
        {"cells.xlsx",
         {"Datos", "Otra"},
         "",
         {{0, 0, Kind::Text, "Proteína bruta"},
          {0, 1, Kind::Text, "Harina de pescado"},  // rich text runs, without the reading guide
          {0, 2, Kind::Empty, ""},                  // an empty shared string
          {0, 3, Kind::Text, "a & b"},
          {1, 0, Kind::Number, "0.435", 0.435},
          {1, 1, Kind::Number, "0.87", 0.87},  // a formula's cached value
          {1, 2, Kind::NoValue, ""},
          {1, 3, Kind::Error, "#DIV/0!"},
          {1, 4, Kind::Bool, "VERDADERO", 1},
          {1, 5, Kind::Text, "texto de fórmula"},
          {1, 6, Kind::Number, "45292", 45292},  // a date, kept as its number
          {2, 0, Kind::Empty, ""},
          {3, 2, Kind::Text, "en línea"},
          {3, 27, Kind::Number, "1e-05", 1e-05}}},
        {"cells.xlsx", {}, "Otra", {{0, 0, Kind::Text, "otra"}}},
        {"odfpy.ods",
         {"Laboratorio"},
         "",
         {{0, 0, Kind::Text, "Código"},
          {1, 2, Kind::Number, "8.5", 8.5},
          {2, 2, Kind::Number, "44.25", 44.25}}},
        {"cells.ods",
         {"Primera", "Datos"},
         "Datos",
         {{0, 0, Kind::Text, "Proteína  bruta"},
          {0, 1, Kind::Empty, ""},
          {0, 3, Kind::Number, "8.5", 8.5},
          {0, 4, Kind::Number, "2", 2},
          {0, 6, Kind::Number, "2", 2},  // a repeated cell
          {0, 7, Kind::Empty, ""},
          {1, 0, Kind::Number, "0.25", 0.25},
          {2, 0, Kind::Number, "0.25", 0.25},  // a repeated row
          {2, 2, Kind::Number, "45292", 45292},
          {2, 3, Kind::Bool, "VERDADERO", 1},
          {2, 4, Kind::Error, "Err:502"},
          {2, 5, Kind::NoValue, ""}}},
    };
    // LibreOffice Calc's own files of one lab sheet: its title merged over the columns, rich
    // text, cached formulas, dates, repeated cells; a truth value with no style it saves as 1.
    const std::vector<Expect> libreOffice = {{0, 0, Kind::Text, "Análisis de laboratorio, lote 12"},
                                             {0, 1, Kind::Empty, ""},
                                             {1, 2, Kind::Text, "Proteína bruta"},
                                             {2, 1, Kind::Text, "Maíz amarillo"},
                                             {2, 2, Kind::Number, "8.5", 8.5},
                                             {2, 4, Kind::Number, "46082", 46082},
                                             {3, 2, Kind::Number, "44.2", 44.2},
                                             {5, 4, Kind::Number, "7", 7},
                                             {6, 1, Kind::Text, "Relleno"},
                                             {7, 1, Kind::Empty, ""},
                                             {7, 2, Kind::Number, "1", 1},
                                             {7, 3, Kind::Number, "0.32", 0.32},
                                             {7, 4, Kind::Text, "fin"}};
    // The xlsx and the ods saved from one workbook must give the same cells, so both are checked
    // against the same libreOffice list.
    const std::vector<Case> saved = {
        {"libreoffice.xlsx", {"Laboratorio", "Precios"}, "", libreOffice},
        {"libreoffice.ods", {"Laboratorio", "Precios"}, "", libreOffice},
        {"libreoffice.ods", {}, "Precios", {{1, 1, Kind::Number, "0.19", 0.19}}},
    };
    // Iterating over pointers to the two vectors runs one loop body for both lists without copying
    // either.
    for (const auto* list : {&cases, &saved})
        for (const Case& c : *list) {
            SCOPED_TRACE(c.file);
            // Vectors compare element by element, so the sheet names must come back in the same
            // order, not just as the same set.
            if (!c.sheets.empty()) EXPECT_EQ(listSheets(file(c.file)), c.sheets);
            const Sheet s = readSheet(file(c.file), c.sheet);
            check(s, c.cells);
        }
    // A million empty repeated rows and 16,000 empty repeated cells are not materialised.
    const Sheet ods = readSheet(file("cells.ods"), "Datos");
    // The expected cells reach row 2. Exactly 3 rows means that nothing after the last row with
    // content is kept.
    EXPECT_EQ(ods.rows.size(), 3u);
    // At most 7 columns means indices 0 to 6, yet check() read (0,7) as Empty above. So at() must
    // answer Empty past the stored columns.
    EXPECT_LE(ods.columns(), 7u);
    // A sheet name the file does not have is an error, not an empty sheet.
    EXPECT_THROW(readSheet(file("cells.ods"), "Ninguna"), ImportError);
}

TEST_F(Readers, HostileFilesAreRefusedWithTheirMessageInBoundedMemory) {
    // 512 MB of address space is plenty for all of these (not under the address sanitizer,
    // whose shadow memory alone is larger).
    rlimit old{};
    // The current limits are saved first so the soft limit can be put back after the cases.
    getrlimit(RLIMIT_AS, &old);
    // The soft limit is 512ull << 20 = 536,870,912 bytes. The hard limit is kept as it was, so
    // lowering the soft one can later be undone without privileges.
    rlimit cap{512ull << 20, old.rlim_max};
#if defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer no limit is set, and capped stays false so nothing is restored
    // at the end.
    const bool capped = false;
#else
    // capped records whether setrlimit actually took effect; only then is the old limit restored.
    const bool capped = setrlimit(RLIMIT_AS, &cap) == 0;
#endif
    struct Case {
        const char* file;
        const char* message;
        const char* sheet = "";
    };
    // Each message only has to appear inside the error's text. Only two_million.ods names a sheet;
    // the others read with the default "".
    const Case cases[] = {
        {"bomb.xlsx", "veces su tamaño"},
        {"laughs.xlsx", "declara un DTD o entidades"},
        {"truncated.xlsx", "dañado o incompleto"},
        {"two_million.ods", "más de 1000000 celdas", "Datos"},
        {"huge_field.csv", "Un campo del archivo pasa de 1000 kB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            readSheet(file(c.file), c.sheet);
            // A read that returns at all is a failure, because every one of these files must be
            // refused.
            ADD_FAILURE() << "read";
        } catch (const ImportError& e) {
            // The full message is printed when the expected part is not found in it.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Restores the soft limit so later tests in the same process run without the cap.
    if (capped) setrlimit(RLIMIT_AS, &old);
}

TEST(Csv, SeparatorsQuotingAndEncodings) {
    struct Case {
        const char* what;
        std::string bytes;
        char separator;
        std::vector<std::vector<std::string>> rows;
    };
    // Every field is expected as text: "8,5" and "3.350" come back exactly as written, and the
    // separator is checked separately.
    const Case cases[] = {
        {"semicolons and decimal commas",
         "Nombre;PB;EM\nMaíz;8,5;3.350\nSoya;44;2.230\n",
         ';',
         {{"Nombre", "PB", "EM"}, {"Maíz", "8,5", "3.350"}, {"Soya", "44", "2.230"}}},
        {"commas, quoted fields with separators, quotes and line breaks",
         "Nombre,Nota\r\n\"Harina, 44%\",\"dice \"\"seca\"\"\nsegunda línea\"\r\n",
         ',',
         {{"Nombre", "Nota"}, {"Harina, 44%", "dice \"seca\"\nsegunda línea"}}},
        {"tabs", "Nombre\tPB\nMaíz\t8.5\n", '\t', {{"Nombre", "PB"}, {"Maíz", "8.5"}}},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBFNombre;PB\nMaíz;8\n",
         ';',
         {{"Nombre", "PB"}, {"Maíz", "8"}}},
        {"code page 1252",
         "Nombre;Prote\xEDna\nMa\xEDz;8\n",
         ';',
         {{"Nombre", "Proteína"}, {"Maíz", "8"}}},
        {"blank lines inside and at the end",
         "A;B\n\n1;2\n\n\n",
         ';',
         {{"A", "B"}, {}, {"1", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // rfind('\xBF') == 2 holds only when the UTF-8 mark's third byte sits at index 2, and then
        // substr(3) drops the mark before the separator is detected. parseCsv gets the bytes with
        // the mark and must skip it itself.
        EXPECT_EQ(detectSeparator(c.bytes.substr(c.bytes.rfind('\xBF') == 2 ? 3 : 0)), c.separator);
        const Sheet s = parseCsv(c.bytes);
        // The row count is asserted first, so the loops below never index past what was parsed. In
        // the blank-lines case the inner blank line becomes an empty row and the trailing ones add
        // none: 3 rows.
        ASSERT_EQ(s.rows.size(), c.rows.size());
        for (size_t r = 0; r < c.rows.size(); ++r) {
            ASSERT_EQ(s.rows[r].size(), c.rows[r].size()) << r;
            for (size_t k = 0; k < c.rows[r].size(); ++k)
                EXPECT_EQ(s.rows[r][k].text, c.rows[r][k]);
        }
    }
    // A quote opened and never closed is refused instead of swallowing the rest of the input into
    // one field.
    EXPECT_THROW(parseCsv("A;B\n\"sin cerrar;1\n"), ImportError);
}

}  // namespace
}  // namespace vexa::importer
