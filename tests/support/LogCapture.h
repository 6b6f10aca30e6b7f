#pragma once
// The program log in a temporary file, switched on, for the life of the object.

#include <string>

#include "platform/base/Log.h"
#include "support/TempDir.h"

class LogCapture {
public:
    LogCapture() : m_name(theLogFileName), m_enabled(theLogEnabled) {
        theLogFileName = m_dir.file("test.log");
        theLogEnabled = true;
    }
    ~LogCapture() {
        theLogFileName = m_name;
        theLogEnabled = m_enabled;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return m_dir.read("test.log").value_or(""); }
    bool contains(const std::string& fragment) const { return text().find(fragment) != std::string::npos; }

private:
    TempDir m_dir;
    std::string m_name;
    bool m_enabled;
};
