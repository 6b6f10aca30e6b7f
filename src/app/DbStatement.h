#pragma once
// One prepared SQLite statement, used the same way by every caller: prepared
// from its full text, parameters bound by their number ("?111"), text bound as
// a transient copy, columns read by position, always finalised.

#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class DbStatement {
public:
    // A null connection or a text that does not prepare leaves the statement
    // unprepared: binds fail, step() gives no row and reports an error.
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

    // What went wrong last on the connection, for messages and the log.
    std::string errorText() const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_hasRow = false;
};

// Runs a statement without parameters through sqlite3_exec. An error text is
// written to the log (without a line end, as the schema statements are logged)
// and handed to *error when asked; false on any failure.
bool DbExec(sqlite3* db, const char* sql, std::string* error = nullptr);

// The application's connection to "vant.db" in the data folder.
class CVantrelApp;

// Start-up: chooses the data folder when the setting "Settings"/"database" is
// empty or names nothing, then opens the file, creating the tables in a new one
// or upgrading a version 1 file. Sets databasePath, dataFolder and db. A file
// that cannot be opened, read, created or upgraded is reported to the user, left
// as it was, and db stays null (false); declining the folder choice is true with
// db null.
bool OpenVantrelDatabase(CVantrelApp& app);
// Closes the connection; nothing when none is open.
void CloseVantrelDatabase(CVantrelApp& app);
// Makes CVantrelApp::OpenDatabase and CloseDatabase use the two above.
void InstallDatabase();
