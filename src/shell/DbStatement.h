#pragma once
// One prepared SQLite statement, used the same way by every caller: prepared
// from its full text, parameters bound by their number ("?111"), text bound as
// a transient copy, columns read by position, always finalised. The first
// failure (prepare, bind or step) is kept with SQLite's text, so a caller can
// tell a query that found nothing from one that failed.

#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class DbStatement {
public:
    // A null connection or a text that does not prepare leaves the statement
    // unprepared and failed: binds fail, step() gives no row and reports an error.
    DbStatement(sqlite3* db, std::string_view sql);
    ~DbStatement();
    DbStatement(const DbStatement&) = delete;
    DbStatement& operator=(const DbStatement&) = delete;

    bool prepared() const { return m_stmt != nullptr; }

    bool bindText(int index, const std::string& text);
    bool bindInt(int index, int value);

    // The SQLite result code of one step (SQLITE_ROW, SQLITE_DONE or an error).
    int step();
    // One step that must yield a row.
    bool stepRow();
    // One step of a statement that changes rows: true only when it ran to its end.
    bool execute();

    // NULL reads as an empty text and as 0.
    std::string columnText(int column) const;
    int columnInt(int column) const;

    // Whether preparing, a bind or a step failed (a step that ends with SQLITE_DONE
    // has not); the result code of that first failure, SQLITE_OK without one.
    bool failed() const { return m_failure != 0; }
    int failure() const { return m_failure; }
    // The failure means the file itself is damaged.
    bool damaged() const;

    // SQLite's text of the first failure; without one, what the connection says last.
    std::string errorText() const;

private:
    void noteFailure(int rc);

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_hasRow = false;
    int m_failure = 0;
    std::string m_error;
};

// A result code that says the file is damaged (malformed pages, or no database at all).
bool DbIsDamage(int resultCode);

// Runs a statement without parameters through sqlite3_exec. An error text is
// written to the log (without a line end, as the schema statements are logged)
// and handed to *error when asked; false on any failure.
bool DbExec(sqlite3* db, const char* sql, std::string* error = nullptr);

// The application's connection to "vant.db" in the data folder.
class CVantrelApp;

// Start-up, and Select Subject after a failure: chooses the data folder when the
// setting "Settings"/"database" is empty or names nothing, then opens the file
// (waiting a few seconds for another program's lock), creating the tables in a
// new one or upgrading a version 1 file. Sets databasePath, dataFolder and db. A
// file that cannot be opened, read, created or upgraded is reported to the user,
// left as it was, and db stays null (false) with databaseProblem saying why; so
// does a configured path that is missing when the folder choice is declined (the
// setting is kept). Declining the choice with nothing configured is true with db
// null. A damaged file (SQLite's quick check runs when the version cannot be read,
// before any write, and before a file that failed is used again) is never written to.
bool OpenVantrelDatabase(CVantrelApp& app);
// Closes the connection; nothing when none is open.
void CloseVantrelDatabase(CVantrelApp& app);
// Makes CVantrelApp::OpenDatabase and CloseDatabase use the two above.
void InstallDatabase();

// Checks a statement of the application's connection after its last step; true
// when it failed. The failure is logged with SQLite's text. A damaged file is
// closed at once (db null, databaseProblem set), so nothing more is written into
// it, and the user is told the program runs without it; any other failure is
// shown as what + ":" + SQLite's text. Without a connection a statement fails
// silently: the program runs without a database.
bool DbFailed(CVantrelApp& app, const DbStatement& statement, const std::string& what);
