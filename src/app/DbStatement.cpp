/*
 * Wraps one SQLite prepared statement, plus a one-shot exec helper. Binds go by parameter number,
 * and step records whether a row is current. The column readers return empty text or 0 unless the
 * last step yielded SQLITE_ROW, so reads belong after a successful stepRow. The destructor
 * finalises whatever was prepared.
 */
#include "app/DbStatement.h"

#include <sqlite3.h>

#include "platform/base/Log.h"

DbStatement::DbStatement(sqlite3* db, std::string_view sql) : m_db(db) {
    if (m_db == nullptr) return;
    // On failure the handle is finalised and nulled, so every later call takes the unprepared
    // path.
    if (sqlite3_prepare_v2(m_db, sql.data(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

DbStatement::~DbStatement() {
    sqlite3_finalize(m_stmt);
}

bool DbStatement::bindText(int index, const std::string& text) {
    if (m_stmt == nullptr) return false;
    return sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool DbStatement::bindInt(int index, int value) {
    if (m_stmt == nullptr) return false;
    return sqlite3_bind_int(m_stmt, index, value) == SQLITE_OK;
}

int DbStatement::step() {
    // Cleared first, so that after a failed or unprepared step columnText and columnInt give
    // empties.
    m_hasRow = false;
    if (m_stmt == nullptr) return SQLITE_MISUSE;
    const int rc = sqlite3_step(m_stmt);
    m_hasRow = rc == SQLITE_ROW;
    return rc;
}

bool DbStatement::stepRow() {
    return step() == SQLITE_ROW;
}

bool DbStatement::execute() {
    return step() == SQLITE_DONE;
}

std::string DbStatement::columnText(int column) const {
    if (!m_hasRow) return {};
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    if (text == nullptr) return {};
    // The length comes from sqlite3_column_bytes, called after sqlite3_column_text, so text
    // holding NUL bytes is kept whole.
    return std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(m_stmt, column)));
}

int DbStatement::columnInt(int column) const {
    return m_hasRow ? sqlite3_column_int(m_stmt, column) : 0;
}

std::string DbStatement::errorText() const {
    if (m_db == nullptr) return "no database";
    return sqlite3_errmsg(m_db);
}

bool DbExec(sqlite3* db, const char* sql, std::string* error) {
    if (db == nullptr) {
        if (error) *error = "no database";
        return false;
    }
    char* text = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &text);
    if (text != nullptr) {
        LogPrintf("%s", text);
        if (error) *error = text;
        sqlite3_free(text);
    } else if (rc != SQLITE_OK && error) {
        *error = sqlite3_errmsg(db);
    }
    return rc == SQLITE_OK;
}
