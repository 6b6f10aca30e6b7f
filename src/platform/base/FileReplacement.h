#pragma once
// Replacing a file without putting it at risk: the new bytes go to a temporary file in the
// target's folder, reach the disk, and only then is the temporary renamed over the target,
// so a write that fails or is cut short leaves the old file as it was. Writing through a
// symbolic link replaces the file the link names and keeps the link.

#include <cstddef>
#include <cstdio>
#include <string>

class FileReplacement {
public:
    explicit FileReplacement(const std::string& path);
    // Removes a temporary that was not committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The file that is replaced: path, or the file its link names.
    const std::string& target() const { return m_target; }
    // The target's folder, where the temporary lies.
    std::string folder() const;
    // The target exists and may not be written; a caller that would refuse to write it in
    // place refuses to replace it too.
    bool targetIsReadOnly() const;

    // Creates the temporary, with the old file's rights and owner or a new file's. False,
    // with error() set, when the folder takes no new file.
    bool create();
    // The temporary's name, for writers that open it themselves.
    const std::string& tempPath() const { return m_temp; }
    // Appends to the temporary through a buffer. False, with error() set, when the bytes
    // cannot be written.
    bool write(const void* data, size_t size);
    // Flushes and syncs the temporary, renames it over the target and syncs the folder.
    // False, with error() set, when a step fails; the temporary is then removed and the
    // target is as it was.
    bool commit();
    // Removes the temporary; the target stays as it was.
    void discard();
    // The system's text for why the last step failed.
    const std::string& error() const { return m_error; }

private:
    void closeTemp();

    std::string m_target;
    std::string m_temp;
    std::string m_error;
    int m_fd = -1;
    FILE* m_stream = nullptr; // owns m_fd once made
};
