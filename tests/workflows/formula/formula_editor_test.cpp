// The formula editor without widgets: the run and what it stores, the read-only run, the
// restriction checks, the suggestions loop, the properties and the copy of restrictions.
#include <sqlite3.h>

#include "catalog/catalog_context.h"
#include "formula_fixture.h"
#include "engine/text_format.h"
#include "workflows/batch_session.h"
#include "workflows/formula_editor.h"

namespace vexa::test {

namespace {

// Fixture that adds two formulas in group 1 on top of the shared workspace. Each test opens
// editors through editor() and reads the stored rows back through text(), so checks go to the
// table and not only to the editor's memory.
class FormulaEditorTest : public FormulaWorkspaceTest {
protected:
    // Both formulas restrict ingredients 1 and 2 to 0..100 %. Formula 1 also caps nutrient 3 at 5,
    // and later tests reset or delete these rows to build their own cases.
    void SetUp() override {
        // "Inicio" asks 20 % protein (feasible); "Alta" asks 50 % (no ration reaches it).
        createWorkspace(
            "INSERT INTO LR (Nombre, Cat, Precio) VALUES ('Inicio', 1, 1), ('Alta', 1, 1);"
            "INSERT INTO RIn (LR, CNI, Min, Max) VALUES (1, 1, 0, 100), (1, 2, 0, 100),"
            "  (2, 1, 0, 100), (2, 2, 0, 100);"
            "INSERT INTO RNu (LR, CNI, Min, Max) VALUES (1, 2, 20, NULL), (1, 3, 0, 5),"
            "  (2, 2, 50, NULL);");
    }
    // Each call gives a separate editor over the same connection, so two editors of one formula
    // can be open at once. A failed open is reported, but the editor is still returned.
    std::unique_ptr<FormulaEditor> editor(int formula, bool readOnly = false) {
        auto e = std::make_unique<FormulaEditor>(db, *dm, sink, readOnly);
        EXPECT_TRUE(e->open(formula, 0));
        return e;
    }
    // The caller's query must name its column x. The rows are joined with '|', so a multi-row
    // answer compares as one string, e.g. "66.6667|33.3333". The aggregate always yields one row,
    // so step() succeeds even when the inner query is empty.
    std::string text(const std::string& sql) {
        Statement st = db.prepare("SELECT group_concat(x, '|') FROM (" + sql + ")");
        return st.step() ? st.getText(0) : std::string();
    }
};

}  // namespace

// A feasible run of formula 1 stores the ingredient results, the time of the run and the value on
// LR, plus a result on each nutrient restriction.
TEST_F(FormulaEditorTest, RunStoresResultsAndWritesTheSolutionReport) {
    auto e = editor(1);
    EXPECT_EQ(e->caption(), "Fórmula : Inicio -- Grupo Pollos");
    EXPECT_FALSE(e->resultColumnsShown());
    MemoryReportDocument doc;
    // run() answers whether the caller must post another run; a feasible run needs none, so it
    // returns false.
    EXPECT_FALSE(e->run(doc));
    ASSERT_TRUE(e->hasResults());
    EXPECT_TRUE(e->resultColumnsShown());
    EXPECT_EQ(e->runStatus(), "");
    EXPECT_NE(doc.Text().find("SOLUCIÓN ÓPTIMA AL MÍNIMO COSTO"), std::string::npos);
    // 8a + 44(1-a) = 20: a = 2/3 maize.
    EXPECT_EQ(text("SELECT printf('%.4f', Resul) AS x FROM RIn WHERE LR = 1 ORDER BY CNI"),
              "66.6667|33.3333");
    // The grid reads the same value that was stored for the first ingredient row.
    EXPECT_EQ(e->result(true, 0), Fixed4::fromDouble(66.6667));
    EXPECT_NE(text("SELECT Ultima AS x FROM LR WHERE Codigo = 1"), "");
    // Four decimals in printf keep the check free of floating-point noise in the stored value.
    EXPECT_EQ(text("SELECT printf('%.4f', Valor) AS x FROM LR WHERE Codigo = 1"), "4.6667");
    EXPECT_NE(text("SELECT Resul AS x FROM RNu WHERE LR = 1 AND CNI = 2"), "");
}

// A trigger that aborts every write of RIn.Resul stands for storage that fails while the solver
// itself succeeds.
TEST_F(FormulaEditorTest, ResultsThatCouldNotBeStoredAreNotShownAsStored) {
    // The connection's trigger switch is turned on so the aborting trigger below actually fires.
    ASSERT_EQ(sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr),
              SQLITE_OK);
    db.exec(
        "CREATE TRIGGER full BEFORE UPDATE OF Resul ON RIn "
        "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;");
    auto e = editor(1);
    MemoryReportDocument doc;
    e->run(doc);
    ASSERT_TRUE(e->hasResults());  // the run and its report stand
    EXPECT_NE(doc.Text().find("SOLUCIÓN ÓPTIMA"), std::string::npos);
    EXPECT_EQ(e->runStatus(), "Los resultados no se guardaron.");
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_NE(dialogs.errors[0].find("disco lleno"), std::string::npos);
    // Both RIn rows stay null: the failed write leaves no partial results behind.
    EXPECT_EQ(text("SELECT coalesce(Resul, 'null') AS x FROM RIn WHERE LR = 1"), "null|null");
}

// An editor opened read-only still solves and reports, but every path that writes is refused.
TEST_F(FormulaEditorTest, ReadOnlyRunShowsResultsButWritesNothing) {
    auto e = editor(1, true);
    MemoryReportDocument doc;
    e->run(doc);
    ASSERT_TRUE(e->hasResults());
    EXPECT_NE(doc.Text().find("SOLUCIÓN ÓPTIMA"), std::string::npos);
    EXPECT_EQ(text("SELECT coalesce(Resul, 'null') AS x FROM RIn WHERE LR = 1"), "null|null");
    EXPECT_EQ(text("SELECT coalesce(Resul, 'null') AS x FROM RNu WHERE LR = 1"), "null|null");
    EXPECT_EQ(text("SELECT coalesce(Ultima, '') || coalesce(Valor, '') AS x FROM LR "
                   "WHERE Codigo = 1"),
              "");
    // The status names the reason, so the user knows why nothing was stored.
    EXPECT_EQ(e->runStatus(), "Modo de sólo lectura: los resultados no se guardaron.");
    // The grid shows the run's own results all the same; no edit reaches the table.
    EXPECT_EQ(e->result(true, 0), Fixed4::fromDouble(66.6667));
    // canEdit() is false, and the two edits below return false without touching the table.
    EXPECT_FALSE(e->canEdit());
    EXPECT_FALSE(e->postNutrient(2, 10.0, std::nullopt));
    EXPECT_FALSE(e->rename("Otro"));
    // Name and minimum are unchanged: "Inicio" followed by the minimum 20 read back as text,
    // "20.0".
    EXPECT_EQ(text("SELECT Nombre || \"Min\" AS x FROM LR, RNu WHERE Codigo = 1 AND LR = 1 "
                   "AND CNI = 2"),
              "Inicio20.0");
}

// A run stopped by its pass bound is not the least cost: the user is told, and the results of
// the last finished run stay stored.
TEST_F(FormulaEditorTest, ARunStoppedBeforeItsEndIsSaidAndStoresNothing) {
    // A first full run stores results, which the stopped run must leave untouched.
    auto e = editor(1);
    MemoryReportDocument doc;
    e->run(doc);
    const std::string stored =
        "SELECT printf('%.4f', Resul) AS x FROM RIn WHERE LR = 1 UNION ALL "
        "SELECT Ultima || Valor FROM LR WHERE Codigo = 1";
    const std::string before = text(stored);
    ASSERT_EQ(dialogs.errors.size(), 0u);

    // One pass is too few for formula 1, so the solver stops with IterationLimit.
    e->solverOptions.iterationLimit = 1;
    e->run(doc);
    ASSERT_TRUE(e->hasResults());
    EXPECT_EQ(e->mix()->Status, MixStatus::IterationLimit);
    EXPECT_NE(e->runStatus().find("límite de iteraciones"), std::string::npos);
    EXPECT_NE(e->runStatus().find("no se guardaron"), std::string::npos);
    // Exactly one error dialog appears, and its text is the status line.
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0], e->runStatus());
    // The stored results and LR's time and value are byte for byte those of the first run.
    EXPECT_EQ(text(stored), before);

    // Resetting the options to their defaults gives back an optimal run. The error count stays at
    // 1, so a run that succeeds opens no dialog.
    e->solverOptions = {};
    e->run(doc);
    EXPECT_EQ(e->mix()->Status, MixStatus::Optimal);
    EXPECT_EQ(e->runStatus(), "");
    EXPECT_EQ(dialogs.errors.size(), 1u);

    // An infeasible formula stopped the same way: its suggestions are not offered.
    auto high = editor(2);
    // Formula 2 is infeasible, but a stopped run cannot tell infeasible from unfinished, so the
    // suggestions must not be asked.
    high->solverOptions.iterationLimit = 1;
    int asked = 0;
    // The callback counts its calls; asked staying 0 proves it was never reached.
    high->suggestionsDialog = [&](const std::vector<SuggestionLine>&) { return ++asked > 0; };
    EXPECT_FALSE(high->run(doc));
    EXPECT_EQ(high->mix()->Status, MixStatus::IterationLimit);
    EXPECT_EQ(asked, 0);
    // The protein minimum stays 50, so nothing suggested was written.
    EXPECT_EQ(text("SELECT printf('%.4f', \"Min\") AS x FROM RNu WHERE LR = 2"), "50.0000");
}

// Each case posts one pair of bounds and then reads back the row as "min/max", with null for an
// empty maximum. A refused pair must leave the row as the reset put it.
TEST_F(FormulaEditorTest, RestrictionChecks) {
    struct Case {
        std::optional<double> min, max;
        bool nutrient;
        const char* error;  // "" when stored
        const char* stored;
    } cases[] = {
        {20, 10, false, "Error: Valor mínimo mayor que valor máximo", "0.0000/100.0000"},
        {-1, 10, false, "Error: No se permiten valores negativos", "0.0000/100.0000"},
        {10, 101, false, "Error: No se permiten valores mayores a 100.0000", "0.0000/100.0000"},
        {10, 30, false, "", "10.0000/30.0000"},
        {10, 100, false, "", "10.0000/100.0000"},  // a maximum of exactly 100
        {25, 25, false, "", "25.0000/25.0000"},    // a fixed ingredient
        {5, 0, true, "", "5.0000/null"},           // a maximum of 0 is no maximum
        {5, 3, true, "Error: Valor mínimo mayor que valor máximo", "20.0000/null"},
        {5, std::nullopt, true, "", "5.0000/null"},
        {std::nullopt, 0, true, "Error: No se admiten ambos valores nulos", "20.0000/null"},
        {7, 9, true, "", "7.0000/9.0000"},
    };
    // The trace shows -99 where a bound is absent.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nutrient ? "nutrient " : "ingredient ") +
                     std::to_string(c.min.value_or(-99)) + "/" +
                     std::to_string(c.max.value_or(-99)));
        // Each case starts from ingredient 1 at 0/100 and protein at 20/null, whatever the case
        // before it stored.
        db.exec(
            "UPDATE RIn SET \"Min\" = 0, \"Max\" = 100 WHERE LR = 1;"
            "UPDATE RNu SET \"Min\" = 20, \"Max\" = NULL WHERE LR = 1 AND CNI = 2;");
        auto e = editor(1);
        dialogs.errors.clear();
        // postIngredient takes plain doubles, so every ingredient case must give both bounds;
        // value() would throw on an empty one.
        bool ok = c.nutrient ? e->postNutrient(2, c.min, c.max)
                             : e->postIngredient(1, c.min.value(), c.max.value());
        // A post succeeds exactly when no error is expected, and the first error dialog carries
        // the expected text.
        EXPECT_EQ(ok, std::string(c.error).empty());
        EXPECT_EQ(dialogs.errors.empty() ? "" : dialogs.errors.front(), c.error);
        const char* table = c.nutrient ? "RNu" : "RIn";
        int cni = c.nutrient ? 2 : 1;
        EXPECT_EQ(
            text(std::string("SELECT printf('%.4f', \"Min\") || '/' || "
                             "iif(\"Max\" IS NULL, 'null', printf('%.4f', \"Max\")) AS x FROM ") +
                 table + " WHERE LR = 1 AND CNI = " + std::to_string(cni)),
            c.stored);
    }
}

// With DefCon set and Cons 40, the editor shows ingredient bounds in kilograms of a 40 kg ration
// but stores percents.
TEST_F(FormulaEditorTest, EditingInKilogramsStoresPercents) {
    db.exec("UPDATE LR SET DefCon = 1, Cons = 40 WHERE Codigo = 1");
    auto e = editor(1);
    EXPECT_EQ(e->ingredientUnit(), "Kg.");
    // The dialog's range is 0..40: 100 % of the ration is 40 kg.
    EXPECT_DOUBLE_EQ(e->upperLimit(), 40.0);
    e->ingredientDialog = [](const std::string& name, double min, double max, double limit) {
        EXPECT_EQ(name, "Maíz");
        EXPECT_DOUBLE_EQ(min, 0);
        EXPECT_DOUBLE_EQ(max, 40);
        EXPECT_DOUBLE_EQ(limit, 40);
        return std::optional<std::pair<double, double>>({10.0, 20.0});
    };
    // The answer 10..20 kg is stored as 10/40 = 25 % and 20/40 = 50 %.
    EXPECT_TRUE(e->editIngredient(0));
    EXPECT_EQ(text("SELECT printf('%.4f/%.4f', \"Min\", \"Max\") AS x FROM RIn WHERE LR = 1 "
                   "AND CNI = 1"),
              "25.0000/50.0000");
}

// With formula 2 infeasible, the editor offers suggestions. Accepting them writes the new bounds
// and makes run() ask for another run; refusing leaves the bounds and marks the row.
TEST_F(FormulaEditorTest, SuggestionsAcceptedWriteTheBoundsAndAskForAnotherRun) {
    auto e = editor(2);
    int asked = 0;
    std::vector<SuggestionLine> shown;
    e->suggestionsDialog = [&](const std::vector<SuggestionLine>& lines) {
        ++asked;
        shown = lines;
        return true;
    };
    MemoryReportDocument doc;
    // true tells the caller to post the second run; the editor does not start it itself.
    EXPECT_TRUE(e->run(doc));  // the caller posts the second run
    EXPECT_EQ(asked, 1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].tipo, "Rest Nutriente");
    EXPECT_EQ(shown[0].minMax, "Mínimo");
    EXPECT_EQ(shown[0].nombre, "Proteína");
    EXPECT_EQ(shown[0].actual, "   50.0000");
    // Figures are padded to ten characters. Protein can reach at most 44, the soya end of the 8a +
    // 44(1−a) line.
    EXPECT_EQ(shown[0].sugerido, "   44.0000");
    EXPECT_EQ(text("SELECT printf('%.4f', \"Min\") || '/' || coalesce(\"Max\", 'null') AS x "
                   "FROM RNu WHERE LR = 2"),
              "44.0000/null");
    // The second run is feasible: no more questions.
    EXPECT_FALSE(e->run(doc));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(e->mix()->Feasible);

    // "&Dejar igual" leaves the restrictions as they were.
    db.exec("UPDATE RNu SET \"Min\" = 50 WHERE LR = 2");
    // A new editor on the restored minimum of 50, whose dialog refuses the suggestions.
    auto f = editor(2);
    f->suggestionsDialog = [&](const std::vector<SuggestionLine>&) {
        ++asked;
        return false;
    };
    EXPECT_FALSE(f->run(doc));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(text("SELECT printf('%.4f', \"Min\") AS x FROM RNu WHERE LR = 2"), "50.0000");
    // After the refusal the editor marks the nutrient row for argument 2 as out of range, and not
    // the one for 3.
    EXPECT_TRUE(f->outOfRange(false, 2));
    EXPECT_FALSE(f->outOfRange(false, 3));

    // An equality out of reach: the accepted suggestion writes both bounds.
    db.exec("UPDATE RNu SET \"Min\" = 50, \"Max\" = 50 WHERE LR = 2");
    // Minimum and maximum both 50 make the row an equality. The suggestion is labelled "Igualdad",
    // and accepting it moves both bounds to 44.
    auto g = editor(2);
    g->suggestionsDialog = [&](const std::vector<SuggestionLine>& lines) {
        shown = lines;
        return true;
    };
    EXPECT_TRUE(g->run(doc));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].minMax, "Igualdad");
    EXPECT_EQ(text("SELECT printf('%.4f/%.4f', \"Min\", \"Max\") AS x FROM RNu WHERE LR = 2"),
              "44.0000/44.0000");
    EXPECT_FALSE(g->run(doc));
    EXPECT_TRUE(g->mix()->Feasible);
}

// An editor opened before another editor's run can rename the formula without writing back a stale
// time or value.
TEST_F(FormulaEditorTest, RenameKeepsTheLastRunOfAnotherEditor) {
    auto older = editor(1);
    auto other = editor(1);
    MemoryReportDocument doc;
    other->run(doc);
    std::string ultima = text("SELECT Ultima AS x FROM LR WHERE Codigo = 1");
    ASSERT_NE(ultima, "");
    // The rename from the older editor must keep the Ultima and Valor stored by the other editor's
    // run, which shows it writes only the name.
    EXPECT_TRUE(older->rename("Inicio 2"));
    EXPECT_EQ(text("SELECT Nombre || '|' || Ultima || '|' || printf('%.4f', Valor) AS x FROM LR "
                   "WHERE Codigo = 1"),
              "Inicio 2|" + ultima + "|4.6667");
}

// The chooser returns a formula code. Choosing the open formula changes nothing; choosing formula
// 2 replaces formula 1's nutrient restrictions with formula 2's.
TEST_F(FormulaEditorTest, CopyFromItselfChangesNothingAndFromAnotherReplaces) {
    auto e = editor(1);
    int choose = 1;
    std::vector<FormulaChoice> offered;
    e->formulaChooser = [&](const std::vector<FormulaChoice>& list) {
        offered = list;
        return choose;
    };
    const std::string before = text("SELECT CNI || ':' || \"Min\" AS x FROM RNu WHERE LR = 1");
    e->copyRestrictions(false);
    // Both formulas are offered, each counting its nutrient restrictions: 2 for formula 1, 1 for
    // formula 2.
    ASSERT_EQ(offered.size(), 2u);
    std::map<int, int> counts;
    for (const FormulaChoice& f : offered) counts[f.Codigo] = f.restrictions;
    EXPECT_EQ(counts, (std::map<int, int>{{1, 2}, {2, 1}}));  // nutrient rows, not ingredient
    EXPECT_EQ(text("SELECT CNI || ':' || \"Min\" AS x FROM RNu WHERE LR = 1"), before);
    choose = 2;
    e->copyRestrictions(false);
    // Formula 1 now holds only formula 2's protein minimum of 50, and the editor's nutrient list
    // is re-read to match.
    EXPECT_EQ(text("SELECT CNI || ':' || \"Min\" AS x FROM RNu WHERE LR = 1"), "2:50.0");
    ASSERT_EQ(e->nutrients().size(), 1u);
}

// The first argument picks the ingredient list (true) or the nutrient list (false), as in result()
// and deleteRow(). Sorting compares the maximum stored in the table.
TEST_F(FormulaEditorTest, SortingByMaxUsesTheStoredMaximum) {
    db.exec("UPDATE RIn SET \"Max\" = 30 WHERE LR = 1 AND CNI = 2");
    auto e = editor(1);
    e->sort(true, RestrictionSort::Max);
    ASSERT_EQ(e->ingredients().size(), 2u);
    // Ingredient 2, capped at 30, ranks before ingredient 1 at 100.
    EXPECT_EQ(e->ingredients()[0].CNI, 2);
    e->sort(false, RestrictionSort::Max);  // an empty maximum first
    EXPECT_EQ(e->nutrients()[0].CNI, 2);
}

TEST_F(FormulaEditorTest, FactoringScalesTheOtherLimitsByTheEditedProportions) {
    struct Case {
        const char* oldMinMax;  // the edited row (Proteína) before: Min, Max
        std::optional<double> newMin, newMax;
        const char* others;  // Fibra and Energía after
    } cases[] = {
        // min 20 → 15 (×0.75), max 40 → 20 (×0.5)
        {"20, 40", 15, 20, "3:1.5000/2.5000|4:75.0000/null"},
        // old minimum empty (0): the minima stay; max 40 → 80 (×2)
        {"0, 40", 10, 80, "3:2.0000/10.0000|4:100.0000/null"},
        // maximum emptied: the maxima stay
        {"20, 40", 10, std::nullopt, "3:1.0000/5.0000|4:50.0000/null"},
        // minimum set to 0: the other minima stay, they are not zeroed
        {"20, 40", 0, 20, "3:2.0000/2.5000|4:100.0000/null"},
    };
    // A fourth nutrient gives the cases an unbounded maximum to check, shown as code 4 in the
    // expected strings.
    db.exec("INSERT INTO Nut (Nombre, Unidad, Tipo, Orden) VALUES ('Energía', 'kcal', 0, 4)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldMinMax);
        // Each case rebuilds formula 1's nutrient rows so it starts from its own old protein
        // bounds: fibre at 2/5 and nutrient 4 at 100/null.
        db.exec(
            "DELETE FROM RNu WHERE LR = 1;"
            "INSERT INTO RNu (LR, CNI, Min, Max) VALUES (1, 2, " +
            std::string(c.oldMinMax) + "), (1, 3, 2, 5), (1, 4, 100, NULL);");
        auto e = editor(1);
        e->nutrientDialog = [&](const std::string&, std::optional<double>, std::optional<double>) {
            return std::optional<std::pair<std::optional<double>, std::optional<double>>>(
                {c.newMin, c.newMax});
        };
        // Row 0 is the protein row being edited. The others scale by new/old per side: in the
        // first case fibre goes 2×0.75 = 1.5 and 5×0.5 = 2.5.
        e->factor(0);
        EXPECT_EQ(text("SELECT CNI || ':' || printf('%.4f', \"Min\") || '/' || "
                       "iif(\"Max\" IS NULL, 'null', printf('%.4f', \"Max\")) AS x FROM RNu "
                       "WHERE LR = 1 AND CNI <> 2 ORDER BY CNI"),
                  c.others);
    }
}

// Saving the ration as an ingredient creates code 3 in the formula's group. Its values come from
// the last run, or from the last batch once one exists.
TEST_F(FormulaEditorTest, SavedAsIngredientCarriesTheRationContent) {
    auto e = editor(1);
    MemoryReportDocument doc;
    e->run(doc);
    e->saveIngredientDialog = [](const std::string& name, int rounding) {
        EXPECT_EQ(name, "Inicio");
        EXPECT_EQ(rounding, 0);
        return std::optional<std::pair<std::string, int>>({"Inicio molido", 1});
    };
    ASSERT_TRUE(e->saveAsIngredient());
    EXPECT_EQ(text("SELECT Codigo || ':' || Nombre || ':' || Redondeo AS x FROM Ins "
                   "WHERE Codigo = 3"),
              "3:Inicio molido:1");
    // Nutrient 1 holds prices in Val, as the price test below shows; the new ingredient gets 0
    // there, protein 20 and fibre 3.3333.
    EXPECT_EQ(text("SELECT CNI AS x FROM EI WHERE Cat = 1 AND CNI = 3"), "3");
    // Protein of the ration is 20 %; fibre 2·2/3 + 6·1/3.
    EXPECT_EQ(text("SELECT Nut || '=' || printf('%.4f', Valor) AS x FROM Val WHERE Ins = 3 "
                   "ORDER BY Nut"),
              "1=0.0000|2=20.0000|3=3.3333");

    // After a batch with its content, the new ingredient is the batch as it will be mixed: a
    // 10 kg batch of whole kilograms is not the ration's exact two thirds.
    {
        // A 10 kg batch with every row's Red set to 0. writeReport returns an empty string on
        // success and leaves LastBatch set on the mix.
        BatchSession batch(*e->mix(), *dm);
        for (BatchRow& r : batch.table().rows) r.Red = 0;
        ASSERT_EQ(batch.writeReport(10, "10", BatchBasis::AsFed, true), "");
    }
    ASSERT_TRUE(e->mix()->LastBatch());
    e->saveIngredientDialog = [](const std::string&, int) {
        return std::optional<std::pair<std::string, int>>({"Lote molido", 0});
    };
    ASSERT_TRUE(e->saveAsIngredient());
    const std::string code = text("SELECT Codigo AS x FROM Ins WHERE Nombre = 'Lote molido'");
    double protein = -1;
    // The protein in the batch's content table is the figure the second saved ingredient must
    // carry.
    for (const ContentRecord& r : e->mix()->LastBatch()->table)
        if (r.Codigo == 2) protein = r.Valor;
    EXPECT_NE(protein, 20.0);  // the batch's, not the ration's
    EXPECT_EQ(text("SELECT printf('%.4f', Valor) AS x FROM Val WHERE Nut = 2 AND Ins = " + code),
              formatText("%.4f", {protein}));
}

// Insertion offers only group members without a restriction in this formula. Trigo joins group 1
// and Avena does not, and the fibre restriction is removed so nutrient 3 becomes unrestricted.
TEST_F(FormulaEditorTest, InsertingOffersTheGroupsUnrestrictedItemsAndOpensTheirDialogs) {
    db.exec(
        "INSERT INTO Ins (Nombre, Redondeo) VALUES ('Trigo', '0'), ('Avena', '0');"
        "INSERT INTO EI (Cat, CNI) VALUES (1, 3);"  // Avena is not in the group
        "DELETE FROM RNu WHERE LR = 1 AND CNI = 3;");
    auto e = editor(1);
    std::vector<int> offered;
    e->choiceDialog = [&](const ChoiceSpec&, const std::vector<Candidate>& list) {
        offered.clear();
        for (const Candidate& c : list) offered.push_back(c.code);
        return offered;
    };
    std::vector<std::string> edited;
    e->ingredientDialog = [&](const std::string& name, double min, double max, double) {
        edited.push_back(name);
        EXPECT_EQ(min, 0);
        EXPECT_EQ(max, 100);
        return std::optional<std::pair<double, double>>({5.0, 15.0});
    };
    // Only Trigo (3) is offered. Its dialog opens at 0..100, and the answer 5/15 is stored.
    e->insertIngredients();
    EXPECT_EQ(offered, std::vector<int>{3});
    EXPECT_EQ(edited, std::vector<std::string>{"Trigo"});
    EXPECT_EQ(text("SELECT printf('%.4f/%.4f', \"Min\", \"Max\") AS x FROM RIn WHERE LR = 1 "
                   "AND CNI = 3"),
              "5.0000/15.0000");
    // A new nutrient row has no maximum; the dialog cancelled keeps it so.
    e->nutrientDialog = [](const std::string&, std::optional<double>, std::optional<double> max) {
        EXPECT_FALSE(max);
        return std::optional<std::pair<std::optional<double>, std::optional<double>>>();
    };
    // The same candidate list serves nutrients: nutrient 3 is the only one offered. The cancelled
    // dialog still leaves its row, with no maximum.
    e->insertNutrients();
    EXPECT_EQ(offered, std::vector<int>{3});
    EXPECT_EQ(text("SELECT iif(\"Max\" IS NULL, 'null', \"Max\") AS x FROM RNu WHERE LR = 1 "
                   "AND CNI = 3"),
              "null");
    // Deleting nutrient row 1, the fibre row just added, leaves only protein.
    e->deleteRow(false, 1);
    EXPECT_EQ(text("SELECT CNI AS x FROM RNu WHERE LR = 1"), "2");
}

// Soya's price row is removed, so its dialog starts from 0 and the answer inserts a row. Maize
// starts from its stored 3, and the answer updates that row.
TEST_F(FormulaEditorTest, ChangingAPriceInsertsOrUpdatesTheValue) {
    db.exec("DELETE FROM Val WHERE Ins = 2 AND Nut = 1");
    auto e = editor(1);
    std::vector<double> started;
    e->valueDialog = [&](const ValueEntry& v) {
        started.push_back(v.value);
        return std::optional<ValueAnswer>(ValueAnswer{4.5, 0});
    };
    e->changePrice(1);  // Soya: no price yet
    e->changePrice(0);  // Maíz: 3
    EXPECT_EQ(started, (std::vector<double>{0.0, 3.0}));
    EXPECT_EQ(text("SELECT Ins || '=' || Valor AS x FROM Val WHERE Nut = 1 ORDER BY Ins"),
              "1=4.5|2=4.5");
    // changePrice() takes a row of the grid, while price() takes the ingredient code (2 for Soya).
    EXPECT_EQ(e->price(2), Fixed4::fromDouble(4.5));
}

// Every change that reaches the table or the prices makes the shown results stale until the next
// run. Re-reading unchanged data, sorting or a refused post does not.
TEST_F(FormulaEditorTest, ResultsAreOutOfDateAfterEveryChangeUntilTheNextRun) {
    struct Case {
        const char* change;
        std::function<void(FormulaEditor&, Database&)> make;
        bool stale;
    };
    const std::vector<Case> cases = {
        {"a nutrient's limit", [](FormulaEditor& e, Database&) { e.postNutrient(2, 21, {}); },
         true},
        {"an ingredient's limit", [](FormulaEditor& e, Database&) { e.postIngredient(1, 0, 90); },
         true},
        {"a refused limit (nothing stored)",
         [](FormulaEditor& e, Database&) { e.postIngredient(1, 90, 10); }, false},
        {"a deleted restriction", [](FormulaEditor& e, Database&) { e.deleteRow(false, 1); }, true},
        {"restrictions copied from another formula",
         [](FormulaEditor& e, Database&) {
             e.formulaChooser = [](const std::vector<FormulaChoice>&) { return 2; };
             e.copyRestrictions(false);
         },
         true},
        {"its own price changed",
         [](FormulaEditor& e, Database&) {
             e.valueDialog = [](const ValueEntry&) {
                 return std::optional<ValueAnswer>(ValueAnswer{9.25, 0});
             };
             e.changePrice(0);
         },
         true},
        {"a price changed in another window",
         [](FormulaEditor& e, Database& db) {
             db.exec("UPDATE Val SET Valor = 7 WHERE Ins = 2 AND Nut = 1");
             e.reload();
         },
         true},
        {"nothing changed, only re-read", [](FormulaEditor& e, Database&) { e.reload(); }, false},
        {"sorted", [](FormulaEditor& e, Database&) { e.sort(true, RestrictionSort::Name); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // The price is put back to 3 because one case changes maize's price, which would carry
        // over into the next case.
        db.exec("UPDATE Val SET Valor = 3 WHERE Ins = 1 AND Nut = 1");
        auto e = editor(1);
        EXPECT_FALSE(e->resultsStale());
        MemoryReportDocument doc;
        e->run(doc);
        ASSERT_FALSE(e->resultsStale());
        c.make(*e, db);
        EXPECT_EQ(e->resultsStale(), c.stale);
        e->run(doc);
        EXPECT_FALSE(e->resultsStale());
        // Refused or failing cases open error dialogs; clearing them keeps cases apart.
        dialogs.errors.clear();
    }
}

// notifyLists() posts exactly one request to the sink, carrying the two values 17 and 4.
TEST_F(FormulaEditorTest, ClosingTellsTheFormulasList) {
    auto e = editor(1);
    e->notifyLists();
    ASSERT_EQ(sink.posted.size(), 1u);
    EXPECT_EQ(sink.posted[0], (RecordingSink::Request{17, 4}));
}

}  // namespace vexa::test
