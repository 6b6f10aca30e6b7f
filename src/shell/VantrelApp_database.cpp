// The database connection of the application: choosing the data folder,
// opening, creating or upgrading "vant.db" at start-up (or again from Select
// Subject), closing it when a statement finds the file damaged, and the rows the
// documents read by id.

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/Ui.h"
#include "shell/DbStatement.h"
#include "shell/Settings.h"
#include "shell/VantrelApp.h"

namespace {

constexpr int kDbVersion = 2;
// How long a statement waits for another connection's lock before it fails.
constexpr int kBusyTimeoutMs = 5000;
// Findings of the quick check that go to the log.
constexpr int kQuickCheckLines = 10;

const char* const kCreateInfo =
    "create table info ( dbversion INTEGER, vantversion TEXT, created TEXT, folder TEXT );";
const char* const kInsertInfo = "INSERT INTO info ( dbversion, vantversion, created, folder ) VALUES ( ?111, "
                                "?222, datetime('now'), ?444 );";
const char* const kCreatePatients =
    "create table patients ( id TEXT PRIMARY KEY, name TEXT, surname TEXT, comments TEXT, lastused TEXT );";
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

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Runs the schema statements in one transaction, so a file either gets all
// four tables and its version row or stays as it was.
bool createSchema(sqlite3* db, const std::string& dataFolder, std::string& error) {
    if (!DbExec(db, "BEGIN;", &error)) return false;
    bool ok = true;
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
        if (!ok) {
            error = insert.errorText();
            LogPrintf("%s", error.c_str());
        }
    }
    run(kCreatePatients);
    run(kCreateExams);
    run(kCreateResults);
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
        ok = DbExec(db, "UPDATE info SET dbversion=2 WHERE dbversion=1;", &error);
    }
    if (ok) ok = DbExec(db, "COMMIT;", &error);
    if (!ok) DbExec(db, "ROLLBACK;");
    return ok;
}

// SQLite's quick check of the whole file. SQLITE_OK when it passes; SQLITE_CORRUPT
// with its first finding when it does not; the error of the check itself when it
// could not run. What it found goes to the log, up to kQuickCheckLines lines.
int quickCheck(sqlite3* db, std::string& finding) {
    DbStatement check(db, "PRAGMA quick_check(" + std::to_string(kQuickCheckLines) + ");");
    std::vector<std::string> lines;
    while (check.stepRow())
        lines.push_back(check.columnText(0));
    if (!check.failed() && lines.size() == 1 && lines.front() == "ok") return SQLITE_OK;
    for (const std::string& line : lines)
        LogPrintf("quick check: %s\n", line.c_str());
    // On a damaged page the check lists what it found and then fails itself.
    if (check.failed()) {
        LogPrintf("quick check failed: %s\n", check.errorText().c_str());
        if (!DbIsDamage(check.failure())) {
            finding = check.errorText();
            return check.failure();
        }
    }
    // The first finding, past the "*** in database main ***" heading.
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.rfind("*** ", 0) != 0; });
    finding = first != lines.end() ? *first : check.failed() ? check.errorText() : "no result";
    return SQLITE_CORRUPT;
}

// A damaged file is closed before the user is told, and nothing more goes into it.
void reportDamaged(CVantrelApp& app, const std::string& error) {
    LogPrintf("db damaged: %s\n", error.c_str());
    sqlite3_close_v2(app.db); // a statement still open finishes closing it
    app.db = nullptr;
    app.databaseProblem = "the file is damaged (" + error + ")";
    ui().MessageBox("The database " + app.databasePath + " is damaged:\n" + error +
                        "\n\nThe program runs without a database and writes nothing into this file. "
                        "Repair it or restore a copy, then choose Select Subject.",
                    MB_OK | MB_ICONEXCLAMATION | MB_NOTE);
}

// The database's path: the configured one, else the folder the user chooses (then
// stored); false, told and kept as the problem, when a configured file is missing and the
// user chose no other.
bool chooseDatabasePath(CVantrelApp& app) {
    std::string& databasePath = app.databasePath;
    std::string& dataFolder = app.dataFolder;
    DatabaseSettings stored;
    loadSettings(databaseSettingsTable(), stored);
    const std::string configured = stored.database;
    databasePath = configured;

    if (databasePath.empty() || !pathExists(databasePath)) {
        std::string folder;
        if (BrowseForFolder("Open or create a new data folder", &folder) && !folder.empty()) {
            if (folder.back() != '/') folder += '/';
            databasePath = folder + "vant.db";
        } else if (!configured.empty()) {
            // Only the user's choice replaces a configured path: its drive may be back next time.
            GetDirectoryPart(databasePath, dataFolder, '/');
            LogPrintf("db not found, setting kept: %s\n", databasePath.c_str());
            app.databaseProblem = "not found";
            const std::string where = pathExists(dataFolder) || dataFolder.empty()
                                          ? std::string()
                                          : " (the folder " + dataFolder + " is missing)";
            ui().MessageBox("The database " + databasePath + " was not found" + where +
                                ".\n\nThe setting is kept: Select Subject looks for the file again, as does "
                                "the next start.\nThe program runs without a database.",
                            MB_OK | MB_ICONEXCLAMATION);
            return false;
        } else {
            databasePath.clear();
        }
        saveSettings(databaseSettingsTable(), DatabaseSettings{databasePath});
        LogPrintf("choose db=%s\n", databasePath.c_str());
    }
    return true;
}

} // namespace

bool OpenVantrelDatabase(CVantrelApp& app) {
    std::string& databasePath = app.databasePath;
    std::string& dataFolder = app.dataFolder;
    sqlite3*& db = app.db;
    db = nullptr;
    // A file that could not be used before may have been damaged: it is checked
    // whole before anything is read from it or written to it again.
    const bool checkWhole = !app.databaseProblem.empty();
    app.databaseProblem.clear();
    if (!chooseDatabasePath(app)) return false;

    GetDirectoryPart(databasePath, dataFolder, '/');
    if (databasePath.empty()) return true;

    LogPrintf("opening db=%s folder=%s\n", databasePath.c_str(), dataFolder.c_str());
    std::string error;
    auto fail = [&](const std::string& why) {
        LogPrintf("db failed: %s\n", why.c_str());
        sqlite3_close_v2(db);
        db = nullptr;
        app.databaseProblem = why;
        ui().MessageBox("The database " + databasePath + " cannot be used:\n" + why +
                            "\n\nThe program runs without a database.",
                        MB_OK | MB_ICONEXCLAMATION);
        return false;
    };
    // What could not be read: a damaged file is reported as such, anything else
    // (a lock held too long, a read error) as the failure it is.
    auto unreadable = [&](int rc, const std::string& why) {
        if (DbIsDamage(rc)) {
            reportDamaged(app, why);
            return false;
        }
        return fail(why);
    };
    // Whether the file passes SQLite's quick check; its findings go to the log.
    auto passesQuickCheck = [&]() {
        std::string finding;
        const int rc = quickCheck(db, finding);
        if (rc == SQLITE_OK) return true;
        unreadable(rc, finding);
        return false;
    };

    if (sqlite3_open(databasePath.c_str(), &db) != SQLITE_OK) {
        LogPrintf("opendb failed\n");
        return fail(sqlite3_errmsg(db));
    }
    // Another program's write lock is waited for rather than taken as a failure.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (checkWhole && !passesQuickCheck()) return false;

    // Each statement is finished before anything closes the connection.
    bool hasInfo = false;
    int failure = SQLITE_OK;
    {
        DbStatement tables(db, "SELECT name FROM sqlite_master WHERE type='table' AND name='info';");
        hasInfo = tables.stepRow();
        failure = tables.failure();
        error = tables.errorText();
    }
    if (failure != SQLITE_OK) return unreadable(failure, error);

    if (hasInfo) {
        int version = 0;
        bool hasVersion = false;
        {
            DbStatement info(db, "SELECT * FROM info;");
            hasVersion = info.stepRow();
            if (hasVersion) version = info.columnInt(0);
            failure = info.failure();
            error = info.errorText();
        }
        if (failure != SQLITE_OK) {
            LogPrintf("error getting db version: %s\n", error.c_str());
            std::string finding;
            if (quickCheck(db, finding) == SQLITE_OK) LogPrintf("quick check: ok\n");
            return unreadable(failure, error);
        }
        if (!hasVersion) {
            LogPrintf("error getting db version\n");
            // An empty info table is used as it is, unless the file is damaged.
            if (!passesQuickCheck()) return false;
            LogPrintf("quick check: ok\n");
            return true;
        }
        LogPrintf("open db version=%i\n", version);
        if (version > kDbVersion) {
            LogPrintf("thisdb version=%i\n", kDbVersion);
        } else if (version < kDbVersion) {
            if (!passesQuickCheck()) return false;
            if (!upgradeFromVersion1(db, error)) return fail("The upgrade to version 2 failed: " + error);
        }
        return true;
    }

    if (!passesQuickCheck()) return false;
    if (!createSchema(db, dataFolder, error)) return fail("The tables could not be created: " + error);
    return true;
}

void CloseVantrelDatabase(CVantrelApp& app) {
    if (app.db == nullptr) return;
    sqlite3_close(app.db);
    app.db = nullptr;
}

void InstallDatabase() {
    theDatabaseOpener = &OpenVantrelDatabase;
    theDatabaseCloser = &CloseVantrelDatabase;
}

bool DbFailed(CVantrelApp& app, const DbStatement& statement, const std::string& what) {
    if (!statement.failed()) return false;
    if (app.db == nullptr) return true;
    const std::string error = statement.errorText();
    LogPrintf("db error: %s: %s\n", what.c_str(), error.c_str());
    if (statement.damaged())
        reportDamaged(app, error);
    else
        ui().MessageBox(what + ":\n" + error, MB_OK | MB_ICONEXCLAMATION | MB_NOTE);
    return true;
}

std::optional<SubjectRecord> CVantrelApp::subjectRecord(const std::string& id) const {
    if (db == nullptr) return std::nullopt;
    DbStatement patient(db, "SELECT * FROM patients WHERE id=?;");
    patient.bindText(1, id);
    if (!patient.stepRow()) return std::nullopt;
    return SubjectRecord{patient.columnText(1), patient.columnText(2), patient.columnText(3)};
}

std::optional<ExaminationRecord> CVantrelApp::examinationRecord(int32_t id) const {
    if (db == nullptr) return std::nullopt;
    DbStatement exam(db, "SELECT * FROM exams WHERE id=?111;");
    exam.bindInt(111, id);
    if (!exam.stepRow()) return std::nullopt;
    return ExaminationRecord{exam.columnText(3), exam.columnText(4)};
}
