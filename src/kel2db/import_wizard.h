#pragma once
// The data converter's wizard (kel2db, "Importar datos"): the file and its sheet, the header
// row and the orientation with a preview, what each column holds (its unit, basis and decimal
// separator; saved as named profiles), the rows no ingredient matched, and every change
// before it is written. The reading, matching and writing are the importer's; this is the
// thin window over them.
#include "importer/import_plan.h"
#include "store/db_def.h"

#include <QWizard>
#include <filesystem>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace vexa {

class VxfWorkspace;
class Tdm;

class ImportWizard : public QWizard {
    Q_OBJECT
public:
    enum Page { FilePage, LayoutPage, ColumnsPage, RowsPage, ChangesPage };

    ImportWizard(VxfWorkspace& ws, std::function<Tdm*()> services,
                 std::filesystem::path settingsFile, QWidget* parent = nullptr);

    // Called after a successful import with the file written (the hand-off to vexa).
    std::function<void(const QString& file)> imported;

    // What the pages hold, for tests and for the pages themselves.
    QLineEdit* sourceEdit() const { return source_; }
    QComboBox* sheetBox() const { return sheets_; }
    QLineEdit* targetEdit() const { return target_; }
    QRadioButton* newTarget() const { return newTarget_; }
    QSpinBox* headerRow() const { return header_; }
    QRadioButton* nutrientsAsRows() const { return byColumns_; }
    QTableWidget* preview() const { return preview_; }
    QTableWidget* columns() const { return columns_; }
    QComboBox* profileBox() const { return profiles_; }
    QTableWidget* rows() const { return rows_; }
    QTableWidget* changes() const { return changes_; }
    QLabel* summary() const { return summary_; }
    const importer::ImportPlan& plan() const { return plan_; }
    // Where F1 looks for the guide (the program's folder).
    QString programFolder;

    bool validateCurrentPage() override;
    void initializePage(int id) override;

    // "Exportar plantilla": the target workspace's ingredients × nutrients as a workbook that
    // imports back unchanged; false (the reason shown) when it could not be written.
    bool exportTemplate(const std::string& file);
    // Profiles: the columns' mapping kept by name in the settings file.
    void saveProfile(const QString& name);
    bool loadProfile(const QString& name);

private:
    QWizardPage* makeFilePage();
    QWizardPage* makeLayoutPage();
    QWizardPage* makeColumnsPage();
    QWizardPage* makeRowsPage();
    QWizardPage* makeChangesPage();
    bool openSource();
    bool openTarget();
    void fillPreview();
    void fillColumns();
    void fillRows();
    void fillChanges();
    importer::ImportOptions optionsFromPages() const;
    bool replan();
    bool finish();
    std::string columnTargetText(int column) const;
    void showFactor(int column);

    VxfWorkspace& ws_;
    std::function<Tdm*()> services_;
    std::filesystem::path settingsFile_;
    importer::Sheet sheet_;
    CatalogSnapshot catalog_;
    importer::ImportPlan plan_;
    std::vector<std::optional<importer::ColumnMap>> chosen_;

    QLineEdit* source_;
    QComboBox* sheets_;
    QLineEdit* target_;
    QRadioButton* newTarget_;
    QSpinBox* header_;
    QRadioButton* byColumns_;
    QTableWidget* preview_;
    QTableWidget* columns_;
    QComboBox* profiles_;
    QTableWidget* rows_;
    QTableWidget* changes_;
    QLabel* summary_;
};

}  // namespace vexa
