/*
 * Builds the manual-mix child window and its small "Editar Insumo" dialog on top of a ManualMix
 * that owns the lines, nutrients and limits. Each command button, menu item or key press goes
 * through a ManualMix method and then refills the grids from the mix, so the tables never hold
 * state of their own. openMix must run before the commands do anything, because every command
 * returns early while mix_ is null. The filling_ flag marks the refills so that the nutrient
 * grid's edit handler ignores the cells being written. The dialog hooks are plain std::function
 * members, so any of them can be swapped out.
 */
#include "workflows/mix_windows.h"

#include "store/undo_journal.h"

#include "catalog/dialog_buttons.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

#include "catalog/catalog_context.h"
#include "catalog/click_sound.h"
#include "catalog/dialog_keys.h"
#include "catalog/dialogs.h"
#include "catalog/ingredient_dialogs.h"
#include "catalog/number_box.h"
#include "catalog/number_text.h"
#include "catalog/qt_dialogs.h"
#include "catalog/requests.h"
#include "catalog/value_dialogs.h"
#include "engine/utf8.h"
#include "reports/grid_export.h"
#include "store/formula_editor_queries.h"
#include "store/settings.h"
#include "store/tdm.h"
#include "vexa_version.h"
#include "workflows/batch_dialogs.h"
#include "workflows/restriction_dialogs.h"

namespace vexa {

namespace {

// Every four-decimal number in the grids and in the line dialog's display goes through here,
// formatted the user's way.
QString number4(double v) {
    return formatUserNumber(v, 4);
}

// The item has no ItemIsEditable flag, so every cell made here is read-only even in a grid that
// allows editing; only the limit cells built in fillNutrients can be typed into.
QTableWidgetItem* cell(const QString& text, bool right = true) {
    auto* it = new QTableWidgetItem(text);
    it->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (right) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return it;
}

// The limit cells keep their colours except the one with the focus, drawn as any other.
class LimitColours : public QStyledItemDelegate {
public:
    explicit LimitColours(QTableWidget* view) : QStyledItemDelegate(view), view_(view) {}

protected:
    // When the table has the focus, the current cell's colour and bold font are replaced by the
    // view's plain text colour and font, so a blue or red limit under the cursor is drawn like any
    // other cell.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (view_->hasFocus() && index == view_->currentIndex()) {
            option->palette.setColor(QPalette::Text, view_->palette().color(QPalette::Text));
            option->font = view_->font();
        }
    }

private:
    QTableWidget* view_;
};

}  // namespace

// ---- TfrmEditIM

MixLineDialog::MixLineDialog(const std::string& name, double v, int red, QWidget* parent)
    : QDialog(parent) {
    // The object name matches the name given to the dialog's own header comment.
    setObjectName("TfrmEditIM");
    setWindowTitle("Editar Insumo");
    auto* form = new QFormLayout(this);
    // Only the first 25 characters of the ingredient name are shown.
    auto* shown = new QLabel(qs(name).left(25), this);
    form->addRow("Insumo", shown);
    valor = new NumberBox(this);
    valor->setObjectName("valor");
    valor->setDecimals(4);
    valor->setRange(-1e9, 1e9);
    valor->setValue(v);
    auto* valorLabel = new QLabel("&Valor", this);
    valorLabel->setBuddy(valor);
    form->addRow(valorLabel, valor);
    redondeo = new IntegerBox(this);
    redondeo->setObjectName("redondeo");
    // Redondeo accepts -4 to 4 only; a value passed in outside that range is clamped by the box's
    // range.
    redondeo->setRange(-4, 4);
    redondeo->setValue(red);
    auto* redLabel = new QLabel("&Redondeo", this);
    redLabel->setBuddy(redondeo);
    form->addRow(redLabel, redondeo);
    form->addRow(acceptCancelButtons(this, true));
    // Selecting the value and giving it the focus means typing replaces the old number at once.
    valor->selectAll();
    valor->setFocus();
}

// Returns the edited value and rounding as a pair, or nullopt when the dialog is cancelled or
// closed; nothing is written here, the caller applies the answer.
std::optional<std::pair<double, int>> MixLineDialog::ask(const std::string& name, double v, int red,
                                                         QWidget* parent) {
    MixLineDialog d(name, v, red, parent);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return std::make_pair(d.valor->value(), d.redondeo->value());
}

// ---- TfrmMManual

enum LineColumn { kColName, kColValor, kColMS, kColRed, kColPerc, kColPrecio, kColCosto };
enum NutColumn { kNutName, kNutUnit, kNutMin, kNutValor, kNutMax, kNutRestr };

// The three pages are built in a fixed order. buildReport looks up "&Llevar a ...", "E&ditar" and
// "&Borrar" by caption, so buildLines must run before it, or those menu entries would be null.
ManualMixWindow::ManualMixWindow(Database& db, Tdm& dm, RequestSink& requests, bool readOnly,
                                 QWidget* parent)
    : ChildWindow("Mezcla manual", "Mezcla manual", parent),
      db_(db),
      dm_(dm),
      requests_(requests),
      readOnly_(readOnly) {
    setObjectName("TfrmMManual");
    menu_ = new QMenu("&Mezcla", this);
    menus_ << menu_;

    auto* head = new QHBoxLayout;
    auto* label = new QLabel("Me&zcla: ", this);
    mixName_ = new QLabel(this);
    mixName_->setObjectName("mixName");
    QFont bold = mixName_->font();
    bold.setBold(true);
    mixName_->setFont(bold);
    head->addWidget(label);
    head->addWidget(mixName_, 1);
    body_->addLayout(head);

    pages_ = new QTabWidget(this);
    pages_->setObjectName("pages");
    linesPage_ = buildLines();
    propsPage_ = buildProperties();
    reportPage_ = buildReport();
    pages_->addTab(linesPage_, "Insumos");
    pages_->addTab(propsPage_, "Propiedades");
    pages_->addTab(reportPage_, "Reporte");
    body_->addWidget(pages_, 1);
    // lines_ exists only after buildLines has run, so the buddy of the "Mezcla" label can only be
    // set here.
    label->setBuddy(lines_);
    connect(pages_, &QTabWidget::tabBarClicked, this, [] { SonidoClic(); });
    // The report tab starts hidden, and its print, save and font commands start disabled, until
    // showReport writes a report.
    setReportVisible(false);

    // The default hooks open the real dialogs parented to this window; each command checks its
    // hook for emptiness before calling it.
    choiceDialog = [this](const ChoiceSpec& spec, const std::vector<Candidate>& list) {
        return ChoiceDialog::ask(spec, list, this);
    };
    lineDialog = [this](const MixLine& l) {
        return MixLineDialog::ask(l.Nombre, l.Valor, l.Red, this);
    };
    formulaChooser = [this](const std::vector<FormulaChoice>& list) {
        return FormulaChooser::ask(list, this);
    };
    ingredientDialog =
        [this](const std::string& name) -> std::optional<std::pair<std::string, int>> {
        // The ingredient dialog starts from the mix's name and a rounding of 0, and only its name
        // and rounding are passed on.
        auto v = SaveIngredientDialog::ask(IngredientEdit{name, 0}, this);
        if (!v) return std::nullopt;
        return std::make_pair(v->Nombre, v->Redondeo);
    };
    groupDialog = [this](const std::string& name) -> std::optional<BatchGroupChoice> {
        BatchGroupDialog d(db_, name, this);
        if (d.exec() != QDialog::Accepted) return std::nullopt;
        return d.choice();
    };
    // No mix is loaded yet, so this leaves only the commands that need no mix enabled.
    updateActions();
}

ManualMixWindow::~ManualMixWindow() = default;

// The caption doubles as the object name, which is the only key action() searches by, so two
// commands with the same caption would make the second unreachable. WidgetWithChildrenShortcut
// keeps a shortcut such as Ctrl+D active only while the focus is inside this window. Every trigger
// plays the click sound before running the command.
QAction* ManualMixWindow::addCommand(const QString& caption, const QKeySequence& key,
                                     std::function<void()> fn) {
    auto* a = new QAction(caption, this);
    a->setObjectName(caption);
    if (!key.isEmpty()) a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, [fn = std::move(fn)] {
        SonidoClic();
        fn();
    });
    addAction(a);
    commands_ << a;
    return a;
}

// Linear search over the commands in creation order; returns null for an unknown caption, and
// every caller checks for that.
QAction* ManualMixWindow::action(const QString& caption) const {
    for (QAction* a : commands_)
        if (a->objectName() == caption) return a;
    return nullptr;
}

QWidget* ManualMixWindow::buildLines() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* tools = new QToolBar(page);
    QAction* edit = addCommand("E&ditar", {}, [this] { editLine(); });
    QAction* insert = addCommand("&Insertar", {}, [this] { insertLines(); });
    QAction* del = addCommand("&Borrar", {}, [this] { deleteLine(); });
    QAction* bring = addCommand("&Llevar a ...", QKeySequence("Ctrl+D"), [this] { bringTo(); });
    bring->setToolTip("Lleva los valores a un determinado monto total");
    QAction* calc = addCommand("&Calcular", {}, [this] { recalculate(); });
    QAction* view = addCommand("&Ver reporte", {}, [this] { showReport(); });
    view->setToolTip("Ver reporte de la mezcla");
    QAction* limits = addCommand("Cargar restrics", {}, [this] { loadLimits(); });
    tools->addActions({edit, insert, del, bring, calc, view, limits});
    layout->addWidget(tools);

    auto* split = new QSplitter(Qt::Horizontal, page);
    lines_ = new QTableWidget(0, 7, split);
    lines_->setObjectName("lines");
    lines_->setHorizontalHeaderLabels(
        {"Insumo", "Base fresca", "Base Seca", "Redondeo", "%", "Precio", "Costo"});
    lines_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lines_->setSelectionMode(QAbstractItemView::SingleSelection);
    lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lines_->verticalHeader()->setVisible(false);
    lines_->setColumnWidth(kColName, 190);
    for (int c = kColValor; c <= kColCosto; ++c) lines_->setColumnWidth(c, 82);
    lines_->installEventFilter(this);
    // The row check excludes the bold totals row, which sits just after the last line, so
    // double-clicking it opens nothing.
    connect(lines_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (mix_ && row < static_cast<int>(mix_->lines().size())) editLine();
    });
    nutrients_ = new QTableWidget(0, 6, split);
    nutrients_->setObjectName("nutrients");
    nutrients_->setHorizontalHeaderLabels({"Nombre", "Unidad", "Mínimo", "Valor", "Máximo", "R?"});
    // This grid keeps the default edit triggers, so cells can be typed into; only the limit cells
    // carry the editable flag.
    nutrients_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    nutrients_->setItemDelegate(new LimitColours(nutrients_));
    nutrients_->verticalHeader()->setVisible(false);
    nutrients_->setColumnWidth(kNutName, 170);
    for (int c = kNutUnit; c <= kNutMax; ++c) nutrients_->setColumnWidth(c, 82);
    nutrients_->setColumnWidth(kNutRestr, 30);
    // Runs for every cell change, so changes made while filling_ is set, during a refill, are
    // skipped. An empty cell clears that limit (nullopt). Text that does not parse shows the error
    // and refills to undo the typing. Only the Mínimo and Máximo columns reach setLimits, and the
    // other bound is kept from the copy taken before the edit. For example, typing 3,5 under
    // Máximo on row 2 calls setLimits(2, RMin, 3.5).
    connect(nutrients_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (filling_ || !mix_) return;
        const int row = it->row();
        if (row < 0 || row >= static_cast<int>(mix_->nutrients().size())) return;
        MixNutrient n = mix_->nutrients()[static_cast<size_t>(row)];
        std::optional<Fixed4> v;
        const QString text = it->text().trimmed();
        if (!text.isEmpty()) {
            UserNumber u = parseUserNumber(text);
            if (!u.value) {
                dialogs().showError(u.error);
                fillNutrients();
                return;
            }
            v = Fixed4::fromDouble(*u.value);
        }
        if (it->column() == kNutMin)
            mix_->setLimits(static_cast<size_t>(row), v, n.RMax);
        else if (it->column() == kNutMax)
            mix_->setLimits(static_cast<size_t>(row), n.RMin, v);
        // The refill is queued because it replaces every item, including the one this signal is
        // still reporting; it runs after the handler has returned, and recolours the limits
        // against their new values.
        QMetaObject::invokeMethod(
            this, [this] { fillNutrients(); }, Qt::QueuedConnection);
    });
    split->addWidget(lines_);
    split->addWidget(nutrients_);
    // Initial pixel widths of the lines grid and the nutrient grid.
    split->setSizes({620, 560});
    layout->addWidget(split, 1);

    // "Ver reporte" is the only command from this page that goes into the menu; the others are
    // added by buildReport.
    menu_->addActions({view});
    return page;
}

QWidget* ManualMixWindow::buildProperties() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    propName_ = new QLineEdit(page);
    propName_->setObjectName("propName");
    // The name's length is capped at the width of the Nombre field of the MM table.
    propName_->setMaxLength(fieldWidth("MM", "Nombre"));
    auto* nameLabel = new QLabel("&Nombre", page);
    nameLabel->setBuddy(propName_);
    form->addRow(nameLabel, propName_);
    propDry_ = new QCheckBox("Valores en Materia seca", page);
    propDry_->setObjectName("propDry");
    form->addRow(propDry_);
    auto* buttons = new QHBoxLayout;
    propEdit_ = new QPushButton("Editar", page);
    propOk_ = new QPushButton("&Aceptar", page);
    propCancel_ = new QPushButton("Cancelar", page);
    propOk_->setDefault(true);
    buttons->addWidget(propEdit_);
    buttons->addWidget(propOk_);
    buttons->addWidget(propCancel_);
    buttons->addStretch();
    form->addRow(buttons);
    // Central switch for the properties page. Editing is possible only with a loaded mix and not
    // read-only; "Editar" is enabled exactly when the other controls are not and editing is
    // allowed, so it is greyed out both while editing and when no edit is allowed.
    auto editing = [this](bool on) {
        const bool can = on && mix_ && !readOnly_;
        propName_->setReadOnly(!can);
        propDry_->setEnabled(can);
        propOk_->setEnabled(can);
        propCancel_->setEnabled(can);
        propEdit_->setEnabled(!can && mix_ && !readOnly_);
    };
    connect(propEdit_, &QPushButton::clicked, this, [editing] {
        SonidoClic();
        editing(true);
    });
    connect(propOk_, &QPushButton::clicked, this, [this, editing] {
        SonidoClic();
        if (!mix_) return;
        // An error from setProperties is shown, yet the page still leaves edit state and reloads
        // the header name, so the shown name is whatever the mix kept.
        const std::string err = mix_->setProperties(ss(propName_->text()), propDry_->isChecked());
        if (!err.empty()) dialogs().showError(err);
        editing(false);
        mixName_->setText(qs(mix_->header().Nombre));
        // Properties such as the dry-basis flag change which columns and values the grids show, so
        // both grids are rebuilt.
        fillGrids();
    });
    connect(propCancel_, &QPushButton::clicked, this, [this, editing] {
        SonidoClic();
        if (mix_) {
            // Cancel restores the fields from the mix header instead of keeping the typed text.
            propName_->setText(qs(mix_->header().Nombre));
            propDry_->setChecked(mix_->header().EnMS);
        }
        editing(false);
    });
    editing(false);
    return page;
}

QWidget* ManualMixWindow::buildReport() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* tools = new QToolBar(page);
    QAction* save =
        addCommand("&Guardar", {}, [this] { report_->saveWithDialog(SisOpc().RepPath); });
    QAction* print = addCommand("&Imprimir", {}, [this] { report_->printWithDialog(); });
    QAction* font = addCommand("&Font", {}, [this] { report_->chooseFontForSelection(); });
    QAction* send = addCommand("&Enviar a Lotexa", {}, [this] { sendToGroup(); });
    QAction* asIns = addCommand("&Guardar como insumo", {}, [this] { saveAsIngredient(); });
    asIns->setToolTip("Guardar los resultados como un nuevo insumo");
    QAction* excel = addCommand("Enviar a Excel®", {}, [this] { exportToExcel(); });
    tools->addActions({save, print, font, send, asIns, excel});
    layout->addWidget(tools);
    report_ = new ReportView(page);
    report_->setObjectName("report");
    layout->addWidget(report_, 1);
    // The menu is built from buttons on both pages, which is why this page must be built after the
    // lines page.
    menu_->addActions(
        {send, asIns, excel, action("&Llevar a ..."), action("E&ditar"), action("&Borrar")});
    return page;
}

void ManualMixWindow::setReportVisible(bool on) {
    pages_->setTabVisible(pages_->indexOf(reportPage_), on);
    // Print, save and font are enabled and disabled together with the visibility of the report
    // tab.
    for (const char* c : {"&Imprimir", "&Guardar", "&Font"})
        if (QAction* a = action(c)) a->setEnabled(on);
}

// Ignored until openMix has finished and while no mix is loaded. A reload is triggered only by a
// change to the MM, MMI, Val, Ins or Nut tables. If load() reports false, the window closes. If it
// throws, the error is shown and the grids keep their old contents.
void ManualMixWindow::workspaceChanged(const WorkspaceChanges& changes) {
    if (!ready_ || !mix_) return;
    const bool mine = changes.touches("MM") || changes.touches("MMI") || changes.touches("Val") ||
                      changes.touches("Ins") || changes.touches("Nut");
    if (!mine) return;
    try {
        if (!mix_->load()) {
            close();  // deleted elsewhere
            return;
        }
    } catch (const std::exception& e) {
        dialogs().showError(std::string("No se pudo leer la mezcla: ") + e.what());
        return;
    }
    mixName_->setText(qs(mix_->header().Nombre));
    fillGrids();
    updateActions();
}

void ManualMixWindow::openMix(int mix, int group) {
    // Group 0 means the first group returned by allGroups; if there are no groups it stays 0.
    if (group == 0) {
        auto groups = allGroups(db_);
        if (!groups.empty()) group = groups.front().code;
    }
    // ready_ stays false while the mix loads, so editLine and workspaceChanged do nothing in the
    // meantime.
    ready_ = false;
    mix_ = std::make_unique<ManualMix>(db_, dm_, mix);
    try {
        // A mix that fails to load, by returning false or by throwing, leaves mix_ null, and the
        // window then shows empty grids with every mix command disabled.
        if (!mix_->load()) mix_.reset();
    } catch (const std::exception& e) {
        mix_.reset();
        dialogs().showError(std::string("No se pudo abrir la mezcla: ") + e.what());
    }
    // The title uses the loaded mix's own Cat and falls back to the requested group only when
    // there is no mix.
    const std::string groupName = dm_.NombreDe(kNameGroup, mix_ ? mix_->header().Cat : group);
    setWindowTitle(qs("Mezcla manual del grupo " + groupName));
    headerStrip()->setText(windowTitle());
    mixName_->setText(mix_ ? qs(mix_->header().Nombre) : QString());
    propName_->setText(mix_ ? qs(mix_->header().Nombre) : QString());
    propDry_->setChecked(mix_ && mix_->header().EnMS);
    // The dry-basis checkbox appears only when the database definition uses dry matter.
    propDry_->setVisible(dm_.dbDef().UsarMS);
    propEdit_->setEnabled(mix_ && !readOnly_);
    fillGrids();
    ready_ = true;
    updateActions();
    // For a mix with no lines the ingredient chooser is queued, so it opens only after openMix
    // returns and the window has been set up.
    if (mix_ && mix_->lines().empty() && !readOnly_)
        QMetaObject::invokeMethod(
            this, [this] { insertLines(); }, Qt::QueuedConnection);
}

// The grid gets one row per line plus a totals row when a mix is loaded, and zero rows otherwise.
// The current line is read before the rows are rebuilt and then clamped back into range; for
// example, row 5 becomes row 3 when only four lines remain. The Base Seca column is shown only on
// a dry basis.
void ManualMixWindow::fillGrids() {
    filling_ = true;
    const bool dry = mix_ && mix_->dryBasis();
    lines_->setColumnHidden(kColMS, !dry);
    const int n = mix_ ? static_cast<int>(mix_->lines().size()) : 0;
    const int keep = currentLine();
    lines_->setRowCount(mix_ ? n + 1 : 0);
    for (int r = 0; r < n; ++r) {
        const MixLine& l = mix_->lines()[static_cast<size_t>(r)];
        lines_->setItem(r, kColName, cell(qs(l.Nombre), false));
        lines_->setItem(r, kColValor, cell(number4(l.Valor)));
        lines_->setItem(r, kColMS, cell(number4(l.MS.toDouble())));
        lines_->setItem(r, kColRed, cell(QString::number(l.Red)));
        lines_->setItem(r, kColPerc, cell(number4(l.Perc.toDouble()) + "%"));
        lines_->setItem(r, kColPrecio, cell(number4(l.Precio.toDouble())));
        lines_->setItem(r, kColCosto, cell(number4(l.Costo.toDouble())));
    }
    if (mix_) {
        // The totals row.
        QFont bold = lines_->font();
        bold.setBold(true);
        // The totals row is first filled with empty right-aligned cells, so that item(n, c) exists
        // for every column before the texts are set.
        for (int c = 0; c < lines_->columnCount(); ++c) lines_->setItem(n, c, cell({}));
        lines_->item(n, kColName)->setText("Total");
        lines_->item(n, kColValor)->setText(number4(mix_->totalFresco()));
        lines_->item(n, kColMS)->setText(number4(mix_->totalSeco()));
        // The total cost is shown with two decimals, unlike the four used for every other number.
        lines_->item(n, kColCosto)->setText(formatUserNumber(mix_->totalCosto().toDouble(), 2));
        for (int c = 0; c < lines_->columnCount(); ++c) {
            lines_->item(n, c)->setFont(bold);
            // Dropping ItemIsSelectable keeps the totals row from being selected as if it were a
            // line.
            lines_->item(n, c)->setFlags(Qt::ItemIsEnabled);
        }
    }
    if (n > 0) lines_->selectRow(std::clamp(keep, 0, n - 1));
    filling_ = false;
    // This resets filling_ to false before the nutrient grid is refilled, and fillNutrients sets
    // it again for itself.
    fillNutrients();
}

void ManualMixWindow::fillNutrients() {
    filling_ = true;
    const int n = mix_ ? static_cast<int>(mix_->nutrients().size()) : 0;
    nutrients_->setRowCount(n);
    // A limit cell keeps the default editable flags. It is blue when the limit is met and red and
    // bold when it is broken, and it has no colour or bold when its state is None. A missing limit
    // shows an empty cell.
    auto limitCell = [](const std::optional<Fixed4>& v, LimitState s) {
        auto* it = new QTableWidgetItem(v ? number4(v->toDouble()) : QString());
        it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (s != LimitState::None) {
            it->setForeground(s == LimitState::Met ? QColor(Qt::blue) : QColor(Qt::red));
            QFont f = it->font();
            f.setBold(s == LimitState::Broken);
            it->setFont(f);
        }
        return it;
    };
    for (int r = 0; r < n; ++r) {
        const MixNutrient& m = mix_->nutrients()[static_cast<size_t>(r)];
        nutrients_->setItem(r, kNutName, cell(qs(m.Nombre), false));
        nutrients_->setItem(r, kNutUnit, cell(qs(m.Unidad), false));
        nutrients_->setItem(r, kNutMin, limitCell(m.RMin, minState(m)));
        nutrients_->setItem(r, kNutValor, cell(number4(m.Valor.toDouble())));
        nutrients_->setItem(r, kNutMax, limitCell(m.RMax, maxState(m)));
        nutrients_->setItem(r, kNutRestr, cell(m.EsRestr ? "Sí" : "", false));
    }
    filling_ = false;
}

// Returns -1 when there is no mix, when no row is current, or when the totals row is current, so
// callers treat -1 as "no line".
int ManualMixWindow::currentLine() const {
    const int r = lines_->currentRow();
    if (!mix_ || r < 0 || r >= static_cast<int>(mix_->lines().size())) return -1;
    return r;
}

// Insertar, Llevar a, Cargar restrics, Guardar como insumo and Enviar a Lotexa need an editable
// mix; Editar and Borrar also need at least one line; Calcular, Ver reporte and Excel only need a
// loaded mix, read-only or not.
void ManualMixWindow::updateActions() {
    const bool has = mix_ != nullptr;
    const bool edit = has && !readOnly_;
    const bool line = edit && !mix_->lines().empty();
    for (const char* c : {"&Insertar", "&Llevar a ...", "Cargar restrics", "&Guardar como insumo",
                          "&Enviar a Lotexa"})
        if (QAction* a = action(c)) a->setEnabled(edit);
    for (const char* c : {"E&ditar", "&Borrar"})
        if (QAction* a = action(c)) a->setEnabled(line);
    for (const char* c : {"&Calcular", "&Ver reporte", "Enviar a Excel®"})
        if (QAction* a = action(c)) a->setEnabled(has);
    if (edit) {
        if (QAction* a = action("Cargar restrics")) a->setEnabled(true);
    }
}

void ManualMixWindow::insertLines() {
    if (!mix_ || readOnly_ || !choiceDialog) return;
    std::vector<Candidate> all;
    // Every candidate the mix offers is given to the chooser; an empty choice changes nothing.
    for (const auto& [code, name] : mix_->candidates()) all.push_back({code, name});
    const std::vector<int> chosen = chooseMissing(ChoiceSpec::ingredients(), all, {}, choiceDialog);
    if (chosen.empty()) return;
    std::string err;
    // An error is shown, but the grids are refilled anyway, so any ingredients that were inserted
    // still appear.
    const std::vector<size_t> at = mix_->insertIngredients(chosen, &err);
    if (!err.empty()) dialogs().showError(err);
    fillGrids();
    updateActions();
    // Each new line goes into edit state: its dialog opens.
    for (int code : chosen) {
        for (size_t i = 0; i < mix_->lines().size(); ++i)
            if (mix_->lines()[i].CIns == code) {
                lines_->selectRow(static_cast<int>(i));
                editLine();
                break;
            }
    }
}

void ManualMixWindow::editLine() {
    if (!ready_ || !mix_ || readOnly_ || !lineDialog) return;
    const int r = currentLine();
    if (r < 0) return;
    // The dialog receives the whole line, and the default hook shows its name, value and rounding.
    auto answer = lineDialog(mix_->lines()[static_cast<size_t>(r)]);
    if (!answer) return;
    const std::string err = mix_->editLine(static_cast<size_t>(r), answer->first, answer->second);
    if (!err.empty()) dialogs().showError(err);
    fillGrids();
    // The edited row is selected again after the refill, which on its own would only keep the
    // clamped previous row.
    lines_->selectRow(r);
}

void ManualMixWindow::deleteLine() {
    if (!mix_ || readOnly_) return;
    const int r = currentLine();
    if (r < 0) return;
    const std::string err = mix_->deleteLine(static_cast<size_t>(r));
    if (!err.empty()) dialogs().showError(err);
    // The report tab is hidden, so a report written before the deletion is no longer offered.
    setReportVisible(false);
    fillGrids();
    updateActions();
}

void ManualMixWindow::bringTo() {
    if (!mix_ || readOnly_) return;
    // The target total starts at 100, and the text is parsed the same way as user numbers in the
    // grids.
    auto text = dialogs().askText("Ajustar suma", "Ajustar suma de la mezcla a", "100");
    if (!text) return;
    UserNumber u = parseUserNumber(qs(*text));
    if (!u.value) {
        dialogs().showError(u.error);
        return;
    }
    std::string err;
    // Errors from bringTo are shown after the fact, and the grids are refilled in either case.
    mix_->bringTo(*u.value, &err);
    if (!err.empty()) dialogs().showError(err);
    fillGrids();
}

void ManualMixWindow::recalculate() {
    if (!mix_) return;
    try {
        // A failed calculation shows its message, and the grids are still refilled from whatever
        // the mix holds.
        mix_->recalculate();
    } catch (const std::exception& e) {
        dialogs().showError(std::string("No se pudo calcular la mezcla: ") + e.what());
    }
    fillGrids();
}

void ManualMixWindow::showReport() {
    if (!mix_) return;
    MixReportInfo info;
    info.productTitle = kProductTitle;
    info.identity = ReportIdentity{SisOpc().Nombre, SisOpc().Compania, SisOpc().Granja};
    info.databaseName = databaseName;
    // The timestamp uses the user's locale in its short format.
    info.dateTime = ss(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    // The report document is rewritten from the current mix every time; it is not refreshed when
    // the lines change.
    WriteMixReport(report_->document(), *mix_, info);
    setReportVisible(true);
    pages_->setCurrentWidget(reportPage_);
}

void ManualMixWindow::loadLimits() {
    if (!mix_ || !formulaChooser) return;
    // The chooser lists the formulas of the mix's own category; a negative answer means cancelled.
    const int formula = formulaChooser(formulasWithCounts(db_, mix_->header().Cat, false));
    if (formula < 0) return;
    mix_->loadLimits(formula);
    // Loading limits changes only the nutrient table, so the lines grid is not rebuilt.
    fillNutrients();
}

void ManualMixWindow::saveAsIngredient() {
    if (!mix_ || readOnly_ || !ingredientDialog) return;
    auto answer = ingredientDialog(mix_->header().Nombre);
    if (!answer) return;
    const std::string err = mix_->saveAsIngredient(answer->first, answer->second);
    if (!err.empty()) dialogs().showError(err);
}

void ManualMixWindow::sendToGroup() {
    if (!mix_ || readOnly_ || !groupDialog) return;
    // The proposed diet name is the mix name cut to the width of the Nombre field of DIETAS.
    auto choice = groupDialog(utf8Left(mix_->header().Nombre, fieldWidth("DIETAS", "Nombre")));
    if (!choice) return;
    std::string message;
    // The current time is passed along, and the returned message is shown as information on
    // success and as an error otherwise.
    const bool ok = mix_->sendToGroup(choice->dietName, choice->existingGroup, choice->newGroupName,
                                      std::chrono::system_clock::now(), message);
    if (ok)
        dialogs().showInfo(message);
    else
        dialogs().showError(message);
}

// Produces two sheets, one for the lines and one for the nutrients. The lines sheet has the Base
// Seca column only on a dry basis, matching the grid, and no totals row. A missing limit is
// exported as an empty QVariant, not as zero.
std::vector<ExportSheet> ManualMixWindow::exportSheets() const {
    if (!mix_) return {};
    const QString name = qs(mix_->header().Nombre);
    const bool dry = mix_->dryBasis();
    ExportSheet lines{exportSheetName("Mezcla ", name), {}, {}};
    lines.titles = {"Insumo", "Base fresca"};
    if (dry) lines.titles << "Base Seca";
    lines.titles << "Redondeo"
                 << "%"
                 << "Precio"
                 << "Costo";
    for (const MixLine& l : mix_->lines()) {
        QVariantList row{qs(l.Nombre), l.Valor};
        if (dry) row << l.MS.toDouble();
        row << l.Red << l.Perc.toDouble() << l.Precio.toDouble() << l.Costo.toDouble();
        lines.rows << row;
    }
    ExportSheet cont{
        exportSheetName("Cont ", name), {"Nombre", "Unidad", "Mínimo", "Valor", "Máximo"}, {}};
    auto opt = [](const std::optional<Fixed4>& v) {
        return v ? QVariant(v->toDouble()) : QVariant();
    };
    for (const MixNutrient& n : mix_->nutrients())
        cont.rows << QVariantList{qs(n.Nombre), qs(n.Unidad), opt(n.RMin), n.Valor.toDouble(),
                                  opt(n.RMax)};
    return {lines, cont};
}

void ManualMixWindow::exportToExcel() {
    if (!mix_) return;
    try {
        // Any exception while writing or opening the export file is caught below and shown as an
        // error.
        QString path =
            exportDatasets(exportSheets(), gridExportFolder(), QDateTime::currentDateTime());
        openExportedFile(path);
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
    }
}

// On the lines grid, Return or Enter edits the current line, Insert adds lines and Delete removes
// the current one. Each of these keys is consumed, and every other key goes to the base class.
bool ManualMixWindow::eventFilter(QObject* o, QEvent* e) {
    if (o == lines_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                SonidoClic();
                editLine();
                return true;
            case Qt::Key_Insert:
                SonidoClic();
                insertLines();
                return true;
            case Qt::Key_Delete:
                SonidoClic();
                deleteLine();
                return true;
            default:
                break;
        }
    }
    return ChildWindow::eventFilter(o, e);
}

void ManualMixWindow::closeEvent(QCloseEvent* e) {
    // A refresh request is posted to the application before the window closes.
    requests_.postApp(kAppRefreshWindow, 11);
    ChildWindow::closeEvent(e);
}

}  // namespace vexa
