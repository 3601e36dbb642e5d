// The values a formulation run reads of the catalogue: read ahead for a whole group in one pass
// over the table, they are what a query per ingredient gives, on a sound table and on one a
// damaged or foreign file left with doubled rows, codes stored as text and empty values.
#include "sample_fixture.h"

#include "store/catalog_queries.h"
#include "store/formulation_cache.h"
#include "store/group_run.h"

#include <set>

namespace vexa {
namespace {

std::vector<int32_t> ingredientCodes(Database& db) {
    std::vector<int32_t> codes;
    Statement q = db.prepare("Select Codigo From Ins Order By Codigo");
    while (q.step()) codes.push_back(q.getInt(0));
    return codes;
}

// Every ingredient's values through a cache that read the group ahead, and through one that
// reads each ingredient on its own.
void expectReadAheadGivesTheSame(Database& db, int32_t group) {
    FormulationCache ahead(db), alone(db);
    ahead.readAheadGroup(group);
    for (int32_t code : ingredientCodes(db)) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ahead.valuesOf(code), alone.valuesOf(code));
    }
}

int32_t firstGroup(Database& db) {
    Statement q = db.prepare("Select Cat From LR Order By Codigo Limit 1");
    return q.step() ? q.getInt(0) : 0;
}

TEST(FormulationCache, ValuesReadAheadForAGroupAreThoseReadOneByOne) {
    testing::SampleDatabase s;
    expectReadAheadGivesTheSame(s.db, firstGroup(s.db));
    // with values of an ingredient the catalogue no longer has, coded below every other
    s.db.exec("Insert Into Val (Ins, Nut, Valor) Select -5, Nut + 1000, Valor From Val Limit 3");
    expectReadAheadGivesTheSame(s.db, firstGroup(s.db));
}

TEST(FormulationCache, ATableOnlyAQueryPerIngredientReadsRightIsLeftToIt) {
    testing::SampleDatabase s;
    const int32_t group = firstGroup(s.db);
    // the table as a foreign file may hold it: no key, so rows may repeat
    s.db.exec(
        "Create Table ValCopy (Ins, Nut, Valor); Insert Into ValCopy Select Ins, Nut, Valor "
        "From Val; Drop Table Val; Alter Table ValCopy Rename To Val");
    Statement used = s.db.prepare(
        "Select R.CNI From RIn R Join LR F On F.Codigo = R.LR Where F.Cat = :G Limit 2");
    used.bind("G", group);
    std::vector<int32_t> two;
    while (used.step()) two.push_back(used.getInt(0));
    ASSERT_EQ(two.size(), 2u);
    // a nutrient stored twice, with another value; an empty value
    s.db.exec("Insert Into Val (Ins, Nut, Valor) Select Ins, Nut, Valor + 7 From Val Where Ins = " +
              std::to_string(two[0]));
    s.db.exec("Insert Into Val (Ins, Nut, Valor) Values (" + std::to_string(two[1]) +
              ", 9999, Null)");
    expectReadAheadGivesTheSame(s.db, group);
    // and an index that hands each ingredient's rows over in nutrient order
    s.db.exec("Create Index ValInsNut On Val (Ins, Nut)");
    expectReadAheadGivesTheSame(s.db, group);
    // codes kept as text, which the query of one ingredient still matches by the column's
    // rules
    s.db.exec(
        "Create Table ValText (Ins Text, Nut, Valor); Insert Into ValText Select * From Val; "
        "Drop Table Val; Alter Table ValText Rename To Val");
    expectReadAheadGivesTheSame(s.db, group);
    // an ingredient with no values at all
    s.db.exec("Delete From Val Where Ins = " + std::to_string(two[1]));
    expectReadAheadGivesTheSame(s.db, group);
}

// A file whose restriction table the read-ahead cannot query (a column under another name) runs
// its group as it did without it: each formula reads what it can.
TEST(FormulationCache, AGroupRunGoesOnWhereTheTablesCannotBeReadAhead) {
    testing::SampleDatabase s;
    const int32_t group = firstGroup(s.db);
    s.db.exec("Alter Table RIn Rename Column CNI To Codigo");
    GroupRun run;
    EXPECT_NO_THROW(run = RunGroupFormulas(*s.dm, group, {}));
    EXPECT_EQ(run.rows.size(), formulasOfGroup(s.db, group).size());
}

}  // namespace
}  // namespace vexa
