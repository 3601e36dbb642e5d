/*
 * Shows a RecordList in a read-only grid with a side panel of command buttons, a navigator with a
 * position label and a "Registro" menu. Each command is a QAction kept by name; triggering it goes
 * through runCommand, and afterwards updateActions enables each action from the list's state.
 * Moving the grid's current row sets the list's current row, and the callbacks installed by
 * bindList carry list changes back to the grid through syncFromList, with syncing_ stopping the
 * echo between the two. The grid follows list changes only after bindList, and closeEvent removes
 * those callbacks.
 */
#include "catalog/list_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>

#include "catalog/catalog_context.h"
#include "store/undo_journal.h"
#include "catalog/click_sound.h"
#include "catalog/dialogs.h"
#include "catalog/qt_dialogs.h"
#include "catalog/requests.h"
#include "reports/grid_export.h"

namespace vexa {

namespace {

// While the grid has the focus the Right-arrow key moves on as Tab does.
class RightAsTab : public QObject {
public:
    using QObject::QObject;
    // Only an unmodified Right arrow is replaced; returning true swallows the original key.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Right &&
            static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
            // The grid selects whole rows: Tab's move is to the next control.
            auto* w = static_cast<QWidget*>(o);
            // The synthetic Tab goes to the same widget the arrow was meant for.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &tab);
            return true;
        }
        return false;
    }
};

}  // namespace

ListWindow::ListWindow(const QString& caption, const QString& header, RecordList& list,
                       std::vector<GridColumn> columns, QWidget* parent)
    : ChildWindow(caption, header, parent), list_(list) {
    // The model holds list_ by reference, so the list must outlive the window.
    model_ = new RecordModel(list_, std::move(columns), this);
    middle_ = new QHBoxLayout();
    middle_->setContentsMargins(4, 4, 4, 4);
    grid_ = new QTableView(this);
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setAlternatingRowColors(true);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->horizontalHeader()->setSectionsClickable(true);
    // The filter is parented to the grid and is deleted with it.
    grid_->installEventFilter(new RightAsTab(grid_));
    middle_->addWidget(grid_, 1);

    side_ = new QWidget(this);
    sideLayout_ = new QVBoxLayout(side_);
    sideLayout_->setContentsMargins(0, 0, 0, 0);
    // The stretch stays last; addSideButton inserts each button before it so the buttons stack at
    // the top.
    sideLayout_->addStretch(1);
    middle_->addWidget(side_);
    body_->addLayout(middle_, 1);

    recordMenu_ = new QMenu("Registro", this);
    menus_ << recordMenu_;

    auto* nav = new QHBoxLayout();
    nav->setContentsMargins(4, 0, 4, 4);
    body_->addLayout(nav);

    auto cmd = [this](const char* name, const char* cap, const char* key, const char* hint,
                      std::function<void()> fn) {
        return addCommand(name, QString::fromUtf8(cap), key, QString::fromUtf8(hint), fn);
    };
    QAction* edit = cmd("DataSetEdit1", "E&ditar", "", "Editar", [this] { list_.edit(); });
    QAction* post = cmd("DataSetPost1", "&Aceptar", "", "Aceptar", [this] { list_.post(); });
    QAction* cancel =
        cmd("DataSetCancel1", "Cancelar", "Esc", "Cancelar", [this] { list_.cancel(); });
    QAction* ins =
        cmd("DataSetInsert1", "N&uevo", "Ctrl+Ins", "Insertar nuevo", [this] { list_.insert(); });
    QAction* del =
        cmd("DataSetDelete1", "&Borrar", "Ctrl+Del", "Borrar", [this] { list_.remove(); });
    QAction* first = cmd("DataSetFirst1", "Primero", "", "Primero", [this] { list_.first(); });
    QAction* prior = cmd("DataSetPrior1", "Anterior", "", "Anterior", [this] { list_.prior(); });
    QAction* next = cmd("DataSetNext1", "Si&guiente", "", "Siguiente", [this] { list_.next(); });
    QAction* last = cmd("DataSetLast1", "Ultimo", "", "Ultimo", [this] { list_.last(); });
    cmd("DataSetRefresh1", "Releer", "", "Releer", [this] { list_.refreshRecord(); });
    QAction* exportGrid =
        cmd("acEExport", "Exportar a MS Excel", "", "", [this] { exportToExcel(); });
    // A cancelled or empty search does nothing; a search that finds no record says so in a
    // message.
    QAction* find = cmd("acBuscar", "Buscar...", "Ctrl+B", "Buscar un registro", [this] {
        auto asked = dialogs().askSearch("Búsqueda", searchFieldTitles());
        if (!asked || asked->text.empty()) return;
        if (!list_.search(asked->text, asked->field))
            dialogs().showInfo("No se encontró \"" + asked->text + "\".");
    });
    // These five commands go to both the menu and the side panel, while the search command goes
    // only to the side panel.
    for (QAction* a : {edit, post, cancel, ins, del}) {
        recordMenu_->addAction(a);
        addSideButton(a);
    }
    addSideButton(find);
    // Every list exports its grid: from the window's menu and its side panel.
    recordMenu_->addSeparator();
    recordMenu_->addAction(exportGrid);
    addSideButton(exportGrid);

    for (QAction* a : {first, prior}) {
        auto* b = new QToolButton(this);
        b->setDefaultAction(a);
        nav->addWidget(b);
    }
    position_ = new QLabel(this);
    position_->setMinimumWidth(80);
    position_->setAlignment(Qt::AlignCenter);
    nav->addWidget(position_);
    for (QAction* a : {next, last}) {
        auto* b = new QToolButton(this);
        b->setDefaultAction(a);
        nav->addWidget(b);
    }
    nav->addStretch(1);

    // Row changes that syncFromList makes itself are ignored, so the list is not set back to the
    // row it already reported.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur) {
                if (syncing_ || !cur.isValid()) return;
                list_.setCurrent(cur.row());
                updateActions();
                onRowClicked(cur.row());
            });
    connect(grid_, &QTableView::doubleClicked, this,
            [this] { runCommand([this] { onDoubleClick(); }); });
    // Clicking the column last sorted ascending sorts it descending; any other click sorts
    // ascending. For example, three clicks on one column give ASC, DESC, ASC. Lookup columns sort
    // by their sortField.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        const auto& c = model_->columns().at(col);
        const QString& by = c.lookup ? c.sortField : c.field;
        if (by.isEmpty() || list_.ignoresSort) return;
        bool desc = col == lastSortColumn_ && !lastSortDesc_;
        QString ordering = QString("[%1] %2").arg(by, desc ? "DESC" : "ASC");
        runCommand([&] {
            // The column and direction are remembered only when the list accepts the ordering.
            if (list_.userSort(ordering.toStdString())) {
                lastSortColumn_ = col;
                lastSortDesc_ = desc;
            }
        });
    });
}

// Where several non-lookup columns match the field, the last one's title wins; with no match, the
// field name itself is shown.
std::vector<std::string> ListWindow::searchFieldTitles() const {
    // Each searchable field by the title of its grid column, as the user sees it.
    std::vector<std::string> titles;
    for (const std::string& f : list_.searchFields) {
        QString title = qs(f);
        for (const GridColumn& c : model_->columns())
            if (!c.lookup && c.field.compare(qs(f), Qt::CaseInsensitive) == 0) title = c.title;
        titles.push_back(ss(title));
    }
    return titles;
}

void ListWindow::bindList() {
    model_->bind();
    // A list-wide change rebuilds the model before reselecting, so the row index refers to the new
    // rows.
    list_.onChanged = [this] {
        model_->reset();
        syncFromList();
    };
    list_.onCurrentChanged = [this] { syncFromList(); };
}

QAction* ListWindow::addCommand(const QString& name, const QString& caption,
                                const QString& shortcut, const QString& hint,
                                const std::function<void()>& fn) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut));
    // With this context, shortcuts fire only while focus is inside this window, not in another
    // child window using the same keys.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Without a hint, the tooltip is the caption with its mnemonic ampersand removed.
    a->setToolTip(hint.isEmpty() ? QString(caption).remove('&') : hint);
    a->setStatusTip(hint);
    connect(a, &QAction::triggered, this, [this, fn] { runCommand(fn); });
    addAction(a);
    // The name registered here is what action(), updateActions and hideAction look the command up
    // by.
    actions_.insert(name, a);
    return a;
}

void ListWindow::addSideButton(QAction* a) {
    auto* b = new QToolButton(side_);
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // As wide as its caption needs ("Exportar a MS Excel"), never cut.
    b->setMinimumWidth(std::max(96, b->sizeHint().width()));
    b->setObjectName("side_" + a->objectName());
    sideLayout_->insertWidget(sideLayout_->count() - 1, b);
}

// An unknown name is ignored; every button showing the action, in the side panel or the navigator,
// is hidden with it.
void ListWindow::hideAction(const QString& name) {
    QAction* a = action(name);
    if (!a) return;
    a->setVisible(false);
    // Side panel and navigator buttons alike.
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->defaultAction() == a) b->hide();
}

void ListWindow::runCommand(const std::function<void()>& fn) {
    SonidoClic();
    // Only std::exception is caught and shown; for those, updateActions still runs after a failed
    // command.
    try {
        fn();
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
    }
    updateActions();
}

void ListWindow::syncFromList() {
    syncing_ = true;
    int cur = list_.current();
    // With no current row (-1) or an index past the model, the grid selection is left as it was,
    // and the label then reads "0 / n".
    if (cur >= 0 && cur < model_->rowCount()) {
        grid_->selectRow(cur);
        grid_->setCurrentIndex(model_->index(cur, 0));
    }
    syncing_ = false;
    position_->setText(QString("%1 / %2").arg(cur + 1).arg(list_.rowCount()));
    updateActions();
}

// Edit and delete need a current row and no pending edit; post and cancel are available only while
// editing; the navigation buttons stop at the first or last record.
void ListWindow::updateActions() {
    bool open = list_.isOpen();
    bool editing = list_.editing();
    bool modifiable = list_.canModify();
    bool hasRow = list_.current() >= 0;
    auto set = [this](const char* n, bool on) {
        if (QAction* a = action(n)) a->setEnabled(on);
    };
    set("DataSetEdit1", modifiable && hasRow && !editing);
    set("DataSetPost1", editing);
    set("DataSetCancel1", editing);
    set("DataSetInsert1", modifiable && !editing);
    set("DataSetDelete1", modifiable && hasRow && !editing);
    set("DataSetFirst1", open && !list_.bof());
    set("DataSetPrior1", open && !list_.bof());
    set("DataSetNext1", open && !list_.eof());
    set("DataSetLast1", open && !list_.eof());
    set("DataSetRefresh1", open && !editing);
    set("acBuscar", open && list_.rowCount() > 0);
    set("acEExport", open);
}

// The read-only reason goes to the main window's status bar only on activation, and only when the
// top-level window is a QMainWindow.
void ListWindow::setActiveChild(bool active) {
    list_.activated(active);
    // Why nothing here can be changed, where the user looks for it.
    if (!active) return;
    const std::string why = catalogContext().readOnlyText();
    if (!why.empty())
        if (auto* main = qobject_cast<QMainWindow*>(window()))
            main->statusBar()->showMessage(QString::fromStdString(why));
}

// Only the before-save request is handled; its argument is ignored.
void ListWindow::childRequest(int code, qint64) {
    if (code == kChildBeforeSave) list_.beforeSave();
}

void ListWindow::workspaceChanged(const WorkspaceChanges& changes) {
    // A closed list, or one with a pending edit, is not reopened, so the user's unsaved changes
    // are kept.
    if (!list_.isOpen() || list_.editing()) return;
    for (const std::string& table : changes.tables)
        if (list_.reads(table)) {
            list_.reopen();
            return;
        }
}

void ListWindow::onDoubleClick() {
    list_.doubleClick();
}

void ListWindow::closeEvent(QCloseEvent* e) {
    // The callbacks are cleared first, so the list never calls back into a window being closed.
    list_.onChanged = nullptr;
    list_.onCurrentChanged = nullptr;
    list_.closing(reference());
    ChildWindow::closeEvent(e);
}

QString ListWindow::exportTitle(int column) const {
    return model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Exports the visible columns in model order with their header titles and each cell's exportValue,
// repainting nothing meanwhile. It returns the file's path, or an empty string when exportGrid
// throws.
QString ListWindow::exportToExcel() {
    int keep = list_.current();
    grid_->setUpdatesEnabled(false);
    QStringList titles;
    std::vector<int> cols;
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (grid_->isColumnHidden(c)) continue;
        cols.push_back(c);
        titles << exportTitle(c);
    }
    QList<QVariantList> rows;
    for (int r = 0; r < model_->rowCount(); ++r) {
        QVariantList row;
        for (int c : cols) row << model_->exportValue(r, c);
        rows << row;
    }
    QString file;
    try {
        file = exportGrid(titles, rows, gridExportFolder(), QDateTime::currentDateTime());
        openExportedFile(file);
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
    }
    // Walking the rows may move the list's current record, so the row saved at the start is
    // restored.
    if (keep >= 0) list_.setCurrent(keep);
    grid_->setUpdatesEnabled(true);
    return file;
}

}  // namespace vexa
