#pragma once
// The batch utility's main window (lotexa): batch groups, the diets of the chosen group, the
// lines of the chosen diet and the group's requirements; mixing sheets and the requirements
// as printed pages; export to a spreadsheet; the mixer's capacity.
#include "lotexa/logic/batch_requirements.h"
#include "lotexa/logic/mixing_plan.h"

#include <QMainWindow>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QTableWidget;
class QTabWidget;

namespace vexa {

class VxfWorkspace;
class Tdm;

class LotexaWindow : public QMainWindow {
    Q_OBJECT
public:
    LotexaWindow(VxfWorkspace& ws, std::function<Tdm*()> services,
                 std::filesystem::path settingsFile, QWidget* parent = nullptr);

    // Re-reads everything from the database, keeping the chosen group and diet.
    void refresh();
    int32_t currentGroup() const;
    int32_t currentDiet() const;
    void selectGroup(int32_t lote);
    void selectDiet(int32_t die);

    // Commands, as the menus run them.
    void newGroup();
    void renameGroup();
    void changeGroupPrice();
    void copyGroup();
    void deleteGroup();
    void changeDietWeight();
    void renameDiet();
    void moveDiet(bool copy);
    void deleteDiet();
    void editLineKg(int row);
    void showRequirementsReport();
    void showMixingSheets(bool wholeGroup);
    void exportToSpreadsheet();
    void mixerOptions();
    void backToVexa();
    void openOther();

    // The HTML of the pages the reports show (what is previewed, printed or saved).
    QString requirementsHtml() const;
    QString mixingSheetsHtml(bool wholeGroup) const;
    const lotexa::MixerSettings& mixer() const { return mixer_; }
    void setMixer(const lotexa::MixerSettings& m);

    QTableWidget* groupsTable() const { return groups_; }
    QTableWidget* dietsTable() const { return diets_; }
    QTableWidget* linesTable() const { return lines_; }
    QTableWidget* requirementsTable() const { return requirements_; }
    QComboBox* requirementsOrder() const { return order_; }
    QTabWidget* tabs() const { return tabs_; }
    QAction* action(const QString& text) const;

    // A choice among names (groups, price items); a test answers it. Empty: cancelled.
    std::function<std::optional<int>(const QString& title, const QStringList& items, int current)>
        chooseFromList;
    // How a page is shown: the preview window unless a test looks at it instead.
    std::function<void(const QString& html, const QString& caption)> showPage;
    // Starts a program beside this one (vexa for "Volver a Vexa").
    std::function<bool(const QString& program, const QStringList& args)> launch;
    QString programFolder;

signals:
    void quitRequested();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    void fillGroups();
    void fillDiets();
    void fillLines();
    void fillRequirements();
    void updateState();
    bool writable(const char* what);
    // Runs a change; a refusal is shown with its cause and the grids re-read what is stored.
    void change(const std::function<void(Tdm&)>& write);
    std::optional<double> askKg(const QString& title, const QString& prompt, double initial);
    std::optional<lotexa::GroupRequirements> loadGroup() const;
    QString groupNameOf(int32_t lote) const;

    VxfWorkspace& ws_;
    std::function<Tdm*()> services_;
    std::filesystem::path settingsFile_;
    lotexa::MixerSettings mixer_;
    QTableWidget* groups_;
    QTableWidget* diets_;
    QTableWidget* lines_;
    QTableWidget* requirements_;
    QComboBox* order_;
    QTabWidget* tabs_;
    QLabel* notice_;
    QLabel* totals_;
    bool filling_ = false;
};

}  // namespace vexa
