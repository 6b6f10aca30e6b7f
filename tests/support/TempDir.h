#pragma once
// A fresh folder under /tmp for one test, removed with everything in it when
// the object goes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // The full path of a name inside the folder (the file need not exist).
    std::string file(const std::string& name) const;

    // Writes (replaces) a file inside the folder, making subfolders as needed; returns its full path.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    // The file's bytes; nullopt when it cannot be read.
    std::optional<std::string> read(const std::string& name) const;
    std::optional<std::vector<uint8_t>> readBytes(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Names of the entries directly in the folder, sorted.
    std::vector<std::string> list() const;

private:
    std::string m_path;
};
