// kel2db: the data converter, started by vexa ("Importar") or on its own:
//     kel2db [SOURCE [TARGET.vxf]]
#include "kel2db/kel2db_app.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return vexa::runKel2db(app);
}
