/*
 * A five-page Qt wizard that imports spreadsheet or CSV data into a VXF workspace. The file page
 * reads the chosen sheet into sheet_ and opens the target through openTarget, which loads
 * catalog_. Leaving each later page calls replan, which turns the header and orientation, the
 * column combos (kept in chosen_) and the row choices into ImportOptions for PlanImport and stores
 * the result in plan_. initializePage fills each page from plan_, and the last page's Importar
 * hands the plan, minus unchecked changes, to ApplyImport before saving and closing the workspace.
 * Column mappings can be saved as named profiles in an INI file and loaded again.
 */
#include "kel2db/import_wizard.h"

#include "shell/help_guide.h"

#include <QCoreApplication>

#include "catalog/dialogs.h"
#include "importer/mapping_args.h"
#include "importer/spreadsheet.h"
#include "importer/template_export.h"
#include "shell/vxf_workspace.h"
#include "store/ini_file.h"
#include "store/tdm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vexa {

namespace {

// fromStdString reads the bytes as UTF-8.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Matches the 50 rows promised in the layout page's subtitle.
constexpr int kPreviewRows = 50;
// INI section that holds the profile list and each profile's mapping.
constexpr const char* kSection = "Kel2db";

// Order matters: the unit combo on the columns page is filled from this list, so a combo index is
// an index here, and index 0 (Same) is the one columnTargetText leaves out of the mapping text.
const std::vector<std::pair<importer::Unit, QString>>& units() {
    static const std::vector<std::pair<importer::Unit, QString>> u = {
        {importer::Unit::Same, "(la del nutriente)"},
        {importer::Unit::Percent, "%"},
        {importer::Unit::GramPerKg, "g/kg"},
        {importer::Unit::MilligramPerKg, "mg/kg"},
        {importer::Unit::Ppm, "ppm"},
        {importer::Unit::KcalPerKg, "kcal/kg"},
        {importer::Unit::McalPerKg, "Mcal/kg"},
        {importer::Unit::MjPerKg, "MJ/kg"}};
    return u;
}

// A number as the user reads numbers: their decimal separator, no thousands separator.
QString numberText(double v) {
    // The default QLocale follows the user's settings; 'g' with precision 12 writes 0.5 as 0,5
    // where the decimal separator is a comma.
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v, 'g', 12);
}

// Read-only grid used on every page; the titles may be empty, as for the preview, whose columns
// are set when it is filled.
QTableWidget* grid(const QStringList& titles, QWidget* parent) {
    auto* t = new QTableWidget(0, int(titles.size()), parent);
    t->setHorizontalHeaderLabels(titles);
    t->verticalHeader()->setDefaultSectionSize(22);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
}

}  // namespace

// services is called only in finish, so the data manager is fetched when the import is applied.
ImportWizard::ImportWizard(VxfWorkspace& ws, std::function<Tdm*()> services,
                           std::filesystem::path settingsFile, QWidget* parent)
    : QWizard(parent),
      ws_(ws),
      services_(std::move(services)),
      settingsFile_(std::move(settingsFile)) {
    setWindowTitle("Importar datos");
    programFolder = QCoreApplication::applicationDirPath();
    // The guide key resolves against the program folder captured just above.
    installGuideKey(this, "importar", [this] { return programFolder; });
    setWizardStyle(QWizard::ClassicStyle);
    setButtonText(QWizard::NextButton, "&Siguiente >");
    setButtonText(QWizard::BackButton, "< &Atrás");
    setButtonText(QWizard::FinishButton, "&Importar");
    setButtonText(QWizard::CancelButton, "Cancelar");
    // replan compares currentId() with ColumnsPage, so the numeric order of the page ids matters.
    setPage(FilePage, makeFilePage());
    setPage(LayoutPage, makeLayoutPage());
    setPage(ColumnsPage, makeColumnsPage());
    setPage(RowsPage, makeRowsPage());
    setPage(ChangesPage, makeChangesPage());
    resize(900, 620);
}

QWizardPage* ImportWizard::makeFilePage() {
    auto* page = new QWizardPage(this);
    page->setTitle("Archivo de origen y espacio de trabajo");
    page->setSubTitle(
        "La hoja de cálculo (XLSX, ODS) o el archivo de texto (CSV) con la "
        "composición o los precios, y el espacio de trabajo donde se escriben.");
    auto* form = new QFormLayout(page);
    source_ = new QLineEdit(page);
    auto* browse = new QPushButton("&Examinar...", page);
    auto* row = new QHBoxLayout;
    row->addWidget(source_);
    row->addWidget(browse);
    auto* sourceLabel = new QLabel("&Archivo:", page);
    sourceLabel->setBuddy(source_);
    form->addRow(sourceLabel, row);
    sheets_ = new QComboBox(page);
    form->addRow("&Hoja:", sheets_);
    auto* existing = new QRadioButton("Espacio de trabajo e&xistente", page);
    newTarget_ = new QRadioButton("&Nuevo espacio de trabajo", page);
    existing->setChecked(true);
    form->addRow("Destino:", existing);
    form->addRow("", newTarget_);
    target_ = new QLineEdit(page);
    auto* browseTarget = new QPushButton("E&xaminar...", page);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(target_);
    row2->addWidget(browseTarget);
    auto* targetLabel = new QLabel("A&rchivo VXF:", page);
    targetLabel->setBuddy(target_);
    form->addRow(targetLabel, row2);
    // A chosen file is opened at once to list its sheets; a typed path does the same when editing
    // finishes.
    connect(browse, &QPushButton::clicked, this, [this] {
        FileChoice c;
        c.title = "Archivo a importar";
        c.filter = "Hojas de cálculo|*.xlsx *.ods *.csv *.tsv *.txt|Todos los archivos|*";
        if (auto f = dialogs().chooseFile(c)) {
            source_->setText(q(*f));
            openSource();
        }
    });
    connect(source_, &QLineEdit::editingFinished, this, [this] {
        if (!source_->text().isEmpty()) openSource();
    });
    auto* exportButton = new QPushButton("Exportar &plantilla...", page);
    form->addRow("", exportButton);
    // Exporting a template needs an existing workspace, which exportTemplate opens through
    // openTarget.
    connect(exportButton, &QPushButton::clicked, this, [this] {
        FileChoice c;
        c.mode = FileChoice::Mode::Save;
        c.title = "Exportar plantilla";
        c.filter = "Libro de Excel|*.xlsx";
        c.defaultExt = "xlsx";
        c.fileName = "Plantilla.xlsx";
        if (auto f = dialogs().chooseFile(c)) exportTemplate(*f);
    });
    connect(browseTarget, &QPushButton::clicked, this, [this] {
        FileChoice c;
        // A new workspace does not exist yet, so it gets a save dialog; an existing one gets an
        // open dialog.
        c.mode = newTarget_->isChecked() ? FileChoice::Mode::Save : FileChoice::Mode::Open;
        c.title = "Espacio de trabajo";
        c.filter = "Archivos de Vexa|*.vxf";
        c.defaultExt = "vxf";
        if (auto f = dialogs().chooseFile(c)) target_->setText(q(*f));
    });
    return page;
}

QWizardPage* ImportWizard::makeLayoutPage() {
    auto* page = new QWizardPage(this);
    page->setTitle("Encabezado y orientación");
    page->setSubTitle(
        "La fila con los nombres de las columnas y cómo está dispuesta la tabla. "
        "La vista muestra las primeras 50 filas: el texto del archivo y, cuando es "
        "un número, el número leído.");
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    header_ = new QSpinBox(page);
    // Shown 1-based; optionsFromPages subtracts one, and leaving the file page bounds the maximum
    // to the sheet's row count.
    header_->setMinimum(1);
    form->addRow("&Fila del encabezado:", header_);
    auto* byRows = new QRadioButton("Insumos en filas, nutrientes en &columnas", page);
    byColumns_ = new QRadioButton("Nutrientes en filas, insumos en c&olumnas", page);
    byRows->setChecked(true);
    form->addRow("Orientación:", byRows);
    form->addRow("", byColumns_);
    layout->addLayout(form);
    preview_ = grid({}, page);
    layout->addWidget(preview_);
    // Both controls redraw the preview, since orientation transposes the sheet and the header row
    // changes how column formats are detected.
    connect(byColumns_, &QRadioButton::toggled, this, [this] { fillPreview(); });
    connect(header_, &QSpinBox::valueChanged, this, [this] { fillPreview(); });
    return page;
}

QWizardPage* ImportWizard::makeColumnsPage() {
    auto* page = new QWizardPage(this);
    page->setTitle("Qué tiene cada columna");
    page->setSubTitle(
        "Código, nombre, precio, materia seca, un nutriente del espacio de trabajo "
        "o uno nuevo; su unidad, la base de sus valores y su separador decimal.");
    auto* layout = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    profiles_ = new QComboBox(page);
    // Editable so that a new profile name can be typed before saving.
    profiles_->setEditable(true);
    auto* load = new QPushButton("&Usar perfil", page);
    auto* save = new QPushButton("&Guardar perfil", page);
    auto* label = new QLabel("&Perfil:", page);
    label->setBuddy(profiles_);
    row->addWidget(label);
    row->addWidget(profiles_, 1);
    row->addWidget(load);
    row->addWidget(save);
    layout->addLayout(row);
    columns_ = grid({"Encabezado", "Destino", "Unidad", "Base", "Decimal", "Factor"}, page);
    layout->addWidget(columns_);
    connect(load, &QPushButton::clicked, this, [this] { loadProfile(profiles_->currentText()); });
    // A blank or whitespace-only name saves nothing.
    connect(save, &QPushButton::clicked, this, [this] {
        if (!profiles_->currentText().trimmed().isEmpty()) saveProfile(profiles_->currentText());
    });
    return page;
}

QWizardPage* ImportWizard::makeRowsPage() {
    auto* page = new QWizardPage(this);
    page->setTitle("Insumos que no se encontraron");
    page->setSubTitle(
        "Filas cuyo código o nombre no es de ningún insumo del espacio de trabajo: "
        "créelas como insumos nuevos, omítalas o asígnelas a un insumo.");
    auto* layout = new QVBoxLayout(page);
    rows_ = grid({"Fila", "Nombre en el archivo", "Qué hacer"}, page);
    layout->addWidget(rows_);
    return page;
}

QWizardPage* ImportWizard::makeChangesPage() {
    auto* page = new QWizardPage(this);
    page->setTitle("Cambios");
    page->setSubTitle(
        "Cada valor que cambia. Los marcados (un cambio de más de 30 %, un valor "
        "imposible) se pueden excluir. Nada se escribe hasta «Importar».");
    auto* layout = new QVBoxLayout(page);
    summary_ = new QLabel(page);
    summary_->setWordWrap(true);
    layout->addWidget(summary_);
    changes_ =
        grid({"Incluir", "Insumo", "Nutriente", "Anterior", "Nuevo", "Diferencia", "Marca"}, page);
    layout->addWidget(changes_);
    return page;
}

// The list is cleared first, so a failed open leaves it empty and the file page tries again when
// it is left.
bool ImportWizard::openSource() {
    sheets_->clear();
    try {
        for (const std::string& s : importer::listSheets(source_->text().toStdString()))
            sheets_->addItem(q(s));
        return true;
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
        return false;
    }
}

// Reuses the workspace if it is already open on the same path; otherwise closes the current one
// and stops if closing is refused.
bool ImportWizard::openTarget() {
    const std::string path = target_->text().trimmed().toStdString();
    if (path.empty()) {
        dialogs().showError("Indique el espacio de trabajo donde se importa.");
        return false;
    }
    if (ws_.connected() && ws_.currentFile() == path) return true;
    if (ws_.connected() && !ws_.close()) return false;
    try {
        // A new workspace must not overwrite an existing file; CrearVXF creates it and open then
        // loads it like any other.
        if (newTarget_->isChecked()) {
            if (std::filesystem::exists(path)) {
                dialogs().showError("Ya existe el archivo " + path +
                                    ": elija otro nombre, o importe en el espacio existente.");
                return false;
            }
            ws_.vxf().CrearVXF(path);
        }
        if (!ws_.open(path)) return false;
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
        return false;
    }
    // A read-only workspace is closed again before refusing, so no workspace is left open.
    if (ws_.fileReadOnly() || ws_.readOnly()) {
        dialogs().showError("El espacio de trabajo " + path +
                            " está abierto sólo para lectura: no se puede importar en él.");
        ws_.close();
        return false;
    }
    // Every later page matches and lists against this snapshot of nutrients and ingredients.
    catalog_ = LoadCatalogSnapshot(*ws_.database());
    return true;
}

// Each page is rebuilt when entered, from sheet_ and from plan_ as the last replan left it.
void ImportWizard::initializePage(int id) {
    QWizard::initializePage(id);
    if (id == LayoutPage) fillPreview();
    if (id == ColumnsPage) fillColumns();
    if (id == RowsPage) fillRows();
    if (id == ChangesPage) fillChanges();
}

bool ImportWizard::validateCurrentPage() {
    switch (currentId()) {
        case FilePage: {
            // Sheets are listed only when the list is empty, as when a path was typed and never
            // opened.
            if (sheets_->count() == 0 && !openSource()) return false;
            try {
                sheet_ = importer::readSheet(source_->text().toStdString(),
                                             sheets_->currentText().toStdString());
            } catch (const std::exception& e) {
                dialogs().showError(e.what());
                return false;
            }
            if (!openTarget()) return false;
            // A newly read sheet drops earlier column choices, so the next plan starts without
            // any.
            chosen_.clear();
            // The header found, as a starting point.
            importer::ImportOptions o;
            try {
                // The detected header is only a suggestion: the spin box is bounded to the sheet's
                // rows (at least 1) and a failing detection leaves its value unchanged.
                header_->setMaximum(std::max<int>(1, int(sheet_.rows.size())));
                header_->setValue(int(importer::detectHeaderRow(sheet_, catalog_.nutrients)) + 1);
            } catch (const std::exception&) {
            }
            return true;
        }
        case LayoutPage:
            // A different header or orientation makes the column choices point at different
            // columns, so they are dropped before planning.
            chosen_.clear();
            return replan();
        case ColumnsPage:
            return replan();
        case RowsPage:
            return replan();
        case ChangesPage:
            // On the last page the button reads Importar; finish decides whether the wizard
            // closes.
            return finish();
        default:
            return true;
    }
}

void ImportWizard::fillPreview() {
    // A copy, transposed for nutrients in rows, so the preview shows the table as the import reads
    // it.
    const importer::Sheet s = byColumns_->isChecked() ? importer::transposed(sheet_) : sheet_;
    const int rows = std::min<int>(int(s.rows.size()), kPreviewRows);
    // At most 60 columns are shown, which bounds the widget count for very wide sheets.
    const int cols = std::min<int>(int(s.columns()), 60);
    preview_->clear();
    preview_->setRowCount(rows);
    preview_->setColumnCount(cols);
    // Read as the import will read them (the header's row and those above are text anyway).
    const std::vector<importer::NumberFormat> formats =
        importer::detectColumnFormats(s, size_t(header_->value()));
    for (int c = 0; c < cols; ++c) {
        const importer::NumberFormat f = formats[size_t(c)];
        for (int r = 0; r < rows; ++r) {
            const importer::Cell& cell = s.at(size_t(r), size_t(c));
            QString text = q(cell.text);
            // A text cell that parses as a number under its column's format also shows the value
            // read, in the user's notation, after the arrow.
            if (cell.kind == importer::Cell::Kind::NoValue)
                text = "(fórmula sin valor)";
            else if (cell.kind == importer::Cell::Kind::Text)
                if (auto v = importer::cellNumber(cell, f)) text += "  → " + numberText(*v);
            preview_->setItem(r, c, new QTableWidgetItem(text));
        }
    }
    preview_->resizeColumnsToContents();
}

void ImportWizard::fillColumns() {
    // Plans first so plan_.columns and plan_.headers follow the current layout; a failed plan
    // leaves the page as it was.
    if (!replan()) return;
    columns_->setRowCount(int(plan_.columns.size()));
    // Combo layout used by index below: 0 Ignorar, 1 Código, 2 Nombre, one entry per catalog
    // nutrient from index 3, then the placeholder, then any added 'nuevo:name:unit' entries.
    QStringList targets{"Ignorar", "Código", "Nombre"};
    for (const CatalogNutrient& n : catalog_.nutrients) targets << q(n.Nombre);
    targets << "Nutriente nuevo...";
    for (int c = 0; c < int(plan_.columns.size()); ++c) {
        const importer::ColumnMap& m = plan_.columns[size_t(c)];
        columns_->setItem(c, 0, new QTableWidgetItem(q(plan_.headers[size_t(c)])));
        auto* target = new QComboBox(columns_);
        target->addItems(targets);
        int index = 0;
        if (m.target == importer::Target::Code) index = 1;
        if (m.target == importer::Target::Name) index = 2;
        for (size_t n = 0; n < catalog_.nutrients.size(); ++n)
            if (m.nutrient == catalog_.nutrients[n].Codigo && m.nutrient != 0) index = 3 + int(n);
        if (m.target == importer::Target::NewNutrient) {
            // A planned new nutrient shows as 'nuevo:name:unit', the same text columnTargetText
            // later passes to parseMappingArg.
            target->addItem(q("nuevo:" + m.newNutrient.Nombre + ":" + m.newNutrient.Unidad));
            index = target->count() - 1;
        }
        target->setCurrentIndex(index);
        // Picking 'Nutriente nuevo...' asks for a name (the header by default) and a unit;
        // cancelling either resets the column to Ignorar, otherwise a 'nuevo:' entry is added and
        // selected.
        connect(target, &QComboBox::activated, this, [this, target, c](int i) {
            if (target->itemText(i) != "Nutriente nuevo...") return;
            const std::string header = columns_->item(c, 0)->text().toStdString();
            auto name = dialogs().askText("Nutriente nuevo", "Nombre del nutriente:", header);
            auto unit = name ? dialogs().askText("Nutriente nuevo", "Unidad:", "%") : std::nullopt;
            if (!name || !unit) return target->setCurrentIndex(0);
            target->addItem(q("nuevo:" + *name + ":" + *unit));
            target->setCurrentIndex(target->count() - 1);
        });
        columns_->setCellWidget(c, 1, target);
        auto* unit = new QComboBox(columns_);
        for (const auto& [u, text] : units()) unit->addItem(text);
        // The unit combo follows units() order, so the planned unit's position in that list is its
        // index.
        for (size_t k = 0; k < units().size(); ++k)
            if (units()[k].first == m.unit) unit->setCurrentIndex(int(k));
        columns_->setCellWidget(c, 2, unit);
        auto* basis = new QComboBox(columns_);
        basis->addItems({"Tal como ofrecido", "Materia seca"});
        basis->setCurrentIndex(m.dryBasis ? 1 : 0);
        columns_->setCellWidget(c, 3, basis);
        auto* decimal = new QComboBox(columns_);
        // The automatic entry shows the decimal the plan detected; choosing ',' or '.' overrides
        // it in replan.
        decimal->addItems({"Automático (" + QString(QChar(m.format.decimal)) + ")", ",", "."});
        columns_->setCellWidget(c, 4, decimal);
        columns_->setItem(c, 5, new QTableWidgetItem);
        // A new target or unit recomputes that row's factor cell.
        for (QComboBox* box : {target, unit})
            connect(box, &QComboBox::currentIndexChanged, this, [this, c] { showFactor(c); });
        showFactor(c);
    }
    columns_->resizeColumnsToContents();
    // Profile names are one '|'-separated value; a missing or unreadable settings file leaves the
    // list empty.
    profiles_->clear();
    try {
        const IniFile ini = IniFile::load(settingsFile_);
        for (const QString& p :
             q(ini.readString(kSection, "Perfiles")).split('|', Qt::SkipEmptyParts))
            profiles_->addItem(p);
    } catch (const std::exception&) {
    }
}

void ImportWizard::showFactor(int c) {
    // The factor from the column's unit to its nutrient's own, as the import applies it.
    auto* target = qobject_cast<QComboBox*>(columns_->cellWidget(c, 1));
    auto* unit = qobject_cast<QComboBox*>(columns_->cellWidget(c, 2));
    QTableWidgetItem* item = columns_->item(c, 5);
    if (!target || !unit || !item) return;
    QString text;
    // Indexes below 3 give a negative n, so no catalog nutrient; for 'nuevo:Lisina:%' the unit is
    // the text after the second colon, '%'.
    const int n = target->currentIndex() - 3;
    std::string nutrientUnit;
    if (n >= 0 && n < int(catalog_.nutrients.size()))
        nutrientUnit = catalog_.nutrients[size_t(n)].Unidad;
    else if (target->currentText().startsWith("nuevo:"))
        nutrientUnit = target->currentText().section(':', 2).toStdString();
    // Only nutrient targets get a factor; Ignorar, Código, Nombre and the placeholder leave the
    // cell blank, and a unit with no conversion says so.
    if (target->currentIndex() >= 3 && target->currentText() != "Nutriente nuevo...") {
        const auto f =
            importer::unitFactor(units()[size_t(unit->currentIndex())].first, nutrientUnit);
        text = f ? "× " + numberText(*f) + (nutrientUnit.empty() ? "" : " → " + q(nutrientUnit))
                 : "no se convierte a " + q(nutrientUnit.empty() ? "(sin unidad)" : nutrientUnit);
    }
    item->setText(text);
}

// Builds the mapping text used by parseMappingArg and by profiles: the target, '@unit' unless the
// unit is the nutrient's own, then '#seca' or '#fresca', as in 'Proteína@g/kg#seca' or
// 'codigo#fresca'.
std::string ImportWizard::columnTargetText(int c) const {
    auto* target = qobject_cast<QComboBox*>(columns_->cellWidget(c, 1));
    auto* unit = qobject_cast<QComboBox*>(columns_->cellWidget(c, 2));
    auto* basis = qobject_cast<QComboBox*>(columns_->cellWidget(c, 3));
    if (!target) return {};
    std::string t;
    switch (target->currentIndex()) {
        case 0:
            t = "ignorar";
            break;
        case 1:
            t = "codigo";
            break;
        case 2:
            t = "nombre";
            break;
        default:
            // Nutrient targets go by their shown text, a catalog nutrient's name or a
            // 'nuevo:name:unit' entry.
            t = target->currentText().toStdString();
    }
    // The placeholder is never a target; left selected, it means the column is ignored.
    if (t == "Nutriente nuevo...") t = "ignorar";
    if (unit && unit->currentIndex() > 0) t += "@" + unit->currentText().toStdString();
    if (basis) t += basis->currentIndex() == 1 ? "#seca" : "#fresca";
    return t;
}

importer::ImportOptions ImportWizard::optionsFromPages() const {
    importer::ImportOptions o;
    o.orientation = byColumns_->isChecked() ? importer::Orientation::NutrientsAsRows
                                            : importer::Orientation::IngredientsAsRows;
    // The options take a 0-based row, so header 1 becomes row 0.
    o.headerRow = size_t(header_->value() - 1);
    // newNutrientsFromHeaders is on exactly when the target is a new workspace.
    o.newNutrientsFromHeaders = newTarget_->isChecked();
    o.columns = chosen_;
    for (int r = 0; r < rows_->rowCount(); ++r) {
        auto* what = qobject_cast<QComboBox*>(rows_->cellWidget(r, 2));
        if (!what) continue;
        // Keyed by the sheet row kept in the first column's UserRole, not by table position.
        const size_t row = size_t(rows_->item(r, 0)->data(Qt::UserRole).toULongLong());
        o.rowChoices[row] = what->currentData().toInt();
    }
    return o;
}

bool ImportWizard::replan() {
    // The columns page, once filled, decides every column.
    if (currentId() >= ColumnsPage && columns_->rowCount() > 0) {
        chosen_.assign(size_t(columns_->rowCount()), std::nullopt);
        for (int c = 0; c < columns_->rowCount(); ++c) {
            try {
                // Each column is written as '<1-based column>=<target text>', e.g.
                // '3=Proteína@g/kg#seca', and parsed against the catalog nutrients and the DBDef
                // fields Precio, MS and EnBaseFresca.
                importer::MappingArg a = importer::parseMappingArg(
                    std::to_string(c + 1) + "=" + columnTargetText(c), catalog_.nutrients,
                    ws_.vxf().DBDef.Precio, ws_.vxf().DBDef.MS, ws_.vxf().DBDef.EnBaseFresca);
                auto* decimal = qobject_cast<QComboBox*>(columns_->cellWidget(c, 4));
                if (decimal && decimal->currentIndex() > 0) {
                    // ',' gives decimal ',' with '.' as the other separator and '.' the reverse,
                    // and formatGiven is set.
                    const char d = decimal->currentText().toStdString()[0];
                    a.map.format = {d, d == ',' ? '.' : ','};
                    a.map.formatGiven = true;
                }
                chosen_[size_t(c)] = a.map;
            } catch (const std::exception& e) {
                // The first column that fails to parse stops planning, so the page cannot be left
                // until it is corrected.
                dialogs().showError("Columna " + std::to_string(c + 1) + ": " + e.what());
                return false;
            }
        }
    }
    try {
        // plan_ is replaced only on success; a failure keeps the previous plan.
        plan_ = importer::PlanImport(sheet_, catalog_, ws_.vxf().DBDef, optionsFromPages());
    } catch (const std::exception& e) {
        dialogs().showError(e.what());
        return false;
    }
    return true;
}

// Choices are remembered by sheet row and restored by combo index, which names the same item as
// long as catalog_.ingredients is the same.
void ImportWizard::fillRows() {
    // The choices already made stay.
    std::map<size_t, int> kept;
    for (int r = 0; r < rows_->rowCount(); ++r)
        if (auto* w = qobject_cast<QComboBox*>(rows_->cellWidget(r, 2)))
            kept[size_t(rows_->item(r, 0)->data(Qt::UserRole).toULongLong())] = w->currentIndex();
    rows_->setRowCount(int(plan_.unmatchedRows.size()));
    for (int i = 0; i < int(plan_.unmatchedRows.size()); ++i) {
        const auto& [row, name] = plan_.unmatchedRows[size_t(i)];
        // Shown 1-based; the 0-based sheet row stays in UserRole for optionsFromPages and for the
        // next rebuild.
        auto* n = new QTableWidgetItem(QString::number(row + 1));
        n->setData(Qt::UserRole, qulonglong(row));
        rows_->setItem(i, 0, n);
        rows_->setItem(i, 1, new QTableWidgetItem(q(name)));
        auto* what = new QComboBox(rows_);
        // Item data is the row choice given to the plan: -1 to create, 0 to skip, otherwise the
        // ingredient's code.
        what->addItem("Crear insumo nuevo", -1);
        what->addItem("Omitir", 0);
        for (const CatalogIngredient& ins : catalog_.ingredients)
            what->addItem("Asignar a " + q(ins.Nombre), ins.Codigo);
        if (auto it = kept.find(row); it != kept.end()) what->setCurrentIndex(it->second);
        rows_->setCellWidget(i, 2, what);
    }
    rows_->resizeColumnsToContents();
}

void ImportWizard::fillChanges() {
    // Every change starts included; finish reads the checkboxes back by row index, which follows
    // plan_.changes order.
    changes_->setRowCount(int(plan_.changes.size()));
    for (int i = 0; i < int(plan_.changes.size()); ++i) {
        const importer::ValueChange& c = plan_.changes[size_t(i)];
        auto* include = new QTableWidgetItem;
        include->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        include->setCheckState(Qt::Checked);
        changes_->setItem(i, 0, include);
        changes_->setItem(i, 1, new QTableWidgetItem(q(plan_.ingredientName(c))));
        changes_->setItem(i, 2, new QTableWidgetItem(q(plan_.nutrientName(c))));
        changes_->setItem(i, 3,
                          new QTableWidgetItem(c.before ? numberText(*c.before) : "(sin valor)"));
        changes_->setItem(i, 4, new QTableWidgetItem(numberText(c.after)));
        // New minus old, blank when there was no old value; 12.5 to 14 shows 1.5.
        changes_->setItem(i, 5,
                          new QTableWidgetItem(c.before ? numberText(c.after - *c.before) : ""));
        auto* flag = new QTableWidgetItem(q(c.flag));
        if (!c.flag.empty()) flag->setForeground(QColor(0xa0, 0, 0));
        changes_->setItem(i, 6, flag);
    }
    changes_->resizeColumnsToContents();
    QString s = QString(
                    "%1 insumos encontrados, %2 nuevos, %3 omitidos. %4 valores cambian, %5 "
                    "marcados.")
                    .arg(plan_.matched)
                    .arg(plan_.created)
                    .arg(plan_.skipped)
                    .arg(plan_.changes.size())
                    .arg(plan_.flagged());
    // After the total count, up to 8 unread cells are listed with 1-based row and column.
    if (!plan_.unread.empty()) {
        s += QString(" %1 celdas no se leyeron (no se escriben):").arg(plan_.unread.size());
        for (size_t i = 0; i < plan_.unread.size() && i < 8; ++i)
            s += QString("\n  fila %1, columna %2: «%3» %4")
                     .arg(plan_.unread[i].row + 1)
                     .arg(plan_.unread[i].column + 1)
                     .arg(q(plan_.unread[i].text), q(plan_.unread[i].why));
    }
    summary_->setText(s);
}

bool ImportWizard::finish() {
    // Unchecked rows mark their change as excluded; the loop stops at the shorter of the table and
    // the plan.
    for (int i = 0; i < changes_->rowCount() && i < int(plan_.changes.size()); ++i)
        plan_.changes[size_t(i)].excluded = changes_->item(i, 0)->checkState() != Qt::Checked;
    Tdm* dm = services_();
    // Without a data manager nothing is applied and the wizard stays open.
    if (!dm) return false;
    try {
        importer::ApplyImport(*dm, plan_);
    } catch (const std::exception& e) {
        dialogs().showError(std::string("No se importó nada: ") + e.what());
        return false;
    }
    // A workspace still modified after save is taken to mean the save failed.
    ws_.save();
    if (ws_.modified()) {
        dialogs().showError(
            "Los datos se importaron pero el archivo no se pudo guardar: "
            "el archivo queda como estaba.");
        return false;
    }
    const std::string file = ws_.currentFile();
    // Let go of the file (and its lock) before vexa is told to open it.
    ws_.close();
    dialogs().showInfo("Se importaron los datos en " + file + ".");
    // imported is optional; when set, it gets the path of the file just closed.
    if (imported) imported(q(file));
    return true;
}

// Templates come from the catalog of an existing workspace, opened or reused through openTarget.
bool ImportWizard::exportTemplate(const std::string& file) {
    if (newTarget_->isChecked()) {
        dialogs().showError("La plantilla se exporta de un espacio de trabajo existente.");
        return false;
    }
    if (!openTarget()) return false;
    if (std::string cause = importer::ExportTemplate(file, catalog_); !cause.empty()) {
        dialogs().showError("No se pudo escribir la plantilla en " + file + ": " + cause);
        return false;
    }
    dialogs().showInfo("Se exportó la plantilla en " + file +
                       ". Llénela y vuelva a importarla en este espacio de trabajo.");
    return true;
}

// Stores 'n=target' items joined by ';', as in '1=codigo#fresca;3=Proteína@g/kg#seca', and adds
// the name to the '|'-separated list only once.
void ImportWizard::saveProfile(const QString& name) {
    std::string value;
    for (int c = 0; c < columns_->rowCount(); ++c)
        value += (value.empty() ? "" : ";") + std::to_string(c + 1) + "=" + columnTargetText(c);
    try {
        IniFile ini = IniFile::load(settingsFile_);
        QStringList names = q(ini.readString(kSection, "Perfiles")).split('|', Qt::SkipEmptyParts);
        if (!names.contains(name)) names << name;
        ini.writeString(kSection, "Perfiles", names.join('|').toStdString());
        ini.writeString(kSection, "Perfil." + name.toStdString(), value);
        ini.save(settingsFile_);
        if (profiles_->findText(name) < 0) profiles_->addItem(name);
    } catch (const std::exception& e) {
        dialogs().showError(std::string("No se pudo guardar el perfil: ") + e.what());
    }
}

bool ImportWizard::loadProfile(const QString& name) {
    std::string value;
    try {
        // A missing settings file and a missing key both end as an empty value, reported as an
        // unknown profile.
        value = IniFile::load(settingsFile_).readString(kSection, "Perfil." + name.toStdString());
    } catch (const std::exception&) {
    }
    if (value.empty()) {
        dialogs().showError("No existe el perfil «" + name.toStdString() + "».");
        return false;
    }
    // Reads items written by saveProfile; items for columns outside the current table are skipped.
    for (const QString& item : q(value).split(';', Qt::SkipEmptyParts)) {
        const int eq = int(item.indexOf('='));
        const int c = item.left(eq).toInt() - 1;
        if (c < 0 || c >= columns_->rowCount()) continue;
        QString target = item.mid(eq + 1);
        // The basis is cut at the first '#' and the unit at the last '@': 'Proteína@g/kg#seca'
        // gives target 'Proteína', unit 'g/kg' and dry basis.
        const bool dry = target.endsWith("#seca");
        target = target.left(int(target.indexOf('#')) < 0 ? target.size() : target.indexOf('#'));
        QString unit;
        if (const int at = int(target.lastIndexOf('@')); at >= 0)
            unit = target.mid(at + 1), target = target.left(at);
        auto* t = qobject_cast<QComboBox*>(columns_->cellWidget(c, 1));
        // Stored keywords map back to the combo's shown text; a target the combo lacks, such as a
        // 'nuevo:' entry, is added and selected.
        const QString shown = target == "ignorar"  ? "Ignorar"
                              : target == "codigo" ? "Código"
                              : target == "nombre" ? "Nombre"
                                                   : target;
        int index = t->findText(shown);
        if (index < 0) {
            t->addItem(target);
            index = t->count() - 1;
        }
        t->setCurrentIndex(index);
        auto* u = qobject_cast<QComboBox*>(columns_->cellWidget(c, 2));
        // An empty unit, or one the combo lacks, selects index 0, the nutrient's own unit.
        u->setCurrentIndex(unit.isEmpty() ? 0 : std::max(0, u->findText(unit)));
        qobject_cast<QComboBox*>(columns_->cellWidget(c, 3))->setCurrentIndex(dry ? 1 : 0);
    }
    return true;
}

}  // namespace vexa
