// The formula editor's third grid: the formula's ratio restrictions, their dialog and checks,
// insertion from the group's ratios, deletion, copying and the run's suggestions for them.
#include "catalog/dialogs.h"
#include "engine/name_kind.h"
#include "engine/suggestions.h"
#include "store/tdm.h"
#include "workflows/formula_editor.h"

#include <algorithm>

namespace vexa {

namespace {

// Turns a stored value into a dialog value: with present false it is empty, so a stored zero that
// means "none" reaches the dialog as an empty field rather than 0.
std::optional<double> asDouble(Fixed4 v, bool present = true) {
    if (!present) return std::nullopt;
    return v.toDouble();
}

}  // namespace

// Looks up the run's value by the row's ratio code, not by row index, so a re-sort of ratios_
// after the run still finds the right value; empty without results, for a row out of range or when
// the run gave that ratio no value.
std::optional<Fixed4> FormulaEditor::ratioResult(int row) const {
    if (!hasResults() || row < 0 || row >= static_cast<int>(ratios_.size())) return std::nullopt;
    auto it = runRatio_.find(ratios_[static_cast<size_t>(row)].ratio.code);
    if (it == runRatio_.end()) return std::nullopt;
    return it->second;
}

// Takes a ratio code, not a row, and answers false whenever no results are held.
bool FormulaEditor::ratioOutOfRange(int code) const {
    return hasResults() && outRatio_.count(code) > 0;
}

// Refuses without a message when editing is not allowed, the row is out of range or no dialog hook
// is set; a cancelled dialog changes nothing.
bool FormulaEditor::editRatio(int row) {
    if (!canEdit() || row < 0 || row >= static_cast<int>(ratios_.size()) || !ratioDialog)
        return false;
    // Taken by value because postRatio ends in reload(), which rebuilds ratios_ while this row is
    // still in use.
    const FormulaRatioRow r = ratios_[static_cast<size_t>(row)];
    // The first minimum term is always passed; the second only when nonzero, and both maximum
    // terms only when the row has a maximum, so absent terms show as empty fields.
    RatioTerms terms{asDouble(r.minN1), asDouble(r.minN2, !r.minN2.isZero()),
                     asDouble(r.maxN1, r.hasMax()), asDouble(r.maxN2, r.hasMax())};
    auto answer = ratioDialog(r.ratio.name, dm_.NombreDe(kNameNutrient, r.ratio.nut1),
                              dm_.NombreDe(kNameNutrient, r.ratio.nut2), terms);
    if (!answer) return false;
    return postRatio(r.ratio.code, *answer);
}

// The checks run in order and the first message wins: negative terms, then a row with neither
// minimum nor maximum, then minimum above maximum. A max of 0:1 counts as no max, and the
// min-above-max test then never runs. For min 2:1 with max 0:1, the row is stored as min 2:1 with
// both max terms zero.
bool FormulaEditor::postRatio(int code, const RatioTerms& t) {
    if (!canEdit()) return false;
    // An empty term is stored as 0, so zero is how the store keeps "none".
    auto f = [](std::optional<double> v) { return Fixed4::fromDouble(v.value_or(0)); };
    std::optional<double> maxN1 = t.maxN1;
    if (maxN1 && *maxN1 == 0) maxN1.reset();  // a maximum of 0 is no maximum
    std::string msg;
    // Each check runs only while no earlier one has failed, so a later check never replaces the
    // first message.
    for (std::optional<double> v : {t.minN1, t.minN2, t.maxN1, t.maxN2})
        if (msg.empty()) msg = checkNegative(v);
    if (msg.empty()) msg = checkBothEmpty(t.minN1, maxN1);
    if (msg.empty() && maxN1 && ratioMinAboveMax(f(t.minN1), f(t.minN2), f(maxN1), f(t.maxN2)))
        msg = "Error: Valor mínimo mayor que valor máximo";
    if (!msg.empty()) {
        dialogs().showError(msg);
        return false;
    }
    // Starts from the grid's own row for this code so that its other fields are kept. A default
    // row whose code stays 0 means the formula has no such row yet, and the ratio is then fetched
    // from the catalog. A ratio missing from the catalog is refused without a message.
    FormulaRatioRow row;
    for (const FormulaRatioRow& r : ratios_)
        if (r.ratio.code == code) row = r;
    if (row.ratio.code == 0) {
        auto info = findRatio(db_, code);
        if (!info) return false;
        row.ratio = *info;
    }
    row.minN1 = f(t.minN1);
    row.minN2 = f(t.minN2);
    // Without a maximum both maximum terms are stored as zero, the form editRatio reads back as
    // "no maximum".
    row.maxN1 = maxN1 ? f(maxN1) : Fixed4();
    row.maxN2 = maxN1 ? f(t.maxN2) : Fixed4();
    // A failed save shows the reason and returns before changed(), so the results stay fresh and
    // the grid unchanged.
    try {
        saveFormulaRatio(db_, row_->Codigo, row);
    } catch (const std::exception& e) {
        dialogs().showError(std::string("No se guardó la restricción: ") + e.what());
        return false;
    }
    // Marks the results stale and the workspace modified before reload() reads the rows back from
    // the store.
    changed();
    reload();
    return true;
}

// Candidates are the group's insertable ratios; restricted holds the codes already in the formula.
// When no candidate is left, the user is told why instead of getting an empty list. Each chosen
// ratio is saved as 1:1 and its dialog opened at once. A failed save ends the loop, and the ratios
// saved before it stay.
void FormulaEditor::insertRatios() {
    if (!canEdit()) return;
    std::vector<Candidate> all;
    for (const RatioInfo& r : insertableRatios(db_, group_)) all.push_back({r.code, r.name});
    std::set<int> restricted;
    for (const auto& r : ratios_) restricted.insert(r.ratio.code);
    if (std::none_of(all.begin(), all.end(),
                     [&](const Candidate& c) { return restricted.count(c.code) == 0; })) {
        dialogs().showInfo(whyNoRatioToInsert(restricted));
        return;
    }
    const ChoiceSpec spec{"Insertar relaciones", "&Relación", "Lista de relaciones disponibles",
                          "&Insertar"};
    // chooseMissing offers only the candidates not in restricted and yields the chosen codes.
    for (int code : chooseMissing(spec, all, restricted, choiceDialog)) {
        auto info = findRatio(db_, code);
        if (!info) continue;
        // a new row is 1 : 1 at least until the user gives its terms
        FormulaRatioRow row;
        row.ratio = *info;
        row.minN1 = row.minN2 = Fixed4::fromInt(1);
        try {
            saveFormulaRatio(db_, row_->Codigo, row);
        } catch (const std::exception& e) {
            dialogs().showError(std::string("No se guardó la restricción: ") + e.what());
            return;
        }
        // reload() comes before the dialog so that the new row exists in ratios_. Cancelling the
        // dialog leaves the 1:1 row stored.
        changed();
        reload();
        // The new row is found by code, since reload() may place it anywhere in the sorted grid.
        for (size_t i = 0; i < ratios_.size(); ++i)
            if (ratios_[i].ratio.code == code) editRatio(static_cast<int>(i));
    }
}

// Walks every catalog ratio the formula does not yet restrict. One missing from the group's
// enabled list gets a line saying to enable it; an enabled one gets the line about its two
// nutrients. Example: a catalog of 3 ratios, 2 restricted and the third not enabled gives one
// line. With no lines, every catalog ratio is restricted, and an empty restricted set then means
// the catalog has none.
std::string FormulaEditor::whyNoRatioToInsert(const std::set<int>& restricted) const {
    const std::string group = dm_.NombreDe(kNameGroup, group_);
    const std::vector<int32_t> enabled = groupRatios(db_, group_);
    std::vector<std::string> lines;
    for (const RatioInfo& r : ratiosByName(db_)) {
        if (restricted.count(r.code)) continue;
        if (std::find(enabled.begin(), enabled.end(), r.code) == enabled.end())
            lines.push_back("La relación " + r.name + " no está habilitada para el grupo " + group +
                            " (ventana de grupos, Relaciones).");
        else
            lines.push_back("La relación " + r.name + " necesita sus dos nutrientes habilitados " +
                            "en el grupo " + group + ".");
    }
    if (!lines.empty()) {
        std::string text = "No hay relaciones que insertar.";
        for (const std::string& l : lines) text += "\n" + l;
        return text;
    }
    return restricted.empty()
               ? std::string("No hay relaciones en el catálogo: créelas en la ventana Relaciones.")
               : "Todas las relaciones habilitadas para el grupo " + group +
                     " ya están en la fórmula.";
}

// Deletes by the ratio code of the grid row; a failure shows the reason and leaves the results'
// state as it was.
void FormulaEditor::deleteRatio(int row) {
    if (!canEdit() || row < 0 || row >= static_cast<int>(ratios_.size())) return;
    try {
        deleteFormulaRatio(db_, row_->Codigo, ratios_[static_cast<size_t>(row)].ratio.code);
    } catch (const std::exception& e) {
        dialogs().showError(std::string("No se borró la restricción: ") + e.what());
        return;
    }
    changed();
    reload();
}

// The chooser lists the group's formulas with their counts replaced by their ratio counts. A
// cancel (-1) or choosing this formula itself returns before anything is written.
void FormulaEditor::copyRatios() {
    if (!canEdit() || !formulaChooser) return;
    std::vector<FormulaChoice> list = formulasWithCounts(db_, group_, false);
    for (FormulaChoice& c : list)
        c.restrictions = static_cast<int>(formulaRatios(db_, c.Codigo).size());
    int source = formulaChooser(list);
    if (source < 0 || source == row_->Codigo) return;
    try {
        // The source formula's ratio restrictions replace all of this formula's ratio
        // restrictions.
        replaceFormulaRatios(db_, source, row_->Codigo);
    } catch (const std::exception& e) {
        dialogs().showError(std::string("No se copiaron las restricciones: ") + e.what());
        return;
    }
    changed();
    reload();
}

// Bounds are built in ratios_ order, so bounds[i] belongs to ratios_[i]. Empty ingredient and
// nutrient lists make applySuggestions adjust only the ratio bounds. Then only rows named by a
// ratio suggestion are saved. A failed save shows the reason and the loop goes on with the next
// suggestion.
void FormulaEditor::applyRatioSuggestions() {
    std::vector<RatioBounds> bounds;
    for (const FormulaRatioRow& r : ratios_) bounds.push_back(r.bounds());
    std::vector<RestrictionBounds> none1, none2;
    applySuggestions(mix_->Suggestions, none1, none2, bounds);
    for (const TRecom& s : mix_->Suggestions) {
        if (s.Clase != kClaseRelacion) continue;
        for (size_t i = 0; i < ratios_.size(); ++i) {
            // A ratio suggestion's Indice holds the ratio code; break stops at the first row with
            // that code.
            if (ratios_[i].ratio.code != s.Indice) continue;
            FormulaRatioRow row = ratios_[i];
            row.minN1 = bounds[i].minN1;
            row.minN2 = bounds[i].minN2;
            row.maxN1 = bounds[i].maxN1;
            row.maxN2 = bounds[i].maxN2;
            try {
                saveFormulaRatio(db_, row_->Codigo, row);
            } catch (const std::exception& e) {
                dialogs().showError(std::string("No se guardó la restricción: ") + e.what());
            }
            break;
        }
    }
}

}  // namespace vexa
