/*
 * Builds the "Insumos" table from a catalog: one row per ingredient with its code as a number, its
 * name, and one column per nutrient in catalog order, left empty where no value is stored;
 * ExportTemplate writes it as XLSX.
 */
#include "importer/template_export.h"

namespace vexa::importer {

SheetTable CatalogTemplate(const CatalogSnapshot& catalog) {
    SheetTable t{"Insumos", {"Código", "Nombre"}, {}};
    for (const CatalogNutrient& n : catalog.nutrients) t.titles.push_back(n.Nombre);
    for (const CatalogIngredient& i : catalog.ingredients) {
        std::vector<SheetCell> row{double(i.Codigo), i.Nombre};
        for (const CatalogNutrient& n : catalog.nutrients) {
            auto it = catalog.values.find({i.Codigo, n.Codigo});
            row.push_back(it == catalog.values.end() ? SheetCell() : SheetCell(it->second));
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

std::string ExportTemplate(const std::filesystem::path& file, const CatalogSnapshot& catalog) {
    return WriteXlsx(file, {CatalogTemplate(catalog)});
}

}  // namespace vexa::importer
