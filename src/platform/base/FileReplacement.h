#pragma once
// Replacing a file without putting it at risk: the new bytes go to a temporary file in the
// target's folder, reach the disk, and only then is the temporary renamed over the target,
// so a write that fails or is cut short leaves the old file as it was. Writing through a
// symbolic link replaces the file the link names and keeps the link. A name claimed for a
// new file (NameClaim) is replaced only while it still holds that claim.
//
// A save killed half-way leaves its temporary behind. Creating a temporary first removes
// the stale ones of the folder: regular files of ours named exactly as create() names
// them ("<name>.tmp<pid>-<serial>"), unchanged for kStaleAfterSeconds while the process
// their name gives is gone, or unchanged for kAbandonedAfterSeconds whatever it names
// (the number may belong to another machine sharing the folder, or be in use again
// after a restart); never those of this process. A save running now, here or in another
// instance, writes its temporary as it goes and so keeps it. A folder is swept at its first
// save and then at most once every kStaleAfterSeconds, not at every save: an examination
// folder of thousands of images is read once, and nothing turns stale sooner anyway.

#include <cstddef>
#include <cstdio>
#include <string>

class FileReplacement {
public:
    static constexpr long kStaleAfterSeconds = 10 * 60;
    static constexpr long kAbandonedAfterSeconds = 24 * 60 * 60;

    // What a symbolic link under path means: the file it names is replaced (a save through
    // a link the user made), or the link itself is (a download, which must never write
    // where a link planted in its folder points).
    enum class AtLink { replaceWhatItNames, replaceTheLink };

    explicit FileReplacement(const std::string& path, AtLink atLink = AtLink::replaceWhatItNames);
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

    // Removes the folder's stale temporaries, then creates the temporary, with the old
    // file's rights and owner or a new file's. False, with error() set, when the folder
    // takes no new file.
    bool create();
    // The temporary's name, for writers that open it themselves.
    const std::string& tempPath() const { return m_temp; }
    // Appends to the temporary through a buffer. False, with error() set, when the bytes
    // cannot be written.
    bool write(const void* data, size_t size);
    // Flushes and syncs the temporary and closes it, so that a caller can check what it
    // holds before commit() renames it. False, with error() set, when a step fails; the
    // temporary is then removed.
    bool finish();
    // finish() unless done, renames the temporary over the target and syncs the folder.
    // False, with error() set, when a step fails or the target is a claimed name someone
    // else's file took; the temporary is then removed and the target is as it was.
    bool commit();
    // Removes the temporary; the target stays as it was.
    void discard();
    // The system's text for why the last step failed.
    const std::string& error() const { return m_error; }

    // Whether name is one create() would give a temporary: "<name>.tmp<pid>-<serial>";
    // *pid gets the process number it holds.
    static bool isTemporaryName(const std::string& name, long* pid = nullptr);
    // Removes the stale temporaries of folder (see above); how many went.
    static int removeStaleTemporaries(const std::string& folder);
    // Every folder is swept again at its next save (the program's start).
    static void forgetSweptFolders();

private:
    void closeTemp();

    std::string m_target;
    bool m_followLink = true;
    std::string m_temp;
    std::string m_error;
    int m_fd = -1;
    FILE* m_stream = nullptr; // owns m_fd once made
};
