/*
 * Reads and writes batch groups (LOTES), the diets in them (DIETAS) and the diet lines (DETDIE),
 * plus the ingredient prices, price items and ingredient types used to total them. Readers take a
 * Database and turn each row into a plain struct through small row helpers. Writers take the Tdm,
 * check their input and the rows they touch before opening a Transaction, write, and finish
 * through done(), which commits and then calls dm.onModified. A failed check throws
 * std::invalid_argument before anything is written, and diet weights and line kilos pass through
 * Fixed4 so they are stored with 4 decimals.
 */
#include "store/batch_groups.h"

#include "engine/batch_preparation.h"
#include "engine/fixed4.h"
#include "engine/utf8.h"
#include "store/tdm.h"

#include <cctype>
#include <cmath>
#include <stdexcept>

namespace vexa {

namespace {

// The rounding exponent as the ingredient catalogue keeps it (text of up to 2 characters);
// empty or not a whole number: the finest step.
int roundingOf(const std::string& text) {
    // Surrounding spaces are ignored, then an optional sign and at least one digit must follow: "
    // 2" gives 2 and "-1" gives -1, while "", "+" or "1a" give -4.
    size_t a = text.find_first_not_of(' ');
    if (a == std::string::npos) return -4;
    size_t b = text.find_last_not_of(' ');
    const std::string t = text.substr(a, b - a + 1);
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return -4;
    for (size_t k = i; k < t.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(t[k]))) return -4;
    const int r = std::stoi(t);
    // Only -4..4 is kept, so "7" or "-9" fall back to -4 like unreadable text.
    return r < -4 || r > 4 ? -4 : r;
}

// Round trip through Fixed4, so a computed kg carries no more than the stored 4 decimals before it
// is compared or written.
double kg4(double v) {
    return Fixed4::fromDouble(v).toDouble();
}

std::string groupName(const std::string& nombre) {
    // The name is cut to 30 characters first and only then checked, so a name made only of spaces
    // is refused whatever its length.
    std::string n = utf8Left(nombre, 30);
    if (n.find_first_not_of(' ') == std::string::npos)
        throw std::invalid_argument("Escriba el nombre del lote.");
    return n;
}

// Called before the transaction opens, so a missing group throws with nothing begun.
void requireGroup(Database& db, int32_t lote) {
    if (!FindBatchGroup(db, lote))
        throw std::invalid_argument("El lote " + std::to_string(lote) + " ya no existe.");
}

DietRow requireDiet(Database& db, int32_t die) {
    std::optional<DietRow> d = FindDiet(db, die);
    if (!d) throw std::invalid_argument("La dieta " + std::to_string(die) + " ya no existe.");
    return *d;
}

// A NULL Precio leaves the optional empty while a stored 0 comes back as 0; BatchGroupPriceItem
// treats both as no own price item.
BatchGroupRow groupRow(const Statement& q) {
    BatchGroupRow r;
    r.Codigo = q.getInt("Codigo");
    r.Nombre = q.getText("Nombre");
    if (!q.isNull("Precio")) r.Precio = q.getInt("Precio");
    r.Fecha = q.getDateTime(q.columnIndex("Fecha"));
    return r;
}

DietRow dietRow(const Statement& q) {
    DietRow r;
    r.Codigo = q.getInt("Codigo");
    r.Nombre = q.getText("Nombre");
    r.Fecha = q.getDateTime(q.columnIndex("Fecha"));
    r.Cant = q.getDouble("Cant");
    r.LoteId = q.getInt("LoteId");
    return r;
}

// Left join: a line whose ingredient is gone from Ins still comes back, with I.Codigo NULL, which
// lineRow turns into deleted.
constexpr const char* kLineSelect =
    "Select D.Die, D.Ins, D.Valor, I.Codigo As Existe, I.Nombre, I.ItId, I.Redondeo "
    "From DETDIE D Left Join Ins I On I.Codigo = D.Ins ";

// By position (the columns of kLineSelect): a group's lines are read by the thousand.
StoredDietLine lineRow(const Statement& q) {
    StoredDietLine l;
    l.Die = q.getInt(0);
    l.Ins = q.getInt(1);
    l.Valor = q.getDouble(2);
    l.deleted = q.isNull(3);
    l.Insumo = q.getText(4);
    l.Tipo = q.getInt(5);
    // Redondeo is kept as text in Ins; roundingOf turns it into the exponent SetDietWeight rounds
    // with.
    l.Redondeo = roundingOf(q.getText(6));
    return l;
}

// Copies a diet with its lines into a group; the copy's code.
int32_t copyDietInto(Database& db, int32_t die, int32_t lote) {
    // Name, date and weight are copied in SQL with only LoteId replaced; lastInsertRowId right
    // after gives the new diet's code, which the lines copy needs as its Die.
    Statement d = db.prepare(
        "INSERT INTO DIETAS (Nombre, Fecha, Cant, LoteId) Select Nombre, Fecha, Cant, :Lote "
        "From DIETAS Where Codigo = :Die");
    d.bind("Lote", lote).bind("Die", die);
    d.execute();
    const auto copy = static_cast<int32_t>(db.lastInsertRowId());
    Statement l = db.prepare(
        "INSERT INTO DETDIE (Die, Ins, Valor) Select :Copy, Ins, Valor From DETDIE Where Die = "
        ":Die");
    l.bind("Copy", copy).bind("Die", die);
    l.execute();
    return copy;
}

// Lines go first, then the diet, so no DETDIE row is left naming a diet that was just removed; the
// caller holds the transaction.
void deleteDietRows(Database& db, int32_t die) {
    Statement l = db.prepare("DELETE FROM DETDIE Where Die = :Die");
    l.bind("Die", die);
    l.execute();
    Statement d = db.prepare("DELETE FROM DIETAS Where Codigo = :Die");
    d.bind("Die", die);
    d.execute();
}

// Commit comes first so onModified runs only for a change that was written; if commit throws,
// nobody is told.
void done(Tdm& dm, Transaction& tx) {
    tx.commit();
    if (dm.onModified) dm.onModified();
}

}  // namespace

std::vector<BatchGroup> ListBatchGroups(Database& db) {
    std::vector<BatchGroup> out;
    Statement q = db.prepare("Select Codigo, Nombre From Lotes Order By Nombre COLLATE NOMBRES");
    while (q.step()) out.push_back({q.getInt("Codigo"), q.getText("Nombre")});
    return out;
}

int32_t SendDiet(Tdm& dm, const DietToSend& diet) {
    Database& db = dm.db();
    Transaction tx(db);
    // With no LoteId a group is created first and its new code replaces the 0 taken here; the diet
    // is then filed under it within the same transaction.
    int32_t lote = diet.LoteId.value_or(0);
    if (!diet.LoteId) {
        Statement s =
            db.prepare("INSERT INTO LOTES (NOMBRE, PRECIO, FECHA) VALUES (:_N, :_P, :_F)");
        // Precio 0 leaves the new group on the workspace's default price item.
        s.bind("_N", utf8Left(diet.NewGroupName, 30)).bind("_P", int32_t{0}).bind("_F", diet.Now);
        s.step();
        lote = static_cast<int32_t>(db.lastInsertRowId());
    }
    Statement d = db.prepare(
        "INSERT INTO DIETAS (Nombre, Fecha, Cant, LoteId) VALUES (:Nombre, :Fecha, :Cant, "
        ":LoteId)");
    // The name is cut to 30 characters and Cant is written as given, while each line's Valor is
    // brought to 4 decimals below.
    d.bind("Nombre", utf8Left(diet.Nombre, 30))
        .bind("Fecha", diet.Fecha)
        .bind("Cant", diet.Cant)
        .bind("LoteId", lote);
    d.step();
    const auto die = static_cast<int32_t>(db.lastInsertRowId());
    Statement l = db.prepare("INSERT INTO DETDIE (Die, Ins, Valor) VALUES (:Die, :Ins, :Valor)");
    // One prepared statement serves every line; reset before each bind clears the previous step.
    // An empty Lines leaves a diet with no lines.
    for (const DietLine& line : diet.Lines) {
        l.reset();
        l.bind("Die", die)
            .bind("Ins", line.Ins)
            .bind("Valor", Fixed4::fromDouble(line.Valor).toDouble());
        l.step();
    }
    tx.commit();
    if (dm.onModified) dm.onModified();
    return die;
}

std::vector<BatchGroupRow> ListBatchGroupRows(Database& db) {
    std::vector<BatchGroupRow> out;
    // Codigo breaks ties, so two groups with the same name keep a fixed order.
    Statement q = db.prepare(
        "Select Codigo, Nombre, Precio, Fecha From LOTES Order By Nombre COLLATE NOMBRES, "
        "Codigo");
    while (q.step()) out.push_back(groupRow(q));
    return out;
}

std::optional<BatchGroupRow> FindBatchGroup(Database& db, int32_t lote) {
    Statement q =
        db.prepare("Select Codigo, Nombre, Precio, Fecha From LOTES Where Codigo = :Lote");
    q.bind("Lote", lote);
    if (!q.step()) return std::nullopt;
    return groupRow(q);
}

std::vector<DietRow> ListDiets(Database& db, int32_t lote) {
    std::vector<DietRow> out;
    Statement q = db.prepare(
        "Select Codigo, Nombre, Fecha, Cant, LoteId From DIETAS Where LoteId = :Lote "
        "Order By Nombre COLLATE NOMBRES, Codigo");
    q.bind("Lote", lote);
    while (q.step()) out.push_back(dietRow(q));
    return out;
}

std::optional<DietRow> FindDiet(Database& db, int32_t die) {
    Statement q =
        db.prepare("Select Codigo, Nombre, Fecha, Cant, LoteId From DIETAS Where Codigo = :Die");
    q.bind("Die", die);
    if (!q.step()) return std::nullopt;
    return dietRow(q);
}

std::vector<StoredDietLine> ListDietLines(Database& db, int32_t die) {
    std::vector<StoredDietLine> out;
    Statement q = db.prepare(std::string(kLineSelect) +
                             "Where D.Die = :Die Order By I.Nombre COLLATE NOMBRES, D.Ins");
    q.bind("Die", die);
    while (q.step()) out.push_back(lineRow(q));
    return out;
}

std::vector<StoredDietLine> ListGroupLines(Database& db, int32_t lote) {
    std::vector<StoredDietLine> out;
    // Lines come diet by diet and, within a diet, by ingredient code, so a caller can total per
    // diet by watching Die change.
    Statement q = db.prepare(std::string(kLineSelect) +
                             "Where D.Die In (Select Codigo From DIETAS Where LoteId = :Lote) "
                             "Order By D.Die, D.Ins");
    q.bind("Lote", lote);
    while (q.step()) out.push_back(lineRow(q));
    return out;
}

std::unordered_map<int32_t, double> IngredientPrices(Database& db, int32_t priceItem) {
    std::unordered_map<int32_t, double> out;
    // NULL values are filtered out, so an ingredient without a price is missing from the map
    // rather than 0.
    Statement q = db.prepare("Select Ins, Valor From Val Where Nut = :Nut And Valor Is Not Null");
    q.bind("Nut", priceItem);
    while (q.step()) out[q.getInt(0)] = q.getDouble(1);
    return out;
}

PriceItem BatchGroupPriceItem(Database& db, const TDBDef& def, std::optional<int32_t> own) {
    // A code of 0 means none and gives nullopt; any other code gives nullopt only when Nut has no
    // such row.
    auto find = [&db](int32_t code) -> std::optional<PriceItem> {
        Statement q = db.prepare("Select Nombre, Unidad From Nut Where Codigo = :Nut");
        q.bind("Nut", code);
        if (code == 0 || !q.step()) return std::nullopt;
        return PriceItem{code, q.getText(0), q.getText(1), false};
    };
    // The group's own item wins when it is non-zero and still present in Nut.
    if (own && *own != 0) {
        if (std::optional<PriceItem> p = find(*own)) return *p;
    }
    // Otherwise the workspace default def.Precio is used, or an empty PriceItem with Codigo 0 when
    // that is 0 or gone too. fellBack is set whenever a non-zero own item was asked for: own 7
    // missing with default 3 gives item 3 with fellBack true, while own empty or 0 gives the
    // default with fellBack false.
    PriceItem p = find(def.Precio).value_or(PriceItem{});
    p.fellBack = own && *own != 0;
    return p;
}

std::vector<BatchGroup> ListPriceItems(Database& db) {
    std::vector<BatchGroup> out;
    Statement q =
        db.prepare("Select Codigo, Nombre From Nut Where Tipo = 1 Order By Nombre COLLATE NOMBRES");
    while (q.step()) out.push_back({q.getInt(0), q.getText(1)});
    return out;
}

std::vector<IngredientType> ListIngredientTypes(Database& db) {
    std::vector<IngredientType> out;
    Statement q = db.prepare("Select Codigo, Nombre From TI Order By Codigo");
    while (q.step()) out.push_back({q.getInt(0), q.getText(1)});
    return out;
}

int32_t CreateBatchGroup(Tdm& dm, const std::string& nombre, std::optional<int32_t> precio,
                         DateTime now) {
    Database& db = dm.db();
    // Checked before the transaction, so a blank name throws with nothing written; an empty precio
    // is stored as 0.
    const std::string n = groupName(nombre);
    Transaction tx(db);
    Statement s = db.prepare("INSERT INTO LOTES (NOMBRE, PRECIO, FECHA) VALUES (:_N, :_P, :_F)");
    s.bind("_N", n).bind("_P", precio.value_or(0)).bind("_F", now);
    s.execute();
    const auto lote = static_cast<int32_t>(db.lastInsertRowId());
    done(dm, tx);
    return lote;
}

void RenameBatchGroup(Tdm& dm, int32_t lote, const std::string& nombre) {
    Database& db = dm.db();
    const std::string n = groupName(nombre);
    requireGroup(db, lote);
    Transaction tx(db);
    Statement s = db.prepare("UPDATE LOTES SET Nombre = :N Where Codigo = :Lote");
    s.bind("N", n).bind("Lote", lote);
    s.execute();
    done(dm, tx);
}

void SetBatchGroupPrice(Tdm& dm, int32_t lote, std::optional<int32_t> precio) {
    Database& db = dm.db();
    requireGroup(db, lote);
    Transaction tx(db);
    Statement s = db.prepare("UPDATE LOTES SET Precio = :P Where Codigo = :Lote");
    // Clearing the price stores 0, not NULL; readers then get Precio 0, which still means the
    // default item.
    s.bind("P", precio.value_or(0)).bind("Lote", lote);
    s.execute();
    done(dm, tx);
}

void DeleteBatchGroup(Tdm& dm, int32_t lote) {
    Database& db = dm.db();
    Transaction tx(db);
    // Lines, then diets, then the group: the lines are found through DIETAS.LoteId, so they must
    // go while those diet rows still exist.
    Statement l = db.prepare(
        "DELETE FROM DETDIE Where Die In (Select Codigo From DIETAS Where LoteId = :Lote)");
    l.bind("Lote", lote);
    l.execute();
    Statement d = db.prepare("DELETE FROM DIETAS Where LoteId = :Lote");
    d.bind("Lote", lote);
    d.execute();
    Statement g = db.prepare("DELETE FROM LOTES Where Codigo = :Lote");
    g.bind("Lote", lote);
    g.execute();
    done(dm, tx);
}

int32_t CopyBatchGroup(Tdm& dm, int32_t lote, const std::string& nombre, DateTime now) {
    Database& db = dm.db();
    const std::string n = groupName(nombre);
    // The source row is read for its price; the new group keeps that price but takes now as its
    // date.
    std::optional<BatchGroupRow> from = FindBatchGroup(db, lote);
    if (!from) requireGroup(db, lote);
    Transaction tx(db);
    Statement s = db.prepare("INSERT INTO LOTES (NOMBRE, PRECIO, FECHA) VALUES (:_N, :_P, :_F)");
    s.bind("_N", n).bind("_P", from->Precio.value_or(0)).bind("_F", now);
    s.execute();
    const auto copy = static_cast<int32_t>(db.lastInsertRowId());
    // Diets are listed inside the transaction, before any copy is made, and each is copied with
    // its lines under the new group's code; a group without diets yields an empty copy.
    for (const DietRow& d : ListDiets(db, lote)) copyDietInto(db, d.Codigo, copy);
    done(dm, tx);
    return copy;
}

void RenameDiet(Tdm& dm, int32_t die, const std::string& nombre) {
    Database& db = dm.db();
    requireDiet(db, die);
    const std::string n = utf8Left(nombre, 30);
    if (n.find_first_not_of(' ') == std::string::npos)
        throw std::invalid_argument("Escriba el nombre de la dieta.");
    Transaction tx(db);
    Statement s = db.prepare("UPDATE DIETAS SET Nombre = :N Where Codigo = :Die");
    s.bind("N", n).bind("Die", die);
    s.execute();
    done(dm, tx);
}

void SetDietWeight(Tdm& dm, int32_t die, double kg) {
    Database& db = dm.db();
    // Written as !(kg > 0) so NaN is refused as well; infinities are refused by isfinite.
    if (!(kg > 0) || !std::isfinite(kg))
        throw std::invalid_argument("El peso de la dieta debe ser mayor que cero.");
    const DietRow diet = requireDiet(db, die);
    const std::vector<StoredDietLine> lines = ListDietLines(db, die);
    // The lines scale from the weight the diet says it has; a diet without one (sent by an
    // older program) scales from the sum of its lines.
    double from = diet.Cant;
    // A Cant of 0 or less counts as no weight, and from becomes the sum of the lines: lines of 60
    // and 40 give 100.
    if (!(from > 0)) {
        from = 0;
        for (const StoredDietLine& l : lines) from += l.Valor;
    }
    // A diet whose lines sum to 0 cannot be scaled and is refused before anything is written.
    if (!(from > 0)) throw std::invalid_argument("La dieta no tiene insumos con peso.");
    // Scale factor: with from 100 and kg 250 it is 2.5, so a 60 kg line becomes 150 before
    // rounding to its step.
    const double f = kg / from;
    Transaction tx(db);
    Statement u = db.prepare("UPDATE DETDIE SET Valor = :V Where Die = :Die And Ins = :Ins");
    for (const StoredDietLine& l : lines) {
        u.reset();
        // Each line is rounded to its ingredient's step and then to 4 decimals, so the rounded
        // lines need not add up exactly to kg.
        u.bind("V", kg4(RoundToStep(l.Valor * f, l.Redondeo))).bind("Die", die).bind("Ins", l.Ins);
        u.execute();
    }
    Statement d = db.prepare("UPDATE DIETAS SET Cant = :C Where Codigo = :Die");
    // The diet's weight is set to kg itself, not to the sum of the rounded lines.
    d.bind("C", kg4(kg)).bind("Die", die);
    d.execute();
    done(dm, tx);
}

void SetDietLineKg(Tdm& dm, int32_t die, int32_t ins, double kg) {
    Database& db = dm.db();
    // 0 kg is allowed and keeps the line with no weight; NaN fails the >= test.
    if (!(kg >= 0) || !std::isfinite(kg))
        throw std::invalid_argument("Los kilos de un insumo no pueden ser negativos.");
    const DietRow diet = requireDiet(db, die);
    double old = 0;
    bool found = false;
    // old is the line's current kg, which the new weight is computed from.
    for (const StoredDietLine& l : ListDietLines(db, die))
        if (l.Ins == ins) old = l.Valor, found = true;
    if (!found) throw std::invalid_argument("La dieta ya no tiene ese insumo.");
    const double v = kg4(kg);
    // The weight moves by the line's change: Cant 100 with a line going from 30 to 45 gives 115.
    // The result is taken to 4 decimals and must stay above 0, so lowering a line can be refused.
    const double weight = kg4(diet.Cant + (v - old));
    if (!(weight > 0)) throw std::invalid_argument("El peso de la dieta debe ser mayor que cero.");
    Transaction tx(db);
    Statement u = db.prepare("UPDATE DETDIE SET Valor = :V Where Die = :Die And Ins = :Ins");
    u.bind("V", v).bind("Die", die).bind("Ins", ins);
    u.execute();
    Statement d = db.prepare("UPDATE DIETAS SET Cant = :C Where Codigo = :Die");
    d.bind("C", weight).bind("Die", die);
    d.execute();
    done(dm, tx);
}

void MoveDiet(Tdm& dm, int32_t die, int32_t lote) {
    Database& db = dm.db();
    // Both rows are checked first, so a missing diet or group throws std::invalid_argument instead
    // of running an update that matches nothing.
    requireDiet(db, die);
    requireGroup(db, lote);
    Transaction tx(db);
    Statement s = db.prepare("UPDATE DIETAS SET LoteId = :Lote Where Codigo = :Die");
    s.bind("Lote", lote).bind("Die", die);
    s.execute();
    done(dm, tx);
}

int32_t CopyDiet(Tdm& dm, int32_t die, int32_t lote) {
    Database& db = dm.db();
    requireDiet(db, die);
    requireGroup(db, lote);
    Transaction tx(db);
    const int32_t copy = copyDietInto(db, die, lote);
    done(dm, tx);
    return copy;
}

void DeleteDiet(Tdm& dm, int32_t die) {
    Database& db = dm.db();
    Transaction tx(db);
    deleteDietRows(db, die);
    done(dm, tx);
}

}  // namespace vexa
