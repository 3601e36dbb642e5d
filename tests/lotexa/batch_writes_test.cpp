// Changes the batch utility makes to groups, diets and lines: each all or nothing.
#include "lotexa_fixture.h"
#include "../store/write_faults.h"

#include "engine/batch_preparation.h"

namespace vexa::test {
namespace {

// Checks the batch utility's writes to groups (LOTES), diets (DIETAS) and diet lines (DETDIE) on
// the fixture's sample with two diets. snapshot() renders all three tables as one string, so any
// change to them shows as a difference. The tests cover scaling a diet's weight with each
// ingredient's rounding step, and creating, copying, moving and deleting groups and diets, each
// counted once through onModified. They also fail the first or the last write of each change with
// WriteFaults and require the tables unchanged and no modification reported.
class BatchWrites : public LotexaFixture {
protected:
    std::string snapshot() {
        // ifnull keeps a group with no price in the output, because SQLite's || with NULL gives
        // NULL, which group_concat would skip. The # marks separate the three tables.
        return rows("Select Codigo || ':' || Nombre || ':' || ifnull(Precio, '') As x From LOTES") +
               "#" +
               rows(
                   "Select Codigo || ':' || Nombre || ':' || Cant || ':' || LoteId As x From "
                   "DIETAS") +
               "#" + rows("Select Die || ':' || Ins || ':' || Valor As x From DETDIE");
    }
};

TEST_F(BatchWrites, ADietsWeightScalesItsLinesRoundedToEachIngredientsStep) {
    // Maize weighs to whole kilos (Redondeo 0), salt to the finest step.
    db().exec("UPDATE Ins SET Redondeo = '0' Where Codigo = " +
              std::to_string(ingredient("Maíz amarillo")));
    db().exec("UPDATE Ins SET Redondeo = '' Where Codigo = " +
              std::to_string(ingredient("Sal común")));
    int changes = 0;
    dm().onModified = [&] { ++changes; };
    SetDietWeight(dm(), mixDiet, 1234.5);
    // Scaling the whole diet is one change, however many lines it rewrites.
    EXPECT_EQ(changes, 1);
    // 500 × 1234.5 / 800 = 771.5625 -> 772; 300 × 1234.5 / 800 = 462.9375.
    const auto lines = ListDietLines(db(), mixDiet);
    ASSERT_EQ(lines.size(), 2u);
    for (const StoredDietLine& l : lines) {
        if (l.Ins == ingredient("Maíz amarillo"))
            EXPECT_DOUBLE_EQ(l.Valor, 772);
        else
            EXPECT_DOUBLE_EQ(l.Valor, 462.9375);
    }
    EXPECT_DOUBLE_EQ(FindDiet(db(), mixDiet)->Cant, 1234.5);

    // A line's kilos: the diet's weight follows.
    SetDietLineKg(dm(), mixDiet, ingredient("Sal común"), 400);
    // The diet's weight moves by the line's difference: 1234.5 + (400 − 462.9375) = 1171.5625.
    EXPECT_NEAR(FindDiet(db(), mixDiet)->Cant, 1234.5 + (400 - 462.9375), 1e-9);

    const std::string before = snapshot();
    // Zero and negative weights are refused with the same message.
    for (double bad : {0.0, -5.0}) {
        try {
            SetDietWeight(dm(), mixDiet, bad);
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "El peso de la dieta debe ser mayor que cero.");
        }
    }
    EXPECT_THROW(SetDietLineKg(dm(), mixDiet, ingredient("Sal común"), -1), std::invalid_argument);
    // An ingredient that is not in the diet, and a diet that does not exist, are refused too.
    EXPECT_THROW(SetDietLineKg(dm(), mixDiet, 99999, 1), std::invalid_argument);
    EXPECT_THROW(SetDietWeight(dm(), 99999, 10), std::invalid_argument);
    EXPECT_EQ(snapshot(), before);
    // Two modifications: the weight and the line's kilos. None of the refused calls reported a
    // change.
    EXPECT_EQ(changes, 2);
}

TEST_F(BatchWrites, GroupsAndDietsAreCreatedCopiedMovedAndDeleted) {
    const auto now = std::chrono::system_clock::now();
    int changes = 0;  // each change marks the workspace modified, once
    dm().onModified = [&] { ++changes; };
    const int32_t other = CreateBatchGroup(dm(), "Semana 13", std::nullopt, now);
    // A name of only spaces counts as empty and is refused.
    EXPECT_THROW(CreateBatchGroup(dm(), "   ", std::nullopt, now), std::invalid_argument);
    RenameBatchGroup(dm(), other, "Semana 13 (lunes)");
    EXPECT_EQ(FindBatchGroup(db(), other)->Nombre, "Semana 13 (lunes)");

    const int32_t copy = CopyDiet(dm(), formulaDiet, other);
    MoveDiet(dm(), mixDiet, other);
    // After the copy into other and the move out of group, group keeps formulaDiet and other holds
    // the copy and mixDiet.
    EXPECT_EQ(ListDiets(db(), group).size(), 1u);
    EXPECT_EQ(ListDiets(db(), other).size(), 2u);
    // The copied diet has the same ingredient=value lines as its source, compared in ingredient
    // order.
    EXPECT_EQ(rows("Select Ins || '=' || Valor As x From DETDIE Where Die = " +
                   std::to_string(copy) + " Order By Ins"),
              rows("Select Ins || '=' || Valor As x From DETDIE Where Die = " +
                   std::to_string(formulaDiet) + " Order By Ins"));

    // Copying a group copies its diets with their lines.
    const int32_t whole = CopyBatchGroup(dm(), other, "Copia", now);
    EXPECT_EQ(ListDiets(db(), whole).size(), 2u);
    EXPECT_EQ(ListGroupLines(db(), whole).size(), ListGroupLines(db(), other).size());

    // Deleting a group removes its diets and their lines along with it.
    DeleteBatchGroup(dm(), other);
    EXPECT_FALSE(FindBatchGroup(db(), other));
    EXPECT_FALSE(FindDiet(db(), copy));
    EXPECT_FALSE(FindDiet(db(), mixDiet));
    EXPECT_EQ(rows("Select Die As x From DETDIE Where Die In (" + std::to_string(copy) + "," +
                   std::to_string(mixDiet) + ")"),
              "");
    // The copy's group keeps its own diets.
    EXPECT_EQ(ListDiets(db(), whole).size(), 2u);
    DeleteDiet(dm(), formulaDiet);
    EXPECT_EQ(ListDietLines(db(), formulaDiet).size(), 0u);
    EXPECT_TRUE(ListDiets(db(), group).empty());
    // Seven changes: create, rename, copy diet, move, copy group, delete group, delete diet. The
    // refused create is not counted.
    EXPECT_EQ(changes, 7);
    dm().onModified = nullptr;
}

TEST_F(BatchWrites, ARefusedWriteLeavesEveryTableAsItWas) {
    const auto now = std::chrono::system_clock::now();
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"delete a group", [&] { DeleteBatchGroup(dm(), group); }},
        {"copy a group", [&] { CopyBatchGroup(dm(), group, "Copia", now); }},
        {"a diet's weight", [&] { SetDietWeight(dm(), formulaDiet, 5000); }},
        {"a line's kg", [&] { SetDietLineKg(dm(), mixDiet, ingredient("Sal común"), 1); }},
        {"copy a diet", [&] { CopyDiet(dm(), formulaDiet, group); }},
        {"delete a diet", [&] { DeleteDiet(dm(), formulaDiet); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every write of the change counted first, then each one refused in turn.
        int writes = 0;
        {
            const std::string before = snapshot();
            // failAt(0) makes no write fail, since this run is expected to complete; it only
            // counts the writes to the three tables.
            WriteFaults probe(db(), {"LOTES", "DIETAS", "DETDIE"});
            probe.failAt(0);
            // The transaction is never committed, so the counted writes are undone when the block
            // ends.
            Transaction tx(db());  // measured, then rolled back
            c.run();
            writes = probe.writes();
        }
        ASSERT_GT(writes, 0);
        // The first and the last write are failed. With one write in total, the same case runs
        // twice.
        for (int n : {1, writes}) {
            const std::string before = snapshot();
            WriteFaults faults(db(), {"LOTES", "DIETAS", "DETDIE"});
            faults.failAt(n);
            int changes = 0;
            dm().onModified = [&] { ++changes; };
            EXPECT_THROW(c.run(), SqlError) << "write " << n;
            EXPECT_TRUE(faults.fired());
            // The tables must be as they were and no modification reported, whichever write
            // failed.
            EXPECT_EQ(snapshot(), before) << "write " << n;
            EXPECT_EQ(changes, 0);
            dm().onModified = nullptr;
        }
    }
}

}  // namespace
}  // namespace vexa::test
