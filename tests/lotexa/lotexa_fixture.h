#pragma once
// The sample workspace with two diets in a batch group: one sent from a solved formula (as
// "Preparar batch", "Enviar a Lotexa" does) and one sent from a manual mix's lines.
#include "../store/sample_fixture.h"

#include "engine/report_document.h"
#include "store/batch_groups.h"
#include "store/mix_object2.h"
#include "workflows/batch_session.h"

#include <map>

namespace vexa::test {

class LotexaFixture : public ::testing::Test {
protected:
    void SetUp() override {
        sample = std::make_unique<vexa::testing::SampleDatabase>();
        group = CreateBatchGroup(dm(), "Semana 12", std::nullopt, std::chrono::system_clock::now());
        formulaDiet = sendFormula("Pollo iniciación (0-3 semanas)", 2500);
        mixDiet =
            SendDiet(dm(), DietToSend{"Mezcla casera",
                                      group,
                                      "",
                                      {},
                                      800,
                                      {{ingredient("Maíz"), 500}, {ingredient("Sal común"), 300}},
                                      {}});
    }
    Tdm& dm() { return *sample->dm; }
    Database& db() { return sample->db; }
    int32_t ingredient(const std::string& name) {
        Statement q = db().prepare("Select Codigo From Ins Where Nombre Like :N || '%'");
        q.bind("N", name);
        return q.step() ? q.getInt(0) : 0;
    }
    // The formula solved and its batch of `kg` sent into the group; the diet's code.
    int32_t sendFormula(const std::string& name, double kg) {
        const int32_t f = sample->formulaCode(name);
        EXPECT_NE(f, 0) << name;
        MemoryReportDocument doc;
        TMixObject2 mix(doc, f, dm());
        mix.Mix();
        EXPECT_TRUE(mix.Feasible) << name;
        BatchSession s(mix, dm());
        int32_t die = 0;
        EXPECT_EQ(s.send(kg, BatchBasis::AsFed, {name.substr(0, 30), group, ""}, &die), "");
        return die;
    }
    // kg per ingredient over the group's lines, as the database sums them.
    std::map<int32_t, double> sqlSums(int32_t lote) {
        std::map<int32_t, double> out;
        Statement q = db().prepare(
            "Select Ins, Sum(Valor) From DETDIE Where Die In (Select Codigo From DIETAS Where "
            "LoteId = :L) Group By Ins");
        q.bind("L", lote);
        while (q.step()) out[q.getInt(0)] = q.getDouble(1);
        return out;
    }
    std::string rows(const std::string& sql) {
        Statement q = db().prepare("Select group_concat(x, '|') From (" + sql + ")");
        return q.step() ? q.getText(0) : std::string();
    }

    std::unique_ptr<vexa::testing::SampleDatabase> sample;
    int32_t group = 0, formulaDiet = 0, mixDiet = 0;
};

}  // namespace vexa::test
