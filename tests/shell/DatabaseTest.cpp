// Opening, creating and upgrading the database file at start-up, over real files,
// and the statement wrapper every database caller uses.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Log.h"
#include "platform/profile/ProfileIni.h"
#include "shell/DbStatement.h"
#include "shell/SubjectExam.h"
#include "shell/VantrelApp.h"
#include "shell/dbDocument.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

// A second connection that looks at what the program left in the file.
class Reader {
public:
    // The connection is opened read-only so the checks cannot change the file. A handle left
    // behind by a failed open is closed and nulled, so ok() is false and later queries run against
    // a null connection.
    explicit Reader(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    // sqlite3_close accepts a null handle as a no-op, so a reader whose open failed needs no
    // special case.
    ~Reader() { sqlite3_close(m_db); }
    bool ok() const { return m_db != nullptr; }
    // The first column of every row; nothing when the statement fails.
    std::optional<std::vector<std::string>> column(const std::string& sql) const {
        DbStatement s(m_db, sql);
        if (!s.prepared()) return std::nullopt;
        std::vector<std::string> out;
        int rc;
        // The final step code is kept. A step that ends in an error instead of SQLITE_DONE turns
        // the whole result into nullopt rather than a partial list.
        while ((rc = s.step()) == SQLITE_ROW)
            out.push_back(s.columnText(0));
        if (rc != SQLITE_DONE) return std::nullopt;
        return out;
    }
    std::string one(const std::string& sql) const {
        auto rows = column(sql);
        return rows && !rows->empty() ? rows->front() : std::string("<none>");
    }
    bool hasColumn(const std::string& table, const std::string& name) const {
        // Only prepared, never stepped: a SELECT that names a missing table or column already
        // fails at preparation.
        return DbStatement(m_db, "SELECT " + name + " FROM " + table + ";").prepared();
    }

private:
    sqlite3* m_db = nullptr;
};

// Builds a database file with raw SQL, as another program (or an older one) left it.
void makeDatabase(const std::string& path, const std::string& sql) {
    // All the statements run in one sqlite3_exec call. The error text is copied before it is
    // freed, and the file is closed before asserting, so a failed assertion leaves no connection
    // open. A fatal failure here returns only from this helper, not from the case that called it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string text = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// Another program that takes a lock on the file with lockSql and commits about
// 200 ms later, from a thread of its own.
class BriefLock {
public:
    // The thread opens its own connection and runs lockSql. It sets the promise as soon as it
    // knows whether the lock is held, then keeps the lock about 200 ms before committing, so code
    // started after held() returns always meets the lock. If the open or the SQL fails, the
    // promise gets false and there is no commit; the connection is closed either way.
    BriefLock(const std::string& path, const std::string& lockSql) {
        m_thread = std::thread([this, path, lockSql] {
            sqlite3* db = nullptr;
            const bool locked = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                                sqlite3_exec(db, lockSql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
            m_locked.set_value(locked);
            if (locked) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                m_committed = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
            }
            sqlite3_close(db);
        });
    }
    // The destructor joins if released() was not called, so the thread never outlives the members
    // it writes.
    ~BriefLock() {
        if (m_thread.joinable()) m_thread.join();
    }
    // Waits until the lock is held; false when it could not be taken.
    bool held() { return m_locked.get_future().get(); }
    // Waits for the commit; whether it went through.
    bool released() {
        // Joining first means m_committed is read only after the thread has written it. After the
        // join the destructor finds nothing to join; a second call here would join a finished
        // thread.
        m_thread.join();
        return m_committed;
    }

private:
    // A promise hands out its future only once, so held() may be called only once per lock.
    std::promise<bool> m_locked;
    bool m_committed = false;
    std::thread m_thread;
};

// The version 1 layout has info at dbversion 1, patients without a lastused column, and one
// patient row. The upgrade cases check that this row survives with lastused NULL.
const char* const kVersion1Schema =
    "create table info ( dbversion INTEGER, vantversion TEXT, created TEXT, folder TEXT );"
    "insert into info values (1, '04.50.00.00', '2019-03-01 10:00:00', 'C:\\data\\');"
    "create table patients ( id TEXT PRIMARY KEY, name TEXT, surname TEXT, comments TEXT );"
    "create table exams ( id integer primary key, patientid TEXT, created TEXT, site TEXT, comment TEXT, "
    "folder "
    "TEXT );"
    "create table results ( id integer primary key, examid integer, created TEXT, filename TEXT, result TEXT "
    ");"
    "insert into patients values ('AB_1', 'Ann', 'Best', 'old row');";

// Members are built in declaration order, so the scripted UI is installed before app is
// constructed and removed after it is destroyed.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        theProfile.SetPath(dir.file("vantrel.ini"));
        theLogFileName = dir.file("vantrel.log");
        theLogEnabled = true;
        InstallDatabase();
    }
    // Closes whatever connection a test left open, before the temporary folder is destroyed.
    void TearDown() override { app.CloseDatabase(); }
    std::string log() const { return dir.read("vantrel.log").value_or(""); }

    TempDir dir;
    ScriptedUi script;
    ScopedUi installed{script};
    CVantrelApp app;
};

// The fields are filled in aggregate order: name, prepare, chosenFolder, asks, opens, message,
// dbFile, version, logged, more. Every case initialiser follows this order.
struct OpenCase {
    const char* name;
    // Leaves files in the folder; returns the "Settings"/"database" value to start with.
    std::function<std::string(const TempDir&)> prepare;
    // The folder dialog's answer, as a folder inside the temporary one (created first);
    // nullopt: the user cancels. Only used when the dialog is expected.
    std::optional<std::string> chosenFolder;
    bool asks;           // the folder dialog shows
    bool opens;          // db is open afterwards
    const char* message; // fragment of the message shown; null: no message
    const char* dbFile;  // the database file afterwards, inside the folder; null: none
    const char* version; // info.dbversion afterwards ("<none>" without a row)
    const char* logged;  // fragment of the log
    std::function<void(const TempDir&, const Reader&)> more;
};

// Opens the database as the program starts with the case's files and answers, and checks
// what the user saw, the setting, the files and the log.
void openAndCheck(const OpenCase& c) {
    // Each case gets its own folder and scripted UI, with the global profile and log pointed into
    // that folder, so no case sees another's files, settings or answers.
    SCOPED_TRACE(c.name);
    TempDir data;
    ScriptedUi caseUi;
    ScopedUi scoped(caseUi);
    theProfile.SetPath(data.file("vantrel.ini"));
    theLogFileName = data.file("vantrel.log");
    // Whatever prepare returns becomes the starting setting; for example, an empty string stands
    // for no setting.
    theProfile.WriteStringStd("Settings", "database", c.prepare(data));
    // An answer is queued only when the dialog is expected. A chosen folder is created first,
    // through an empty .keep file, so the answer names a folder that exists; nullopt queues a
    // Cancel.
    if (c.asks) {
        if (c.chosenFolder) {
            data.write(*c.chosenFolder + "/.keep", "");
            caseUi.folderAnswers.push_back(data.path() + "/" + *c.chosenFolder);
        } else {
            caseUi.folderAnswers.push_back(std::nullopt);
        }
    }
    CVantrelApp caseApp;
    const bool result = caseApp.OpenDatabase();

    // The dialog must show exactly once when asks is set and never otherwise. 32 is the length of
    // "Open or create a new data folder".
    EXPECT_EQ(caseUi.folderTitles.size(), c.asks ? 1u : 0u);
    if (c.asks && !caseUi.folderTitles.empty()) {
        EXPECT_EQ(caseUi.folderTitles.front().substr(0, 32), "Open or create a new data folder");
    }
    EXPECT_EQ(caseApp.db != nullptr, c.opens);
    // The result is true when the file opened, and also when nothing opened but no message was
    // shown. For example, a Cancel with no setting expects true, while "file is not a database"
    // expects false.
    EXPECT_EQ(result, c.opens || c.message == nullptr);
    if (c.message) {
        EXPECT_TRUE(caseUi.shown(c.message)) << caseUi.lastMessage();
    } else {
        EXPECT_TRUE(caseUi.messages.empty()) << caseUi.lastMessage();
    }
    const std::string setting = theProfile.GetString("Settings", "database", "<missing>");
    // When a file results, the setting equals databasePath, and dataFolder is that path up to and
    // including its last slash: ".../data/vant.db" gives ".../data/". After a cancelled dialog all
    // three are empty.
    if (c.dbFile) {
        EXPECT_EQ(caseApp.databasePath, data.path() + "/" + c.dbFile);
        EXPECT_EQ(setting, caseApp.databasePath);
        EXPECT_EQ(caseApp.dataFolder, caseApp.databasePath.substr(0, caseApp.databasePath.rfind('/') + 1));
    } else if (c.asks) {
        EXPECT_EQ(setting, "");
        EXPECT_EQ(caseApp.databasePath, "");
        EXPECT_EQ(caseApp.dataFolder, "");
    }
    caseApp.CloseDatabase();
    EXPECT_EQ(caseApp.db, nullptr);

    // Nothing but the settings, the log and what the case made.
    if (!c.dbFile && c.asks) {
        for (const std::string& name : data.list())
            EXPECT_TRUE(name == "vantrel.ini" || name == "vantrel.log") << name;
    }
    if (c.dbFile) {
        Reader reader(data.path() + "/" + c.dbFile);
        ASSERT_TRUE(reader.ok());
        EXPECT_EQ(reader.one("SELECT dbversion FROM info;"), c.version);
        if (c.more) c.more(data, reader);
    } else if (c.more) {
        // A read-only open creates no file, so this check sees the folder as the program left it.
        c.more(data, Reader(data.file("vant.db")));
    }
    if (c.logged) {
        EXPECT_NE(data.read("vantrel.log").value_or("").find(c.logged), std::string::npos)
            << data.read("vantrel.log").value_or("");
    }
}

TEST_F(DatabaseTest, CancellingTheFolderDialogLeavesNoDatabase) {
    const OpenCase cases[] = {
        {"no setting and Cancel", [](const TempDir&) { return std::string(); }, std::nullopt, true, false,
         nullptr, nullptr, nullptr, "choose db=\n", nullptr},
    };
    for (const OpenCase& c : cases)
        openAndCheck(c);
}

TEST_F(DatabaseTest, AChosenFolderGetsANewDatabaseThatRecordsIt) {
    const OpenCase cases[] = {
        {"no setting, a folder chosen: a new file", [](const TempDir&) { return std::string(); }, "data",
         true, true, nullptr, "data/vant.db", "2", "opening db=",
         [](const TempDir& d, const Reader& r) {
             // The new file records the chosen folder with a trailing slash, one info row and four
             // tables, with patients already at the newer layout.
             EXPECT_EQ(r.one("SELECT vantversion FROM info;"), "04.60.00.00");
             EXPECT_EQ(r.one("SELECT folder FROM info;"), d.path() + "/data/");
             EXPECT_EQ(r.one("SELECT count(*) FROM info;"), "1");
             EXPECT_EQ(r.one("SELECT count(*) FROM sqlite_master WHERE type='table';"), "4");
             EXPECT_TRUE(r.hasColumn("patients", "lastused"));
             EXPECT_TRUE(r.hasColumn("results", "result"));
             // This yields 1 only when the stored text is already in SQLite's canonical date-time
             // form.
             EXPECT_EQ(r.one("SELECT created = datetime(created) FROM info;"), "1");
         }},
        {"a setting that names a missing file asks again",
         [](const TempDir& d) { return d.path() + "/gone/vant.db"; }, "data", true, true, nullptr,
         "data/vant.db", "2", nullptr, nullptr},
        {"a folder name with an apostrophe is recorded exactly", [](const TempDir&) { return std::string(); },
         "Dr O'Brien's data", true, true, nullptr, "Dr O'Brien's data/vant.db", "2", nullptr,
         [](const TempDir& d, const Reader& r) {
             // The folder is stored exactly, quote included, so the value is not broken by an
             // apostrophe.
             EXPECT_EQ(r.one("SELECT folder FROM info;"), d.path() + "/Dr O'Brien's data/");
         }},
    };
    for (const OpenCase& c : cases)
        openAndCheck(c);
}

TEST_F(DatabaseTest, AVersion1FileIsUpgradedInPlace) {
    const OpenCase cases[] = {
        {"a version 1 file is upgraded",
         [](const TempDir& d) {
             makeDatabase(d.file("vant.db"), kVersion1Schema);
             return d.file("vant.db");
         },
         std::nullopt, false, true, nullptr, "vant.db", "2",
         "open db version=1\nadd lastused col\nupdate dbversion=2\n",
         [](const TempDir&, const Reader& r) {
             // The upgrade adds lastused to the existing row as NULL and leaves its other values
             // and info's vantversion untouched.
             EXPECT_TRUE(r.hasColumn("patients", "lastused"));
             EXPECT_EQ(
                 r.one("SELECT name || '|' || comments || '|' || ifnull(lastused, 'NULL') FROM patients;"),
                 "Ann|old row|NULL");
             EXPECT_EQ(r.one("SELECT vantversion FROM info;"), "04.50.00.00");
         }},
        {"a version 1 file that has the column already",
         [](const TempDir& d) {
             // Starting with the column already present, the open still ends at version 2 without
             // an error message.
             makeDatabase(d.file("vant.db"),
                          std::string(kVersion1Schema) + "ALTER TABLE patients ADD COLUMN lastused TEXT;");
             return d.file("vant.db");
         },
         std::nullopt, false, true, nullptr, "vant.db", "2", nullptr, nullptr},
    };
    for (const OpenCase& c : cases)
        openAndCheck(c);
}

TEST_F(DatabaseTest, AFileThatCannotBeUpgradedIsLeftAlone) {
    const OpenCase cases[] = {
        {"a version 1 file that cannot be upgraded is left alone",
         [](const TempDir& d) {
             // An info table without patients makes adding the column fail. The connection is then
             // not kept, the version stays 1 and the user sees SQLite's error.
             makeDatabase(d.file("vant.db"),
                          "create table info ( dbversion INTEGER, vantversion TEXT, created "
                          "TEXT, folder TEXT ); insert into info values (1,'','','');");
             return d.file("vant.db");
         },
         std::nullopt, false, false, "no such table: patients", "vant.db", "1", "add lastused col\n",
         nullptr},
    };
    for (const OpenCase& c : cases)
        openAndCheck(c);
}

TEST_F(DatabaseTest, AZeroByteFileGetsTheSchema) {
    const OpenCase cases[] = {
        {"a zero-byte file gets the schema",
         [](const TempDir& d) { return d.write("vant.db", std::string()); }, std::nullopt, false, true,
         nullptr, "vant.db", "2", nullptr,
         [](const TempDir& d, const Reader& r) {
             // The file sits at the folder's root, so the recorded folder is that root with a
             // trailing slash.
             EXPECT_EQ(r.one("SELECT folder FROM info;"), d.path() + "/");
         }},
    };
    for (const OpenCase& c : cases)
        openAndCheck(c);
}

TEST_F(DatabaseTest, ANewerOrRowlessFileIsUsedUnchanged) {
    const OpenCase cases[] = {
        {"a version 3 file is used unchanged",
         [](const TempDir& d) {
             makeDatabase(d.file("vant.db"),
                          "create table info ( dbversion INTEGER, vantversion TEXT, created "
                          "TEXT, folder TEXT ); insert into info values (3,'05','','');"
                          "create table patients ( id TEXT PRIMARY KEY, x TEXT );");
             // A version above the program's own is opened but not upgraded, so lastused is never
             // added.
             return d.file("vant.db");
         },
         std::nullopt, false, true, nullptr, "vant.db", "3", "open db version=3\nthisdb version=2\n",
         [](const TempDir&, const Reader& r) { EXPECT_FALSE(r.hasColumn("patients", "lastused")); }},
        {"info without a row is used unchanged",
         [](const TempDir& d) {
             makeDatabase(
                 d.file("vant.db"),
                 "create table info ( dbversion INTEGER, vantversion TEXT, created TEXT, folder TEXT );");
             return d.file("vant.db");
         },
         std::nullopt, false, true, nullptr, "vant.db", "<none>", "error getting db version\n",
         [](const TempDir&, const Reader& r) {
             // When the version cannot be read, no other table is created: info stays the only
             // one.
             EXPECT_EQ(r.one("SELECT count(*) FROM sqlite_master WHERE type='table';"), "1");
         }},
    };
    for (const OpenCase& c : cases)
        openAndCheck(c);
}

TEST_F(DatabaseTest, AFileOfAnotherKindIsNeverChanged) {
    const OpenCase cases[] = {
        {"a file that is not a database",
         [](const TempDir& d) {
             return d.write("vant.db",
                            std::string("these are notes, not a database\n") + std::string(600, 'x'));
         },
         std::nullopt, false, false, "file is not a database", nullptr, nullptr, nullptr,
         [](const TempDir& d, const Reader&) {
             // Compared byte for byte: the failed open must not write to the file.
             EXPECT_EQ(d.read("vant.db"),
                       std::string("these are notes, not a database\n") + std::string(600, 'x'));
         }},
        {"another program's database whose tables clash: nothing is created",
         [](const TempDir& d) {
             // The clashing table stops schema creation before anything is made. dbFile is still
             // set, so the path is expected as the setting even though the open fails.
             makeDatabase(d.file("vant.db"),
                          "create table patients ( who TEXT ); insert into patients values ('z');");
             return d.file("vant.db");
         },
         std::nullopt, false, false, "table patients already exists", "vant.db", "<none>", nullptr,
         [](const TempDir&, const Reader& r) {
             EXPECT_EQ(r.one("SELECT count(*) FROM sqlite_master WHERE type='table';"), "1");
             EXPECT_EQ(r.one("SELECT who FROM patients;"), "z");
         }},
    };
    for (const OpenCase& c : cases)
        openAndCheck(c);
}

// The first open queues one folder answer. The second open must find the file through the setting
// and ask nothing, and reopening must not add a second info row.
TEST_F(DatabaseTest, OpeningTwiceKeepsOneVersionRow) {
    dir.write("data/.keep", "");
    script.folderAnswers.push_back(dir.path() + "/data");
    ASSERT_TRUE(app.OpenDatabase());
    app.CloseDatabase();
    // The second start finds the file through the setting and asks nothing.
    ASSERT_TRUE(app.OpenDatabase());
    ASSERT_NE(app.db, nullptr);
    EXPECT_EQ(script.folderTitles.size(), 1u);
    app.CloseDatabase();
    Reader reader(dir.path() + "/data/vant.db");
    EXPECT_EQ(reader.one("SELECT count(*) FROM info;"), "1");
    EXPECT_NE(log().find("open db version=2\n"), std::string::npos);
}

TEST_F(DatabaseTest, WithoutTheDatabaseCodeNothingOpens) {
    // With both hooks null, OpenDatabase fails before any folder dialog appears.
    theDatabaseOpener = nullptr;
    theDatabaseCloser = nullptr;
    EXPECT_FALSE(app.OpenDatabase());
    EXPECT_EQ(app.db, nullptr);
    EXPECT_TRUE(script.folderTitles.empty());
}

// What the documents read through the program: a subject's and an examination's row by
// id, the id bound (never spliced into the text), nothing without a row or a connection.
TEST_F(DatabaseTest, TheDocumentsReadRowsById) {
    // Rows are read through the interface the documents use, not through the application type.
    const ISubjectDatabase& rows = app;
    dir.write("data/.keep", "");
    script.folderAnswers.push_back(dir.path() + "/data");
    ASSERT_TRUE(app.OpenDatabase());
    // The five patient columns follow the newer layout, including lastused.
    ASSERT_TRUE(DbExec(app.db,
                       "INSERT INTO patients VALUES ( 'AB_1', 'Ann', 'Bell', 'fair', '' );"
                       "INSERT INTO exams VALUES ( 12, 'AB_1', '', 'left', 'after cold', 'AB_1-left' );"));

    const std::optional<SubjectRecord> subject = rows.subjectRecord("AB_1");
    ASSERT_TRUE(subject.has_value());
    EXPECT_EQ(subject->name, "Ann");
    EXPECT_EQ(subject->surname, "Bell");
    EXPECT_EQ(subject->comments, "fair");
    const std::optional<ExaminationRecord> exam = rows.examinationRecord(12);
    ASSERT_TRUE(exam.has_value());
    EXPECT_EQ(exam->site, "left");
    EXPECT_EQ(exam->comments, "after cold");

    EXPECT_FALSE(rows.subjectRecord("nobody").has_value());
    // An id shaped like an injection finds nothing, which shows the id is bound as a value.
    EXPECT_FALSE(rows.subjectRecord("x' OR '1'='1").has_value());
    EXPECT_FALSE(rows.examinationRecord(99).has_value());

    app.CloseDatabase();
    // Once the connection is closed, lookups return nothing instead of failing.
    EXPECT_FALSE(rows.subjectRecord("AB_1").has_value());
    EXPECT_FALSE(rows.examinationRecord(12).has_value());
}

// The conventions: numbered parameters by index, unused ones NULL, text as a
// copy with its exact length, columns by position, a failed statement no row.
TEST_F(DatabaseTest, StatementConventions) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_TRUE(DbExec(db, "create table t ( a TEXT, b INTEGER, c TEXT );"));
    {
        // Parameters are numbered 111, 222 and 333 and bound by number; ?333 is never bound, so it
        // stores NULL.
        DbStatement insert(db, "INSERT INTO t ( a, b, c ) VALUES ( ?111, ?222, ?333 );");
        // Ten bytes with a NUL inside, so the binding must use the string's length, not stop at
        // the NUL.
        std::string text("nul\0inside", 10);
        ASSERT_TRUE(insert.bindText(111, text));
        text.assign("changed after binding"); // bound as a copy
        ASSERT_TRUE(insert.bindInt(222, -7));
        EXPECT_TRUE(insert.execute());
    }
    {
        DbStatement select(db, "SELECT * FROM t;");
        // stepRow is true only while a row is current; after the last row columnText returns an
        // empty string.
        ASSERT_TRUE(select.stepRow());
        EXPECT_EQ(select.columnText(0), std::string("nul\0inside", 10));
        EXPECT_EQ(select.columnInt(1), -7);
        EXPECT_EQ(select.columnText(2), ""); // never bound: NULL
        EXPECT_FALSE(select.stepRow());
        EXPECT_EQ(select.columnText(0), ""); // no row, nothing to read
    }
    {
        // Prepared from exactly the bytes given, whatever follows them.
        const std::string buffer = "SELECT 42;garbage";
        // The first 10 bytes are exactly "SELECT 42;", so the trailing text is never seen by the
        // parser.
        DbStatement exact(db, std::string_view(buffer).substr(0, 10));
        ASSERT_TRUE(exact.stepRow());
        EXPECT_EQ(exact.columnInt(0), 42);
        // Preparation fails on the missing table. Every later call on the statement returns false,
        // and errorText keeps SQLite's message.
        DbStatement bad(db, "SELECT * FROM missing;");
        EXPECT_FALSE(bad.prepared());
        EXPECT_FALSE(bad.bindInt(1, 1));
        EXPECT_FALSE(bad.stepRow());
        EXPECT_FALSE(bad.execute());
        EXPECT_NE(bad.errorText().find("no such table"), std::string::npos);
    }
    std::string error;
    // With an error pointer, DbExec hands back SQLite's message for the duplicate table.
    EXPECT_FALSE(DbExec(db, "create table t ( x );", &error));
    EXPECT_EQ(error, "table t already exists");
    sqlite3_close(db);

    // A null connection gives an unprepared statement, no row and a false DbExec.
    DbStatement none(nullptr, "SELECT 1;");
    EXPECT_FALSE(none.prepared());
    EXPECT_FALSE(none.stepRow());
    EXPECT_FALSE(DbExec(nullptr, "SELECT 1;"));
}

TEST_F(DatabaseTest, ExecErrorTextGoesToTheLog) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // No error pointer is passed, yet SQLite's message must still reach the program's log set in
    // SetUp.
    EXPECT_FALSE(DbExec(db, "this is not sql;"));
    sqlite3_close(db);
    EXPECT_NE(log().find("syntax error"), std::string::npos) << log();
}

// Another program holding a lock for a moment is waited for: at the open (an
// exclusive lock keeps even readers out) and during the program's own writes.
TEST_F(DatabaseTest, AnotherProgramsBriefLockIsWaitedFor) {
    struct Case {
        const char* name;
        const char* lockSql;
        std::function<void(CVantrelApp&)> act; // runs while the lock is held
        std::function<void(const Reader&)> check;
    };
    // The open case holds an exclusive lock, which keeps even readers out, so OpenDatabase has to
    // wait for the commit. The other two hold a write lock with a row of their own, so the
    // program's insert waits, and both rows must exist afterwards.
    const std::vector<Case> cases = {
        {"open", "BEGIN EXCLUSIVE;", [](CVantrelApp& a) { EXPECT_TRUE(a.OpenDatabase()); },
         [](const Reader& r) { EXPECT_EQ(r.one("SELECT dbversion FROM info;"), "2"); }},
        {"Add as new ID", "BEGIN IMMEDIATE; INSERT INTO patients ( id ) VALUES ( 'THEIRS' );",
         [](CVantrelApp& a) {
             CSelectSubjectDlg dlg(a);
             dlg.m_id = "MINE";
             dlg.OnAddNewId();
             EXPECT_EQ(dlg.m_loadedId, "MINE");
         },
         [](const Reader& r) {
             EXPECT_EQ(r.column("SELECT id FROM patients ORDER BY id;"),
                       (std::vector<std::string>{"MINE", "THEIRS"}));
         }},
        {"a document's row",
         "BEGIN IMMEDIATE; INSERT INTO results ( examid, filename ) VALUES ( 7, 'theirs' );",
         [](CVantrelApp& a) {
             a.subjectId = "AB_1";
             a.examId = 7;
             CdbDocument doc;
             EXPECT_TRUE(doc.StoreResult(a.dataFolder + "mine.vt1"));
         },
         [](const Reader& r) {
             EXPECT_EQ(r.column("SELECT filename FROM results ORDER BY filename;"),
                       (std::vector<std::string>{"mine.vt1", "theirs"}));
         }},
    };
    dir.write("data/.keep", "");
    script.folderAnswers.push_back(dir.path() + "/data");
    ASSERT_TRUE(app.OpenDatabase());
    const std::string file = app.databasePath;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the open case the connection is closed first, so act reopens the file under the
        // lock.
        const bool opensItself = std::string(c.name) == "open";
        if (opensItself) app.CloseDatabase();
        BriefLock other(file, c.lockSql);
        // held() returns only once the other connection has the lock, so act always runs against
        // it. released() then waits for the commit before the file is read.
        ASSERT_TRUE(other.held());
        c.act(app);
        EXPECT_TRUE(other.released());
        EXPECT_NE(app.db, nullptr);
        EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
        // Cleared so each case checks only its own messages.
        script.messages.clear();
        Reader reader(file);
        c.check(reader);
    }
}

// Declining the folder choice for a configured database that is missing (its
// drive not mounted, its folder renamed) keeps the setting and names the path.
TEST_F(DatabaseTest, CancelKeepsAConfiguredPathThatIsMissingAndNamesIt) {
    struct Case {
        const char* name;
        std::string configured;
        const char* folderNote; // the message names the missing folder too; null: it does not
    };
    // For ".../gone/vant.db" the message also names ".../gone/". When only the file is missing, no
    // folder note is shown.
    const std::vector<Case> cases = {
        {"its folder is missing", dir.path() + "/gone/vant.db", "the folder "},
        {"its folder is there, the file is not", dir.path() + "/vant.db", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUi caseUi;
        ScopedUi scoped(caseUi);
        CVantrelApp caseApp;
        // The fixture's profile is used here, and the setting is written before OpenDatabase reads
        // it.
        theProfile.WriteStringStd("Settings", "database", c.configured);
        caseUi.folderAnswers.push_back(std::nullopt);

        EXPECT_FALSE(caseApp.OpenDatabase());
        EXPECT_EQ(caseApp.db, nullptr);
        EXPECT_EQ(caseUi.folderTitles.size(), 1u);
        // Unlike a Cancel with no setting, the configured path is kept unchanged.
        EXPECT_EQ(theProfile.GetString("Settings", "database", "<missing>"), c.configured);
        ASSERT_EQ(caseUi.messages.size(), 1u);
        EXPECT_TRUE(caseUi.shown(c.configured + " was not found")) << caseUi.lastMessage();
        if (c.folderNote) {
            EXPECT_TRUE(caseUi.shown(c.folderNote + c.configured.substr(0, c.configured.rfind('/') + 1)))
                << caseUi.lastMessage();
        }
        EXPECT_NE(log().find(c.configured), std::string::npos) << log();
        // Neither the missing folder nor the file may be created by declining.
        EXPECT_FALSE(dir.exists("gone"));
        EXPECT_FALSE(dir.exists("vant.db"));
    }
}

} // namespace
