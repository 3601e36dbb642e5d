/*
 * Runs the queries of the formula editor on the formula table LR, its restriction tables RIn
 * (joined to Ins) and RNu (joined to Nut), and the value table Val. A flag chooses between the two
 * restriction tables. Each function prepares a statement, binds named parameters and copies the
 * rows into plain structs; only readFormulaRow keeps its statement cached. Table and column names
 * come only from fixed literals in tableOf and orderOf, and every value from a caller goes through
 * bind.
 */
#include "store/formula_editor_queries.h"

#include "store/sqlite_db.h"

namespace vexa {

namespace {

const char* tableOf(bool ingredients) {
    return ingredients ? "RIn" : "RNu";
}

// Code is the default: its case leaves the switch to reach R.CNI, and so does any value outside
// the listed cases.
const char* orderOf(RestrictionSort sort) {
    switch (sort) {
        case RestrictionSort::Name:
            return "Nombre";
        case RestrictionSort::Min:
            return "R.\"Min\"";
        case RestrictionSort::Max:
            return "R.\"Max\"";
        case RestrictionSort::Result:
            return "R.Resul";
        case RestrictionSort::Code:
            break;
    }
    return "R.CNI";
}

}  // namespace

// Returns the first matching row, or nullopt when no formula has the code.
std::optional<FormulaRow> readFormulaRow(Database& db, int32_t code) {
    // read at every open and every formula of a group run: kept prepared
    Statement st = db.cached(
        "Select Codigo, Precio, Cons, TCO, DefPx, Cat, Ultima, Valor, Nombre, DefCon\n"
        "From LR\nWhere Codigo = :Codigo");
    st.bind("Codigo", code);
    if (!st.step()) return std::nullopt;
    FormulaRow r;
    r.Codigo = st.getInt("Codigo");
    r.Nombre = st.getText("Nombre");
    r.Cat = st.getInt("Cat");
    r.Precio = st.getInt("Precio");
    r.Cons = st.optDouble("Cons");
    r.DefCon = st.getInt("DefCon");
    r.Ultima = st.getText("Ultima");
    r.Valor = st.optDouble("Valor");
    return r;
}

bool renameFormula(Database& db, int32_t code, const std::string& name) {
    Statement st = db.prepare("Update LR set Nombre = :Nombre where Codigo = :Codigo");
    st.bind("Nombre", name).bind("Codigo", code);
    // True only when a row changed, so an unknown code gives false.
    return st.execute() > 0;
}

std::vector<RestrictionRow> readRestrictions(Database& db, int32_t formula, bool ingredients,
                                             RestrictionSort sort) {
    // Ingredients have no unit column, so an empty Unidad is selected to give both branches the
    // same columns.
    std::string sql = ingredients
                          ? "Select R.CNI, R.\"Min\", R.\"Max\", I.Nombre, '' as Unidad, R.Resul\n"
                            "From RIn R inner join Ins I on R.CNI = I.Codigo\n"
                          : "Select R.CNI, R.\"Min\", R.\"Max\", I.Nombre, I.Unidad, R.Resul\n"
                            "From RNu R inner join Nut I on R.CNI = I.Codigo\n";
    sql += "Where R.LR = :LR\nOrder By ";
    sql += orderOf(sort);
    // CNI breaks ties, so rows with equal names or bounds come out in a fixed order. For example,
    // Max gives "Order By R."Max", R.CNI". Code already sorts by CNI and needs no tie-breaker.
    if (sort != RestrictionSort::Code) sql += ", R.CNI";
    Statement st = db.prepare(sql);
    st.bind("LR", formula);
    std::vector<RestrictionRow> rows;
    while (st.step()) {
        RestrictionRow r;
        r.CNI = st.getInt("CNI");
        r.Nombre = st.getText("Nombre");
        r.Unidad = st.getText("Unidad");
        r.Min = st.optFixed4("Min");
        r.Max = st.optFixed4("Max");
        r.Resul = st.optFixed4("Resul");
        rows.push_back(std::move(r));
    }
    return rows;
}

void updateRestriction(Database& db, bool ingredients, int32_t formula, int32_t cni,
                       std::optional<Fixed4> min, std::optional<Fixed4> max) {
    Statement st = db.prepare(std::string("Update ") + tableOf(ingredients) +
                              " set \"Min\" = :Min, \"Max\" = :Max where LR = :LR and CNI = :CNI");
    st.bind("Min", min).bind("Max", max).bind("LR", formula).bind("CNI", cni);
    st.execute();
}

void deleteRestriction(Database& db, bool ingredients, int32_t formula, int32_t cni) {
    Statement st = db.prepare(std::string("Delete from ") + tableOf(ingredients) +
                              " where LR = :LR and CNI = :CNI");
    st.bind("LR", formula).bind("CNI", cni);
    // The count is ignored, so deleting a row that does not exist is silent.
    st.execute();
}

std::map<int32_t, Fixed4> ingredientPrices(Database& db, int32_t nut) {
    Statement st = db.prepare("Select Ins, Valor\nFrom Val\nWhere Nut = :iPrecio");
    st.bind("iPrecio", nut);
    std::map<int32_t, Fixed4> out;
    while (st.step()) out[st.getInt("Ins")] = st.getFixed4("Valor");
    return out;
}

std::vector<FormulaChoice> formulasWithCounts(Database& db, int32_t cat, bool ingredients) {
    std::map<int32_t, int> counts;
    {
        // SQLite ignores case in table names, so RIN and RNU are RIn and RNu. The inner join
        // leaves out restrictions whose formula is missing from LR.
        Statement st = db.prepare(std::string("SELECT LR, Count (CNI) as NR\n") +
                                  (ingredients ? "FROM RIN \n" : "From  RNU\n") +
                                  "INNER JOIN LR ON (Codigo = LR)\nGROUP BY LR");
        while (st.step()) counts[st.getInt("LR")] = st.getInt("NR");
    }
    Statement st = db.prepare("Select Codigo, Nombre\nFrom LR\nWhere Cat=:Cat");
    st.bind("Cat", cat);
    std::vector<FormulaChoice> out;
    while (st.step()) {
        FormulaChoice c;
        c.Codigo = st.getInt("Codigo");
        c.Nombre = st.getText("Nombre");
        auto it = counts.find(c.Codigo);
        // A formula without restriction rows is absent from the grouped counts and gets 0.
        c.restrictions = it == counts.end() ? 0 : it->second;
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace vexa
