// Our own "Listado de base de datos" (written by libxlsxwriter) read back by the data
// converter: nutrients as rows under a merged title, a row of units, every ingredient a
// column; importing it into the workspace it came from changes nothing.
#include "../../store/sample_fixture.h"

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

}  // namespace
}  // namespace vexa
