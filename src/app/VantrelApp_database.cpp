// The database connection of the application: choosing the data folder, and
// opening, creating or upgrading "vant.db" at start-up.

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/DbStatement.h"
#include "app/VantrelApp.h"
#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/Ui.h"
#include "platform/profile/ProfileIni.h"

namespace {

// Schema version written into new files. A file with a lower version is upgraded at open, and a
// file with a higher one is only logged and used as it is.
constexpr int kDbVersion = 2;

// OpenVantrelDatabase reads the version as column 0 of "SELECT * FROM info", so dbversion must
// stay the first column.
const char* const kCreateInfo =
    "create table info ( dbversion INTEGER, vantversion TEXT, created TEXT, folder TEXT );";
// Parameters are bound by their numbers (111, 222, 444) in createSchema, and created takes
// SQLite's own clock at insert time.
const char* const kInsertInfo = "INSERT INTO info ( dbversion, vantversion, created, folder ) VALUES ( ?111, "
                                "?222, datetime('now'), ?444 );";
// lastused is the column that version 1 files lack; upgradeFromVersion1 adds it.
const char* const kCreatePatients =
    "create table patients ( id TEXT PRIMARY KEY, name TEXT, surname TEXT, comments TEXT, lastused TEXT );";
// Exams refer to a subject through patientid, and results refer to an exam through examid.
const char* const kCreateExams = "create table exams ( id integer primary key, patientid TEXT, created TEXT, "
                                 "site TEXT, comment TEXT, folder "
                                 "TEXT );";
const char* const kCreateResults = "create table results ( id integer primary key, examid integer, created "
                                   "TEXT, filename TEXT, result TEXT );";

std::string programVersionText() {
    char text[32];
    std::snprintf(text, sizeof text, "%02i.%02i.%02i.%02i", 4, 60, 0, 0);
    return text;
}

// Any entry that stat can read counts, a folder included. A path stat cannot read counts as
// missing.
bool pathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Runs the schema statements in one transaction, so a file either gets all
// four tables and its version row or stays as it was.
bool createSchema(sqlite3* db, const std::string& dataFolder, std::string& error) {
    // When BEGIN fails nothing has started, so there is nothing to roll back.
    if (!DbExec(db, "BEGIN;", &error)) return false;
    bool ok = true;
    // After the first failure run does nothing, so the later steps are skipped and error keeps the
    // first message.
    auto run = [&](const char* sql) {
        if (!ok) return;
        LogPrintf("%s", sql);
        ok = DbExec(db, sql, &error);
    };
    run(kCreateInfo);
    if (ok) {
        LogPrintf("%s", kInsertInfo);
        DbStatement insert(db, kInsertInfo);
        ok = insert.bindInt(111, kDbVersion) && insert.bindText(222, programVersionText()) &&
             insert.bindText(444, dataFolder) && insert.execute();
        // The bind or step message from the statement replaces error, and the remaining runs are
        // skipped.
        if (!ok) {
            error = insert.errorText();
            LogPrintf("%s", error.c_str());
        }
    }
    run(kCreatePatients);
    run(kCreateExams);
    run(kCreateResults);
    // COMMIT runs only when every step succeeded. Any failure, a failed COMMIT included, rolls
    // back, so a file never keeps part of the schema.
    if (ok) ok = DbExec(db, "COMMIT;", &error);
    if (!ok) DbExec(db, "ROLLBACK;");
    return ok;
}

// Version 1 files lack patients.lastused, which every subject query sorts on.
bool upgradeFromVersion1(sqlite3* db, std::string& error) {
    if (!DbExec(db, "BEGIN;", &error)) return false;
    LogPrintf("add lastused col\n");
    bool ok = DbExec(db, "ALTER TABLE patients ADD COLUMN lastused TEXT;", &error);
    // A file that already has the column only needs its version raised.
    if (!ok) ok = DbStatement(db, "SELECT lastused FROM patients;").prepared();
    if (ok) {
        LogPrintf("update dbversion=2\n");
        // A file whose version is below 1 gets the column but keeps its version, because no row
        // matches.
        ok = DbExec(db, "UPDATE info SET dbversion=2 WHERE dbversion=1;", &error);
    }
    if (ok) ok = DbExec(db, "COMMIT;", &error);
    if (!ok) DbExec(db, "ROLLBACK;");
    return ok;
}

} // namespace

// Returns false only through fail, after a message, with db closed. It returns true with db open,
// or true with db null when no data folder was chosen.
bool OpenVantrelDatabase(CVantrelApp& app) {
    std::string& databasePath = app.databasePath;
    std::string& dataFolder = app.dataFolder;
    sqlite3*& db = app.db;
    // Cleared first so that each return leaves either an open handle or nullptr.
    db = nullptr;
    databasePath = theProfile.GetString("Settings", "database", "");

    // A stored path that no longer exists makes the user choose a folder again.
    if (databasePath.empty() || !pathExists(databasePath)) {
        std::string folder;
        if (BrowseForFolder("Open or create a new data folder", &folder) && !folder.empty()) {
            // Example: "/data/study" becomes "/data/study/vant.db".
            if (folder.back() != '/') folder += '/';
            databasePath = folder + "vant.db";
        } else {
            // Cancelling stores an empty path, so the next start asks again and this run has no
            // database.
            databasePath.clear();
        }
        theProfile.WriteStringStd("Settings", "database", databasePath);
        LogPrintf("choose db=%s\n", databasePath.c_str());
    }

    // dataFolder is derived before the empty check, so it is set in every case.
    GetDirectoryPart(databasePath, dataFolder, '/');
    if (databasePath.empty()) return true;

    LogPrintf("opening db=%s folder=%s\n", databasePath.c_str(), dataFolder.c_str());
    std::string error;
    // sqlite3_open can return a handle even when it fails, so fail closes whatever db holds.
    auto fail = [&](const std::string& why) {
        LogPrintf("db failed: %s\n", why.c_str());
        ui().MessageBox("The database " + databasePath + " cannot be used:\n" + why +
                            "\n\nThe program runs without a database.",
                        MB_OK | MB_ICONEXCLAMATION);
        sqlite3_close(db);
        db = nullptr;
        return false;
    };

    // With the default flags sqlite3_open creates a missing file. A newly chosen folder therefore
    // gets an empty file, which has no info table and so gets the schema.
    if (sqlite3_open(databasePath.c_str(), &db) != SQLITE_OK) {
        LogPrintf("opendb failed\n");
        return fail(sqlite3_errmsg(db));
    }

    bool hasInfo;
    {
        DbStatement tables(db, "SELECT name FROM sqlite_master WHERE type='table' AND name='info';");
        if (!tables.prepared()) return fail(tables.errorText());
        const int rc = tables.step();
        // SQLITE_DONE means the query found no table named info.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(tables.errorText());
        hasInfo = rc == SQLITE_ROW;
    }

    if (hasInfo) {
        int version;
        {
            DbStatement info(db, "SELECT * FROM info;");
            // If info cannot be read, the connection stays open, true is returned and no upgrade
            // is tried.
            if (!info.prepared()) return true;
            if (!info.stepRow()) {
                LogPrintf("error getting db version\n");
                return true;
            }
            // Only the first row is read.
            version = info.columnInt(0);
        }
        LogPrintf("open db version=%i\n", version);
        if (version > kDbVersion) {
            LogPrintf("thisdb version=%i\n", kDbVersion);
        } else if (version < kDbVersion) {
            // Example: a version 1 file is upgraded. If the upgrade fails the file is closed and
            // the program runs without a database.
            if (!upgradeFromVersion1(db, error)) return fail("The upgrade to version 2 failed: " + error);
        }
        return true;
    }

    // Reached for any file without an info table, including a file created just now by
    // sqlite3_open.
    if (!createSchema(db, dataFolder, error)) return fail("The tables could not be created: " + error);
    return true;
}

// Does nothing when no database is open, so a second call changes nothing.
void CloseVantrelDatabase(CVantrelApp& app) {
    if (app.db == nullptr) return;
    sqlite3_close(app.db);
    app.db = nullptr;
}

// Points the framework's opener and closer at the two functions above.
void InstallDatabase() {
    theDatabaseOpener = &OpenVantrelDatabase;
    theDatabaseCloser = &CloseVantrelDatabase;
}
