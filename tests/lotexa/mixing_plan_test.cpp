// A diet split into mixes of the mixer's capacity, each line weighed to its type's step.
#include "lotexa/logic/batch_pages.h"
#include "lotexa/logic/lotexa_settings.h"
#include "lotexa/logic/mixing_plan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace vexa::lotexa {
namespace {

// A diet of the given lines (kg, type).
PricedDiet diet(std::vector<std::pair<double, int32_t>> lines) {
    PricedDiet d;
    d.diet.Nombre = "Dieta";
    int32_t ins = 1;
    for (auto [kg, tipo] : lines) {
        StoredDietLine l;
        l.Ins = ins;
        l.Insumo = "Insumo " + std::to_string(ins++);
        l.Valor = kg;
        l.Tipo = tipo;
        d.lines.push_back({l, 0.0, 1.0, 0.0});
        d.kg += kg;
    }
    return d;
}

TEST(MixingPlan, MixesForCapacitiesThatDivideAndDoNot) {
    struct Case {
        double weight, capacity;
        MixSplit split;
        std::vector<MixKind> kinds;
    };
    const Case cases[] = {
        {3000, 1000, MixSplit::Equal, {{3, 1000}}},
        {3000, 1000, MixSplit::FullAndRemainder, {{3, 1000}}},
        {2500, 1000, MixSplit::Equal, {{3, 833.3333}}},
        {2500, 1000, MixSplit::FullAndRemainder, {{2, 1000}, {1, 500}}},
        {800, 1000, MixSplit::Equal, {{1, 800}}},
        {800, 1000, MixSplit::FullAndRemainder, {{1, 800}}},
        {1000.00004, 1000, MixSplit::FullAndRemainder, {{1, 1000}}},  // below a 10,000th
        // A few kilos past a whole number of mixes (lines rounded up) is no extra mix.
        {2000.354, 1000, MixSplit::Equal, {{2, 1000.177}}},
        {2000.354, 1000, MixSplit::FullAndRemainder, {{2, 1000.177}}},
        {2011, 1000, MixSplit::Equal, {{3, 670.3333}}},
        {2011, 1000, MixSplit::FullAndRemainder, {{2, 1000}, {1, 11}}},
        {0, 1000, MixSplit::Equal, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.weight) + " kg, " + std::to_string(c.capacity) + " kg, " +
                     (c.split == MixSplit::Equal ? "iguales" : "completas"));
        MixerSettings s;
        s.capacity = c.capacity;
        s.split = c.split;
        s.defaultStep = 0.0001;
        const MixingPlan p = PlanMixes(diet({{c.weight * 0.75, 0}, {c.weight * 0.25, 0}}), s);
        ASSERT_EQ(p.kinds.size(), c.kinds.size());
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            EXPECT_EQ(p.kinds[i].count, c.kinds[i].count);
            EXPECT_NEAR(p.kinds[i].kg, c.kinds[i].kg, 1e-9);
        }
        // Every mix together weighs the diet (to the rounding of the step).
        double all = 0;
        for (const MixLine& l : p.lines)
            for (size_t k = 0; k < p.kinds.size(); ++k) all += l.exact[k] * p.kinds[k].count;
        EXPECT_NEAR(all, p.weight, 0.001);
    }
}

TEST(MixingPlan, EachLineRoundsToItsTypesStepAndTheErrorIsShown) {
    MixerSettings s;
    s.capacity = 1000;
    s.split = MixSplit::FullAndRemainder;
    s.stepByType = {{1, 0.5}, {5, 0.001}};
    s.defaultStep = 0.1;
    s.handAddBelow = 2;
    // 2,500 kg: two mixes of 1,000 kg and one of 500 kg.
    const MixingPlan p = PlanMixes(diet({{1733.33, 1}, {760.41, 2}, {6.26, 5}}), s);
    ASSERT_EQ(p.kinds.size(), 2u);
    ASSERT_EQ(p.lines.size(), 3u);
    // Weighing order: heaviest first, the hand-add (2.504 kg per full mix is not below 2 kg,
    // but 1.252 kg in the last mix is: a line is a hand-add only when all its mixes are).
    EXPECT_EQ(p.lines[0].Insumo, "Insumo 1");
    EXPECT_EQ(p.lines[1].Insumo, "Insumo 2");
    EXPECT_FALSE(p.lines[2].handAdd);
    // 1733.33 × 1000 / 2500 = 693.332 -> 693.5 at 0.5; 346.666 -> 346.5.
    EXPECT_DOUBLE_EQ(p.lines[0].rounded[0], 693.5);
    EXPECT_DOUBLE_EQ(p.lines[0].rounded[1], 346.5);
    // 760.41 -> 304.164 -> 304.2 at the default 0.1; 152.082 -> 152.1.
    EXPECT_DOUBLE_EQ(p.lines[1].rounded[0], 304.2);
    EXPECT_DOUBLE_EQ(p.lines[1].rounded[1], 152.1);
    // 6.26 -> 2.504 at 0.001 stays; 1.252 stays.
    EXPECT_DOUBLE_EQ(p.lines[2].rounded[0], 2.504);
    EXPECT_DOUBLE_EQ(p.lines[2].rounded[1], 1.252);
    EXPECT_NEAR(p.roundedTotal[0], 693.5 + 304.2 + 2.504, 1e-9);
    // Weighed: 2 × 1000.204 + 500.0... minus 2500.
    const double weighed = 2 * (693.5 + 304.2 + 2.504) + (346.5 + 152.1 + 1.252);
    EXPECT_NEAR(p.roundingError, weighed - 2500, 1e-9);
    EXPECT_EQ(p.mixes(), 3);

    // A line small in every mix goes to the end, flagged.
    const MixingPlan q = PlanMixes(diet({{1.5, 5}, {998.5, 1}}), s);
    EXPECT_EQ(q.lines[0].Insumo, "Insumo 2");
    EXPECT_TRUE(q.lines[1].handAdd);
    EXPECT_FALSE(q.lines[0].handAdd);

    // On the sheet a line that rounds to nothing shows its amount, flagged, never a 0.
    s.stepByType[5] = 0.5;
    PricedDiet tiny = diet({{0.2, 5}, {999.8, 1}});
    tiny.lines[0].line.Insumo = "Premezcla";
    const std::string page =
        MixingSheetsPage({PlanMixes(tiny, s)}, "Lote", s, {"Granja", "hoy", ','});
    EXPECT_NE(page.find("0,2000 *"), std::string::npos) << page;
    EXPECT_NE(page.find("Menos que el paso de pesada"), std::string::npos);
}

TEST(MixingPlan, RoundingToAMultipleIsHalfAwayFromZeroWithoutDrift) {
    struct Case {
        double x, step, expected;
    };
    const Case cases[] = {{12.35, 0.1, 12.4}, {12.34, 0.1, 12.3},     {12.5, 1, 13},
                          {-12.5, 1, -13},    {0.0005, 0.001, 0.001}, {693.25, 0.5, 693.5},
                          {1234.5, 10, 1230}, {1235, 10, 1240},       {7, 0, 7}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(roundToMultiple(c.x, c.step), c.expected) << c.x << " at " << c.step;
}

TEST(MixingPlan, ACapacityOrStepOfZeroIsRefused) {
    MixerSettings s;
    for (double cap : {0.0, -100.0}) {
        s.capacity = cap;
        try {
            PlanMixes(diet({{100, 0}}), s);
            ADD_FAILURE() << cap;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "La capacidad de la mezcladora debe ser mayor que cero.");
        }
    }
    s.capacity = 1000;
    s.defaultStep = 0;
    EXPECT_THROW(PlanMixes(diet({{100, 0}}), s), std::invalid_argument);
}

TEST(LotexaSettings, RememberedInTheirOwnSectionLeavingTheRestAlone) {
    const std::filesystem::path ini =
        std::filesystem::temp_directory_path() /
        ("vexa_lotexa_settings_" + std::to_string(::getpid()) + ".ini");
    std::ofstream(ini) << "[User]\nNombre=Ana\n[Lotexa]\nCapacidad=no es número\n";
    MixerSettings s = LoadMixerSettings(ini);
    EXPECT_EQ(s.capacity, 1000.0);  // a bad value is the default
    s.capacity = 2500.5;
    s.split = MixSplit::FullAndRemainder;
    s.handAddBelow = 0.75;
    s.stepByType = {{1, 0.5}, {6, 0.001}};
    SaveMixerSettings(ini, s);
    const MixerSettings back = LoadMixerSettings(ini);
    EXPECT_EQ(back.capacity, 2500.5);
    EXPECT_EQ(back.split, MixSplit::FullAndRemainder);
    EXPECT_EQ(back.handAddBelow, 0.75);
    EXPECT_EQ(back.stepByType, s.stepByType);
    std::stringstream text;
    text << std::ifstream(ini).rdbuf();
    EXPECT_NE(text.str().find("Nombre=Ana"), std::string::npos);
    std::filesystem::remove(ini);
    EXPECT_EQ(LoadMixerSettings(ini).capacity, 1000.0);  // no file: the defaults
    EXPECT_EQ(parseDecimal("1,5"), 1.5);
    EXPECT_FALSE(parseDecimal("1.5.2"));
    EXPECT_FALSE(parseDecimal("12kg"));
}

}  // namespace
}  // namespace vexa::lotexa
