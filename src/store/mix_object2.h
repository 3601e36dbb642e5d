#pragma once
// TMixObject2: the mix object of a formula stored in the open workspace. It reads the formula
// (LR), its restrictions (RIn, RNu) and the ingredient values (Val) from the database, stores
// the results back (RIn.Resul, RNu.Resul, LR.Ultima, LR.Valor) and writes the database-side
// reports: header, nutrient content, batch content and the full formula report.
//
// The formula's restrictions and the values of its ingredients are read once per run into the
// plain formula model that MemoryMixObject solves: the programme is built from memory, by the
// same code for a stored formula as for one held in memory.
#include "engine/memory_mix_object.h"
#include "store/tdm.h"
#include "vexa_version.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vexa {

// One record of the nutrient-content table (one per nutrient of the formula's group).
struct ContentRecord {
    int32_t Codigo = 0;
    std::string Nombre;  // 25
    std::string Unidad;  // 16
    double Valor = 0.0;  // level in the ration
    bool EsRestr = false;
    std::string Tipo;   // nutrient type name, 12
    int32_t NutId = 0;  // position in the nutrient list when EsRestr
    Fixed4 Peso;
};
using ContentTable = std::vector<ContentRecord>;

// The nutrient content of a batch prepared from a run (F6 with "Incluir contenido
// nutricional"): per kg of the rounded batch, kept apart from the run's own content.
struct BatchContent {
    ContentTable table;
    Fixed4 weight;  // kg: the dry total for a dry-matter batch, else as fed
    bool dry = false;
};

// An ingredient line of a batch for WriteBatchContent.
struct BatchIngredient {
    int32_t Codigo = 0;
    double ValorRed = 0.0;  // rounded quantity in kg
};

class TMixObject2 : public MemoryMixObject {
public:
    // Reads the formula row; `dm` (and its database) must outlive the object.
    TMixObject2(ReportDocument& report, int32_t formulaCode, Tdm& dm);

    // One run inside one transaction: the formula is read from the store into a plain model in
    // one pass (every read sees the same state of the tables), the engine solves that model
    // without asking the store for anything, and the results are stored from what it found. A
    // refused formula stores nothing.
    void Mix();
    // What the last Mix could not store (RIn.Resul, RNu.Resul, LR.Ultima/Valor), with the
    // store's cause; empty when every result was stored. The run and its reports stand
    // either way, but a command must not say it stored these (describeFailedWrites, tdm.h).
    const std::vector<FailedWrite>& unsavedResults() const { return unsaved_; }
    bool resultsSaved() const { return unsaved_.empty(); }

    int32_t GroupCode = 0;
    // False: the run reads and reports but stores nothing (a read-only workspace). Nor is
    // anything stored by a run that stopped before its end (unfinishedRunMessage).
    bool StoreResults = true;
    // The formula editor's content table; when left null the object keeps its own.
    ContentTable* Content = nullptr;

    // False: the run leaves the group's nutrient content unfilled (a run whose content no
    // report reads, such as each formula of "Formular todo el grupo").
    bool FillContent = true;

    const ContentTable& NutrientContent() const { return Content ? *Content : ownContent_; }
    // The ingredients that the results stored before this object's first Mix put in the
    // ration (RIn.Resul > 0), read with its restrictions; sorted.
    const std::vector<int32_t>& StoredRation() const { return storedRation_; }
    // False when the formula row does not exist.
    bool formulaFound() const { return found_; }
    // The formula as the engine alone takes it (MemoryMixObject solves it to the same ration):
    // its name, restrictions, ratios, prices, dry matter and the values of the nutrients it
    // restricts or relates, read in one pass through the connection's cache. A nutrient that
    // only a ratio names comes in as a nutrient without bounds, named, so that the model
    // stands on its own.
    Formula PlainModel();

    // What only the store knows: the group's nutrient content, names and units as the
    // workspace holds them now, the header with the group, and the results stored back.
    void FillNutrientContent() override;
    void WriteHeader() override;
    std::string ItemName(int32_t kind, int32_t code) override;
    std::string NutrientUnit(int32_t code) override;
    // Stores the run's result (slot 16) through StoreResult.
    void SaveResults() override;
    // Stores what a run found: the shares (RIn.Resul), the levels (RNu.Resul), the time and
    // cost of the run (LR.Ultima, LR.Valor); nothing in the read-only mode or for a run that
    // stopped before its end.
    void StoreResult(const MixResult& result);
    /* 17 */ virtual void WriteFullReport();

    void WriteNutrientContent(bool withWeight);
    // Computes the batch's content (kept as LastBatch until the next run) and writes it
    // under its own heading; the run's content stays what the run found.
    void WriteBatchContent(const std::vector<BatchIngredient>& ingredients, Fixed4 totalWeight,
                           bool dry = false);
    // The last batch's content section again (the content and summary reports add it).
    void WriteLastBatchContent();
    const std::optional<BatchContent>& LastBatch() const { return lastBatch_; }

private:
    void readRestrictions();
    // The model, read in one pass: `standalone` adds the names and units and a row for each
    // nutrient only a ratio names (PlainModel); without it, for this object's own run, the
    // names come from the store when a report asks, and such a nutrient brings only its
    // values (it is no restriction of the formula).
    Formula readModel(bool standalone);
    void fillGroupNutrients(ContentTable& table);
    ContentTable& content() { return Content ? *Content : ownContent_; }
    std::string allResults() const;

    Tdm& dm_;
    std::optional<BatchContent> lastBatch_;
    bool found_ = false;
    bool restrictionsRead_ = false;
    std::vector<RestrictionBounds> ingredientRows_, nutrientRows_;
    std::vector<RatioBounds> ratioRows_;
    // Resul as stored when the restrictions were read, by code in the order read: [0] RIn,
    // [1] RNu. Looked up by the code of each result as it is stored.
    using StoredResults = std::vector<std::pair<int32_t, std::optional<Fixed4>>>;
    StoredResults storedResults_[2];
    // The ingredients the stored results put in the ration (RIn.Resul > 0), every row read.
    std::vector<int32_t> storedRation_;
    ContentTable ownContent_;
    std::vector<FailedWrite> unsaved_;
    bool resultsWritten_ = false;
};

}  // namespace vexa
