// lotexa: the batch utility, started by vexa ("Ejecutar Lotexa") with the workspace file, or
// on its own (it then asks for a file).
#include "lotexa/lotexa_app.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return vexa::runLotexa(app);
}
