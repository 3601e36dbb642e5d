// The batch utility on a group of 500 diets × 40 lines: the group's requirements and every
// diet's mixing sheet (read, priced, split into mixes, laid out as the printed page) beside
// the plain SQL aggregate of the same lines with their prices, in the same run.
// "lotexa_over_sql" is the ratio of the two times (aim: within 3).
//
//     ./bench_lotexa
#include "large_workspace.h"

#include "lotexa/logic/batch_pages.h"
#include "lotexa/logic/mixing_plan.h"
#include "store/schema.h"

#include <benchmark/benchmark.h>

#include <random>

namespace vexa::bench {
namespace {

constexpr int kDiets = 500;
constexpr int kLines = 40;

struct BatchDatabase {
    fs::path folder = fs::temp_directory_path() / "vexa_bench_lotexa";
    Database db;
    TDBDef def;
    int32_t group = 0;
    BatchDatabase() {
        fs::remove_all(folder);
        fs::create_directories(folder);
        db = createDatabase(folder);
        fillWorkspace(db, def, WorkspaceSize{400, 30, 1, 1});
        def.Precio = 1;
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> ingredient(1, 400);
        std::uniform_real_distribution<double> kg(0.05, 120.0);
        Transaction tx(db);
        db.exec("INSERT INTO LOTES (Nombre, Precio, Fecha) VALUES ('Semana', 0, '2026-12-11')");
        group = static_cast<int32_t>(db.lastInsertRowId());
        auto d = db.prepare(
            "INSERT INTO DIETAS (Nombre, Fecha, Cant, LoteId) VALUES (:N, '2026-12-11', 0, :L)");
        auto l = db.prepare("INSERT OR IGNORE INTO DETDIE (Die, Ins, Valor) VALUES (:D, :I, :V)");
        for (int i = 0; i < kDiets; ++i) {
            d.reset();
            d.bind("N", "Dieta " + std::to_string(i)).bind("L", group);
            d.execute();
            const auto die = static_cast<int32_t>(db.lastInsertRowId());
            for (int k = 0; k < kLines; ++k) {
                l.reset();
                l.bind("D", die).bind("I", ingredient(rng)).bind("V", kg(rng));
                l.execute();
            }
        }
        tx.commit();
    }
    ~BatchDatabase() {
        db.close();
        fs::remove_all(folder);
    }
};

BatchDatabase& batchDatabase() {
    static BatchDatabase b;
    return b;
}

// What lotexa does for "Requerimientos del lote" and "Hojas de mezclado del lote".
size_t lotexaPages(BatchDatabase& b) {
    const lotexa::GroupRequirements r = lotexa::LoadRequirements(b.db, b.def, b.group);
    lotexa::MixerSettings mixer;
    mixer.capacity = 1000;
    std::vector<lotexa::MixingPlan> plans;
    plans.reserve(r.diets.size());
    for (const lotexa::PricedDiet& d : r.diets) plans.push_back(lotexa::PlanMixes(d, mixer));
    const lotexa::PageContext ctx{"Banco", "11/12/2026", ','};
    return lotexa::RequirementsPage(r, ctx).size() +
           lotexa::MixingSheetsPage(plans, r.group.Nombre, mixer, ctx).size();
}

// The same lines summed by the database, priced, each row read.
double sqlAggregate(BatchDatabase& b) {
    auto q = b.db.prepare(
        "Select D.Ins, I.Nombre, Sum(D.Valor) As Kg, V.Valor * Sum(D.Valor) As Costo "
        "From DETDIE D Left Join Ins I On I.Codigo = D.Ins "
        "Left Join Val V On V.Ins = D.Ins And V.Nut = :P "
        "Where D.Die In (Select Codigo From DIETAS Where LoteId = :L) Group By D.Ins "
        "Order By Kg Desc");
    q.bind("P", b.def.Precio).bind("L", b.group);
    double sum = 0;
    while (q.step()) sum += q.getDouble(2) + q.getDouble(3) + double(q.getText(1).size());
    return sum;
}

void BM_RequirementsAndMixingSheets(benchmark::State& state) {
    BatchDatabase& b = batchDatabase();
    double ours = 0, sql = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        ours += secondsOf([&] { bytes = lotexaPages(b); }).wall;
        sql += secondsOf([&] { benchmark::DoNotOptimize(sqlAggregate(b)); }).wall;
    }
    const double n = double(state.iterations());
    state.counters["lotexa_ms"] = ours / n * 1000;
    state.counters["sql_ms"] = sql / n * 1000;
    state.counters["lotexa_over_sql"] = ours / sql;
    state.counters["page_kB"] = double(bytes) / 1000;
}
BENCHMARK(BM_RequirementsAndMixingSheets)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

}  // namespace
}  // namespace vexa::bench

BENCHMARK_MAIN();
