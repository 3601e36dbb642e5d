// The data converter's reading of a laboratory table of 5,000 ingredients × 300 nutrients:
// the XLSX read and planned as an import (every cell matched, parsed and compared) beside
// the same cells read from a CSV file, in the same run. "xlsx_over_csv" is the ratio (aim:
// within 3); "xlsx_over_csv_planned" compares both read and planned. "expat_s" is the XML
// parser alone over the sheet's bytes with empty handlers: the floor of any streaming read.
// The sheet has 1.5 million cells, past the converter's default limit of a million, so the
// benchmark raises it.
//
//     ./bench_importer
#include "importer/csv_reader.h"
#include "importer/import_plan.h"
#include "importer/spreadsheet.h"
#include "importer/zip_archive.h"
#include "large_workspace.h"
#include "store/workbook_file.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <fstream>
#include <random>

namespace vexa::bench {
namespace {

constexpr int kRows = 5000, kNutrients = 300;

struct Files {
    fs::path folder = fs::temp_directory_path() / "vexa_bench_importer";
    fs::path xlsx = folder / "lab.xlsx", csv = folder / "lab.csv";
    CatalogSnapshot catalog;
    Files() {
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> v(0, 100);
        SheetTable t{"Laboratorio", {"Nombre"}, {}};
        for (int n = 1; n <= kNutrients; ++n) {
            t.titles.push_back("Nutriente " + std::to_string(n));
            catalog.nutrients.push_back({n, "Nutriente " + std::to_string(n), "%", 0});
        }
        std::ofstream csv(this->csv);
        csv << "Nombre";
        for (int n = 1; n <= kNutrients; ++n) csv << ";Nutriente " << n;
        csv << '\n';
        for (int r = 1; r <= kRows; ++r) {
            std::vector<SheetCell> row{std::string("Insumo ") + std::to_string(r)};
            csv << "Insumo " << r;
            for (int n = 1; n <= kNutrients; ++n) {
                const double x = std::round(v(rng) * 10000) / 10000;
                row.emplace_back(x);
                csv << ';' << x;
            }
            csv << '\n';
            t.rows.push_back(std::move(row));
            catalog.ingredients.push_back({r, "Insumo " + std::to_string(r)});
        }
        if (!WriteXlsx(xlsx, {t}).empty()) throw std::runtime_error("xlsx");
    }
    ~Files() { fs::remove_all(folder); }
};

// The sheet's XML through expat with handlers that do nothing.
double expatAlone(const fs::path& xlsx) {
    importer::ReadLimits limits;
    limits.maxCells = 2000000;
    importer::ZipArchive zip(xlsx, limits);
    std::string bytes;
    zip.stream("xl/worksheets/sheet1.xml", [&](std::string_view b) { bytes.append(b); });
    return secondsOf([&] {
               XML_Parser p = XML_ParserCreate("UTF-8");
               XML_SetElementHandler(
                   p, [](void*, const XML_Char*, const XML_Char**) {},
                   [](void*, const XML_Char*) {});
               XML_SetCharacterDataHandler(p, [](void*, const XML_Char*, int) {});
               XML_Parse(p, bytes.data(), int(bytes.size()), XML_TRUE);
               XML_ParserFree(p);
           })
        .wall;
}

Files& files() {
    static Files f;
    return f;
}

void BM_LabTableXlsxAgainstCsv(benchmark::State& state) {
    Files& f = files();
    importer::ReadLimits limits;
    limits.maxCells = 2000000;
    double xlsx = 0, read = 0, csv = 0, csvPlanned = 0;
    size_t changes = 0;
    for (auto _ : state) {
        importer::Sheet s;
        const double r = secondsOf([&] { s = importer::readSheet(f.xlsx, {}, limits); }).wall;
        read += r;
        xlsx += r;
        xlsx += secondsOf([&] {
                    changes = importer::PlanImport(s, f.catalog, TDBDef{}, {}).changes.size();
                }).wall;
        importer::Sheet text;
        const double c = secondsOf([&] { text = importer::readCsvFile(f.csv, limits); }).wall;
        csv += c;
        csvPlanned += c + secondsOf([&] {
                              benchmark::DoNotOptimize(
                                  importer::PlanImport(text, f.catalog, TDBDef{}, {}).changes);
                          }).wall;
    }
    const double n = double(state.iterations());
    state.counters["xlsx_read_and_plan_s"] = xlsx / n;
    state.counters["xlsx_read_s"] = read / n;
    state.counters["csv_read_s"] = csv / n;
    state.counters["xlsx_over_csv"] = xlsx / csv;
    state.counters["csv_read_and_plan_s"] = csvPlanned / n;
    state.counters["xlsx_over_csv_planned"] = xlsx / csvPlanned;
    state.counters["expat_s"] = expatAlone(f.xlsx);
    state.counters["changes"] = double(changes);
    state.counters["xlsx_MB"] = double(fs::file_size(f.xlsx)) / 1e6;
}
BENCHMARK(BM_LabTableXlsxAgainstCsv)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace vexa::bench

BENCHMARK_MAIN();
