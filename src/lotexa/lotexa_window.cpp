/*
 * The batch utility's main window: a grid of groups (lotes) and, for the selected one, its diets
 * with their ingredient lines and the group's combined requirements. Every grid is filled from the
 * database through loadGroup, which reloads the whole group on each call. refresh rebuilds the
 * grids and keeps the selected group and diet by their codes. Each edit passes writable, then
 * change, which runs the write on the services the callback returns, shows any error and
 * refreshes. The filling_ flag stops selection signals from refilling dependent grids while a grid
 * is being rebuilt. Mixer settings are read at construction and saved when the options dialog
 * changes them.
 */
#include "lotexa/lotexa_window.h"

#include "shell/help_guide.h"

#include "catalog/dialogs.h"
#include "catalog/number_text.h"
#include "lotexa/logic/batch_pages.h"
#include "lotexa/logic/batch_tables.h"
#include "lotexa/logic/lotexa_settings.h"
#include "lotexa/mixer_dialog.h"
#include "reports/dataset_export.h"
#include "reports/grid_export.h"
#include "reports/report_module.h"
#include "shell/companions.h"
#include "shell/startup.h"
#include "shell/vxf_workspace.h"
#include "store/settings.h"
#include "store/tdm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vexa {

namespace {

// Read-only grids with one whole row selected at a time; kilos are changed through a dialog, not
// in the cell.
QTableWidget* makeGrid(const QStringList& titles, QWidget* parent) {
    auto* t = new QTableWidget(0, int(titles.size()), parent);
    t->setHorizontalHeaderLabels(titles);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    t->setAlternatingRowColors(true);
    return t;
}

// The code kept in UserRole is how currentGroup, currentDiet and editLineKg find a row's record; 0
// stands for none.
QTableWidgetItem* textItem(const QString& s, int32_t code = 0) {
    auto* i = new QTableWidgetItem(s);
    i->setData(Qt::UserRole, code);
    return i;
}

// Only the formatted text is stored, so editLineKg has to parse the cell text again to get the
// number back.
QTableWidgetItem* numberItem(double v, int decimals) {
    auto* i = new QTableWidgetItem(formatUserNumber(v, decimals));
    i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

// An absent date gives an empty cell; otherwise the time point goes through milliseconds since the
// epoch and is shown as a local day/month/year.
QString dateText(const std::optional<DateTime>& t) {
    if (!t) return {};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t->time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count()).date().toString("dd/MM/yyyy");
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

// The mixer settings come from the settings file before any grid exists; a missing file gives the
// defaults.
LotexaWindow::LotexaWindow(VxfWorkspace& ws, std::function<Tdm*()> services,
                           std::filesystem::path settingsFile, QWidget* parent)
    : QMainWindow(parent),
      ws_(ws),
      services_(std::move(services)),
      settingsFile_(std::move(settingsFile)),
      mixer_(lotexa::LoadMixerSettings(settingsFile_)) {
    groups_ =
        makeGrid({"Lote", "Fecha", "Ítem de precio", "Dietas", "Total kg", "Costo total"}, this);
    diets_ = makeGrid({"Dieta", "Fecha", "Peso (kg)", "Costo"}, this);
    lines_ = makeGrid({"Insumo", "Kg", "% de la dieta", "Precio", "Costo"}, this);
    requirements_ =
        makeGrid({"Insumo", "Total kg", "% del lote", "Precio", "Costo", "Dietas"}, this);
    lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // programFolder is read when the key is pressed, since the app sets it only after
    // construction.
    installGuideKey(this, "lotexa", [this] { return programFolder; });

    auto* dietsPage = new QWidget(this);
    auto* dietsLayout = new QVBoxLayout(dietsPage);
    auto* split = new QSplitter(Qt::Vertical, dietsPage);
    auto* dietsBox = new QWidget(split);
    auto* db = new QVBoxLayout(dietsBox);
    db->setContentsMargins(0, 0, 0, 0);
    auto* dietsLabel = new QLabel("&Dietas del lote", dietsBox);
    dietsLabel->setBuddy(diets_);
    db->addWidget(dietsLabel);
    db->addWidget(diets_);
    auto* linesBox = new QWidget(split);
    auto* lb = new QVBoxLayout(linesBox);
    lb->setContentsMargins(0, 0, 0, 0);
    auto* linesLabel = new QLabel("&Insumos de la dieta (Enter cambia los kilos)", linesBox);
    linesLabel->setBuddy(lines_);
    lb->addWidget(linesLabel);
    lb->addWidget(lines_);
    dietsLayout->addWidget(split);

    auto* reqPage = new QWidget(this);
    auto* reqLayout = new QVBoxLayout(reqPage);
    auto* orderRow = new QHBoxLayout;
    order_ = new QComboBox(reqPage);
    order_->addItems({"Kg", "Nombre", "Costo"});
    auto* orderLabel = new QLabel("&Ordenar por:", reqPage);
    orderLabel->setBuddy(order_);
    orderRow->addWidget(orderLabel);
    orderRow->addWidget(order_);
    orderRow->addStretch();
    reqLayout->addLayout(orderRow);
    reqLayout->addWidget(requirements_);
    totals_ = new QLabel(reqPage);
    reqLayout->addWidget(totals_);

    tabs_ = new QTabWidget(this);
    tabs_->addTab(dietsPage, "Dietas");
    tabs_->addTab(reqPage, "Requerimientos del lote");

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* top = new QSplitter(Qt::Horizontal, central);
    auto* groupsBox = new QWidget(top);
    auto* gb = new QVBoxLayout(groupsBox);
    gb->setContentsMargins(0, 0, 0, 0);
    auto* groupsLabel = new QLabel("&Lotes", groupsBox);
    groupsLabel->setBuddy(groups_);
    gb->addWidget(groupsLabel);
    gb->addWidget(groups_);
    top->addWidget(groupsBox);
    top->addWidget(tabs_);
    top->setStretchFactor(0, 1);
    top->setStretchFactor(1, 1);
    top->setSizes({560, 640});
    notice_ = new QLabel(central);
    notice_->setStyleSheet("color: #a00000;");
    notice_->hide();
    layout->addWidget(notice_);
    layout->addWidget(top);
    setCentralWidget(central);

    buildMenus();
    connect(groups_, &QTableWidget::currentCellChanged, this, [this] {
        // The comma operator keeps all three calls under the one if; while a grid is being rebuilt
        // its clearing and setItem calls raise this signal, and refilling from inside a fill is
        // avoided.
        if (!filling_) fillDiets(), fillRequirements(), updateState();
    });
    connect(diets_, &QTableWidget::currentCellChanged, this, [this] {
        if (!filling_) fillLines(), updateState();
    });
    // Activation (Enter or double-click) opens the kilo dialog for that row.
    connect(lines_, &QTableWidget::cellActivated, this, [this](int row, int) { editLineKg(row); });
    // loadGroup casts the combo index to RequirementOrder, so the order of these items must match
    // that enum.
    connect(order_, &QComboBox::currentIndexChanged, this, [this] { fillRequirements(); });

    // With duplicate names indexOf gives the first match, so the index of the first entry with
    // that text is returned.
    chooseFromList = [this](const QString& title, const QStringList& items,
                            int current) -> std::optional<int> {
        bool ok = false;
        const QString s =
            QInputDialog::getItem(this, title, title, items, std::max(0, current), false, &ok);
        if (!ok) return std::nullopt;
        const int i = int(items.indexOf(s));
        return i < 0 ? std::nullopt : std::optional<int>(i);
    };
    showPage = [this](const QString& html, const QString& caption) {
        // The header shows the workspace title, the user's name from the options or the system
        // user when that is empty, and today's date.
        ReportPageHeader header{q(ws_.title()), caption,
                                q(SisOpc().Nombre.empty() ? systemUserName() : SisOpc().Nombre),
                                QDate::currentDate().toString("dd/MM/yyyy")};
        ReportPreview preview(html, html, header, this);
        preview.setWindowTitle(caption);
        preview.exec();
    };
    // Detached, so the started program keeps running after this one quits.
    launch = [](const QString& program, const QStringList& args) {
        return QProcess::startDetached(program, args);
    };
    resize(1000, 640);
    refresh();
}

// updateState finds actions by their exact text, ampersands included, so renaming a menu item
// means changing its string there too; the first action with the text wins.
QAction* LotexaWindow::action(const QString& text) const {
    for (QAction* a : findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

void LotexaWindow::buildMenus() {
    // An empty key sequence leaves the action without a shortcut.
    auto add = [this](QMenu* m, const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = m->addAction(text);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = menuBar()->addMenu("&Archivo");
    add(file, "&Abrir...", QKeySequence::Open, [this] { openOther(); });
    add(file, "&Guardar", QKeySequence::Save, [this] {
        try {
            ws_.save();
        } catch (const std::exception& e) {
            dialogs().showError(e.what());
        }
        // Runs even after a failed save, so the title's modified mark follows whatever state the
        // save left.
        updateState();
    });
    add(file, "Guardar &como...", QKeySequence(), [this] {
        try {
            ws_.saveAs();
        } catch (const std::exception& e) {
            dialogs().showError(e.what());
        }
        updateState();
    });
    file->addSeparator();
    add(file, "&Volver a Vexa", QKeySequence(), [this] { backToVexa(); });
    add(file, "&Salir", QKeySequence("Ctrl+Q"), [this] { close(); });

    QMenu* group = menuBar()->addMenu("&Lote");
    add(group, "&Nuevo lote...", QKeySequence::New, [this] { newGroup(); });
    add(group, "&Renombrar lote...", QKeySequence(), [this] { renameGroup(); });
    add(group, "Ítem de &precio...", QKeySequence(), [this] { changeGroupPrice(); });
    add(group, "&Copiar lote...", QKeySequence(), [this] { copyGroup(); });
    add(group, "&Borrar lote", QKeySequence(), [this] { deleteGroup(); });

    QMenu* diet = menuBar()->addMenu("&Dieta");
    add(diet, "Cambiar &peso...", QKeySequence("F2"), [this] { changeDietWeight(); });
    add(diet, "Re&nombrar dieta...", QKeySequence(), [this] { renameDiet(); });
    add(diet, "&Mover a otro lote...", QKeySequence(), [this] { moveDiet(false); });
    add(diet, "&Copiar a otro lote...", QKeySequence(), [this] { moveDiet(true); });
    add(diet, "&Borrar dieta", QKeySequence(), [this] { deleteDiet(); });

    QMenu* reports = menuBar()->addMenu("&Reportes");
    add(reports, "&Requerimientos del lote", QKeySequence("F5"),
        [this] { showRequirementsReport(); });
    add(reports, "&Hoja de mezclado de la dieta", QKeySequence("F6"),
        [this] { showMixingSheets(false); });
    add(reports, "Hojas de mezclado del &lote", QKeySequence("Shift+F6"),
        [this] { showMixingSheets(true); });
    reports->addSeparator();
    add(reports, "Enviar a Excel®", QKeySequence(), [this] { exportToSpreadsheet(); });

    QMenu* options = menuBar()->addMenu("&Opciones");
    add(options, "&Capacidad de la mezcladora...", QKeySequence(), [this] { mixerOptions(); });
}

int32_t LotexaWindow::currentGroup() const {
    const int r = groups_->currentRow();
    // No selected row gives 0, which every caller treats as no group.
    return r < 0 ? 0 : groups_->item(r, 0)->data(Qt::UserRole).toInt();
}

int32_t LotexaWindow::currentDiet() const {
    const int r = diets_->currentRow();
    return r < 0 ? 0 : diets_->item(r, 0)->data(Qt::UserRole).toInt();
}

// No row with the code leaves the selection as it was.
void LotexaWindow::selectGroup(int32_t lote) {
    for (int r = 0; r < groups_->rowCount(); ++r)
        if (groups_->item(r, 0)->data(Qt::UserRole).toInt() == lote) groups_->setCurrentCell(r, 0);
}

void LotexaWindow::selectDiet(int32_t die) {
    for (int r = 0; r < diets_->rowCount(); ++r)
        if (diets_->item(r, 0)->data(Qt::UserRole).toInt() == die) diets_->setCurrentCell(r, 0);
}

void LotexaWindow::refresh() {
    // Codes are read before fillGroups clears the grid; the order matters, as fillDiets works on
    // the current group and fillLines on the current diet.
    const int32_t g = currentGroup();
    const int32_t d = currentDiet();
    fillGroups();
    if (g) selectGroup(g);
    // At the start, the first group with diets: the one the user came to prepare.
    for (int r = 0; groups_->currentRow() < 0 && r < groups_->rowCount(); ++r)
        if (groups_->item(r, 3)->text() != "0") groups_->setCurrentCell(r, 0);
    // No group has diets: the first row.
    if (groups_->currentRow() < 0 && groups_->rowCount() > 0) groups_->setCurrentCell(0, 0);
    fillDiets();
    if (d) selectDiet(d);
    fillLines();
    fillRequirements();
    updateState();
}

void LotexaWindow::fillGroups() {
    // The code is kept before clearing; the final selectGroup runs with filling_ off so the
    // dependent grids follow.
    filling_ = true;
    const int32_t keep = currentGroup();
    groups_->setRowCount(0);
    if (Database* db = ws_.connected() ? ws_.database() : nullptr) {
        try {
            const auto rows = lotexa::SummarizeGroups(*db, ws_.vxf().DBDef);
            groups_->setRowCount(int(rows.size()));
            for (int r = 0; r < int(rows.size()); ++r) {
                const lotexa::GroupSummary& s = rows[size_t(r)];
                groups_->setItem(r, 0, textItem(q(s.group.Nombre), s.group.Codigo));
                groups_->setItem(r, 1, textItem(dateText(s.group.Fecha)));
                groups_->setItem(r, 2, textItem(q(s.precio)));
                auto* n = new QTableWidgetItem(QString::number(s.dietas));
                n->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // refresh compares this column's text with "0" to find the first group with diets.
                groups_->setItem(r, 3, n);
                groups_->setItem(r, 4, numberItem(s.kg, 2));
                groups_->setItem(r, 5, numberItem(s.costo, 2));
            }
        } catch (const std::exception& e) {
            // A failed summary leaves the grid empty and shows the message above it.
            notice_->setText(q(e.what()));
            notice_->show();
        }
    }
    groups_->resizeColumnsToContents();
    filling_ = false;
    if (keep) selectGroup(keep);
}

std::optional<lotexa::GroupRequirements> LotexaWindow::loadGroup() const {
    Database* db = ws_.connected() ? ws_.database() : nullptr;
    const int32_t g = currentGroup();
    // Without a connection or a selected group, and also on any exception, the result is empty and
    // the grids simply stay empty.
    if (!db || !g) return std::nullopt;
    try {
        return lotexa::LoadRequirements(
            *db, ws_.vxf().DBDef, g, static_cast<lotexa::RequirementOrder>(order_->currentIndex()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void LotexaWindow::fillDiets() {
    filling_ = true;
    const int32_t keep = currentDiet();
    diets_->setRowCount(0);
    // Hidden on each fill and shown again only while the group's price item has fallen back to the
    // default.
    notice_->hide();
    if (auto r = loadGroup()) {
        if (r->price.fellBack) {
            notice_->setText("El ítem de precio del lote " + q(r->group.Nombre) +
                             " ya no existe: se usa el ítem de precio por defecto (" +
                             q(r->price.Nombre) + ").");
            notice_->show();
        }
        diets_->setRowCount(int(r->diets.size()));
        for (int i = 0; i < int(r->diets.size()); ++i) {
            const lotexa::PricedDiet& d = r->diets[size_t(i)];
            diets_->setItem(i, 0, textItem(q(d.diet.Nombre), d.diet.Codigo));
            diets_->setItem(i, 1, textItem(dateText(d.diet.Fecha)));
            diets_->setItem(i, 2, numberItem(d.diet.Cant, 4));
            auto* cost = numberItem(d.costo, 4);
            // The cost then leaves out ingredients without a price; the tooltip tells why.
            if (d.sinPrecio > 0) cost->setToolTip("Hay insumos sin precio: su costo no se cuenta.");
            diets_->setItem(i, 3, cost);
        }
    }
    diets_->resizeColumnsToContents();
    filling_ = false;
    if (keep) selectDiet(keep);
    // With no earlier diet to keep, the first one is selected.
    if (diets_->currentRow() < 0 && diets_->rowCount() > 0) diets_->setCurrentCell(0, 0);
    // Called directly because reselecting the same row raises no signal, and the lines must still
    // follow the new data.
    fillLines();
}

void LotexaWindow::fillLines() {
    lines_->setRowCount(0);
    const int32_t die = currentDiet();
    // The whole group is loaded again and the diet found by its code; a diet that is no longer
    // there leaves the grid empty.
    auto r = die ? loadGroup() : std::nullopt;
    if (!r) return;
    for (const lotexa::PricedDiet& d : r->diets) {
        if (d.diet.Codigo != die) continue;
        lines_->setRowCount(int(d.lines.size()));
        for (int i = 0; i < int(d.lines.size()); ++i) {
            const lotexa::PricedLine& l = d.lines[size_t(i)];
            auto* name = textItem(q(lotexa::ingredientLabel(l.line)), l.line.Ins);
            // Lines whose ingredient is marked deleted are shown in dark red.
            if (l.line.deleted) name->setForeground(QColor(0xa0, 0, 0));
            lines_->setItem(i, 0, name);
            lines_->setItem(i, 1, numberItem(l.line.Valor, 4));
            lines_->setItem(i, 2, numberItem(l.pct, 2));
            // A line without a price shows "sin precio" and a dash instead of a cost.
            lines_->setItem(i, 3, l.precio ? numberItem(*l.precio, 4) : textItem("sin precio"));
            lines_->setItem(i, 4, l.precio ? numberItem(l.costo, 4) : textItem("—"));
        }
    }
    lines_->resizeColumnsToContents();
}

void LotexaWindow::fillRequirements() {
    requirements_->setRowCount(0);
    totals_->clear();
    auto r = loadGroup();
    if (!r) return;
    requirements_->setRowCount(int(r->rows.size()));
    for (int i = 0; i < int(r->rows.size()); ++i) {
        const lotexa::RequirementRow& row = r->rows[size_t(i)];
        auto* name = textItem(q(row.Insumo), row.Ins);
        if (row.deleted) name->setForeground(QColor(0xa0, 0, 0));
        requirements_->setItem(i, 0, name);
        requirements_->setItem(i, 1, numberItem(row.kg, 4));
        requirements_->setItem(i, 2, numberItem(row.pct, 2));
        if (row.precio) {
            requirements_->setItem(i, 3, numberItem(*row.precio, 4));
            requirements_->setItem(i, 4, numberItem(row.costo, 4));
        } else {
            auto* flag = textItem("sin precio");
            flag->setForeground(QColor(0xa0, 0, 0));
            requirements_->setItem(i, 3, flag);
            requirements_->setItem(i, 4, textItem("—"));
        }
        auto* n = new QTableWidgetItem(QString::number(row.dietas));
        n->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        requirements_->setItem(i, 5, n);
    }
    requirements_->resizeColumnsToContents();
    // The total names the price item used, which may be the default one after a fall-back.
    QString t = "Total: " + formatUserNumber(r->kg, 4) + " kg, costo " +
                formatUserNumber(r->costo, 4) + " (" + q(r->price.Nombre) + ")";
    // For example 1 gives "1 insumo sin precio" and 3 gives "3 insumos sin precio".
    if (r->sinPrecio > 0)
        t += ". " + QString::number(r->sinPrecio) +
             (r->sinPrecio == 1 ? " insumo sin precio" : " insumos sin precio") +
             ": su costo no se cuenta.";
    totals_->setText(t);
}

void LotexaWindow::updateState() {
    const bool open = ws_.connected();
    const bool ro = open && ws_.readOnly();
    // The program's name follows, as the desktop adds it ("Granja [*] — Lotexa").
    setWindowTitle((open ? q(NombreBD(ws_.title(), ws_.currentFile())) : QString("Lotexa")) +
                   (ro ? " [Sólo lectura]" : "") + "[*]");
    setWindowModified(open && ws_.modified());
    const bool g = currentGroup() != 0;
    const bool d = currentDiet() != 0;
    // Reading and printing stay open on a read-only workspace; changing does not.
    for (const char* t :
         {"&Requerimientos del lote", "Hojas de mezclado del &lote", "Enviar a Excel®"})
        if (QAction* a = action(t)) a->setEnabled(g);
    if (QAction* a = action("&Hoja de mezclado de la dieta")) a->setEnabled(d);
    for (const char* t :
         {"&Renombrar lote...", "Ítem de &precio...", "&Copiar lote...", "&Borrar lote"})
        if (QAction* a = action(t)) a->setEnabled(g && !ro);
    for (const char* t : {"Cambiar &peso...", "Re&nombrar dieta...", "&Mover a otro lote...",
                          "&Copiar a otro lote...", "&Borrar dieta"})
        if (QAction* a = action(t)) a->setEnabled(d && !ro);
    // A new group needs only an open writable workspace, not a selection.
    if (QAction* a = action("&Nuevo lote...")) a->setEnabled(open && !ro);
    statusBar()->showMessage(ro ? "Sólo lectura: el espacio de trabajo no se puede modificar."
                                : q(ws_.currentFile()));
}

bool LotexaWindow::writable(const char*) {
    // With no workspace it refuses without a message; only a read-only workspace is explained to
    // the user.
    if (!ws_.connected()) return false;
    if (ws_.readOnly()) {
        dialogs().showError("El espacio de trabajo está abierto sólo para lectura.");
        return false;
    }
    return true;
}

void LotexaWindow::change(const std::function<void(Tdm&)>& write) {
    // Null means no connected workspace: nothing is written and nothing refreshed.
    Tdm* dm = services_();
    if (!dm) return;
    try {
        write(*dm);
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
    }
    // Refreshes even after a failed write, so the grids show what the store now holds.
    refresh();
}

std::optional<double> LotexaWindow::askKg(const QString& title, const QString& prompt,
                                          double initial) {
    // Loops until a number is entered or the dialog is cancelled; after an error the text the user
    // typed is offered again.
    QString text = formatUserNumber(initial, 4);
    for (;;) {
        auto answer =
            dialogs().askText(title.toStdString(), prompt.toStdString(), text.toStdString());
        if (!answer) return std::nullopt;
        text = q(*answer);
        UserNumber n = parseUserNumber(text);
        if (n.value) return n.value;
        // The parser's own message when it gives one, else a general one quoting the text.
        dialogs().showError(n.error.empty() ? "'" + *answer + "' no es un número válido."
                                            : n.error);
    }
}

// Takes the name from the grid; a code not listed gives an empty name.
QString LotexaWindow::groupNameOf(int32_t lote) const {
    for (int r = 0; r < groups_->rowCount(); ++r)
        if (groups_->item(r, 0)->data(Qt::UserRole).toInt() == lote)
            return groups_->item(r, 0)->text();
    return {};
}

void LotexaWindow::newGroup() {
    if (!writable("")) return;
    auto name = dialogs().askText("Nuevo lote", "Nombre del lote:", "");
    if (!name) return;
    int32_t created = 0;
    change([&](Tdm& dm) {
        // created is set inside the write and stays 0 if it threw; change has already refreshed,
        // so the new row exists when it is selected.
        created = CreateBatchGroup(dm, *name, std::nullopt, std::chrono::system_clock::now());
    });
    if (created) selectGroup(created);
}

void LotexaWindow::renameGroup() {
    const int32_t g = currentGroup();
    if (!g || !writable("")) return;
    auto name =
        dialogs().askText("Renombrar lote", "Nombre del lote:", groupNameOf(g).toStdString());
    if (!name) return;
    change([&](Tdm& dm) { RenameBatchGroup(dm, g, *name); });
}

void LotexaWindow::changeGroupPrice() {
    const int32_t g = currentGroup();
    Database* db = ws_.connected() ? ws_.database() : nullptr;
    if (!g || !db || !writable("")) return;
    const std::vector<BatchGroup> items = ListPriceItems(*db);
    // Entry 0 is the default price item and item i sits at i + 1; choosing 2 picks items[1],
    // choosing 0 clears the group's price.
    QStringList names{"(ítem de precio por defecto)"};
    int current = 0;
    const auto row = FindBatchGroup(*db, g);
    for (size_t i = 0; i < items.size(); ++i) {
        names << q(items[i].Nombre);
        // A stored price code not found in the list leaves the default entry preselected.
        if (row && row->Precio && *row->Precio == items[i].Codigo) current = int(i) + 1;
    }
    auto chosen = chooseFromList("Ítem de precio del lote", names, current);
    if (!chosen) return;
    std::optional<int32_t> precio;
    if (*chosen > 0) precio = items[size_t(*chosen - 1)].Codigo;
    change([&](Tdm& dm) { SetBatchGroupPrice(dm, g, precio); });
}

void LotexaWindow::copyGroup() {
    const int32_t g = currentGroup();
    if (!g || !writable("")) return;
    auto name = dialogs().askText("Copiar lote", "Nombre del lote nuevo:",
                                  ("Copia de " + groupNameOf(g)).left(30).toStdString());
    if (!name) return;
    int32_t copy = 0;
    change([&](Tdm& dm) { copy = CopyBatchGroup(dm, g, *name, std::chrono::system_clock::now()); });
    if (copy) selectGroup(copy);
}

void LotexaWindow::deleteGroup() {
    const int32_t g = currentGroup();
    if (!g || !writable("")) return;
    if (!dialogs().askYesNo("¿Desea borrar el lote '" + groupNameOf(g).toStdString() +
                            "' con todas sus dietas?"))
        return;
    change([&](Tdm& dm) { DeleteBatchGroup(dm, g); });
}

void LotexaWindow::changeDietWeight() {
    const int32_t d = currentDiet();
    Database* db = ws_.connected() ? ws_.database() : nullptr;
    if (!d || !db || !writable("")) return;
    const auto diet = FindDiet(*db, d);
    // A diet that no longer exists only makes the grids refresh.
    if (!diet) return refresh();
    std::optional<double> kg = diet->Cant;
    for (;;) {
        kg = askKg("Peso de la dieta", "Peso de la dieta en kg:", *kg);
        if (!kg) return;
        // Zero or negative weights are refused and the question asked again, starting from the
        // last value entered.
        if (*kg > 0) break;
        dialogs().showError("El peso de la dieta debe ser mayor que cero.");
    }
    change([&](Tdm& dm) { SetDietWeight(dm, d, *kg); });
}

void LotexaWindow::renameDiet() {
    const int32_t d = currentDiet();
    if (!d || !writable("")) return;
    auto name = dialogs().askText("Renombrar dieta", "Nombre de la dieta:",
                                  diets_->item(diets_->currentRow(), 0)->text().toStdString());
    if (!name) return;
    change([&](Tdm& dm) { RenameDiet(dm, d, *name); });
}

void LotexaWindow::moveDiet(bool copy) {
    const int32_t d = currentDiet();
    Database* db = ws_.connected() ? ws_.database() : nullptr;
    if (!d || !db || !writable("")) return;
    // Every group is listed, the current one preselected; the chosen index maps straight to
    // groups.
    const std::vector<BatchGroupRow> groups = ListBatchGroupRows(*db);
    QStringList names;
    int current = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        names << q(groups[i].Nombre);
        if (groups[i].Codigo == currentGroup()) current = int(i);
    }
    auto chosen =
        chooseFromList(copy ? "Copiar la dieta al lote" : "Mover la dieta al lote", names, current);
    if (!chosen) return;
    // The target is taken from the list built above, not from the grid, so it matches the names
    // shown.
    const int32_t target = groups[size_t(*chosen)].Codigo;
    change([&](Tdm& dm) {
        if (copy)
            CopyDiet(dm, d, target);
        else
            MoveDiet(dm, d, target);
    });
}

void LotexaWindow::deleteDiet() {
    const int32_t d = currentDiet();
    if (!d || !writable("")) return;
    if (!dialogs().askYesNo("¿Desea borrar la dieta '" +
                            diets_->item(diets_->currentRow(), 0)->text().toStdString() + "'?"))
        return;
    change([&](Tdm& dm) { DeleteDiet(dm, d); });
}

void LotexaWindow::editLineKg(int row) {
    const int32_t d = currentDiet();
    if (!d || row < 0 || row >= lines_->rowCount() || !writable("")) return;
    // The ingredient code comes from the row; the current kilos are parsed back from the cell
    // text, 0 when that fails.
    const int32_t ins = lines_->item(row, 0)->data(Qt::UserRole).toInt();
    const UserNumber now = parseUserNumber(lines_->item(row, 1)->text());
    auto kg = askKg("Kilos del insumo", "Kg de " + lines_->item(row, 0)->text() + ":",
                    now.value.value_or(0.0));
    if (!kg) return;
    change([&](Tdm& dm) { SetDietLineKg(dm, d, ins, *kg); });
}

QString LotexaWindow::requirementsHtml() const {
    auto r = loadGroup();
    if (!r) return {};
    // The page context carries the workspace title, today's date and the locale's decimal sign as
    // a Latin-1 character.
    lotexa::PageContext ctx{ws_.title(), QDate::currentDate().toString("dd/MM/yyyy").toStdString(),
                            localeDecimal().toLatin1()};
    return q(lotexa::RequirementsPage(*r, ctx));
}

QString LotexaWindow::mixingSheetsHtml(bool wholeGroup) const {
    auto r = loadGroup();
    if (!r) return {};
    lotexa::PageContext ctx{ws_.title(), QDate::currentDate().toString("dd/MM/yyyy").toStdString(),
                            localeDecimal().toLatin1()};
    std::vector<lotexa::MixingPlan> plans;
    // One plan per diet: every diet of the group, or only the current one; PlanMixes throws for a
    // capacity or step of 0 or less.
    for (const lotexa::PricedDiet& d : r->diets)
        if (wholeGroup || d.diet.Codigo == currentDiet())
            plans.push_back(lotexa::PlanMixes(d, mixer_));
    return q(lotexa::MixingSheetsPage(plans, r->group.Nombre, mixer_, ctx));
}

void LotexaWindow::showRequirementsReport() {
    const QString html = requirementsHtml();
    if (!html.isEmpty()) showPage(html, "Requerimientos del lote");
}

void LotexaWindow::showMixingSheets(bool wholeGroup) {
    // Errors from planning, such as an invalid capacity or step, reach the user here as a message.
    try {
        const QString html = mixingSheetsHtml(wholeGroup);
        if (!html.isEmpty()) showPage(html, "Hoja de mezclado");
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
    }
}

void LotexaWindow::exportToSpreadsheet() {
    auto r = loadGroup();
    if (!r) return;
    std::vector<ExportSheet> sheets;
    // One sheet per table the group yields; the exported file is then opened.
    for (const lotexa::Table& t : lotexa::GroupTables(*r)) sheets.push_back(exportSheetOf(t));
    try {
        openExportedFile(exportDatasets(sheets, gridExportFolder(), QDateTime::currentDateTime()));
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
    }
}

void LotexaWindow::setMixer(const lotexa::MixerSettings& m) {
    // The new settings take effect even when saving fails; the message is the only sign of it.
    mixer_ = m;
    try {
        lotexa::SaveMixerSettings(settingsFile_, mixer_);
    } catch (const std::exception& e) {
        dialogs().showError(std::string("No se pudo guardar la configuración: ") + e.what());
    }
}

void LotexaWindow::mixerOptions() {
    Database* db = ws_.connected() ? ws_.database() : nullptr;
    std::vector<IngredientType> types;
    // Without a workspace the dialog gets no ingredient types; a cancelled dialog leaves the
    // settings as they were.
    if (db) types = ListIngredientTypes(*db);
    if (auto m = askMixerSettings(mixer_, types, this)) setMixer(*m);
}

void LotexaWindow::backToVexa() {
    // vexa is looked for next to this program; when missing, nothing closes.
    const QString program = findCompanion(programFolder, "vexa");
    if (program.isEmpty()) {
        dialogs().showError("No existe el programa vexa.");
        return;
    }
    if (!dialogs().askYesNo("Esta operación cerrará la aplicación. ¿Desea terminar la sesión?"))
        return;
    // The file name is read before the workspace is closed.
    const QString file = q(ws_.currentFile());
    // If closing is refused, for example at the save question, vexa is not started.
    if (ws_.connected() && !ws_.close()) return;
    // vexa gets the workspace file as its argument, or no argument when there was none.
    launch(program, file.isEmpty() ? QStringList() : QStringList{file});
    emit quitRequested();
}

void LotexaWindow::openOther() {
    // A refused close keeps the current workspace; the grids are refreshed whatever the dialog
    // ends with.
    if (ws_.connected() && !ws_.close()) return;
    try {
        ws_.openWithDialog();
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
    }
    refresh();
}

void LotexaWindow::closeEvent(QCloseEvent* e) {
    // The window stays open when the workspace refuses to close.
    if (ws_.connected() && !ws_.close()) {
        e->ignore();
        return;
    }
    e->accept();
}

}  // namespace vexa
