/*
 * Builds the batch utility's printed pages as HTML strings. Each page shares a head with a fixed
 * style sheet, builds its table cells with cell(), and formats numbers with the caller's decimal
 * separator. RequirementsPage lays out one group's ingredient table, with a total row, followed by
 * a table of its diets. MixingSheetsPage writes one sheet per mixing plan, and every sheet after
 * the first starts on a new printed page. Text taken from the data passes through esc before it
 * enters the markup; cell() inserts its text as given, so the caller escapes first.
 */
#include "lotexa/logic/batch_pages.h"

#include "store/db_def.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vexa::lotexa {

namespace {

// Replaces &, <, > and the double quote with entities, so names show literally in element text and
// in double-quoted attributes; every other byte, including UTF-8 sequences, passes through
// unchanged.
std::string esc(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Kilos as a clerk reads them: no needless zeros ("1000", "12,5", "0,125").
std::string kgText(double v, char point) {
    // Four decimals first, then the trailing zeros are cut: 12.5 gives "12,5000" and then "12,5";
    // 1000 gives "1000,0000", which loses its zeros and the separator and ends as "1000".
    std::string s = formatNumber(v, 4, point);
    const size_t p = s.find(point);
    // Without a separator the loop below would strip an integer's own zeros, turning 1000 into 1.
    if (p == std::string::npos) return s;
    while (s.back() == '0') s.pop_back();
    // A whole number is left with a bare separator once its zeros go, so that is removed too.
    if (s.back() == point) s.pop_back();
    return s;
}

// Empty for a diet with no date; otherwise the day in the local time zone as dd/mm/yyyy.
std::string dateText(const std::optional<DateTime>& t) {
    if (!t) return {};
    const std::time_t tt = std::chrono::system_clock::to_time_t(*t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d/%m/%Y", &tm);
    return buf;
}

constexpr const char* kStyle =
    "<style>\n"
    "body { font-family: \"DejaVu Sans\", Arial, sans-serif; font-size: 9pt; }\n"
    "h1 { font-size: 14pt; margin-bottom: 2pt; }\n"
    "h2 { font-size: 11pt; margin-top: 10pt; margin-bottom: 3pt; color: #1f4e3d; }\n"
    "p.info { font-size: 9pt; margin-top: 0pt; }\n"
    "p.aviso { color: #a00000; }\n"
    "td { border-bottom: 1px solid #bbbbbb; }\n"
    "th { background-color: #dfe9e2; font-weight: bold; }\n"
    "td.total { font-weight: bold; border-top: 1px solid #000000; }\n"
    "td.grupo { font-weight: bold; background-color: #f0f0f0; }\n"
    "</style>\n";

std::string head(const std::string& title) {
    return "<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + esc(title) + "</title>\n" +
           kStyle + "</head>\n<body>\n";
}

// align and cls are written without escaping, and text must already be escaped or be intended
// markup.
std::string cell(const std::string& text, const char* align = "left", const std::string& cls = {}) {
    return std::string("<td align=\"") + align + "\"" +
           (cls.empty() ? std::string() : " class=\"" + cls + "\"") + ">" + text + "</td>";
}

}  // namespace

std::string formatNumber(double v, int decimals, char point) {
    // NaN and infinities print as zero in the given number of decimals.
    if (!std::isfinite(v)) v = 0;
    char buf[400];
    // to_chars always writes '.' whatever the locale, which is why the separator is swapped
    // afterwards.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    // A result made only of a minus sign, zeros and a point loses the sign: -0.0001 at two
    // decimals gives "-0.00", which becomes "0.00".
    if (s == "-0" || s.rfind("-0.", 0) == 0) {
        bool zero = s.find_first_not_of("-0.") == std::string::npos;
        if (zero) s.erase(0, 1);
    }
    // The point is swapped only after the sign check, which relies on finding '.'.
    for (char& c : s)
        if (c == '.') c = point;
    return s;
}

std::string describeMixes(const MixingPlan& plan, char point) {
    std::string out;
    for (const MixKind& k : plan.kinds) {
        if (!out.empty()) out += " + ";
        out += std::to_string(k.count) + (k.count == 1 ? " mezcla de " : " mezclas de ") +
               kgText(k.kg, point) + " kg";
    }
    // A plan with no kinds gives the fixed note that the diet weighs nothing.
    return out.empty() ? "sin mezclas (la dieta no pesa)" : out;
}

std::string RequirementsPage(const GroupRequirements& r, const PageContext& ctx) {
    const char pt = ctx.decimalPoint;
    // The price column's header shows the unit in parentheses only when the price item has one.
    const std::string unit = r.price.Unidad.empty() ? "" : " (" + esc(r.price.Unidad) + ")";
    std::string h = head("Requerimientos del lote");
    h += "<h1>Requerimientos del lote " + esc(r.group.Nombre) + "</h1>\n";
    h += "<p class=\"info\">" + esc(ctx.workspace) + " &#183; " + std::to_string(r.diets.size()) +
         (r.diets.size() == 1 ? " dieta" : " dietas") + " &#183; Precios: " +
         esc(r.price.Nombre.empty() ? "(sin ítem de precio)" : r.price.Nombre) + " &#183; " +
         esc(ctx.date) + "</p>\n";
    // A warning line appears when the group's own price item is gone and the default one was used.
    if (r.price.fellBack)
        h += "<p class=\"aviso\">El ítem de precio del lote ya no existe: se usa el ítem de "
             "precio por defecto.</p>\n";
    // Ingredients without a price still add their kilos to the totals but add no cost; the note
    // gives their count with singular or plural wording.
    if (r.sinPrecio > 0)
        h += "<p class=\"aviso\">" + std::to_string(r.sinPrecio) +
             (r.sinPrecio == 1 ? " insumo no tiene precio" : " insumos no tienen precio") +
             ": sus kilos se cuentan, su costo no.</p>\n";
    h += "<table cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">\n<thead><tr>"
         "<th align=\"left\" width=\"40%\">Insumo</th><th align=\"right\">Kg</th>"
         "<th align=\"right\">%</th><th align=\"right\">Precio" +
         unit +
         "</th><th align=\"right\">Costo</th><th "
         "align=\"right\">Dietas</th></tr></thead>\n<tbody>\n";
    for (const RequirementRow& row : r.rows) {
        h += "<tr>" + cell(esc(row.Insumo)) + cell(formatNumber(row.kg, 4, pt), "right") +
             cell(formatNumber(row.pct, 2, pt), "right") +
             cell(row.precio ? formatNumber(*row.precio, 4, pt) : "sin precio", "right") +
             cell(row.precio ? formatNumber(row.costo, 4, pt) : "&#8212;", "right") +
             cell(std::to_string(row.dietas), "right") + "</tr>\n";
    }
    // The total row shows 100 when the group has kilos and 0 otherwise, rather than summing the
    // rows' rounded percentages; the price and diet-count cells stay empty.
    h += "<tr>" + cell("TOTAL", "left", "total") +
         cell(formatNumber(r.kg, 4, pt), "right", "total") +
         cell(formatNumber(r.kg > 0 ? 100.0 : 0.0, 2, pt), "right", "total") +
         cell("", "right", "total") + cell(formatNumber(r.costo, 4, pt), "right", "total") +
         cell("", "right", "total") + "</tr>\n</tbody>\n</table>\n";
    // The table, with its zero total, is still printed; this note follows it.
    if (r.rows.empty()) h += "<p>El lote no tiene dietas con insumos.</p>\n";
    h += "<h2>Dietas del lote</h2>\n<table cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">\n"
         "<thead><tr><th align=\"left\" width=\"40%\">Dieta</th><th align=\"left\">Fecha</th>"
         "<th align=\"right\">Peso (kg)</th><th align=\"right\">Costo</th></tr></thead>\n<tbody>\n";
    for (const PricedDiet& d : r.diets)
        h += "<tr>" + cell(esc(d.diet.Nombre)) + cell(dateText(d.diet.Fecha)) +
             cell(formatNumber(d.kg, 4, pt), "right") +
             cell(formatNumber(d.costo, 4, pt), "right") + "</tr>\n";
    h += "</tbody>\n</table>\n</body>\n</html>\n";
    return h;
}

std::string MixingSheetsPage(const std::vector<MixingPlan>& plans, const std::string& group,
                             const MixerSettings& settings, const PageContext& ctx) {
    const char pt = ctx.decimalPoint;
    std::string h = head("Hoja de mezclado");
    bool first = true;
    for (const MixingPlan& plan : plans) {
        // Every plan after the first opens with a CSS page break, so each diet prints on a sheet
        // of its own.
        h += first ? "<h1>Hoja de mezclado</h1>\n"
                   : "<h1 style=\"page-break-before: always\">Hoja de mezclado</h1>\n";
        first = false;
        h += "<table cellspacing=\"0\" cellpadding=\"2\" width=\"100%\">\n";
        // Appends one row of two label/value pairs; values must already be escaped or formatted.
        auto info = [&h](const std::string& a, const std::string& b, const std::string& c,
                         const std::string& d) {
            h += "<tr><td width=\"18%\"><b>" + a + "</b></td><td width=\"32%\">" + b +
                 "</td><td width=\"18%\"><b>" + c + "</b></td><td width=\"32%\">" + d +
                 "</td></tr>\n";
        };
        info("Espacio de trabajo:", esc(ctx.workspace), "Fecha:", esc(ctx.date));
        info("Lote:", esc(group), "Dieta:", esc(plan.diet.Nombre));
        info("Peso de la dieta:", kgText(plan.weight, pt) + " kg",
             "Mezcladora:", kgText(settings.capacity, pt) + " kg");
        info("Mezclas:", std::to_string(plan.mixes()), "Kg por mezcla:", describeMixes(plan, pt));
        h += "</table>\n";
        h += "<p class=\"info\">Pese los insumos en este orden, marque cada uno y anote lo "
             "pesado.</p>\n";
        h += "<table cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">\n<thead><tr>"
             "<th align=\"center\" width=\"5%\">&#10003;</th>"
             "<th align=\"left\" width=\"35%\">Insumo</th>";
        // One weighing column per kind of mix, headed by its count and kilos; each line's rounded
        // and exact vectors are read in the same order.
        for (const MixKind& k : plan.kinds)
            h += "<th align=\"right\">Kg por mezcla<br>(" + std::to_string(k.count) + " × " +
                 kgText(k.kg, pt) + " kg)</th>";
        h += "<th align=\"right\">Paso</th><th align=\"right\" width=\"18%\">Pesado (kg)</th>"
             "</tr></thead>\n<tbody>\n";
        // The check mark, ingredient, step and weighed columns make the fixed 4, plus one per
        // kind, so the hand-add heading spans the whole row.
        const int cols = 4 + static_cast<int>(plan.kinds.size());
        bool handAdds = false;
        bool belowStep = false;
        for (const MixLine& l : plan.lines) {
            // The heading is written once, before the first handAdd line; every line after it sits
            // under that heading whatever its own flag.
            if (l.handAdd && !handAdds) {
                handAdds = true;
                h += "<tr><td colspan=\"" + std::to_string(cols) +
                     "\" class=\"grupo\">A mano (menos de " + kgText(settings.handAddBelow, pt) +
                     " kg por mezcla)</td></tr>\n";
            }
            h += "<tr>" + cell("&#9744;", "center") + cell(esc(l.Insumo));
            // A line that rounds to nothing is never shown as 0: the feed would go without it.
            for (size_t k = 0; k < l.rounded.size(); ++k) {
                // For example, an exact 0.3 kg that rounds to 0 prints as "0,3000 *" and sets
                // belowStep, which adds the footnote under the table.
                const bool lost = l.rounded[k] == 0 && l.exact[k] > 0;
                belowStep = belowStep || lost;
                h += cell(lost ? formatNumber(l.exact[k], 4, pt) + " *" : kgText(l.rounded[k], pt),
                          "right");
            }
            h += cell(kgText(l.step, pt), "right") + cell("______________", "right") + "</tr>\n";
        }
        h += "<tr>" + cell("", "center", "total") + cell("TOTAL", "left", "total");
        // One total per kind of mix, in the same order as the headers.
        for (double t : plan.roundedTotal) h += cell(kgText(t, pt), "right", "total");
        h +=
            cell("", "right", "total") + cell("", "right", "total") + "</tr>\n</tbody>\n</table>\n";
        if (belowStep)
            h += "<p class=\"aviso\">* Menos que el paso de pesada: pese esa cantidad con una "
                 "balanza de precisión.</p>\n";
        // A positive error gets an explicit plus sign; a negative one carries its own minus from
        // the formatting.
        h += "<p class=\"info\">Error de redondeo: " +
             std::string(plan.roundingError > 0 ? "+" : "") + kgText(plan.roundingError, pt) +
             " kg en toda la dieta.</p>\n";
        h += "<p>&nbsp;</p>\n<table cellspacing=\"0\" cellpadding=\"6\" width=\"100%\"><tr>"
             "<td width=\"33%\">Preparó: ____________________</td>"
             "<td width=\"33%\">Revisó: ____________________</td>"
             "<td width=\"34%\">Fecha y hora: ________________</td></tr></table>\n";
    }
    // With no plans, only a single heading and a note are written.
    if (plans.empty()) h += "<h1>Hoja de mezclado</h1>\n<p>No hay dietas a mostrar.</p>\n";
    h += "</body>\n</html>\n";
    return h;
}

}  // namespace vexa::lotexa
