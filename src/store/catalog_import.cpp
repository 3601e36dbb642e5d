/*
 * Reads a workspace's whole catalogue into memory and writes an import into it in one transaction.
 * LoadCatalogSnapshot returns ingredients and nutrients by code and every non-NULL value keyed by
 * (ingredient, nutrient). ApplyCatalogImport inserts the new nutrients and then the new
 * ingredients, collecting their codes so that values can name them by negative index. It then
 * upserts the values, fills 0 into every still empty cell of a new row or column, commits and
 * calls dm.onModified.
 */
#include "store/catalog_import.h"

#include "engine/fixed4.h"
#include "engine/utf8.h"
#include "store/tdm.h"

namespace vexa {

CatalogSnapshot LoadCatalogSnapshot(Database& db) {
    CatalogSnapshot s;
    Statement i = db.prepare("Select Codigo, Nombre From Ins Order By Codigo");
    while (i.step()) s.ingredients.push_back({i.getInt(0), i.getText(1)});
    Statement n = db.prepare("Select Codigo, Nombre, Unidad, Tipo From Nut Order By Codigo");
    while (n.step()) s.nutrients.push_back({n.getInt(0), n.getText(1), n.getText(2), n.getInt(3)});
    Statement v = db.prepare("Select Ins, Nut, Valor From Val Where Valor Is Not Null");
    while (v.step()) s.values[{v.getInt(0), v.getInt(1)}] = v.getDouble(2);
    return s;
}

CatalogImportResult ApplyCatalogImport(Tdm& dm, const CatalogImport& import) {
    Database& db = dm.db();
    CatalogImportResult r;
    Transaction tx(db);
    {
        // New nutrients are appended after the highest Orden: with a maximum of 12, two new ones
        // get 13 and 14, and an empty Nut starts at 1.
        Statement order = db.prepare("Select Coalesce(Max(Orden), 0) From Nut");
        order.step();
        int32_t next = order.getInt(0);
        Statement s = db.prepare(
            "INSERT INTO Nut (Nombre, Unidad, ItId, Tipo, Orden) "
            "VALUES (:Nombre, :Unidad, 0, :Tipo, :Orden)");
        for (const CatalogNutrient& n : import.newNutrients) {
            s.reset();
            s.bind("Nombre", utf8Left(n.Nombre, 25))
                .bind("Unidad", utf8Left(n.Unidad, 12))
                .bind("Tipo", n.Tipo)
                .bind("Orden", ++next);
            s.execute();
            r.nutrientCodes.push_back(static_cast<int32_t>(db.lastInsertRowId()));
        }
    }
    {
        Statement s =
            db.prepare("INSERT INTO Ins (Nombre, Redondeo, ItId) VALUES (:Nombre, '', 0)");
        for (const std::string& name : import.newIngredients) {
            s.reset();
            s.bind("Nombre", utf8Left(name, 25));
            s.execute();
            r.ingredientCodes.push_back(static_cast<int32_t>(db.lastInsertRowId()));
        }
    }
    auto code = [](int32_t ref, const std::vector<int32_t>& created) {
        // -1 maps to created[0] and -2 to created[1]; 0 or an index past the new items makes at()
        // throw std::out_of_range before commit, so nothing is kept.
        return ref > 0 ? ref : created.at(size_t(-ref - 1));
    };
    {
        Statement s = db.prepare(
            "INSERT INTO Val (Ins, Nut, Valor) VALUES (:Ins, :Nut, :Valor) "
            "ON CONFLICT (Ins, Nut) DO UPDATE SET Valor = excluded.Valor");
        for (const CatalogValueWrite& w : import.values) {
            s.reset();
            s.bind("Ins", code(w.ingredient, r.ingredientCodes))
                .bind("Nut", code(w.nutrient, r.nutrientCodes))
                .bind("Valor", Fixed4::fromDouble(w.value).toDouble());
            s.execute();
            ++r.valuesWritten;
        }
    }
    // The rest of a new row or column is 0, as the catalogue windows make them.
    for (int32_t nut : r.nutrientCodes) {
        // Runs after the values, so INSERT OR IGNORE keeps the imported ones; the new ingredients
        // are already in Ins, so their cells in a new column are filled here too.
        Statement s = db.prepare(
            "INSERT OR IGNORE INTO Val (Ins, Nut, Valor) SELECT Codigo, :Nut, 0 FROM Ins");
        s.bind("Nut", nut);
        s.execute();
    }
    for (int32_t ins : r.ingredientCodes) {
        Statement s = db.prepare(
            "INSERT OR IGNORE INTO Val (Ins, Nut, Valor) SELECT :Ins, Codigo, 0 FROM Nut");
        s.bind("Ins", ins);
        s.execute();
    }
    tx.commit();
    if (dm.onModified) dm.onModified();
    return r;
}

}  // namespace vexa
