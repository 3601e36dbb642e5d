/*
 * Two list windows, each showing the value rows of one item picked in a combo box above the grid:
 * per ingredient (name, unit, value) or per nutrient (ingredient, content). Each constructor adds
 * the selector row, hides some stock record actions, adds an "acInsAll" command that runs
 * logic_.insertMissing, and hands the logic object Qt dialogs for editing a value and choosing
 * candidates. A selector change reaches logic_.selectIngredient or logic_.selectNutrient. The
 * catalog context's ingredientsChanged and nutrientsChanged flags make an activated window reload
 * its lookup and clear the flag. Only the ingredient window has the side-by-side layout, where a
 * button strip replaces the side panel.
 */
#include "catalog/value_windows.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QMdiSubWindow>
#include <QToolButton>

#include "catalog/catalog_context.h"
#include "catalog/qt_dialogs.h"
#include "catalog/requests.h"
#include "catalog/value_dialogs.h"

namespace vexa {

namespace {

// Builds a labelled combo row and puts it at index 1 of the body layout, right after its first
// widget; the ingredient window later puts its strip at index 2, so the selector must be added
// first.
QComboBox* addSelector(QVBoxLayout* body, QWidget* parent, const QString& label) {
    auto* row = new QWidget(parent);
    auto* form = new QFormLayout(row);
    form->setContentsMargins(6, 4, 6, 0);
    auto* box = new QComboBox(row);
    box->setMinimumWidth(280);
    form->addRow(label, box);
    body->insertWidget(1, row);
    return box;
}

// The values' column under the selected item's name, when there is one.
QString valueTitle(const RecordModel& model, int column, const std::string& item,
                   const QString& shown) {
    // Only the column whose field is "Valor" is renamed, and only while an item is selected: in
    // the ingredient window column 2 is exported under the ingredient's name, while column 0 keeps
    // its normal title.
    if (model.columns()[static_cast<size_t>(column)].field != "Valor" || item.empty()) return shown;
    return qs(item);
}

void fill(QComboBox* box, const std::vector<Candidate>& items) {
    // The blocker keeps clear() and each addItem from emitting currentIndexChanged, so a refill
    // selects nothing by itself; callers choose the selection afterwards. Each entry stores the
    // candidate's code as item data, which findData and itemData read back.
    QSignalBlocker block(box);
    box->clear();
    for (const Candidate& c : items) box->addItem(qs(c.name), c.code);
}

}  // namespace

IngredientValuesWindow::IngredientValuesWindow(Database& db, Tdm& dm, RequestSink& requests,
                                               QWidget* parent)
    : ListWindow("Ver contenido nutricional por insumo", "Contenido nutricional", logic_,
                 {{"Nombre", "Nombre", ""}, {"Unidad", "Unidad", ""}, {"Valor", "Valor", "0.0000"}},
                 parent),
      logic_(db, dm, requests) {
    setObjectName("TfrmVals");
    bindList();
    recordMenu_->setTitle("Contenido nutricional");
    selector_ = addSelector(body_, this, "Insumo seleccionado");
    action("DataSetEdit1")->setShortcut(QKeySequence(Qt::Key_Return));
    // Rows are not inserted one by one here; "acInsAll" below takes the place of insert.
    for (const char* n : {"DataSetInsert1", "DataSetPost1", "DataSetCancel1"}) hideAction(n);
    QAction* ins = addCommand("acInsAll", "&Insertar", "", "", [this] { logic_.insertMissing(); });
    recordMenu_->addAction(ins);
    addSideButton(ins);
    strip_ = new QWidget(this);
    auto* row = new QHBoxLayout(strip_);
    row->setContentsMargins(4, 2, 4, 2);
    // The strip's buttons reuse the same QAction objects, so updateActions enabling or disabling
    // them affects menu, side panel and strip at once.
    for (const char* n : {"DataSetEdit1", "acInsAll", "DataSetDelete1"}) {
        auto* b = new QToolButton(strip_);
        b->setDefaultAction(action(n));
        row->addWidget(b);
    }
    row->addStretch(1);
    body_->insertWidget(2, strip_);
    // The strip stays hidden until setSideBySide turns it on.
    strip_->hide();

    logic_.valueDialog = [this](const ValueEntry& e) { return ValueDialog::ask(e, this); };
    logic_.choiceDialog = [this](const ChoiceSpec& s, const std::vector<Candidate>& l) {
        return ChoiceDialog::ask(s, l, this);
    };
    fillSelector();
    connect(selector_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // A negative index means the combo has no current item, so there is nothing to select.
        if (i >= 0) runCommand([&] { logic_.selectIngredient(selector_->itemData(i).toInt()); });
    });
    grid_->setColumnWidth(0, 220);
}

void IngredientValuesWindow::fillSelector() {
    fill(selector_, ingredientLookup(logic_.db()));
}

void IngredientValuesWindow::selectItem(qint64 code) {
    CatalogContext& ctx = catalogContext();
    // Codes are stored as int item data, so the 64-bit code is narrowed before the lookup.
    int i = selector_->findData(static_cast<int>(code));
    if (i < 0 || ctx.ingredientsChanged) {
        // A new ingredient is not in the lookup yet, a deleted one must leave it.
        fillSelector();
        ctx.ingredientsChanged = false;
        i = selector_->findData(static_cast<int>(code));
    }
    if (i < 0) return;
    // Nothing to do when both the combo and the logic already show this code.
    if (i == selector_->currentIndex() && logic_.selected() == code) return;
    // This emits currentIndexChanged when the index changes, which selects through the signal
    // handler; the check below then skips a second selectIngredient.
    selector_->setCurrentIndex(i);
    if (logic_.selected() != code) logic_.selectIngredient(static_cast<int>(code));
}

void IngredientValuesWindow::showEvent(QShowEvent* e) {
    ListWindow::showEvent(e);
    // After fill the combo is already at index 0 without having emitted, so setting index 0 emits
    // nothing; the first ingredient is selected explicitly when nothing is selected yet.
    if (logic_.selected() == 0 && selector_->count() > 0) {
        selector_->setCurrentIndex(0);
        logic_.selectIngredient(selector_->itemData(0).toInt());
    }
    setSideBySide(catalogContext().sideBySide);
}

void IngredientValuesWindow::setSideBySide(bool on) {
    sideBySide_ = on;
    // The side panel and the strip are never shown together.
    side_->setVisible(!on);
    strip_->setVisible(on);
}

void IngredientValuesWindow::setActiveChild(bool active) {
    ListWindow::setActiveChild(active);
    CatalogContext& ctx = catalogContext();
    if (active && ctx.ingredientsChanged) {
        int keep = logic_.selected();
        fillSelector();
        ctx.ingredientsChanged = false;
        // If the kept ingredient is gone from the reloaded lookup, index 0 is used. The explicit
        // select below covers the case where the index did not change and no signal fired; with an
        // empty combo nothing is selected.
        int i = selector_->findData(keep);
        selector_->setCurrentIndex(i < 0 ? 0 : i);
        if (selector_->count() > 0) logic_.selectIngredient(selector_->currentData().toInt());
    }
}

void IngredientValuesWindow::childRequest(int code, qint64) {
    if (code == kChildBeforeSave) {
        // Other codes are ignored here, whereas the nutrient window hands them to ListWindow.
        closeWindow();
    } else if (code == kChildLeaveSideBySide) {
        setSideBySide(false);
        // The frame is maximized only once the context no longer has side-by-side on.
        if (!catalogContext().sideBySide)
            if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->showMaximized();
    }
}

QString IngredientValuesWindow::exportTitle(int column) const {
    return valueTitle(*model_, column, logic_.selectedName(), ListWindow::exportTitle(column));
}

void IngredientValuesWindow::updateActions() {
    ListWindow::updateActions();
    if (QAction* a = action("acInsAll"))
        a->setEnabled(logic_.canModify() && logic_.selected() != 0);
}

void IngredientValuesWindow::closeEvent(QCloseEvent* e) {
    ListWindow::closeEvent(e);
    // Closing asks the application for a window refresh; closing while side-by-side also clears
    // the context flag and asks the application to leave that layout.
    logic_.requestsSink().postApp(kAppRefreshWindow, 1);
    if (sideBySide_) {
        catalogContext().sideBySide = false;
        logic_.requestsSink().postApp(kAppLeaveSideBySide, 0);
    }
}

NutrientValuesWindow::NutrientValuesWindow(Database& db, Tdm& dm, RequestSink& requests,
                                           QWidget* parent)
    : ListWindow("Ver valores por nutrientes", "Contenido nutricional (por Nutriente)", logic_,
                 {{"Nombre", "Insumo", ""}, {"Valor", "Contenido", "0.0000"}}, parent),
      logic_(db, dm, requests) {
    setObjectName("TfrmValN");
    bindList();
    recordMenu_->setTitle("C&ontenido por nutriente");
    selector_ = addSelector(body_, this, "Nutriente seleccionado");
    action("DataSetEdit1")->setShortcut(QKeySequence(Qt::Key_Return));
    // Besides the editing actions, this window also hides the first, next and last navigation
    // actions.
    for (const char* n : {"DataSetInsert1", "DataSetPost1", "DataSetCancel1", "DataSetFirst1",
                          "DataSetNext1", "DataSetLast1"})
        hideAction(n);
    QAction* ins = addCommand("acInsAll", "&Insertar", "", "", [this] { logic_.insertMissing(); });
    recordMenu_->addAction(ins);
    addSideButton(ins);
    logic_.valueDialog = [this](const ValueEntry& e) { return ValueDialog::ask(e, this); };
    logic_.choiceDialog = [this](const ChoiceSpec& s, const std::vector<Candidate>& l) {
        return ChoiceDialog::ask(s, l, this);
    };
    fillSelector();
    connect(selector_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) runCommand([&] { logic_.selectNutrient(selector_->itemData(i).toInt()); });
    });
    // Unlike the ingredient window, the first nutrient is selected at construction rather than on
    // first show.
    if (selector_->count() > 0) logic_.selectNutrient(selector_->itemData(0).toInt());
    grid_->setColumnWidth(0, 260);
}

QString NutrientValuesWindow::exportTitle(int column) const {
    return valueTitle(*model_, column, logic_.selectedName(), ListWindow::exportTitle(column));
}

void NutrientValuesWindow::fillSelector() {
    fill(selector_, nutrientLookup(logic_.db(), priceMode_));
}

void NutrientValuesWindow::selectItem(qint64 code) {
    if (code == -1) {
        // priceMode_ stays set, so later refills, such as the one in setActiveChild, keep the
        // price-only lookup.
        priceMode_ = true;
        fillSelector();
        code = catalogContext().workspace().Precio;
    }
    int i = selector_->findData(static_cast<int>(code));
    // An unknown code falls back to the first entry; only an empty combo leaves the selection
    // unchanged.
    if (i < 0) i = selector_->count() > 0 ? 0 : -1;
    if (i < 0) return;
    // With signals blocked the handler does not run, so the nutrient is selected exactly once, by
    // the explicit call below.
    QSignalBlocker block(selector_);
    selector_->setCurrentIndex(i);
    logic_.selectNutrient(selector_->itemData(i).toInt());
}

void NutrientValuesWindow::setActiveChild(bool active) {
    ListWindow::setActiveChild(active);
    CatalogContext& ctx = catalogContext();
    if (active && ctx.nutrientsChanged) {
        int keep = logic_.selected();
        fillSelector();
        ctx.nutrientsChanged = false;
        // selectItem handles a kept nutrient that left the lookup, including 0 for none, by
        // falling back to the first entry.
        selectItem(keep);
    }
}

void NutrientValuesWindow::childRequest(int code, qint64 arg) {
    if (code == kChildBeforeSave)
        closeWindow();
    else
        ListWindow::childRequest(code, arg);
}

void NutrientValuesWindow::updateActions() {
    ListWindow::updateActions();
    if (QAction* a = action("acInsAll"))
        a->setEnabled(logic_.canModify() && logic_.selected() != 0);
}

}  // namespace vexa
