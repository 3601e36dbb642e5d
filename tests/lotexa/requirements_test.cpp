// A batch group's requirements and diets priced at the group's price item.
#include "lotexa_fixture.h"

#include "lotexa/logic/batch_requirements.h"

#include <cmath>

namespace vexa::test {
namespace {

using lotexa::GroupRequirements;
using lotexa::LoadRequirements;

class Requirements : public LotexaFixture {};

TEST_F(Requirements, EqualTheSumOfTheLinesAndArePricedAtTheGroupsItem) {
    const GroupRequirements r = LoadRequirements(db(), sample->def, group);
    ASSERT_EQ(r.diets.size(), 2u);
    const auto sums = sqlSums(group);
    ASSERT_EQ(r.rows.size(), sums.size());
    const auto prices = IngredientPrices(db(), sample->def.Precio);
    double kg = 0, cost = 0;
    for (const lotexa::RequirementRow& row : r.rows) {
        ASSERT_TRUE(sums.count(row.Ins)) << row.Insumo;
        EXPECT_NEAR(row.kg, sums.at(row.Ins), 1e-9) << row.Insumo;
        ASSERT_TRUE(row.precio) << row.Insumo;
        EXPECT_DOUBLE_EQ(*row.precio, prices.at(row.Ins));
        EXPECT_NEAR(row.costo, row.kg * *row.precio, 0.00006) << row.Insumo;
        kg += row.kg;
        cost += row.costo;
    }
    EXPECT_NEAR(r.kg, 2500 + 800, 1.0);  // the formula's batch rounds each line
    EXPECT_NEAR(r.kg, kg, 1e-6);
    EXPECT_NEAR(r.costo, cost, 1e-6);
    EXPECT_EQ(r.sinPrecio, 0);
    // Maize is in both diets: its row counts both.
    const int32_t maize = ingredient("Maíz amarillo");
    auto it = std::find_if(r.rows.begin(), r.rows.end(), [&](auto& x) { return x.Ins == maize; });
    ASSERT_NE(it, r.rows.end());
    EXPECT_EQ(it->dietas, 2);
    // Heaviest first; by name and by cost on request.
    for (size_t i = 1; i < r.rows.size(); ++i) EXPECT_GE(r.rows[i - 1].kg, r.rows[i].kg);
    const GroupRequirements byCost =
        LoadRequirements(db(), sample->def, group, lotexa::RequirementOrder::Cost);
    for (size_t i = 1; i < byCost.rows.size(); ++i)
        EXPECT_GE(byCost.rows[i - 1].costo, byCost.rows[i].costo);
    // Each diet's cost is the sum of its lines' costs.
    for (const lotexa::PricedDiet& d : r.diets) {
        double c = 0, w = 0;
        for (const lotexa::PricedLine& l : d.lines) {
            ASSERT_TRUE(l.precio);
            EXPECT_NEAR(l.costo, *l.precio * l.line.Valor, 0.00006);
            c += l.costo, w += l.line.Valor;
        }
        EXPECT_GT(d.costo, 0);
        EXPECT_NEAR(d.costo, c, 1e-6);
        EXPECT_NEAR(d.kg, w, 1e-6);
    }
}

TEST_F(Requirements, TheGroupsPriceItemAndItsFallBack) {
    // A second price list, 10 % dearer, for maize and salt only.
    db().exec(
        "INSERT INTO Nut (Nombre, Unidad, Tipo, Orden) VALUES ('Precio mayo', '$/kg', 1, 99)");
    const auto may = static_cast<int32_t>(db().lastInsertRowId());
    const auto base = IngredientPrices(db(), sample->def.Precio);
    for (const char* n : {"Maíz amarillo", "Sal común"}) {
        Statement s = db().prepare("INSERT INTO Val (Ins, Nut, Valor) VALUES (:I, :N, :V)");
        s.bind("I", ingredient(n)).bind("N", may).bind("V", base.at(ingredient(n)) * 1.1);
        s.execute();
    }
    struct Case {
        const char* what;
        std::optional<int32_t> own;
        bool drop;  // the item is deleted afterwards
        int32_t expected;
        bool fellBack;
    };
    const Case cases[] = {
        {"no item of its own", std::nullopt, false, sample->def.Precio, false},
        {"zero, as the main program writes", 0, false, sample->def.Precio, false},
        {"its own item", may, false, may, false},
        {"its own item deleted", may, true, sample->def.Precio, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetBatchGroupPrice(dm(), group, c.own);
        if (c.drop) db().exec("DELETE FROM Nut Where Codigo = " + std::to_string(may));
        const GroupRequirements r = LoadRequirements(db(), sample->def, group);
        EXPECT_EQ(r.price.Codigo, c.expected);
        EXPECT_EQ(r.price.fellBack, c.fellBack);
        if (c.expected == may) {
            // Only two ingredients have a price in that list: the others are flagged, and
            // their kilos still count.
            EXPECT_EQ(r.sinPrecio, int(r.rows.size()) - 2);
            double priced = 0;
            for (const auto& row : r.rows)
                if (row.precio)
                    priced += row.costo;
                else
                    EXPECT_EQ(row.costo, 0.0);
            EXPECT_NEAR(r.costo, priced, 1e-6);
            EXPECT_NEAR(r.kg, 3300, 1.0);
        }
    }
}

TEST_F(Requirements, ADeletedIngredientIsShownAndCountedNeverDropped) {
    const int32_t salt = ingredient("Sal común");
    const double before = LoadRequirements(db(), sample->def, group).kg;
    // As the catalogue deletes it: the ingredient with its values.
    db().exec("DELETE FROM Ins Where Codigo = " + std::to_string(salt));
    db().exec("DELETE FROM Val Where Ins = " + std::to_string(salt));
    const GroupRequirements r = LoadRequirements(db(), sample->def, group);
    EXPECT_NEAR(r.kg, before, 1e-9);
    auto it = std::find_if(r.rows.begin(), r.rows.end(), [&](auto& x) { return x.Ins == salt; });
    ASSERT_NE(it, r.rows.end());
    EXPECT_TRUE(it->deleted);
    EXPECT_EQ(it->Insumo, std::to_string(salt) + " (insumo borrado)");
    EXPECT_NEAR(it->kg, sqlSums(group).at(salt), 1e-9);
    // Its price went with it: no price, flagged.
    EXPECT_FALSE(it->precio);
    EXPECT_GE(r.sinPrecio, 1);
    // The diet lists it too.
    bool listed = false;
    for (const StoredDietLine& l : ListDietLines(db(), mixDiet))
        listed = listed || (l.Ins == salt && l.deleted);
    EXPECT_TRUE(listed);
}

TEST_F(Requirements, GroupsSummaryCountsDietsKilosAndCost) {
    const auto rows = lotexa::SummarizeGroups(db(), sample->def);
    ASSERT_EQ(rows.size(), 2u);  // "Genérico" of every new workspace, and ours
    for (const auto& s : rows) {
        const GroupRequirements r = LoadRequirements(db(), sample->def, s.group.Codigo);
        EXPECT_EQ(s.dietas, int(r.diets.size()));
        EXPECT_DOUBLE_EQ(s.kg, r.kg);
        EXPECT_DOUBLE_EQ(s.costo, r.costo);
        EXPECT_EQ(s.precio, "Precio");
    }
    EXPECT_THROW(LoadRequirements(db(), sample->def, 9999), std::invalid_argument);
}

}  // namespace
}  // namespace vexa::test
