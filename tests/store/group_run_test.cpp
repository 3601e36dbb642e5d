// "Formular todo el grupo" on the sample workspace: what it stores is what F9 stores for each
// formula; the comparison after a new price; a cancel half-way keeps what was run and leaves
// the rest; infeasible formulas are listed, never skipped.
#include "sample_fixture.h"

#include "engine/text_format.h"
#include "store/catalog_queries.h"
#include "store/group_run.h"

namespace vexa {
namespace {

// Every stored result of a group's formulas (not the time of the run).
std::string storedResults(Database& db, int32_t group) {
    std::string out;
    for (int32_t lr : formulasOfGroup(db, group)) {
        for (const char* sql :
             {"SELECT printf('%.4f', Valor) FROM LR WHERE Codigo = :F",
              "SELECT group_concat(CNI || '=' || printf('%.4f', Resul), ' ') FROM "
              "(SELECT CNI, Resul FROM RIn WHERE LR = :F ORDER BY CNI)",
              "SELECT group_concat(CNI || '=' || printf('%.4f', Resul), ' ') FROM "
              "(SELECT CNI, Resul FROM RNu WHERE LR = :F ORDER BY CNI)"}) {
            Statement st = db.prepare(sql);
            st.bind("F", lr);
            out += (st.step() ? st.getText(0) : std::string("-")) + "|";
        }
        out += "\n";
    }
    return out;
}

int32_t groupWithAnInfeasibleFormula(testing::SampleDatabase& s) {
    Statement st = s.db.prepare("SELECT Cat FROM LR WHERE Nombre LIKE 'Ejemplo%' LIMIT 1");
    return st.step() ? st.getInt(0) : 1;
}

TEST(GroupRun, StoresWhatF9StoresForEachFormula) {
    testing::SampleDatabase s;
    const int32_t group = groupWithAnInfeasibleFormula(s);
    const GroupRun run = RunGroupFormulas(*s.dm, group, {});
    const std::string byGroup = storedResults(s.db, group);
    // The same formulas from nothing stored, one F9 each.
    s.db.exec(
        "UPDATE RIn SET Resul = NULL; UPDATE RNu SET Resul = NULL; UPDATE LR SET Valor = "
        "NULL, Ultima = NULL");
    ASSERT_NE(storedResults(s.db, group), byGroup);
    for (int32_t lr : formulasOfGroup(s.db, group)) {
        MemoryReportDocument doc;
        TMixObject2 mix(doc, lr, *s.dm);
        mix.Mix();  // what the formula editor's F9 runs
    }
    EXPECT_EQ(byGroup, storedResults(s.db, group));
    ASSERT_EQ(run.rows.size(), formulasOfGroup(s.db, group).size());
    EXPECT_FALSE(run.cancelled);
    EXPECT_TRUE(run.unsaved.empty());
    // Never run before: nothing to compare with; the infeasible one is listed with what it
    // misses.
    int infeasible = 0;
    for (const GroupRunRow& r : run.rows) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(r.ran);
        EXPECT_FALSE(r.before);
        ASSERT_TRUE(r.after);
        EXPECT_TRUE(r.entered.empty());
        if (!r.feasible) {
            ++infeasible;
            EXPECT_FALSE(r.missed.empty());
        }
    }
    EXPECT_EQ(infeasible, 1);
}

// Runs stopped by their pass bound are listed as not run, with why, and store nothing.
TEST(GroupRun, RunsStoppedBeforeTheirEndAreListedAndStoreNothing) {
    testing::SampleDatabase s;
    const int32_t group = groupWithAnInfeasibleFormula(s);
    RunGroupFormulas(*s.dm, group, {});
    const std::string before = storedResults(s.db, group);
    GroupRunSetup setup;
    setup.options.iterationLimit = 1;
    const GroupRun run = RunGroupFormulas(*s.dm, group, setup);
    ASSERT_FALSE(run.rows.empty());
    for (const GroupRunRow& r : run.rows) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(r.ran);
        EXPECT_NE(r.error.find("límite de iteraciones"), std::string::npos);
        EXPECT_FALSE(r.after);
    }
    EXPECT_EQ(storedResults(s.db, group), before);
}

TEST(GroupRun, ComparesCostsAndRationsAfterANewPrice) {
    testing::SampleDatabase s;
    const int32_t group = 1;
    RunGroupFormulas(*s.dm, group, {});
    // The cheapest energy source of the group doubles in price.
    const int32_t maize = [&] {
        Statement st = s.db.prepare("SELECT Codigo FROM Ins WHERE Nombre = 'Maíz amarillo'");
        return st.step() ? st.getInt(0) : 0;
    }();
    ASSERT_GT(maize, 0);
    Statement up = s.db.prepare("UPDATE Val SET Valor = Valor * 2 WHERE Ins = :I AND Nut = :P");
    up.bind("I", maize).bind("P", s.def.Precio);
    up.step();
    const GroupRun run = RunGroupFormulas(*s.dm, group, {});
    ASSERT_FALSE(run.rows.empty());
    bool dearer = false;
    for (const GroupRunRow& r : run.rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(r.before && r.after);
        EXPECT_NEAR(*r.difference(), *r.after - *r.before, 1e-12);
        EXPECT_NEAR(*r.percent(), (*r.after - *r.before) / *r.before * 100, 1e-9);
        EXPECT_GE(*r.after, *r.before - 1e-9);  // a dearer ingredient never lowers the cost
        dearer = dearer || *r.after > *r.before + 1e-4;
        // What entered and left is against the ration stored before.
        for (const std::string& n : r.entered) EXPECT_NE(n, "Maíz amarillo");
    }
    EXPECT_TRUE(dearer);
    MemoryReportDocument doc;
    WriteGroupComparison(doc, run);
    EXPECT_NE(doc.Text().find("COMPARACIÓN DE COSTOS DEL GRUPO Pollos de engorde"),
              std::string::npos);
    const SheetTable t = groupComparisonTable(run);
    ASSERT_EQ(t.rows.size(), run.rows.size());
    EXPECT_DOUBLE_EQ(std::get<double>(t.rows[0][4]), *run.rows[0].difference());
}

TEST(GroupRun, ACancelHalfWayKeepsWhatRanAndLeavesTheRest) {
    testing::SampleDatabase s;
    const int32_t group = 1;
    const std::vector<int32_t> formulas = formulasOfGroup(s.db, group);
    ASSERT_GE(formulas.size(), 3u);
    const std::string before = storedResults(s.db, group);
    GroupRunSetup setup;
    std::vector<std::string> seen;
    setup.progress = [&](size_t done, size_t total, const std::string& next) {
        EXPECT_EQ(total, formulas.size());
        seen.push_back(next);
        return done < 2;  // "Cancelar" while the third is about to run
    };
    const GroupRun run = RunGroupFormulas(*s.dm, group, setup);
    EXPECT_TRUE(run.cancelled);
    ASSERT_EQ(run.rows.size(), 2u);
    EXPECT_EQ(seen.size(), 3u);
    // The two run are stored; the others are as they were.
    const std::string after = storedResults(s.db, group);
    auto line = [](const std::string& text, size_t i) {
        size_t at = 0;
        for (size_t k = 0; k < i; ++k) at = text.find('\n', at) + 1;
        return text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_NE(line(after, 0), line(before, 0));
    EXPECT_NE(line(after, 1), line(before, 1));
    for (size_t i = 2; i < formulas.size(); ++i) EXPECT_EQ(line(after, i), line(before, i));
    MemoryReportDocument doc;
    WriteGroupComparison(doc, run);
    EXPECT_NE(doc.Text().find("2 de " + std::to_string(formulas.size()) + " (cancelado"),
              std::string::npos)
        << doc.Text();
}

TEST(GroupRun, TheReadOnlyModeComparesAndStoresNothing) {
    testing::SampleDatabase s;
    const std::string before = storedResults(s.db, 1);
    GroupRunSetup setup;
    setup.storeResults = false;
    const GroupRun run = RunGroupFormulas(*s.dm, 1, setup);
    EXPECT_FALSE(run.rows.empty());
    for (const GroupRunRow& r : run.rows) EXPECT_TRUE(r.after) << r.name;
    EXPECT_EQ(storedResults(s.db, 1), before);
    EXPECT_THROW(RunGroupFormulas(*s.dm, 999, {}), std::invalid_argument);
}

}  // namespace
}  // namespace vexa
