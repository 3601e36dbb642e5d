#pragma once
// "Capacidad de la mezcladora": the mixer's capacity, how a diet is split into mixes, the
// hand-add threshold and the weighing step of each ingredient type.
#include "lotexa/logic/mixing_plan.h"
#include "store/batch_groups.h"

#include <QDialog>
#include <optional>
#include <vector>

class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace vexa {

class MixerDialog : public QDialog {
    Q_OBJECT
public:
    MixerDialog(const lotexa::MixerSettings& s, std::vector<IngredientType> types,
                QWidget* parent = nullptr);
    // The settings as typed; empty (with the message shown) when a number is refused.
    std::optional<lotexa::MixerSettings> settings() const;
    void accept() override;

    QLineEdit* capacity() const { return capacity_; }
    QRadioButton* equalMixes() const { return equal_; }
    QRadioButton* fullMixes() const { return full_; }
    QLineEdit* handAdd() const { return handAdd_; }
    QTableWidget* steps() const { return steps_; }

private:
    lotexa::MixerSettings base_;
    std::vector<IngredientType> types_;
    QLineEdit* capacity_;
    QRadioButton* equal_;
    QRadioButton* full_;
    QLineEdit* handAdd_;
    QTableWidget* steps_;
};

std::optional<lotexa::MixerSettings> askMixerSettings(const lotexa::MixerSettings& s,
                                                      const std::vector<IngredientType>& types,
                                                      QWidget* parent);

}  // namespace vexa
