#pragma once
// The base of every document filed under an examination: it links itself to
// the current subject and examination, proposes the examination folder as the
// place to save, keeps a row per saved file in the results table and carries a
// small link block in its archive.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/Document.h"
#include "shell/ContextParts.h"

class CVantrelApp;

// A subject and one of its examinations; examination -1 for none.
struct ExamLink {
    std::string subjectId;
    int32_t examId = -1;
};

class CdbDocument : public CDocument {
    DECLARE_DYNCREATE(CdbDocument)
public:
    // The parts of the application context it, its views and its commands use: none of its
    // own, the database link is its data.
    static constexpr ContextParts kContextParts = ContextParts{};
    unsigned contextParts() const override { return kContextParts.bits(); }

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
    // template's extension. A document made from a file is proposed beside that file
    // instead. A proposal made under another examination than the current one and never
    // saved is made again.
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

    // The document is made from source (a line scan of a recording, a copy of an image, a
    // chart of a sequence): it is proposed beside source's file and filed under that file's
    // examination. A source without a file passes on the file it was made from. A document
    // without a path of its own forgets its link when its source changes.
    void DeriveFrom(const CDocument& source);
    void DeriveFromFile(const std::string& path);
    const std::string& sourceFile() const { return m_sourceFile; }
    // The folder of its file, else of the file it was made from, with its "/"; empty without
    // either. Where an export of it is proposed before the current examination's.
    std::string OwnFolder() const;

    // What the next save is filed under: the link when it is settled, else what settling
    // it would give.
    ExamLink LinkForSave() const;
    // Writes the document to path as a companion of owner's file (a results table beside
    // its video), filed where owner's save is filed; its own link stays as it was.
    bool SaveAsCompanionOf(const CdbDocument& owner, const std::string& path);

    DECLARE_MESSAGE_MAP()

protected:
    // Settles the link once: the examination of the file the document was made from when
    // that file lies in one, else the current subject and examination (even none).
    void SettleLink();
    // Forgets the link: the next proposal or save settles it again.
    void Unlink();
    // A save that always makes a new file: the name is asked, proposed in the folder of the
    // examination current now, which files it; the document is left without a path.
    bool SaveAsNewFile();
    // A save that is one of a running series: that it was not filed goes to the status line
    // and the log, not a box that would hold the series up.
    bool m_unfiledToStatus = false;

private:
    std::string m_sourceFile;
    // The link and the path were only proposed (MakeDefaultPath): no save or file holds them.
    bool m_linkProposed = false;
    std::string m_proposedPath;
};

// The examination a file in an examination folder is filed under: the newest examination of
// that folder with a row for the file, else the newest examination of that folder. Nothing
// for a file outside the examination folders, or without a database.
std::optional<ExamLink> ExaminationOfFile(CVantrelApp& app, const std::string& path);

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

// A name that stays one entry inside its folder: not empty, not "." or "..",
// no "/", "\" or control character.
bool IsPlainName(const std::string& name);

// The application object, when it is a CVantrelApp.
CVantrelApp* vantrelApp();
