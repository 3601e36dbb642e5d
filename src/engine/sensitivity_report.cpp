// The three sensitivity reports: ingredients, nutrients and prices.
#include "engine/mix_math.h"
#include "engine/mix_object.h"
#include "engine/text_format.h"

#include <cmath>

namespace vexa {

namespace {

// Above this a sensitivity or a price limit counts as unlimited.
const Fixed4 kUnlimited = Fixed4::fromRaw(999999999);

}  // namespace

// Writes the ingredient report between BeginUpdate and EndUpdate: each ingredient's bounds and
// share, converted by ToReportBasis, then the cost columns read from its exact dual.
void TMixObject::WriteIngredientSensitivity() {
    ReportDocument& doc = *Report;
    doc.BeginUpdate();
    WriteHeading(doc, "ANALISIS DE SENSIBILIDAD DE INSUMOS", kBlue);
    doc.AppendLine(RepeatChar(35, '='));
    doc.AppendLine("");
    WriteHeading(doc,
                 "                           Restric.           Restric.         Ahorro/Gasto x TM",
                 kBlue);
    WriteHeading(
        doc, "Insumos                     Mínima   Solución   Máxima    ±1.00%    ±0.10%    ±0.01%",
        kBlue);
    // The underline widths follow the row format: 25 for the name, two spaces, then 8-wide fields.
    // This matches "%-25s  %8.4f" for the three bounds plus three more 8-wide cost columns.
    const std::string pattern = UnderlinePattern({25, 2, 8, 2, 8, 2, 8, 2, 8, 2, 8, 2, 8});
    doc.AppendLine(pattern);
    // Every ingredient is listed, zero shares included, largest share first. Among equal shares
    // the later ingredient comes first.
    for (const TOrden& o : OrdenPorValor(Ingredients, true)) {
        const TInsumo& it = Ingredients[o.Indice];
        const std::string name = ItemName(kNameIngredient, it.Codigo);
        const double min = ToReportBasis(it.Min.toDouble());
        const double share = ToReportBasis(it.Cantidad.toDouble());
        const double max = ToReportBasis(it.Max.toDouble());
        // Costs are printed only for a dual above the noise level whose rounded Sensib is not
        // beyond kUnlimited. A dual that is real but beyond kUnlimited prints "infinito". A dual
        // at noise level leaves the column blank. The full-precision SensibExact, not Sensib, is
        // scaled by 10 for the per-tonne columns.
        if (it.SensibExact > kNoDual && it.Sensib <= kUnlimited)
            doc.AppendLine(formatText("%-25s  %8.4f  %8.4f  %8.4f  ", {name, min, share, max}) +
                           dualColumns(it.SensibExact * 10.0));
        else
            doc.AppendLine(formatText(
                "%-25s  %8.4f  %8.4f  %8.4f  %10s",
                {name, min, share, max, std::string(it.SensibExact > kNoDual ? "infinito" : "")}));
    }
    doc.AppendLine(pattern);
    doc.AppendLine("");
    // The cost per tonne closes the report, as it does the nutrient report.
    doc.AppendLine(formatText("El costo de la ración por TM es %.2n", {CostPerTonne()}));
    doc.AppendLine("");
    doc.EndUpdate();
}

// Unlike the ingredient and price reports, nutrients are listed in their stored order, not sorted
// by level.
void TMixObject::WriteNutrientSensitivity() {
    ReportDocument& doc = *Report;
    doc.BeginUpdate();
    doc.AppendLine("");
    WriteHeading(doc, "SENSIBILIDAD DE NUTRIENTES", kBlue);
    doc.AppendLine(RepeatChar(26, '='));
    doc.AppendLine("");
    WriteHeading(doc,
                 "                                        Restric.              Restric.        "
                 "Ahorro/Gasto x TM",
                 kBlue);
    WriteHeading(doc,
                 "Nutrientes                Unidad         Minimo    Solucion    Maximo     ±1.00  "
                 "   ±0.10     ±0.01",
                 kBlue);
    const std::string pattern =
        UnderlinePattern({25, 1, 12, 1, 10, 1, 10, 1, 10, 1, 8, 2, 8, 2, 8});
    doc.AppendLine(pattern);
    for (const TNutriente& n : Nutrients) {
        const std::string name = ItemName(kNameNutrient, n.Codigo);
        const std::string unit = NutrientUnit(n.Codigo);
        // A Max of 0 means no upper bound, so its column is left blank instead of printing 0.0000.
        const std::string maxText = n.Max > Fixed4() ? formatText("%.4f", {n.Max}) : "";
        // A restriction the delivered ration fails is marked "Error" in the cost column, even when
        // it has a dual. Otherwise the dual is scaled by 1000 for the per-tonne columns.
        if (!n.Fuera && n.SensibExact > kNoDual)
            doc.AppendLine(formatText("%-25s %-12s %10.4f %10.4f %10s ",
                                      {name, unit, n.Min, n.Cantidad, maxText}) +
                           dualColumns(n.SensibExact * 1000.0));
        else
            doc.AppendLine(formatText(
                "%-25s %-12s %10.4f %10.4f %10s %10s",
                {name, unit, n.Min, n.Cantidad, maxText, std::string(n.Fuera ? "Error" : "")}));
    }
    doc.AppendLine(pattern);
    // The ratio restrictions are written under the nutrient table, before the closing cost line.
    writeRatioSensitivity();
    doc.AppendLine("");
    doc.AppendLine(formatText("El costo de la ración por TM es %.2n", {CostPerTonne()}));
    doc.AppendLine("");
    doc.EndUpdate();
}

// Writes each ingredient's price range around its current price. Then it writes the entry-price
// report, which opens its own update after this one has ended.
void TMixObject::WritePriceSensitivity() {
    ReportDocument& doc = *Report;
    doc.BeginUpdate();
    WriteHeading(doc, "ANALISIS DE SENSIBILIDAD DE PRECIOS", kBlue);
    doc.AppendLine(RepeatChar(35, '='));
    doc.AppendLine("");
    WriteHeading(doc, "                           Sensibil    Precio    Sensibil", kBlue);
    WriteHeading(doc, "Insumos                     Mínima     Actual     Máxima", kBlue);
    const std::string pattern = UnderlinePattern({25, 1, 10, 1, 10, 1, 10});
    doc.AppendLine(pattern);
    for (const TOrden& o : OrdenPorValor(Ingredients, true)) {
        const TInsumo& it = Ingredients[o.Indice];
        const std::string name = ItemName(kNameIngredient, it.Codigo);
        // an end without limit is left blank
        const std::string low =
            it.NoPriceFloor ? std::string() : formatText("%.4f", {it.PrecioMin});
        // Three layouts, by which ends exist. With a ceiling, all four columns are printed, the
        // floor possibly blank. With only a floor, the ceiling column is dropped. With neither,
        // the name, a blank floor and the price are printed.
        if (!it.NoPriceCeiling)
            doc.AppendLine(formatText("%-25s %10s %10.4f %10s",
                                      {name, low, it.Precio, formatText("%.4f", {it.PrecioMax})}));
        else if (!it.NoPriceFloor)
            doc.AppendLine(formatText("%-25s %10.4f %10.4f", {name, it.PrecioMin, it.Precio}));
        else
            doc.AppendLine(formatText("%-25s %10s %10.4f", {name, low, it.Precio}));
    }
    doc.AppendLine(pattern);
    doc.AppendLine("");
    doc.EndUpdate();
    WritePriceEntries();
}

// For each ingredient, writes the price at which a left-out ingredient would come in. It also
// writes its share just past each price-range end, as computed by ShareBeyond.
void TMixObject::WritePriceEntries() {
    ReportDocument& doc = *Report;
    doc.BeginUpdate();
    WriteHeading(doc, "PRECIOS DE ENTRADA Y RACIÓN FUERA DEL RANGO", kBlue);
    doc.AppendLine(RepeatChar(43, '='));
    doc.AppendLine("");
    WriteHeading(doc, "                           Precio de   % bajo la  % sobre la", kBlue);
    WriteHeading(doc, "Insumos                      entrada   s. mínima   s. máxima", kBlue);
    const std::string pattern = UnderlinePattern({25, 1, 10, 1, 10, 1, 10});
    doc.AppendLine(pattern);
    // A share past a range end, blank where the range has no end there.
    auto share = [this](int side, int32_t column) -> std::string {
        // This is NaN for an out-of-range side or column, or where no entering column was
        // recorded. Such a share prints blank. A share not yet computed is computed here and kept.
        const double beyond = ShareBeyond(side, column);
        if (!std::isfinite(beyond)) return "";
        // past a lower end below 0 there is no price to be had
        if (side == 0 && column < static_cast<int32_t>(PriceRange[0].size()) &&
            PriceRange[0][column] < 0.0)
            return "";
        // If the share does not convert to Fixed4, it prints as 0.0000.
        return formatText("%.4f", {toFixed4Or(beyond, Fixed4())});
    };
    for (const TOrden& o : OrdenPorValor(Ingredients, true)) {
        const TInsumo& it = Ingredients[o.Indice];
        // Engine columns count from 1, while Ingredients is 0-based. So item 0 is column 1.
        const int32_t column = o.Indice + 1;
        // the price it comes in at, for an ingredient the ration leaves out
        const std::string entry = it.Cantidad.isZero() && !it.NoPriceFloor
                                      ? formatText("%.4f", {it.PrecioMin})
                                      : std::string();
        std::string line = formatText("%-25s %10s %10s %10s",
                                      {ItemName(kNameIngredient, it.Codigo), entry,
                                       it.NoPriceFloor ? std::string() : share(0, column),
                                       it.NoPriceCeiling ? std::string() : share(1, column)});
        // Trailing blanks from empty end columns are trimmed. A line with neither share ends after
        // the entry price, or after the name.
        line.erase(line.find_last_not_of(' ') + 1);
        doc.AppendLine(line);
    }
    doc.AppendLine(pattern);
    doc.AppendLine("");
    doc.EndUpdate();
}

}  // namespace vexa
