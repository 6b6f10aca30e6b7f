// The database-linked document: its link block, the default path in the
// examination folder, and the results row that follows a completed write.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/framework/Archive.h"
#include "platform/framework/DocTemplate.h"
#include "platform/profile/ProfileIni.h"
#include "shell/DbStatement.h"
#include "shell/VantrelApp.h"
#include "shell/dbDocument.h"
#include "shell/res/commands.h"
#include "support/DocTemplateStrings.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

// A document with a little content of its own before the link block, as the
// derived documents place it; it can be told to fail after the link block.
class LinkedTestDoc : public CdbDocument {
    // Lets a CDocTemplate create this class from its runtime class, as the fixture's tmpl and the
    // bare template in one test do.
    DECLARE_DYNCREATE(LinkedTestDoc)
public:
    // Written ahead of the link block, so the link block does not start the file; the half-way
    // failure test changes it to show that the old bytes survive a failed save.
    std::string content = "pixels";
    // When set, storing throws only after the base link block has gone into the archive, so a save
    // fails with the link already written.
    bool failAfterLink = false;
    // Storing and loading keep the same order, own content first and then the link block; changing
    // the order on one side only would make each read the other's bytes.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << content;
            CdbDocument::Serialize(ar);
            // The text "disk full" is what the half-way failure test expects to be shown to the
            // user.
            if (failAfterLink) throw CArchiveException(CArchiveException::generic, "disk full");
        } else {
            ar >> content;
            CdbDocument::Serialize(ar);
        }
    }
};
IMPLEMENT_DYNCREATE(LinkedTestDoc, CdbDocument)

namespace {

using Bytes = std::vector<uint8_t>;

// Joins the parts in the order given, so an expected link block reads field by field, as the store
// tests lay it out.
Bytes bytesOf(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Little-endian: 5 gives {5,0,0,0}, and 0xFFFFFFFF gives four 0xFF bytes, which is how an
// examination id of -1 appears in the block.
Bytes u32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// One length byte, then the characters: "AB_1" gives {4,'A','B','_','1'}. The length is cast to
// one byte, so it only fits texts of at most 255 characters.
Bytes str(const std::string& s) {
    Bytes out{uint8_t(s.size())};
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

// The qualified call writes only the base link block, never a derived document's own content. The
// inner scope ends the archive before the stream's bytes are taken.
Bytes store(CdbDocument& doc) {
    CMemStream stream;
    {
        CArchive ar(stream, CArchive::store);
        doc.CdbDocument::Serialize(ar);
    }
    return stream.takeBytes();
}

// Reads only the base link block; the ShortBlock test relies on truncated input making this throw
// CArchiveException.
void load(CdbDocument& doc, Bytes bytes) {
    CMemStream stream(std::move(bytes));
    CArchive ar(stream, CArchive::load);
    doc.CdbDocument::Serialize(ar);
}

// The columns of one results row that the tests check, read back by rows().
struct ResultRow {
    int examid;
    std::string filename, result, created;
};

class DbDocumentTest : public ::testing::Test {
protected:
    // Points the profile at the temporary folder, creates the AB_1-left examination folder, and
    // queues the data folder as the answer to a folder question the database open may ask. It then
    // adds subject AB_1 and examinations 12 (AB_1) and 13 (CD_2), whose last value is the folder.
    // Finally it makes 12 current.
    void SetUp() override {
        theProfile.SetPath(dir.file("vantrel.ini"));
        dir.write("data/AB_1-left/.keep", "");
        script.folderAnswers.push_back(dir.path() + "/data");
        ASSERT_TRUE(OpenVantrelDatabase(app));
        ASSERT_NE(app.db, nullptr);
        sql("INSERT INTO patients ( id, lastused ) VALUES ( 'AB_1', datetime('now') );"
            "INSERT INTO exams VALUES ( 12, 'AB_1', '2024-01-01 10:00:00', 'left', '', 'AB_1-left' );"
            "INSERT INTO exams VALUES ( 13, 'CD_2', '2024-01-01 10:00:00', 'right', '', 'CD_2-right' );");
        dir.write("data/CD_2-right/.keep", "");
        makeCurrent("AB_1", 12, "AB_1-left");
    }
    // Closes whatever database the test left open; a case that closed it itself reopens it first.
    void TearDown() override { CloseVantrelDatabase(app); }
    // On failure the statement text is reported with the assertion, so a broken setup statement is
    // named.
    void sql(const std::string& text) { ASSERT_TRUE(DbExec(app.db, text.c_str())) << text; }
    // Sets only the application's idea of the current subject, examination and folder, never the
    // rows. Tests use it to make the current examination disagree with a document's link or with
    // the database.
    void makeCurrent(const std::string& subject, int exam, const std::string& folder) {
        app.subjectId = subject;
        app.examId = exam;
        app.examFolder = folder;
    }
    // Ordered by id, so rows come back in the order they were filed; tests index them by that
    // order.
    std::vector<ResultRow> rows() {
        std::vector<ResultRow> out;
        DbStatement s(app.db, "SELECT examid, filename, result, created FROM results ORDER BY id;");
        while (s.stepRow())
            out.push_back({s.columnInt(0), s.columnText(1), s.columnText(2), s.columnText(3)});
        return out;
    }
    // An empty path makes the template create a new document; the title is set afterwards because
    // the default path is built from it.
    LinkedTestDoc* newDoc(const std::string& title = "Image 1") {
        auto* doc = static_cast<LinkedTestDoc*>(tmpl.OpenDocumentFile(std::string()));
        if (doc) doc->SetTitle(title);
        return doc;
    }
    // Builds the absolute path of a file in an examination folder under the temporary data folder,
    // in the form the tests expect proposals and paths to take.
    std::string examPath(const std::string& folder, const std::string& name) const {
        return dir.path() + "/data/" + folder + "/" + name;
    }

    // Members are built in this order: the temporary folder first, the script before the scope
    // that installs it as the UI, and the application and template last.
    TempDir dir;
    ScriptedUi script;
    ScopedUi installed{script};
    CVantrelApp app;
    // The .vt1 extension the tests expect comes from kImageDocString; a template whose string has
    // no extension gives names without one.
    CDocTemplate tmpl{10002, kImageDocString, RUNTIME_CLASS(LinkedTestDoc)};
};

// Version 2 layout: version, save counter, subject, examination, reserved text, result, reserved
// text, capture source. The counter is raised before writing, 4 to 5, and the document keeps the
// raised value; the reserved texts are written empty whatever they hold.
TEST(DbDocumentArchive, LinkBlockIsVersion2WithTheCounterRaised) {
    CdbDocument doc;
    doc.m_saveCount = 4;
    doc.m_subjectId = "AB_1";
    doc.m_examId = 12;
    doc.m_reserved1 = "never written";
    doc.m_result = "density 12";
    doc.m_reserved2 = "never written either";
    doc.m_captureSource = "ueye";
    EXPECT_EQ(store(doc), bytesOf({u32(2), u32(5), str("AB_1"), u32(12), str(""), str("density 12"), str(""),
                                   str("ueye")}));
    EXPECT_EQ(doc.m_saveCount, 5);

    // An unlinked document writes -1 and empty texts.
    CdbDocument fresh;
    // A fresh counter of 0 is written as 1, and the unset examination id as -1.
    EXPECT_EQ(store(fresh),
              bytesOf({u32(2), u32(1), str(""), u32(0xFFFFFFFF), str(""), str(""), str(""), str("")}));
}

// A version 1 block ends after the result. Loading it sets a fixed capture-source text in place of
// whatever the document held, and storing it again writes version 2 with the counter raised from 7
// to 8.
TEST(DbDocumentArchive, Version1IsReadAndWrittenBackAsVersion2) {
    CdbDocument doc;
    doc.m_captureSource = "ueye"; // a version 1 block knows nothing of it
    load(doc, bytesOf({u32(1), u32(7), str("AB_1"), u32(12), str("xyz"), str("r=1.5")}));
    EXPECT_EQ(doc.m_saveCount, 7);
    EXPECT_EQ(doc.m_subjectId, "AB_1");
    EXPECT_EQ(doc.m_examId, 12);
    EXPECT_EQ(doc.m_result, "r=1.5");
    EXPECT_EQ(doc.m_captureSource, "old file. unknown.");
    EXPECT_TRUE(doc.m_linked);
    EXPECT_EQ(store(doc), bytesOf({u32(2), u32(8), str("AB_1"), u32(12), str(""), str("r=1.5"), str(""),
                                   str("old file. unknown.")}));

    // Version 2 round trip, reserved texts discarded.
    CdbDocument again;
    // Version 2 input fills the capture source from the block, but the reserved texts are read and
    // dropped, so both stay empty.
    load(again,
         bytesOf({u32(2), u32(3), str("Z"), u32(5), str("r1"), str("ok"), str("r2"), str("imported avi")}));
    EXPECT_EQ(again.m_captureSource, "imported avi");
    EXPECT_EQ(again.m_reserved1, "");
    EXPECT_EQ(again.m_reserved2, "");
    EXPECT_TRUE(again.m_linked);
}

// Each cut stops the block short: 0 bytes; 3, inside the version word; 9, after the subject's
// length byte but inside its text (4+4 bytes, then the length at offset 8); and the full block
// less its last byte.
TEST(DbDocumentArchive, ShortBlockIsAnArchiveError) {
    const Bytes full =
        bytesOf({u32(2), u32(3), str("AB_1"), u32(5), str(""), str("ok"), str(""), str("ueye")});
    for (size_t cut : {size_t(0), size_t(3), size_t(9), full.size() - 1}) {
        SCOPED_TRACE(cut);
        CdbDocument doc;
        EXPECT_THROW(load(doc, Bytes(full.begin(), full.begin() + long(cut))), CArchiveException);
    }
}

// The cases show the last extension removed before the suffix is added and blanks turned into
// dashes. For example, "a.b.c" loses ".c" and becomes "a.b", then " 8region" is added as
// "-8region".
TEST(DbDocumentTitle, SetTitleSuffixDropsTheExtensionAndBlanks) {
    struct Case {
        const char *title, *suffix, *expected;
    };
    const Case cases[] = {
        {"scan 3.vt1", "-copy", "scan-3-copy"},
        {"plain", "_Focus_check", "plain_Focus_check"},
        {"a.b.c", " 8region", "a.b-8region"},
        {"no dot here", "", "no-dot-here"},
    };
    for (const Case& c : cases) {
        CdbDocument doc;
        doc.SetTitle(c.title);
        doc.SetTitleSuffix(c.suffix);
        EXPECT_EQ(doc.GetTitle(), c.expected) << c.title;
    }
}

// A new document clears the link to save count 0, no subject, examination -1, no result and
// unlinked, but keeps the capture source.
TEST_F(DbDocumentTest, NewDocumentUnlinksButKeepsTheCaptureSource) {
    LinkedTestDoc* doc = newDoc();
    ASSERT_NE(doc, nullptr);
    doc->m_saveCount = 3;
    doc->m_subjectId = "X";
    doc->m_examId = 4;
    doc->m_result = "r";
    doc->m_linked = true;
    doc->m_captureSource = "ueye";
    EXPECT_TRUE(doc->OnNewDocument());
    EXPECT_EQ(doc->m_saveCount, 0);
    EXPECT_EQ(doc->m_subjectId, "");
    EXPECT_EQ(doc->m_examId, -1);
    EXPECT_EQ(doc->m_result, "");
    EXPECT_FALSE(doc->m_linked);
    EXPECT_EQ(doc->m_captureSource, "ueye");
}

// The cases show the title cut at its first '#', ';', '%', '/' or '\', blanks turned into
// underscores, and the template's extension added. "Image 1 #2" keeps "Image 1 ", which gives
// "Image_1_.vt1". A title that cuts to nothing, "#1", proposes no path, and ".." is kept as it
// stands. The title itself never changes, and the document is linked to examination 12.
TEST_F(DbDocumentTest, DefaultPathRule) {
    struct Case {
        const char* title;
        const char* name; // in AB_1-left; null: no path proposed
    };
    const Case cases[] = {
        {"Image 1 #2", "Image_1_.vt1"},
        {"scan", "scan.vt1"},
        {"a;b", "a.vt1"},
        {"x%y", "x.vt1"},
        {"50/50", "50.vt1"},
        {"back\\slash", "back.vt1"},
        {"#1", nullptr},
        {"..", "...vt1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        LinkedTestDoc* doc = newDoc(c.title);
        ASSERT_NE(doc, nullptr);
        doc->MakeDefaultPath();
        EXPECT_EQ(doc->GetPathName(), c.name ? examPath("AB_1-left", c.name) : std::string());
        EXPECT_EQ(doc->GetTitle(), c.title);
        EXPECT_TRUE(doc->m_linked);
        EXPECT_EQ(doc->m_examId, 12);
        // Each case closes its document so the next starts from a new one.
        doc->OnCloseDocument();
    }
}

// A path is proposed only when a subject and an examination are current, a database is open, the
// examination belongs to that subject and its folder stays inside the data folder. A document
// already linked uses its own examination's folder, and one that already has a path keeps it.
TEST_F(DbDocumentTest, DefaultPathNeedsAnExaminationRowWithAFolderInsideTheDataFolder) {
    struct Case {
        const char* name;
        std::function<void(LinkedTestDoc&)> arrange;
        std::string expected; // relative to the data folder; empty: none
    };
    const std::vector<Case> cases = {
        {"no examination current", [this](LinkedTestDoc&) { makeCurrent("AB_1", -1, ""); }, ""},
        {"no subject current", [this](LinkedTestDoc&) { makeCurrent("", 12, "AB_1-left"); }, ""},
        {"no database", [this](LinkedTestDoc&) { CloseVantrelDatabase(app); }, ""},
        {"examination of another subject", [this](LinkedTestDoc&) { makeCurrent("AB_1", 13, "CD_2-right"); },
         ""},
        {"folder leading outside",
         [this](LinkedTestDoc&) { sql("UPDATE exams SET folder='../../etc' WHERE id=12;"); }, ""},
        {"a document linked before keeps its examination",
         [this](LinkedTestDoc& d) {
             d.m_subjectId = "CD_2";
             d.m_examId = 13;
             makeCurrent("AB_1", 12, "AB_1-left");
         },
         "CD_2-right/Image_1.vt1"},
        {"a document with a path keeps it",
         [](LinkedTestDoc& d) { d.SetPathName("/somewhere/else.vt1", false); }, "/somewhere/else.vt1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkedTestDoc* doc = newDoc();
        ASSERT_NE(doc, nullptr);
        c.arrange(*doc);
        doc->MakeDefaultPath();
        std::string expected = c.expected;
        // Expected values that start with '/' are absolute and are compared as they are; the
        // others are made absolute under the data folder.
        if (!expected.empty() && expected.front() != '/') expected = dir.path() + "/data/" + expected;
        EXPECT_EQ(doc->GetPathName(), expected);
        doc->OnCloseDocument();
        // The "no database" case closed it. It must be open again before the restoring statement
        // below can run.
        if (app.db == nullptr) {
            ASSERT_TRUE(OpenVantrelDatabase(app));
        }
        // Undoes the "folder leading outside" case and resets the current examination, so every
        // case starts from the setup state.
        sql("UPDATE exams SET folder='AB_1-left' WHERE id=12;");
        makeCurrent("AB_1", 12, "AB_1-left");
    }
}

// The template string's extension field is empty, so "dims 1" becomes "dims_1" with nothing added.
TEST_F(DbDocumentTest, TemplateWithoutExtensionGivesANameWithoutOne) {
    CDocTemplate bare(10009, "\nDimension List\n\n\n\n", RUNTIME_CLASS(LinkedTestDoc));
    auto* doc = static_cast<LinkedTestDoc*>(bare.OpenDocumentFile(std::string()));
    ASSERT_NE(doc, nullptr);
    doc->SetTitle("dims 1");
    doc->MakeDefaultPath();
    EXPECT_EQ(doc->GetPathName(), examPath("AB_1-left", "dims_1"));
}

// File Save on a never-saved document asks for a path, starting the dialog at the proposal. The
// scripted answer accepts it, the file is written, and a row is filed with the bare file name, the
// result text and a counter of 1.
TEST_F(DbDocumentTest, FileSaveOfANewDocumentProposesTheExaminationFolderAndFilesIt) {
    LinkedTestDoc* doc = newDoc("Image 1 #2");
    ASSERT_NE(doc, nullptr);
    doc->m_result = "density 40";
    const std::string proposed = examPath("AB_1-left", "Image_1_.vt1");
    script.saveFileAnswers.push_back(proposed);
    ASSERT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE, nullptr));
    ASSERT_EQ(script.saveFileSpecs.size(), 1u);
    EXPECT_EQ(script.saveFileSpecs[0].initialPath, proposed);
    EXPECT_TRUE(dir.exists("data/AB_1-left/Image_1_.vt1"));
    const std::vector<ResultRow> r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].examid, 12);
    EXPECT_EQ(r[0].filename, "Image_1_.vt1");
    EXPECT_EQ(r[0].result, "density 40");
    EXPECT_EQ(doc->m_saveCount, 1);

    // The file carries the link.
    LinkedTestDoc reread;
    // Reading the written file back brings the link with it: subject, examination and counter.
    ASSERT_TRUE(reread.OnOpenDocument(proposed));
    EXPECT_EQ(reread.m_subjectId, "AB_1");
    EXPECT_EQ(reread.m_examId, 12);
    EXPECT_EQ(reread.m_saveCount, 1);
}

// After the first row, a save without a result text leaves the row alone, created time included. A
// save with one rewrites the result and the created time. The row keeps its examination even when
// another becomes current, and the counter reaches 4 after four saves.
TEST_F(DbDocumentTest, LaterSavesUpdateTheRowOnlyWithAResultText) {
    LinkedTestDoc* doc = newDoc();
    ASSERT_NE(doc, nullptr);
    const std::string path = examPath("AB_1-left", "img.vt1");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].result, "");
    sql("UPDATE results SET created='2000-01-01 00:00:00';");

    ASSERT_TRUE(doc->OnSaveDocument(path));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].created, "2000-01-01 00:00:00");

    doc->m_result = "count 7";
    ASSERT_TRUE(doc->OnSaveDocument(path));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].result, "count 7");
    EXPECT_NE(rows()[0].created, "2000-01-01 00:00:00");

    // Another examination becoming current does not move the document.
    makeCurrent("CD_2", 13, "CD_2-right");
    doc->m_result = "count 8";
    ASSERT_TRUE(doc->OnSaveDocument(path));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].examid, 12);
    EXPECT_EQ(rows()[0].result, "count 8");
    EXPECT_EQ(doc->m_saveCount, 4);
}

// A save with no examination current writes the file and no row, yet marks the document linked.
// Later saves then add nothing even once an examination is chosen; only OnNewDocument clears the
// mark.
TEST_F(DbDocumentTest, NoExaminationCurrentMeansNoRowForGood) {
    makeCurrent("", -1, "");
    LinkedTestDoc* doc = newDoc();
    ASSERT_NE(doc, nullptr);
    const std::string path = dir.path() + "/loose.vt1";
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_TRUE(dir.exists("loose.vt1"));
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(doc->m_linked);

    makeCurrent("AB_1", 12, "AB_1-left");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_TRUE(rows().empty());

    // Only a new document is filed again.
    doc->OnNewDocument();
    ASSERT_TRUE(doc->OnSaveDocument(examPath("AB_1-left", "new.vt1")));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].filename, "new.vt1");
}

// A save that throws after the link block leaves the earlier file byte for byte, leaves the row
// and its created time, does not raise the counter, and leaves no file containing ".tmp" in the
// examination folder.
TEST_F(DbDocumentTest, ASaveThatFailsHalfWayLeavesTheFileAndTheDatabase) {
    LinkedTestDoc* doc = newDoc();
    ASSERT_NE(doc, nullptr);
    const std::string path = examPath("AB_1-left", "img.vt1");
    doc->m_result = "first";
    ASSERT_TRUE(doc->OnSaveDocument(path));
    const std::optional<std::string> before = dir.read("data/AB_1-left/img.vt1");
    ASSERT_TRUE(before);
    sql("UPDATE results SET created='2000-01-01 00:00:00';");

    doc->content = "new pixels";
    doc->m_result = "second";
    doc->failAfterLink = true;
    EXPECT_FALSE(doc->OnSaveDocument(path));
    // The archive error's text reaches the user through the scripted UI.
    EXPECT_TRUE(script.shown("disk full"));
    EXPECT_EQ(dir.read("data/AB_1-left/img.vt1"), before);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].result, "first");
    EXPECT_EQ(rows()[0].created, "2000-01-01 00:00:00");
    EXPECT_EQ(doc->m_saveCount, 1);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "/data/AB_1-left"))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A failed first save leaves no file and no row, and leaves the document unlinked with examination
// -1 and counter 0, so a later save can still file it.
TEST_F(DbDocumentTest, AFailedFirstSaveWritesNoRowAndLeavesTheDocumentUnlinked) {
    LinkedTestDoc* doc = newDoc();
    ASSERT_NE(doc, nullptr);
    doc->failAfterLink = true;
    EXPECT_FALSE(doc->OnSaveDocument(examPath("AB_1-left", "img.vt1")));
    EXPECT_FALSE(dir.exists("data/AB_1-left/img.vt1"));
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(doc->m_linked);
    EXPECT_EQ(doc->m_examId, -1);
    EXPECT_EQ(doc->m_saveCount, 0);

    // A missing folder fails before anything is written, too.
    doc->failAfterLink = false;
    // Saving into a folder that does not exist fails as well, and still files nothing.
    EXPECT_FALSE(doc->OnSaveDocument(examPath("no-such-folder", "img.vt1")));
    EXPECT_TRUE(rows().empty());
}

// The trigger makes every insert into results fail. The save still succeeds and the file stays,
// the database's message is shown, and a direct StoreResult call reports false.
TEST_F(DbDocumentTest, ARowTheDatabaseRefusesIsReportedAndTheFileKept) {
    sql("CREATE TRIGGER refuse BEFORE INSERT ON results BEGIN SELECT RAISE(ABORT, 'results are read-only'); "
        "END;");
    LinkedTestDoc* doc = newDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->OnSaveDocument(examPath("AB_1-left", "img.vt1")));
    EXPECT_TRUE(dir.exists("data/AB_1-left/img.vt1"));
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(script.shown("results are read-only"));
    EXPECT_FALSE(doc->StoreResult(examPath("AB_1-left", "img.vt1")));
}

// An update refused by the database leaves the file saved and the row's result empty, shows the
// database's message, and makes StoreResult return false.
TEST_F(DbDocumentTest, AResultUpdateTheDatabaseRefusesIsReported) {
    LinkedTestDoc* doc = newDoc();
    ASSERT_NE(doc, nullptr);
    const std::string path = examPath("AB_1-left", "img.vt1");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    sql("CREATE TRIGGER refuse BEFORE UPDATE ON results BEGIN SELECT RAISE(ABORT, 'results are frozen'); "
        "END;");
    doc->m_result = "density 40";
    EXPECT_TRUE(doc->OnSaveDocument(path)); // the file itself is saved
    EXPECT_TRUE(script.shown("results are frozen")) << script.lastMessage();
    EXPECT_FALSE(doc->StoreResult(path));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].result, "");
}

// Only the part after the last '/' or '\' is filed, whichever separator the path uses.
TEST_F(DbDocumentTest, TheRowNamesTheFileWithoutItsFolder) {
    LinkedTestDoc* doc = newDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->StoreResult("C:\\vantrel\\AB_1-left\\from windows.vt1"));
    EXPECT_TRUE(doc->StoreResult("/data/AB_1-left/here.vt1"));
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[0].filename, "from windows.vt1");
    EXPECT_EQ(rows()[1].filename, "here.vt1");
}

// Another program that holds the database's write lock until it lets go.
class HeldLock {
public:
    // A second connection to the same database file. BEGIN EXCLUSIVE takes the write lock; m_held
    // stays false if either the open or the BEGIN fails.
    explicit HeldLock(const std::string& file) {
        if (sqlite3_open(file.c_str(), &m_db) == SQLITE_OK)
            m_held = sqlite3_exec(m_db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Closes the second connection when it goes out of scope.
    ~HeldLock() { sqlite3_close(m_db); }
    bool held() const { return m_held; }
    // The COMMIT ends the exclusive transaction, so the lock is freed even before the destructor
    // closes the connection.
    void release() { sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr); }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

// A result the database was too busy to take is filed at the next save that
// reaches it; a kept result whose file has gone is forgotten.
TEST_F(DbDocumentTest, ARowABusyDatabaseRefusedIsFiledAtTheNextSave) {
    // Logging goes to a file in the temporary folder so that the "filed later" line can be read
    // back.
    theLogFileName = dir.file("vantrel.log");
    theLogEnabled = true;
    // With a timeout of 0 the locked database answers busy at once instead of waiting for the
    // lock.
    sqlite3_busy_timeout(app.db, 0); // the lock is not waited for here
    LinkedTestDoc* a = newDoc("a");
    LinkedTestDoc* b = newDoc("b");
    LinkedTestDoc* c = newDoc("c");
    ASSERT_TRUE(a && b && c);
    {
        HeldLock other(app.databasePath);
        ASSERT_TRUE(other.held());
        a->m_result = "first";
        EXPECT_TRUE(a->OnSaveDocument(examPath("AB_1-left", "a.vt1")));
        EXPECT_TRUE(script.shown("filed under examination 12 at the next save")) << script.lastMessage();
        a->m_result = "second";
        EXPECT_TRUE(a->OnSaveDocument(examPath("AB_1-left", "a.vt1")));
        EXPECT_TRUE(b->OnSaveDocument(examPath("AB_1-left", "b.vt1")));
        // One entry is kept per file path: the second save of a.vt1 replaced its first result, and
        // b.vt1 added a second entry.
        const std::vector<PendingResult> kept = PendingResults(app);
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[0].path, examPath("AB_1-left", "a.vt1"));
        EXPECT_EQ(kept[0].result, "second"); // the later save replaced the first
        EXPECT_EQ(kept[0].examId, 12);
        EXPECT_EQ(kept[0].subjectId, "AB_1");
        EXPECT_EQ(kept[1].path, examPath("AB_1-left", "b.vt1"));
        other.release();
    }
    EXPECT_TRUE(dir.exists("data/AB_1-left/a.vt1"));
    // Releasing the lock files nothing by itself; kept results wait for a save.
    EXPECT_TRUE(rows().empty());
    // With b.vt1 gone, its kept entry is dropped rather than filed.
    std::filesystem::remove(examPath("AB_1-left", "b.vt1"));

    // Saving c files c's row first and then the kept a.vt1, which is why c is row 0. The kept list
    // and its folder are then gone, and the log names the file and the examination.
    c->m_result = "third";
    EXPECT_TRUE(c->OnSaveDocument(examPath("AB_1-left", "c.vt1")));
    const std::vector<ResultRow> r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].filename, "c.vt1");
    EXPECT_EQ(r[1].filename, "a.vt1");
    EXPECT_EQ(r[1].result, "second");
    EXPECT_EQ(r[1].examid, 12);
    EXPECT_TRUE(PendingResults(app).empty());
    EXPECT_FALSE(std::filesystem::exists(PendingResultsFolder(app.databasePath)));
    const std::string log = dir.read("vantrel.log").value_or("");
    EXPECT_NE(log.find("filed later: " + examPath("AB_1-left", "a.vt1") + " under examination 12"),
              std::string::npos)
        << log;
}

// When no save comes, the next start files what was kept.
TEST_F(DbDocumentTest, ARowABusyDatabaseRefusedIsFiledWhenTheDatabaseOpensAgain) {
    // Closing and opening the database again files what was kept, with no save needed.
    sqlite3_busy_timeout(app.db, 0);
    LinkedTestDoc* doc = newDoc();
    ASSERT_NE(doc, nullptr);
    doc->m_result = "kept";
    {
        HeldLock other(app.databasePath);
        ASSERT_TRUE(other.held());
        EXPECT_TRUE(doc->OnSaveDocument(examPath("AB_1-left", "img.vt1")));
        other.release();
    }
    EXPECT_EQ(PendingResults(app).size(), 1u);
    CloseVantrelDatabase(app);
    InstallDatabase();
    ASSERT_TRUE(app.OpenDatabase());
    ASSERT_NE(app.db, nullptr);
    const std::vector<ResultRow> r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].filename, "img.vt1");
    EXPECT_EQ(r[0].result, "kept");
    EXPECT_TRUE(PendingResults(app).empty());
}

// A save under no examination says, once, that it went unfiled and where.
// A Save As cancelled under one examination fixes nothing: after another is chosen the
// document is proposed in that one's folder and filed under it.
TEST_F(DbDocumentTest, AProposalNeverSavedFollowsTheExaminationChosenSince) {
    LinkedTestDoc* doc = newDoc("scan");
    ASSERT_NE(doc, nullptr);
    script.saveFileAnswers.push_back(std::nullopt);
    ASSERT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE_AS, nullptr));
    ASSERT_EQ(script.saveFileSpecs.size(), 1u);
    EXPECT_EQ(script.saveFileSpecs[0].initialPath, examPath("AB_1-left", "scan.vt1"));

    makeCurrent("CD_2", 13, "CD_2-right");
    const std::string proposed = examPath("CD_2-right", "scan.vt1");
    script.saveFileAnswers.push_back(proposed);
    ASSERT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE_AS, nullptr));
    ASSERT_EQ(script.saveFileSpecs.size(), 2u);
    EXPECT_EQ(script.saveFileSpecs[1].initialPath, proposed);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].examid, 13);
    EXPECT_EQ(rows()[0].filename, "scan.vt1");

    // Once saved it stays where it is filed.
    makeCurrent("AB_1", 12, "AB_1-left");
    ASSERT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE, nullptr));
    EXPECT_EQ(script.saveFileSpecs.size(), 2u);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].examid, 13);
}

// What is made from a file (a line scan of a recording, a copy of an image) is proposed
// beside that file and filed with that file's examination, whatever examination is current.
TEST_F(DbDocumentTest, ADocumentMadeFromAFileIsProposedBesideItAndFiledWithIt) {
    // Two examinations of CD_2 at one site share the folder; the recording is filed under the
    // older, a still image only lies there.
    sql("INSERT INTO exams VALUES ( 14, 'CD_2', '2024-02-01 10:00:00', 'right', '', 'CD_2-right' );"
        "INSERT INTO results ( examid, created, filename, result ) VALUES ( 13, '2024-01-01 10:05:00', "
        "'rec.dvt', '' );");
    const std::string recording = dir.write("data/CD_2-right/rec.dvt", "frames");
    const std::string still = dir.write("data/CD_2-right/still.vt1", "pixels");
    const std::string outside = dir.write("elsewhere/loose.dvt", "frames");
    LinkedTestDoc* derivedCopy = nullptr; // a copy of a copy not saved yet
    struct Case {
        const char* name;
        std::function<void(LinkedTestDoc&)> derive;
        std::string folder; // where it is proposed, in the data folder
        int exam;           // and filed
    };
    // A derived document goes where its source is filed: the source's row, a source document's
    // path, or an unsaved copy's link. A file without a row takes the newest examination of its
    // folder (14), and a file outside the data folder takes the current examination (12).
    const std::vector<Case> cases = {
        {"made from the recording", [&](LinkedTestDoc& d) { d.DeriveFromFile(recording); }, "CD_2-right", 13},
        {"made from a document of the recording",
         [&](LinkedTestDoc& d) {
             LinkedTestDoc* source = newDoc("rec");
             source->SetPathName(recording, false);
             d.DeriveFrom(*source);
             source->OnCloseDocument();
         },
         "CD_2-right", 13},
        {"made from an unsaved copy of the recording",
         [&](LinkedTestDoc& d) {
             derivedCopy = newDoc("rec-copy");
             derivedCopy->DeriveFromFile(recording);
             d.DeriveFrom(*derivedCopy);
         },
         "CD_2-right", 13},
        {"made from a file without a row: the newest examination of its folder",
         [&](LinkedTestDoc& d) { d.DeriveFromFile(still); }, "CD_2-right", 14},
        {"made from a file outside the examinations: the current one",
         [&](LinkedTestDoc& d) { d.DeriveFromFile(outside); }, "AB_1-left", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's row so the single-row query below reads this case's.
        sql("DELETE FROM results WHERE filename='Line_scan.vt1';");
        // Clears the earlier dialog requests so each case sees exactly one.
        script.saveFileSpecs.clear();
        LinkedTestDoc* doc = newDoc("Line scan");
        ASSERT_NE(doc, nullptr);
        c.derive(*doc);
        const std::string proposed = examPath(c.folder, "Line_scan.vt1");
        script.saveFileAnswers.push_back(proposed);
        ASSERT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE_AS, nullptr));
        ASSERT_EQ(script.saveFileSpecs.size(), 1u);
        EXPECT_EQ(script.saveFileSpecs[0].initialPath, proposed);
        DbStatement row(app.db, "SELECT examid FROM results WHERE filename='Line_scan.vt1';");
        ASSERT_TRUE(row.stepRow());
        EXPECT_EQ(row.columnInt(0), c.exam);
        EXPECT_EQ(doc->m_examId, c.exam);
        doc->OnCloseDocument();
        // The unsaved copy only exists in one case; it is closed and forgotten here.
        if (derivedCopy != nullptr) derivedCopy->OnCloseDocument();
        derivedCopy = nullptr;
    }
}

// A document without a name of its own (the live line scan, which saves copies) that is
// made from another file afterwards is filed with that one; one saved under its own name
// stays where that file is filed.
TEST_F(DbDocumentTest, ADocumentMadeFromAnotherFileFollowsIt) {
    // Two source recordings filed under different examinations, 13 and 12, with nothing current,
    // so only the sources decide.
    sql("INSERT INTO results ( examid, created, filename, result ) VALUES ( 13, '2024-01-01 10:05:00', "
        "'a.dvt', '' );"
        "INSERT INTO results ( examid, created, filename, result ) VALUES ( 12, '2024-01-01 10:05:00', "
        "'b.dvt', '' );");
    const std::string a = dir.write("data/CD_2-right/a.dvt", "frames");
    const std::string b = dir.write("data/AB_1-left/b.dvt", "frames");
    makeCurrent("", -1, "");
    LinkedTestDoc* doc = newDoc("scan");
    ASSERT_NE(doc, nullptr);
    doc->DeriveFromFile(a);
    ASSERT_TRUE(doc->OnSaveDocument(examPath("CD_2-right", "scan-a.vt1")));
    doc->DeriveFromFile(b);
    ASSERT_TRUE(doc->OnSaveDocument(examPath("AB_1-left", "scan-b.vt1")));
    const std::vector<ResultRow> r = rows();
    // The two rows inserted above come first, so the new rows are at indexes 2 and 3.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[2].filename, "scan-a.vt1");
    EXPECT_EQ(r[2].examid, 13);
    EXPECT_EQ(r[3].filename, "scan-b.vt1");
    EXPECT_EQ(r[3].examid, 12);

    LinkedTestDoc* named = newDoc("named");
    named->DeriveFromFile(a);
    ASSERT_TRUE(named->OnSaveDocument(examPath("CD_2-right", "named.vt1")));
    // OnSaveDocument is called directly, so the path is given to the document by hand to make it a
    // document with a name of its own.
    named->SetPathName(examPath("CD_2-right", "named.vt1"), false);
    // Deriving again leaves a named document's path and examination where they were.
    named->DeriveFromFile(b);
    EXPECT_EQ(named->GetPathName(), examPath("CD_2-right", "named.vt1"));
    EXPECT_EQ(named->m_examId, 13);
}

// A results table saved beside a video is filed with the video, whatever examination the
// table itself is filed under; its own link stays.
TEST_F(DbDocumentTest, ACompanionIsFiledWithTheDocumentItIsSavedBeside) {
    // The table is saved and linked under 12 first. It is then saved beside the video, which is
    // linked to 13.
    LinkedTestDoc* table = newDoc("results");
    ASSERT_TRUE(table->OnSaveDocument(examPath("AB_1-left", "results.rst")));
    ASSERT_EQ(table->m_examId, 12);
    LinkedTestDoc* video = newDoc("video");
    video->m_subjectId = "CD_2";
    video->m_examId = 13;
    video->m_linked = true;
    // The companion's row takes the video's examination, 13, while the table's own link stays at
    // 12 and AB_1.
    ASSERT_TRUE(table->SaveAsCompanionOf(*video, examPath("CD_2-right", "video.rst")));
    DbStatement row(app.db, "SELECT examid FROM results WHERE filename='video.rst';");
    ASSERT_TRUE(row.stepRow());
    EXPECT_EQ(row.columnInt(0), 13);
    EXPECT_EQ(table->m_examId, 12);
    EXPECT_EQ(table->m_subjectId, "AB_1");

    // A video not filed yet files its companion where it is going to be filed itself.
    LinkedTestDoc* unsaved = newDoc("unsaved");
    makeCurrent("CD_2", 13, "CD_2-right");
    // For an unlinked video, the companion is filed under the current examination, 13, and the
    // video is left unlinked.
    ASSERT_TRUE(table->SaveAsCompanionOf(*unsaved, examPath("CD_2-right", "unsaved.rst")));
    DbStatement later(app.db, "SELECT examid FROM results WHERE filename='unsaved.rst';");
    ASSERT_TRUE(later.stepRow());
    EXPECT_EQ(later.columnInt(0), 13);
    EXPECT_FALSE(unsaved->m_linked);
}

// Two saves under no examination show exactly one message, naming the path, file no row, and log
// the path as saved but not filed.
TEST_F(DbDocumentTest, ASaveUnderNoExaminationSaysWhereItWentOnce) {
    theLogFileName = dir.file("vantrel.log");
    theLogEnabled = true;
    makeCurrent("", -1, "");
    LinkedTestDoc* doc = newDoc();
    ASSERT_NE(doc, nullptr);
    const std::string path = examPath("AB_1-left", "loose.vt1");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    ASSERT_TRUE(doc->OnSaveDocument(path));
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_TRUE(script.shown(path + " was saved, but no examination is selected")) << script.lastMessage();
    EXPECT_TRUE(rows().empty());
    const std::string log = dir.read("vantrel.log").value_or("");
    EXPECT_NE(log.find("saved without an examination, not filed: " + path), std::string::npos) << log;
}

} // namespace
