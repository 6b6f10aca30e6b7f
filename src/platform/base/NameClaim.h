#pragma once
// Naming a new file in a folder that others write too: another instance of the program on
// the same data folder, or another workstation on a shared one. Looking for a name no file
// has and then writing it lets two writers pick one name in the same moment, and the later
// write overwrites the other's file. So a name is claimed instead: every file it is to
// have is created anew and empty (O_CREAT | O_EXCL), which only one writer can do, and the
// next candidate is tried when one of them exists.
//
// The writer then puts its file over its claim through FileReplacement or CPassOutput, or
// writes the claimed file in place. Those replace a name claimed in this process only while
// it still holds the claim, or what was put over the claim before: a file someone else put
// there stays, and the write fails. A writer that gives up removes its own files, never
// another's.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class NameClaim {
public:
    // Which files of the folder make a stem taken before its names are tried.
    enum class Taken {
        // Only the names to be claimed.
        claimedNames,
        // Any file named stem + "." + anything: the files a save writes beside its
        // document (its image, its results) share the document's stem.
        anyExtension,
    };

    NameClaim() = default;
    // What was written stays (keep()).
    ~NameClaim();
    NameClaim(NameClaim&& other) noexcept;
    NameClaim& operator=(NameClaim&& other) noexcept;
    NameClaim(const NameClaim&) = delete;
    NameClaim& operator=(const NameClaim&) = delete;

    // Claims stem + e for every e of extensions, for the first of the stems candidate(0),
    // candidate(1), ... candidate(tries - 1) whose files can all be made. The candidates lie
    // in one folder. Without a claim, exhausted() or error() says why.
    static NameClaim firstFree(const std::function<std::string(int)>& candidate, int tries,
                               const std::vector<std::string>& extensions, Taken taken = Taken::claimedNames);

    bool claimed() const { return !m_stem.empty(); }
    // Every candidate was taken.
    bool exhausted() const { return m_exhausted; }
    // Why nothing was claimed when it was not for taken names (a missing folder, one that
    // takes no new file); empty otherwise.
    const std::string& error() const { return m_error; }
    // The n of the candidate claimed.
    int number() const { return m_number; }
    const std::string& stem() const { return m_stem; }
    // The stem with the extension given at index i.
    const std::string& path(size_t i) const { return m_paths.at(i); }

    // The writing is done: what was written stays for good; a name still holding its empty
    // claim is removed. Nothing is claimed afterwards.
    void keep();
    // The writing failed: the files of this claim go, the claims and what was written over
    // them alike; a file someone else put under a claimed name stays.
    void release();

    // For a writer about to put a finished file over target. False, with *why, while target
    // is a name claimed in this process and the file there is neither the claim nor what
    // was put over it since: someone else's file, which stays.
    static bool mayReplace(const std::string& target, std::string* why);
    // A writer put its file over target: a claim of that name now holds the new file.
    static void replaced(const std::string& target);
    // Whether path is a name claimed in this process and not yet kept or released: work in
    // progress (a recording, a save under way) is writing it.
    static bool heldHere(const std::string& path);

private:
    // Creates every file of stem; false (the ones made removed) with *error the errno of
    // the first that could not be made.
    bool claimAll(const std::string& stem, const std::vector<std::string>& extensions, int* error);
    // Removes the files still held (only the empty claims nobody wrote), then holds nothing.
    void letGo(bool onlyEmptyClaims);
    void forget();

    std::string m_stem;
    std::vector<std::string> m_paths;
    int m_number = -1;
    bool m_exhausted = false;
    std::string m_error;
};
