// Runs one after another on a thread take the lists an earlier run left (kept per thread): what
// each run finds is what it finds on a thread of its own, whatever ran before it, and a mix
// object that outlives the thread's kept lists (held by a static object at the end of the
// program, or ending after its thread's lists) gives its lists back to the system.
#include "realistic_formulas.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

namespace vexa {
namespace {

const realistic::FeedTable& feed() {
    static const realistic::FeedTable t =
        realistic::readFeedTable(std::string(VEXA_FEED_DATA_DIR) + "/ingredients.csv");
    return t;
}

// What a run found, bit for bit: cost, shares, levels, the price ranges, the ration's order and
// the nutrient content; then the same after a price change solved from that run's basis.
std::string runOf(const Formula& f) {
    MemoryReportDocument doc;
    MemoryMixObject mix(doc, f);
    mix.Mix();
    std::string out;
    auto add = [&](double v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    auto addRun = [&] {
        add(mix.CostPerKgExact);
        for (const TInsumo& g : mix.Ingredients) {
            add(g.Valor);
            add(g.PrecioMin.toDouble());
            add(g.PrecioMax.toDouble());
            add(g.SensibExact);
        }
        for (const TNutriente& n : mix.Nutrients) add(n.Valor);
        for (const TRelacion& r : mix.Ratios) add(r.Valor);
        for (const TOrden& o : mix.Order) add(o.Indice);
        for (const NutrientContentRow& r : mix.NutrientContent()) {
            out += r.Nombre + "|" + r.Unidad + "|";
            add(r.Valor);
            add(r.NutId);
        }
    };
    addRun();
    const FormulaIngredient& first = f.ingredients.front();
    // a run that cannot be continued says so and keeps what it found
    out += mix.ResolvePrice(first.code, first.price + Fixed4::fromDouble(0.05)) ? "warm" : "no";
    addRun();
    return out;
}

TEST(SpareLists, ARunFindsWhatItFindsOnAThreadOfItsOwnWhateverRanBefore) {
    const Formula small = realistic::makeFormula(feed(), 10, 91);
    const Formula large = realistic::makeFormula(feed(), 120, 92);
    const Formula middle = realistic::makeFormula(feed(), 30, 93);
    std::string alone[3];
    std::thread([&] { alone[0] = runOf(small); }).join();
    std::thread([&] { alone[1] = runOf(large); }).join();
    std::thread([&] { alone[2] = runOf(middle); }).join();
    // each after runs of other sizes, taking blocks of other sizes
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(runOf(large), alone[1]);
        EXPECT_EQ(runOf(small), alone[0]);
        EXPECT_EQ(runOf(middle), alone[2]);
        EXPECT_EQ(runOf(small), alone[0]);
        EXPECT_EQ(runOf(large), alone[1]);
    }
}

TEST(SpareLists, AMixObjectThatOutlivesItsThreadsListsEndsCleanly) {
    // ends after this thread's kept lists: at the program's end, after every test
    static std::unique_ptr<MemoryMixObject> held;
    static MemoryReportDocument doc;
    held = std::make_unique<MemoryMixObject>(doc, realistic::makeFormula(feed(), 30, 94));
    held->Mix();
    ASSERT_TRUE(held->Feasible);
    // one made on a thread and ended on another after the first is gone
    std::unique_ptr<MemoryMixObject> moved;
    std::thread([&] {
        moved = std::make_unique<MemoryMixObject>(doc, realistic::makeFormula(feed(), 10, 95));
        moved->Mix();
    }).join();
    EXPECT_TRUE(moved->Feasible);
    moved.reset();
    EXPECT_EQ(runOf(realistic::makeFormula(feed(), 10, 95)),
              runOf(realistic::makeFormula(feed(), 10, 95)));
}

}  // namespace
}  // namespace vexa
