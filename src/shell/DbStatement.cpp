/*
 * Wraps one sqlite3 prepared statement: prepare, bind and step results all pass through
 * noteFailure, which keeps the first failure's code and message. step() records whether a row is
 * current, and the column readers give empty or zero otherwise. Free helpers classify damage codes
 * and run parameterless SQL.
 */
#include "shell/DbStatement.h"

#include <sqlite3.h>

#include "platform/base/Log.h"

DbStatement::DbStatement(sqlite3* db, std::string_view sql) : m_db(db) {
    if (m_db == nullptr) {
        m_failure = SQLITE_MISUSE;
        m_error = "no database";
        return;
    }
    const int rc = sqlite3_prepare_v2(m_db, sql.data(), int(sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        noteFailure(rc);
        // Finalising a null statement does nothing in SQLite, so this covers either outcome and
        // leaves m_stmt null, making every later bind and step refuse.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

DbStatement::~DbStatement() {
    sqlite3_finalize(m_stmt);
}

bool DbStatement::bindText(int index, const std::string& text) {
    if (m_stmt == nullptr) return false;
    const int rc = sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    noteFailure(rc);
    return rc == SQLITE_OK;
}

bool DbStatement::bindInt(int index, int value) {
    if (m_stmt == nullptr) return false;
    const int rc = sqlite3_bind_int(m_stmt, index, value);
    noteFailure(rc);
    return rc == SQLITE_OK;
}

int DbStatement::step() {
    m_hasRow = false;
    if (m_stmt == nullptr) return SQLITE_MISUSE;
    const int rc = sqlite3_step(m_stmt);
    m_hasRow = rc == SQLITE_ROW;
    // SQLITE_DONE is a normal end and noteFailure skips SQLITE_ROW, so only real errors are
    // recorded.
    if (rc != SQLITE_DONE) noteFailure(rc);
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
    return std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(m_stmt, column)));
}

int DbStatement::columnInt(int column) const {
    return m_hasRow ? sqlite3_column_int(m_stmt, column) : 0;
}

bool DbStatement::damaged() const {
    return DbIsDamage(m_failure);
}

std::string DbStatement::errorText() const {
    if (m_failure != 0) return m_error;
    return sqlite3_errmsg(m_db);
}

void DbStatement::noteFailure(int rc) {
    // With m_failure already set, later codes leave the saved code and text unchanged.
    if (rc == SQLITE_OK || rc == SQLITE_ROW || m_failure != 0) return;
    m_failure = rc;
    // Taken now: later calls on the connection replace the text.
    m_error = sqlite3_errmsg(m_db);
}

bool DbIsDamage(int resultCode) {
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB (267 = 11 | 256)
    // masks to 11, SQLITE_CORRUPT.
    const int primary = resultCode & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool DbExec(sqlite3* db, const char* sql, std::string* error) {
    if (db == nullptr) {
        if (error) *error = "no database";
        return false;
    }
    char* text = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &text);
    // sqlite3_exec allocates this message, so it is freed after copying; without one, a failure
    // takes the connection's message.
    if (text != nullptr) {
        LogPrintf("%s", text);
        if (error) *error = text;
        sqlite3_free(text);
    } else if (rc != SQLITE_OK && error) {
        *error = sqlite3_errmsg(db);
    }
    return rc == SQLITE_OK;
}
