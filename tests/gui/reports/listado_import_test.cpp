// Our own "Listado de base de datos" (written by libxlsxwriter) read back by the data
// converter: nutrients as rows under a merged title, a row of units, every ingredient a
// column; importing it into the workspace it came from changes nothing. The value windows'
// "Exportar a MS Excel" comes back the same way, to the item it was exported from.
#include "../../store/sample_fixture.h"
#include "../scripted_dialogs.h"

#include "catalog/value_windows.h"
#include "reports/grid_export.h"
#include "store/catalog_queries.h"

#include "importer/import_plan.h"
#include "importer/spreadsheet.h"
#include "reports/listado_export.h"
#include "store/catalog_report.h"

#include <QDateTime>
#include <QTemporaryDir>

namespace vexa {
namespace {

TEST(ListadoImport, OurOwnListingImportsBackWithNoChange) {
    vexa::testing::SampleDatabase sample;
    const IngredientNutrientTable table = ingredientNutrientTable(
        sample.db, listIngredientsForListing(sample.db), listNutrientsForListing(sample.db));
    QTemporaryDir dir;
    const QString file =
        writeListadoWorkbook(table, "Vexa30", dir.path(), QDateTime::currentDateTime());
    const importer::Sheet sheet = importer::readSheet(file.toStdString());
    EXPECT_EQ(sheet.at(0, 0).text, "Vexa30");  // the merged title
    importer::ImportOptions o;
    o.orientation = importer::Orientation::NutrientsAsRows;
    const CatalogSnapshot catalog = LoadCatalogSnapshot(sample.db);
    const importer::ImportPlan plan = importer::PlanImport(sheet, catalog, sample.def, o);
    EXPECT_EQ(plan.matched, int(catalog.ingredients.size()));
    EXPECT_EQ(plan.created, 0);  // the row of units is not an ingredient
    EXPECT_TRUE(plan.unread.empty()) << importer::describePlan(plan);
    EXPECT_TRUE(plan.changes.empty()) << importer::describePlan(plan);
}

struct ValueWindowCase {
    bool byIngredient;  // "Ver contenido nutricional por insumo", else by nutrient
    importer::Orientation orientation;
};

TEST(ListadoImport, AValueWindowsExportImportsBackToItsItem) {
    for (const ValueWindowCase& c :
         {ValueWindowCase{true, importer::Orientation::NutrientsAsRows},
          ValueWindowCase{false, importer::Orientation::IngredientsAsRows}}) {
        SCOPED_TRACE(c.byIngredient ? "by ingredient" : "by nutrient");
        vexa::testing::SampleDatabase sample;
        test::RecordingSink sink;
        QTemporaryDir dir;
        gridExportFolder() = dir.path();
        exportOpener() = [](const QString&) { return true; };
        const CatalogSnapshot catalog = LoadCatalogSnapshot(sample.db);
        // The item: the second ingredient or nutrient in its selector.
        std::unique_ptr<ListWindow> w;
        int32_t item = 0;
        if (c.byIngredient) {
            auto* v = new IngredientValuesWindow(sample.db, *sample.dm, sink);
            v->selector()->setCurrentIndex(1);
            item = v->values().selected();
            w.reset(v);
        } else {
            auto* v = new NutrientValuesWindow(sample.db, *sample.dm, sink);
            v->selector()->setCurrentIndex(1);
            item = v->values().selected();
            w.reset(v);
        }
        ASSERT_GT(item, 0);
        const std::string itemName =
            sample.dm->NombreDe(c.byIngredient ? kNameIngredient : kNameNutrient, item);
        const QString file = w->exportToExcel();
        ASSERT_FALSE(file.isEmpty());
        const importer::Sheet sheet = importer::readSheet(file.toStdString());
        // The values' column carries the item's name; the grid keeps its own header.
        EXPECT_EQ(sheet.at(0, sheet.columns() - 1).text, itemName);
        EXPECT_NE(w->model()
                      ->headerData(int(sheet.columns()) - 1, Qt::Horizontal, Qt::DisplayRole)
                      .toString(),
                  QString::fromStdString(itemName));

        importer::ImportOptions o;
        o.orientation = c.orientation;
        importer::ImportPlan plan = importer::PlanImport(sheet, catalog, sample.def, o);
        EXPECT_EQ(plan.created, 0) << importer::describePlan(plan);
        EXPECT_TRUE(plan.unread.empty()) << importer::describePlan(plan);
        EXPECT_TRUE(plan.changes.empty()) << importer::describePlan(plan);

        // A value changed since the export is put back to the exported one, on that item.
        auto row = catalog.values.begin();
        while (row != catalog.values.end() &&
               (c.byIngredient ? row->first.first : row->first.second) != item)
            ++row;
        ASSERT_NE(row, catalog.values.end());
        CatalogSnapshot changed = catalog;
        changed.values[row->first] = row->second + 1;
        plan = importer::PlanImport(sheet, changed, sample.def, o);
        ASSERT_EQ(plan.changes.size(), 1u) << importer::describePlan(plan);
        EXPECT_EQ(plan.changes[0].ingredient, row->first.first);
        EXPECT_EQ(plan.changes[0].nutrient, row->first.second);
        EXPECT_DOUBLE_EQ(plan.changes[0].after, row->second);
        w->close();
    }
}

}  // namespace
}  // namespace vexa
