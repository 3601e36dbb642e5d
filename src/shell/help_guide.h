#pragma once
// The user guide: an HTML file in "guia" beside the program (share/vexa/guia once installed). The
// three help commands open it at its contents, its topic index and its own instructions.
#include <QObject>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace vexa {

enum class HelpPage { Contents, TopicSearch, HelpOnHelp };

// The guide's path in the program's folder; empty when it is not there.
QString helpGuide(const QString& programFolder);
QUrl helpUrl(const QString& guide, HelpPage page);
// F1: the guide's section for a window (its object name, else its class) and for a help
// context number of the commands and menus; "contenido" when the guide has none of its own.
QString helpAnchorFor(const QObject* window);
QString helpAnchorForContext(int context);
// Every section F1 can lead to (so that a test can check the guide has them all).
QStringList helpAnchors();
QUrl helpUrlAt(const QString& guide, const QString& anchor);
void openHelpAt(const QString& programFolder, const QString& anchor);

// F1 in a window of its own (the companion programs): the guide at `section`, looked for in
// the folder `programFolder` gives at the time; a failure is shown.
void installGuideKey(QWidget* window, const QString& section,
                     std::function<QString()> programFolder);

// Opens the guide at the page; fails with "No existe el archivo de ayuda ..." without it, and
// with a message that says where the guide is when no program could open it.
void openHelp(const QString& programFolder, HelpPage page);

// Opens the address with the user's default program; false when none could.
using HelpOpener = std::function<bool(const QUrl&)>;
HelpOpener& helpOpener();  // QDesktopServices::openUrl unless a test replaces it

}  // namespace vexa
