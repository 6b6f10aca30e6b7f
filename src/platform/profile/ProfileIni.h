#pragma once
// The one door to an INI settings file, with the private-profile rules the
// program relies on: names compared without regard to case, defaults for
// anything missing, values replaced in place, every write on disk at once (or, inside a
// write group, once for the group), and a write that changes nothing leaves the file alone.
//
// Files written on Windows (CR LF line ends, a byte-order mark, mixed-case names)
// read as they should. A write keeps every other line, comment and their order,
// writes LF line ends, and replaces the file through a temporary file in the same
// folder, so a crash or a failed write never leaves half a settings file. Numbers are
// written and read as in the C locale whatever the user's locale.
//
// Only a regular file of at most 16 MB is read, and opening it never blocks. A file that
// exists but cannot be read gives every get its default and is never written over. Every
// failed write is logged with the file, the key and the reason.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The settings of a file as read at one moment, for many gets in a row (a table of hundreds
// of sections) without reading the file for each. Its getters are CProfileIni's.
class CProfileSnapshot {
public:
    CProfileSnapshot() = default;

    // Leading sign and decimal digits; text that is not a number reads as 0, an empty value
    // as def, and values beyond int are held at its limits.
    int GetInt(const char* section, const char* key, int def) const;
    // As GetInt for values WriteUInt wrote: a negative value reads as 0, one beyond the type
    // as its largest value.
    unsigned GetUInt(const char* section, const char* key, unsigned def) const;
    // strtod of the value text; a missing key gives def as its "%f" text reads back.
    double GetDouble(const char* section, const char* key, double def) const;
    // At most 249 characters.
    std::string GetString(const char* section, const char* key, const char* def) const;
    std::string GetStringStd(const char* section, const char* key, const std::string& def) const;

    // The sections in file order, each once, spelled as their first header; and the keys of
    // a section in its first header's lines, each once. These are what the getters find.
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(const char* section) const;

private:
    friend class CProfileIni;
    bool find(const char* section, const char* key, std::string& value) const;

    std::vector<std::string> m_lines;
    std::map<std::string, std::size_t> m_sections; // lower-case name -> its first header line
};

class CProfileIni {
public:
    CProfileIni() = default;
    explicit CProfileIni(std::string path) : m_path(std::move(path)) {}

    // Also ends keepFileAsItIs.
    bool SetPath(const std::string& path);
    const std::string& GetPath() const { return m_path; }

    // Why the file cannot be read ("Permission denied", "not a regular file (a named pipe)");
    // empty when it reads or does not exist.
    std::string readProblem() const;
    // Refuses every write until the next SetPath, giving this reason (a readProblem): what
    // the program took for settings were defaults, which must not replace the file's own
    // even when it becomes readable later.
    void keepFileAsItIs(const std::string& readProblem);
    bool keptAsItIs() const { return !m_keptBecause.empty(); }

    // The file as it is now; empty when it cannot be read. Every get below reads one.
    CProfileSnapshot Snapshot() const;
    int GetInt(const char* section, const char* key, int def) const {
        return Snapshot().GetInt(section, key, def);
    }
    unsigned GetUInt(const char* section, const char* key, unsigned def) const {
        return Snapshot().GetUInt(section, key, def);
    }
    double GetDouble(const char* section, const char* key, double def) const {
        return Snapshot().GetDouble(section, key, def);
    }
    std::string GetString(const char* section, const char* key, const char* def) const {
        return Snapshot().GetString(section, key, def);
    }
    std::string GetStringStd(const char* section, const char* key, const std::string& def) const {
        return Snapshot().GetStringStd(section, key, def);
    }

    bool WriteInt(const char* section, const char* key, int value) const;
    bool WriteUInt(const char* section, const char* key, unsigned value) const;
    // "%f"; a magnitude whose "%f" text would not fit a value (above ~1e243) is written
    // in exponent form so that it reads back.
    bool WriteDouble(const char* section, const char* key, double value) const;
    // As WritePrivateProfileString: a null key removes the section, a null value the key.
    // A file that exists but cannot be read is left alone (false).
    // A write to a file that fails is logged and handed to the write-failure handler.
    bool WriteString(const char* section, const char* key, const char* value) const;
    bool WriteStringStd(const char* section, const char* key, const std::string& value) const;

    // Writes made while a group is open go to the file once, when the outermost group of
    // this store closes (and not at all when they leave the file as it was); gets in between
    // see them. A failure is logged for each entry the group changed.
    class WriteGroup {
    public:
        explicit WriteGroup(const CProfileIni& ini);
        ~WriteGroup();
        WriteGroup(const WriteGroup&) = delete;
        WriteGroup& operator=(const WriteGroup&) = delete;
        // Writes the file if this is the outermost group; false when that failed.
        bool close();

    private:
        const CProfileIni& m_ini;
        bool m_closed = false;
    };

private:
    struct Group {
        int depth = 0;
        bool loaded = false;                                      // original and lines hold the file
        std::string original;                                     // its bytes when the group first wrote
        std::vector<std::string> lines;                           // with the group's writes
        std::vector<std::pair<std::string, std::string>> changed; // section, key
    };
    bool writeInGroup(const char* section, const char* key, const char* value, std::string& why) const;

    std::string m_path;
    std::string m_keptBecause;
    mutable Group m_group;
};

// Called with the file and the reason after every logged write failure of any store (the
// program tells the user); an empty function (the default) leaves it at the log line.
void setProfileWriteFailureHandler(
    std::function<void(const std::string& path, const std::string& why)> handler);

extern CProfileIni theProfile;         // the settings file (or the chosen profile)
extern CProfileIni theHardwareProfile; // the ".HW" file beside the program
