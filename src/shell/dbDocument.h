#pragma once
// The base of every document filed under an examination: it links itself to
// the current subject and examination, proposes the examination folder as the
// place to save, keeps a row per saved file in the results table and carries a
// small link block in its archive.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/Document.h"

class CVantrelApp;

class CdbDocument : public CDocument {
    DECLARE_DYNCREATE(CdbDocument)
public:
    CdbDocument();

    // The link data, in archive order. Derived documents read these for their
    // print headers and copies; the live-video document clears the save
    // counter and the link so that its next save makes a new row.
    int32_t m_saveCount = 0;     // archive writes so far ("Copy")
    std::string m_subjectId;     // empty while unlinked
    int32_t m_examId = -1;       // -1 while unlinked
    std::string m_reserved1;     // always written empty
    std::string m_result;        // short result summary, also in the results row
    bool m_linked = false;       // link settled; not stored
    std::string m_reserved2;     // always written empty
    std::string m_captureSource; // "Captured by ..." in print headers

    // Unlinks and empties the link data (reserved text 2 and the capture source stay).
    bool OnNewDocument() override;
    // Writes or reads the link block (version 2; version 1 is still read).
    void Serialize(CArchive& ar) override;
    // Writes the file first (through a temporary file); only a complete write
    // inserts or updates the results row. A failed write leaves the document's
    // link and save counter as they were.
    bool OnSaveDocument(const std::string& path) override;
    // Links the document if needed and inserts or updates its results row.
    // False only when the database refused or could not look for the row (the user is told).
    bool StoreResult(const std::string& path);
    // Renews the row's result text and time; nothing when the result text is empty.
    // False when the database refused it (the user is told).
    bool UpdateResult(const std::string& fileName);
    // Without a path yet: the examination folder, the title as a file name, the
    // template's extension.
    void MakeDefaultPath();
    void OnFileSave() override;
    void OnFileSaveAs() override;
    // Title without its extension, then suffix, blanks turned into "-".
    void SetTitleSuffix(const char* suffix);
    // The subject and examination this document belongs to: its link when it has one, else
    // the results row of its file (in an examination folder of the data folder), else,
    // while it is not linked yet, the current ones a save would file it under. False when
    // it belongs to none.
    bool FiledExamination(std::string* subjectId, int32_t* examId) const;

    DECLARE_MESSAGE_MAP()

protected:
    // Takes the current subject and examination, once.
    void LinkToCurrentExam();
};

// A results row that could not be filed while the database was busy, kept in a
// folder beside the database (its path + ".pending"), one file a row, until
// FilePendingResults files it: at the next save of a document and when the
// database is opened.
struct PendingResult {
    int32_t examId = -1;
    std::string subjectId;
    std::string path; // the saved file
    std::string result;
};
// The folder of rows waiting for the database at databasePath.
std::string PendingResultsFolder(const std::string& databasePath);
// Keeps row for later (replacing a kept row of the same file and examination);
// false, with the reason in the log, when it cannot be written.
bool KeepPendingResult(const CVantrelApp& app, const PendingResult& row);
// The kept rows, oldest first.
std::vector<PendingResult> PendingResults(const CVantrelApp& app);
// Files every kept row whose file is still on disk, and forgets it once filed or
// once its file is gone; a row the database is still too busy for stays. How
// many were filed. Quiet but for the log, unless the database turns out damaged.
int FilePendingResults(CVantrelApp& app);

// Whether the user has been told this session that a save was not filed for want
// of an examination.
extern bool theUnfiledSaveTold;

// A name that stays one entry inside its folder: not empty, not "." or "..",
// no "/", "\" or control character.
bool IsPlainName(const std::string& name);

// The application object, when it is a CVantrelApp.
CVantrelApp* vantrelApp();
