// The same QApplication as the desktop tests have.
#include "../gui/qt_environment.cpp"
