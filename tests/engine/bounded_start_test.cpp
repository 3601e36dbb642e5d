// The quick start of a run (the formula solved first with its ingredient limits as column
// bounds, the full tableau then written out at that basis) against both phases on the full
// tableau: the same ration, cost and every report, to the last character.
#include "formula_builder.h"
#include "realistic_formulas.h"
#include "test_paths.h"

#include "engine/memory_mix_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

namespace vexa {
namespace {

using test::FormulaBuilder;

struct Outcome {
    bool feasible = false, bounded = false;
    std::string reports;
};

Outcome run(const Formula& f, bool boundedColumns) {
    test::MixRun r(f);
    r->Options.boundedColumns = boundedColumns;
    r.go();
    r->WriteSolution();
    r->WriteNutrientContribution(false);
    r->WriteNutrientContribution(true);
    r->WriteIngredientSensitivity();
    r->WriteNutrientSensitivity();
    r->WritePriceSensitivity();
    r->WritePriceEntries();
    r->WriteRatioSection();
    r->WriteDiagnosis();
    return {r->Feasible, r->BoundedStart, r.doc.Text()};
}

// Two report texts that agree line by line, a number allowed to differ by one unit of the
// fourth decimal of the value it prints (a level whose unrounded value falls on a rounding tie:
// the two ways reach the same shares with different last bits; a level per tonne prints it ten
// times over). The first line where they part otherwise, or ""; `near` counts the lines that
// agree only so.
std::string firstDifference(const std::string& a, const std::string& b, int* near = nullptr) {
    auto number = [](std::string t, double& v, int& decimals) {
        std::erase(t, ',');
        char* end = nullptr;
        v = std::strtod(t.c_str(), &end);
        if (t.empty() || end != t.c_str() + t.size()) return false;
        const size_t dot = t.find('.');
        decimals = dot == std::string::npos ? 0 : static_cast<int>(t.size() - dot - 1);
        return true;
    };
    auto sameLine = [&](const std::string& la, const std::string& lb) {
        if (la == lb) return true;
        std::istringstream ta(la), tb(lb);
        std::string x, y;
        while (ta >> x) {
            if (!(tb >> y)) return false;
            if (x == y) continue;
            double vx = 0, vy = 0;
            int dx = 0, dy = 0;
            if (!number(x, vx, dx) || !number(y, vy, dy) || dx != dy) return false;
            if (std::fabs(vx - vy) > 1.5 * std::pow(10.0, 1 - dx)) return false;
        }
        if (tb >> y) return false;
        if (near) ++*near;
        return true;
    };
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    while (std::getline(sa, la)) {
        if (!std::getline(sb, lb)) return "quick: " + la + "\n  full: (end)";
        if (!sameLine(la, lb)) return "quick: " + la + "\n  full: " + lb;
    }
    if (std::getline(sb, lb)) return "full has more: " + lb;
    return "";
}

TEST(BoundedStart, RealisticFormulasGiveEveryReportOfTheFullProgramme) {
    const auto table =
        realistic::readFeedTable(std::string(VEXA_FEED_DATA_DIR) + "/ingredients.csv");
    std::mt19937_64 rng(2626);
    int quick = 0, differ = 0, ties = 0;
    for (int i = 0; i < 120; ++i) {
        const int n = std::uniform_int_distribution<int>(8, 150)(rng);
        const Formula f = realistic::makeFormula(table, n, 9000 + static_cast<uint64_t>(i));
        const Outcome a = run(f, true), b = run(f, false);
        EXPECT_FALSE(b.bounded);
        quick += a.bounded ? 1 : 0;
        int near = 0;
        const std::string why = firstDifference(a.reports, b.reports, &near);
        ties += near > 0 ? 1 : 0;
        if (a.feasible != b.feasible || !why.empty()) {
            if (++differ <= 3) ADD_FAILURE() << "#" << i << " (" << n << " ingredients)\n  " << why;
        }
    }
    EXPECT_EQ(differ, 0);
    // Rounding ties are rare (each parts a level and the two totals that carry it); a fault
    // would part many lines in many formulas.
    EXPECT_LE(ties, 3);
    EXPECT_EQ(quick, 120);  // every one of them feasible and taken the quick way
}

// Small formulas whose bounds meet: fixed shares, a maximum of 0, a minimum equal to the room
// left, minimums that push a nutrient over its maximum (infeasible), fixed shares that make
// 100 % (a row that repeats the 100 % row) and bounds met only at a vertex.
TEST(BoundedStart, BoundsThatMeetGiveTheFullProgrammesReports) {
    struct Case {
        const char* name;
        Formula formula;
        bool quick;  // taken the quick way
    };
    const std::vector<Case> cases = {
        {"fixed and free",
         FormulaBuilder()
             .ing(1, "Maíz", 0, 70, 0.25, {{1, 3300}, {2, 8.5}})
             .ing(2, "Soya", 10, 40, 0.45, {{1, 2400}, {2, 46}})
             .ing(3, "Premezcla", 0.5, 0.5, 2.0, {{2, 0}})
             .ing(4, "Salvado", 0, 0, 0.10, {{1, 1300}, {2, 15}})
             .ing(5, "Sorgo", 5, 100, 0.22, {{1, 3200}, {2, 9}})
             .nut(1, "EM", "kcal/kg", 2900, 3100)
             .nut(2, "PC", "%", 18, 0)
             .build(),
         true},
        {"a minimum that fills what is left",
         FormulaBuilder()
             .ing(1, "A", 60, 100, 0.30, {{1, 10}})
             .ing(2, "B", 40, 100, 0.20, {{1, 20}})
             .ing(3, "C", 0, 50, 0.10, {{1, 30}})
             .nut(1, "N", "%", 5, 15)
             .build(),
         true},
        {"minimums over a nutrient maximum",
         FormulaBuilder()
             .ing(1, "A", 60, 100, 0.30, {{1, 20}})
             .ing(2, "B", 30, 100, 0.20, {{1, 20}})
             .ing(3, "C", 0, 50, 0.10, {{1, 1}})
             .nut(1, "N", "%", 0, 15)
             .build(),
         false},
        {"fixed shares making 100 %",
         FormulaBuilder()
             .ing(1, "A", 60, 60, 0.30, {{1, 10}})
             .ing(2, "B", 40, 40, 0.20, {{1, 20}})
             .ing(3, "C", 0, 50, 0.10, {{1, 30}})
             .nut(1, "N", "%", 5, 15)
             .build(),
         true},
        {"a by-product paid to take, with a maximum",
         FormulaBuilder()
             .ing(1, "Suero", 0, 20, -0.05, {{1, 12}, {2, 3}})
             .ing(2, "Maíz", 0, 100, 0.25, {{1, 9}, {2, 0.5}})
             .ing(3, "Soya", 5, 40, 0.45, {{1, 46}, {2, 1}})
             .nut(1, "PC", "%", 18, 0)
             .nut(2, "Ca", "%", 1, 1)
             .build(),
         true},
        {"a by-product paid to take, without a maximum",
         FormulaBuilder()
             .ing(1, "Suero", 0, 100, -0.05, {{1, 12}, {2, 3}})
             .ing(2, "Maíz", 0, 100, 0.25, {{1, 9}, {2, 0.5}})
             .ing(3, "Soya", 5, 40, 0.45, {{1, 46}, {2, 1}})
             .nut(1, "PC", "%", 18, 0)
             .nut(2, "Ca", "%", 1, 2)
             .build(),
         true},
        {"every share at a bound",
         FormulaBuilder()
             .ing(1, "A", 10, 50, 0.30, {{1, 10}, {2, 1}})
             .ing(2, "B", 20, 50, 0.20, {{1, 20}, {2, 2}})
             .ing(3, "C", 0, 30, 0.10, {{1, 30}, {2, 3}})
             .ing(4, "D", 0, 40, 0.40, {{1, 5}, {2, 9}})
             .nut(1, "N", "%", 10, 0)
             .nut(2, "M", "%", 2, 0)
             .build(),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome a = run(c.formula, true), b = run(c.formula, false);
        EXPECT_EQ(a.bounded, c.quick);
        EXPECT_EQ(a.feasible, b.feasible);
        EXPECT_EQ(firstDifference(a.reports, b.reports), "");
    }
}

}  // namespace
}  // namespace vexa
