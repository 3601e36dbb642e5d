#pragma once
// The data converter as a program (kel2db): the same folders, settings and workspace service
// as vexa, the wizard, and the hand-off of the written file to a vexa that started it.
#include "kel2db/import_wizard.h"
#include "shell/application.h"

#include <memory>

class QApplication;

namespace vexa {

class Kel2dbApp {
public:
    explicit Kel2dbApp(AppFolders folders);
    ImportWizard& createWizard();
    void shutdown();
    VexaApp& base() { return base_; }

private:
    VexaApp base_;
    std::unique_ptr<ImportWizard> wizard_;
};

// Tells the vexa that started the converter which file was written (the ShareImport block
// and request code 4); false when no vexa is waiting or the name does not fit the block.
bool handOverToVexa(const QString& file);

int runKel2db(QApplication& app);

}  // namespace vexa
