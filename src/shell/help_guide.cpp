/*
 * Finds the HTML user guide relative to the program folder and builds file URLs to it, with a
 * section anchor as the fragment. F1 anchors come from two fixed tables: one for windows, looked
 * up by object name and then class name while walking up the parents, and one for help context
 * numbers. Both fall back to "contenido". Every path that opens the guide goes through openHelpAt,
 * which turns a missing guide or a failed opener into a runtime_error. installGuideKey catches
 * that error and shows it.
 */
#include "shell/help_guide.h"

#include "reports/default_program.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QShortcut>

#include "catalog/dialogs.h"
#include <stdexcept>

namespace vexa {

QString helpGuide(const QString& programFolder) {
    // Beside the program in the build folder; under share/vexa once installed.
    for (const char* place : {"guia/index.html", "../share/vexa/guia/index.html"}) {
        QFileInfo guide(QDir(programFolder).filePath(place));
        // The absolute path makes the URL independent of the working folder.
        if (guide.isFile()) return guide.absoluteFilePath();
    }
    // An empty result means no guide; openHelpAt turns it into an error.
    return QString();
}

QUrl helpUrl(const QString& guide, HelpPage page) {
    QUrl url = QUrl::fromLocalFile(guide);
    switch (page) {
        case HelpPage::Contents:
            url.setFragment("contenido");
            break;
        case HelpPage::TopicSearch:
            url.setFragment("indice");
            break;
        case HelpPage::HelpOnHelp:
            url.setFragment("ayuda");
            break;
    }
    return url;
}

namespace {

// Windows by their object name (the earlier program's form names) or their class.
const QMap<QString, QString>& windowSections() {
    // The function-local static is built once, on the first call.
    static const QMap<QString, QString> sections = {
        {"TfrmMain", "ventana"},
        {"TfrmNut", "nutrientes"},
        {"TfrmIns", "insumos"},
        {"TfrmVals", "valores"},
        {"TfrmValN", "valores"},
        {"TfrmRel", "relaciones"},
        {"TfrmCat", "listas"},
        {"TfrmLR", "formular"},
        {"TfrmEdForm", "formular"},
        {"vexa::FormulaWindow", "formular"},
        {"vexa::SuggestionsDialog", "infactible"},
        {"GroupComparison", "grupo"},
        {"ParametricAnalysis", "parametrico"},
        {"TfrmMM", "mezclas"},
        {"TfrmMManual", "mezclas"},
        {"TfrmEdMM", "mezclas"},
        {"TfrmEditIM", "mezclas"},
        {"vexa::BatchDialog", "mezclas"},
        {"vexa::ElectrolyteDialog", "mezclas"},
        {"vexa::ReportPreview", "reportes"},
        {"vexa::PropertiesDialog", "propiedades"},
        {"vexa::OptionsDialog", "opciones"},
    };
    return sections;
}

// The help context numbers of the commands and menus.
const QMap<int, QString>& contextSections() {
    static const QMap<int, QString> sections = {
        {1, "archivos"},  {2, "archivos"},  {4, "archivos"}, {5, "archivos"},    {8, "reportes"},
        {10, "archivos"}, {11, "archivos"}, {12, "listas"},  {13, "nutrientes"},
    };
    return sections;
}

}  // namespace

QString helpAnchorFor(const QObject* window) {
    // The search climbs the parent chain and the nearest match wins; at each level the object name
    // is checked before the class name. For example, an unmapped dialog whose parent has the class
    // vexa::FormulaWindow resolves to "formular".
    for (const QObject* o = window; o; o = o->parent()) {
        const auto& sections = windowSections();
        if (auto it = sections.find(o->objectName()); it != sections.end()) return *it;
        if (auto it = sections.find(o->metaObject()->className()); it != sections.end()) return *it;
    }
    return "contenido";
}

QString helpAnchorForContext(int context) {
    // An unknown number, such as 3, gives "contenido".
    return contextSections().value(context, "contenido");
}

QStringList helpAnchors() {
    // Both tables repeat sections ("archivos" appears six times), and the three page anchors are
    // added after them.
    QStringList all = windowSections().values() + contextSections().values();
    all << "contenido"
        << "indice"
        << "ayuda";
    // removeDuplicates keeps the first occurrence, so the order in which sections first appear is
    // preserved.
    all.removeDuplicates();
    return all;
}

QUrl helpUrlAt(const QString& guide, const QString& anchor) {
    QUrl url = QUrl::fromLocalFile(guide);
    url.setFragment(anchor);
    return url;
}

void openHelpAt(const QString& programFolder, const QString& anchor) {
    QString guide = helpGuide(programFolder);
    // The message names only the build-folder location, even though the installed location was
    // also tried.
    if (guide.isEmpty())
        throw std::runtime_error("No existe el archivo de ayuda " +
                                 QDir(programFolder).filePath("guia/index.html").toStdString());
    // The opener returns false when no program could open the URL; that case is reported
    // separately from a missing guide.
    if (!helpOpener()(helpUrlAt(guide, anchor)))
        throw std::runtime_error("La guía del usuario está en " + guide.toStdString() +
                                 ", pero no hay un programa que pueda abrirla.");
}

void installGuideKey(QWidget* window, const QString& section,
                     std::function<QString()> programFolder) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    // The shortcut fires only while this window's top-level window is active.
    key->setContext(Qt::WindowShortcut);
    // programFolder is called on each key press, not at install time; using window as the context
    // drops the connection when the window is destroyed.
    QObject::connect(key, &QShortcut::activated, window, [section, programFolder] {
        try {
            openHelpAt(programFolder(), section);
        } catch (const std::exception& e) {
            dialogs().showError(e.what());
        }
    });
}

void openHelp(const QString& programFolder, HelpPage page) {
    // helpUrl is used here only for its fragment, for example TopicSearch gives "indice"; the real
    // guide path is looked up inside openHelpAt.
    openHelpAt(programFolder, helpUrl(QString(), page).fragment());
}

HelpOpener& helpOpener() {
    // Because this is a static held by reference, a replacement assigned by a test stays in place
    // for every later call.
    static HelpOpener opener = [](const QUrl& url) { return openWithDefaultProgram(url); };
    return opener;
}

}  // namespace vexa
