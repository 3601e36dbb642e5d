/*
 * Shows the mixer settings for editing and turns the typed text back into settings. The
 * constructor fills a form from a copy of the given settings, plus a two-column table whose row 0
 * holds the default weighing step and each later row the step of one ingredient type, in the order
 * of the types vector. settings() starts from that copy, so fields the dialog does not show pass
 * through unchanged, and it refuses the whole result when any number is not above zero. accept()
 * reuses settings() so the dialog stays open until every number is valid, and askMixerSettings
 * reads the settings once more after exec().
 */
#include "lotexa/mixer_dialog.h"

#include "catalog/dialogs.h"
#include "catalog/number_text.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vexa {

MixerDialog::MixerDialog(const lotexa::MixerSettings& s, std::vector<IngredientType> types,
                         QWidget* parent)
    : QDialog(parent), base_(s), types_(std::move(types)) {
    setWindowTitle("Capacidad de la mezcladora");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    capacity_ = new QLineEdit(formatUserNumber(s.capacity, 2), this);
    form->addRow("&Capacidad de la mezcladora (kg):", capacity_);
    equal_ = new QRadioButton("Mezclas &iguales", this);
    full_ = new QRadioButton("Mezclas &completas y una con el resto", this);
    (s.split == lotexa::MixSplit::Equal ? equal_ : full_)->setChecked(true);
    form->addRow("Dividir cada dieta en:", equal_);
    form->addRow("", full_);
    handAdd_ = new QLineEdit(formatUserNumber(s.handAddBelow, 3), this);
    form->addRow("&A mano por debajo de (kg por mezcla):", handAdd_);
    layout->addLayout(form);
    layout->addWidget(new QLabel("&Paso de pesada por tipo de insumo (kg):", this));
    // One row more than there are types: row 0 is the untyped default, so type i sits at row i +
    // 1, the mapping settings() relies on when it writes stepByType back.
    steps_ = new QTableWidget(int(types_.size()) + 1, 2, this);
    steps_->setHorizontalHeaderLabels({"Tipo de insumo", "Paso (kg)"});
    steps_->verticalHeader()->hide();
    steps_->horizontalHeader()->setStretchLastSection(true);
    auto row = [this](int r, const QString& name, double step) {
        auto* n = new QTableWidgetItem(name);
        // Only the step column is editable; the type names stay fixed, so each row keeps matching
        // its entry in types_.
        n->setFlags(n->flags() & ~Qt::ItemIsEditable);
        steps_->setItem(r, 0, n);
        steps_->setItem(r, 1, new QTableWidgetItem(formatUserNumber(step, 4)));
    };
    row(0, "(sin tipo)", s.defaultStep);
    for (size_t i = 0; i < types_.size(); ++i)
        row(int(i) + 1, QString::fromStdString(types_[i].Nombre), s.stepOf(types_[i].Codigo));
    layout->addWidget(steps_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText("Cancelar");
    connect(buttons, &QDialogButtonBox::accepted, this, &MixerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MixerDialog::reject);
    layout->addWidget(buttons);
}

std::optional<lotexa::MixerSettings> MixerDialog::settings() const {
    lotexa::MixerSettings s = base_;
    auto read = [](const QString& text, const char* what) -> std::optional<double> {
        UserNumber n = parseUserNumber(text);
        // Refuses text that does not parse, and also zero, negatives and NaN, since !(x > 0) is
        // true for all of them; e.g. "0" or "-2" show the error and give an empty result.
        if (!n.value || !(*n.value > 0)) {
            dialogs().showError(std::string(what) + " debe ser un número mayor que cero.");
            return std::nullopt;
        }
        return n.value;
    };
    auto cap = read(capacity_->text(), "La capacidad de la mezcladora");
    // The first refused number stops the reading, so at most one message is shown per attempt.
    if (!cap) return std::nullopt;
    auto hand = read(handAdd_->text(), "El límite para agregar a mano");
    if (!hand) return std::nullopt;
    s.capacity = *cap;
    s.handAddBelow = *hand;
    s.split = equal_->isChecked() ? lotexa::MixSplit::Equal : lotexa::MixSplit::FullAndRemainder;
    // Row 0 sets defaultStep; row r writes the step of types_[r - 1], adding or overwriting that
    // type's entry in stepByType.
    for (int r = 0; r < steps_->rowCount(); ++r) {
        auto step = read(steps_->item(r, 1)->text(), "El paso de pesada");
        if (!step) return std::nullopt;
        if (r == 0)
            s.defaultStep = *step;
        else
            s.stepByType[types_[size_t(r - 1)].Codigo] = *step;
    }
    return s;
}

void MixerDialog::accept() {
    // Closes only when settings() gives a value; otherwise its message has already been shown and
    // the dialog stays open for correction.
    if (settings()) QDialog::accept();
}

std::optional<lotexa::MixerSettings> askMixerSettings(const lotexa::MixerSettings& s,
                                                      const std::vector<IngredientType>& types,
                                                      QWidget* parent) {
    MixerDialog d(s, types, parent);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    // Re-reads fields that accept() has already checked, so this normally yields the settings that
    // let the dialog close.
    return d.settings();
}

}  // namespace vexa
