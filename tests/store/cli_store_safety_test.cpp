// vexa-cli on workspaces that another program wrote: names in code page 1252, a database that
// refuses the results, a schema that would run code. Run as a user would.
#include "cli_run.h"
#include "lifecycle_fixture.h"

#include "store/workspace.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vexa {
namespace {

namespace fs = std::filesystem;
using testing::bytesOf;
using testing::CliRun;
using testing::DocumentsFolder;
using testing::ScriptedUi;

// Every test runs the tool through this one helper, which forwards the arguments and the file for
// its error output to testing::runCli.
CliRun cli(const std::string& args, const fs::path& errFile) {
    return testing::runCli(args, errFile);
}

// A one-formula workspace (ingredient names as given, bytes as they are), then `extra` SQL run
// on its database by a plain connection, as another program would.
fs::path makeWorkspace(DocumentsFolder& docs, const std::string& corn, const std::string& extra) {
    // CrearVXF belongs to a workspace object, which is built from the documents folder's settings
    // and a scripted UI.
    ScriptedUi ui;
    Tdmvxf w(docs.settings(), ui);
    const fs::path file = docs.vxf("Ajena.vxf");
    // The callback fills the new database with a price column, a protein column, a category, and
    // one formula 'F' that uses both ingredients and needs at least 20 protein.
    w.CrearVXF(file, [&](Database& db, TDBDef&) {
        db.exec(
            "INSERT INTO Nut (Nombre, Unidad, Tipo, Orden) VALUES ('Costo', '$/Kg', 1, 1);"
            "INSERT INTO Nut (Nombre, Unidad, Tipo, Orden) VALUES ('Proteína', '%', 4, 2);"
            "INSERT INTO Cat (Nombre, Precio) VALUES ('G', 1);"
            "INSERT INTO EN (Cat, CNI) VALUES (1, 2);"
            "INSERT INTO LR (Nombre, Cat, Cons) VALUES ('F', 1, 100)");
        // The corn name is bound as given, so a code page 1252 byte such as 0xED reaches the file
        // unchanged.
        Statement ins = db.prepare("INSERT INTO Ins (Nombre, ItId) VALUES (:N, 1)");
        ins.bind("N", corn).execute();
        // The same prepared statement is bound again and executed a second time. The Val rows
        // below take these two ingredients as 1 and 2, in the order they were inserted.
        ins.bind("N", std::string("Soya")).execute();
        db.exec(
            "INSERT INTO Val VALUES (1, 1, 0.19); INSERT INTO Val VALUES (1, 2, 9);"
            "INSERT INTO Val VALUES (2, 1, 0.39); INSERT INTO Val VALUES (2, 2, 48);"
            "INSERT INTO RIn (LR, CNI) VALUES (1, 1); INSERT INTO RIn (LR, CNI) VALUES (1, 2);"
            "INSERT INTO RNu (LR, CNI, Min) VALUES (1, 2, 20)");
        // With no extra SQL, the workspace stays exactly as the program wrote it.
        if (extra.empty()) return;
        // A second, raw SQLite connection runs the extra SQL outside the Database wrapper, the way
        // another program would write to the file.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db.file().c_str(), &raw), SQLITE_OK);
        char* err = nullptr;
        // sqlite3_exec runs every statement in extra. On failure err holds SQLite's message, which
        // is printed with the failed check.
        EXPECT_EQ(sqlite3_exec(raw, extra.c_str(), nullptr, nullptr, &err), SQLITE_OK)
            << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(raw);
    });
    return file;
}

// 0xED is í in code page 1252. Both the JSON output and the text output must give the name as
// UTF-8.
TEST(CliStoreSafety, Latin1NamesComeOutAsUtf8Json) {
    DocumentsFolder docs;
    const fs::path file = makeWorkspace(docs, "Ma\xEDz amarillo", "");
    CliRun r = cli("solve '" + file.string() + "' --formula 1 --json", docs.root / "err.txt");
    ASSERT_EQ(r.code, 0) << r.err;
    nlohmann::json j = nlohmann::json::parse(r.out);  // throws on bytes that are not UTF-8
    EXPECT_EQ(j["ingredients"][0]["name"], "Maíz amarillo");
    CliRun text = cli("solve '" + file.string() + "' --formula 1", docs.root / "err.txt");
    EXPECT_NE(text.out.find("Maíz amarillo"), std::string::npos) << text.out;
}

// With Resul gone, no result can be written. The CLI must exit with 2, name each lost value by
// formula and ingredient, and leave the file untouched.
TEST(CliStoreSafety, RefusedResultsFailTheSaveAndNameWhatWasLost) {
    DocumentsFolder docs;
    // Marked as the current layout, but the results column is gone: every RIn update fails.
    const fs::path file = makeWorkspace(docs, "Maíz", "ALTER TABLE RIn DROP COLUMN Resul");
    // This byte snapshot is taken before the run, so the final check can prove the failed save
    // wrote nothing.
    const std::string before = bytesOf(file);
    CliRun r = cli("solve '" + file.string() + "' --formula 1 --save", docs.root / "err.txt");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("no se guardaron"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("RIn.Resul de la fórmula 1, insumo 1"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("RIn.Resul de la fórmula 1, insumo 2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Resul"), std::string::npos) << r.err;
    EXPECT_EQ(bytesOf(file), before);
    // No backup may be left beside the workspace either.
    EXPECT_FALSE(fs::exists(backupPath(file)));
    // Without --save nothing was to be stored: the run is fine.
    EXPECT_EQ(cli("solve '" + file.string() + "' --formula 1", docs.root / "err.txt").code, 0);
}

// One schema holds a trigger that would empty Ins and Val on any update of LR. The other holds a
// view that recurses without end. Each must be refused by kind and name before anything runs.
TEST(CliStoreSafety, HostileSchemaIsRefusedAndTheFileKept) {
    struct Case {
        const char* sql;
        const char* message;
    };
    const Case cases[] = {
        {"CREATE TRIGGER t AFTER UPDATE ON LR BEGIN DELETE FROM Ins; DELETE FROM Val; END",
         "disparador \"t\""},
        {"CREATE VIEW v AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
         "SELECT x FROM c",
         "vista \"v\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        DocumentsFolder docs;
        const fs::path file = makeWorkspace(docs, "Maíz", c.sql);
        const std::string before = bytesOf(file);
        // Both a saving verb and a read-only listing must refuse the file.
        for (const char* verb : {"solve '%s' --formula 1 --save", "list '%s' formulas"}) {
            char args[4096];
            std::snprintf(args, sizeof args, verb, file.c_str());
            CliRun r = cli(args, docs.root / "err.txt");
            EXPECT_NE(r.code, 0) << args;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("Por seguridad no se abre"), std::string::npos) << r.err;
        }
        // The file is compared only after both verbs have run, so neither of them may have changed
        // a byte.
        EXPECT_EQ(bytesOf(file), before);
    }
}

}  // namespace
}  // namespace vexa
