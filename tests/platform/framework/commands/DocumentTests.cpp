// Documents: opening damaged files, saving through a temporary file, the
// save-changes question, closing, and what a document tells its views.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestDocuments.h"
#include "platform/base/NameClaim.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Frame.h"
#include "platform/framework/WinApp.h"
#include "shell/res/commands.h"
#include "support/LogCapture.h"
#include "support/ScriptedUi.h"
#include "support/SpecialFiles.h"
#include "support/TempDir.h"

namespace {

// Each test gets a fresh temporary folder, a scripted user and a NoteDoc. Members are built in
// declaration order, so `user` exists before `installed` refers to it, and `installed` is torn
// down first.
class Documents : public ::testing::Test {
protected:
    // The document is a member, not a heap object. Auto-delete is turned off so that no close path
    // that deletes auto-delete documents reaches it.
    Documents() { doc.m_bAutoDelete = false; }

    TempDir dir;
    ScriptedUi user;
    ScopedUi installed{user};
    NoteDoc doc;
};

TEST_F(Documents, OpenReadsWhatSaveWrote) {
    doc.text = "nailfold, left ring finger";
    const std::string path = dir.file("a.vt1");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // The bytes on disk must equal noteFileBytes of the text, so this pins the saved format as
    // well as the round trip.
    EXPECT_EQ(dir.read("a.vt1"), noteFileBytes(doc.text));

    NoteDoc again;
    again.m_bAutoDelete = false;
    ASSERT_TRUE(again.OnOpenDocument(path));
    EXPECT_EQ(again.text, doc.text);
    // A document just read from disk counts as unmodified, and a successful open shows no message.
    EXPECT_FALSE(again.IsModified());
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(Documents, AFileThatCannotBeReadGivesAMessageNamingItAndAnEmptyDocument) {
    struct Case {
        const char* what;
        std::string bytes; // written as the file unless missing
        bool missing;
    };
    const std::string good = noteFileBytes("text");
    // Each case fails at a different point. A missing file fails before any read; the others are
    // cut at the tag, inside the text or before the end tag, are another format, or give a length
    // the file cannot hold.
    const Case cases[] = {
        {"missing file", "", true},
        {"cut after the tag", good.substr(0, 4), false},
        {"cut inside the text", good.substr(0, 7), false},
        {"cut before the end tag", good.substr(0, good.size() - 2), false},
        {"another kind of file", "GIF89a........", false},
        {"text length beyond the file", std::string("NOTE\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 11), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user.messages.clear();
        // The missing case uses a name that is never written. Every other case writes its bytes
        // over the same damaged.vt1.
        const std::string path = c.missing ? dir.file("nothing-here.vt1") : dir.write("damaged.vt1", c.bytes);
        doc.text = "left over";
        // Leftover text and the DeleteContents count are set beforehand. A failed read must then
        // be seen to clear the document, not keep the old text or a partial one.
        const int cleared = doc.deleteContentsCalls;

        EXPECT_FALSE(doc.OnOpenDocument(path));
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_NE(user.messages[0].text.find(path), std::string::npos) << user.messages[0].text;
        EXPECT_NE(user.messages[0].text.find("Failed to open document."), std::string::npos);
        // For the missing file no claim is made about the contents, only about the message.
        if (!c.missing) {
            EXPECT_TRUE(doc.text.empty()); // nothing half-read is left
            EXPECT_GT(doc.deleteContentsCalls, cleared);
        }
    }
}

// A folder carrying the document's extension fails to open with exactly one message.
TEST_F(Documents, AFolderIsNotOpenedAsADocument) {
    std::filesystem::create_directory(dir.file("folder.vt1"));
    EXPECT_FALSE(doc.OnOpenDocument(dir.file("folder.vt1")));
    EXPECT_EQ(user.messages.size(), 1u);
}

// A zero-byte file counts as an empty document and opens without a message. Files cut after one or
// more bytes fail instead.
TEST_F(Documents, AnEmptyFileOpensAsAnEmptyDocument) {
    doc.text = "before";
    EXPECT_TRUE(doc.OnOpenDocument(dir.write("empty.vt1", std::string())));
    EXPECT_TRUE(doc.text.empty());
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(Documents, ASaveThatFailsMidwayLeavesTheOldFileAndNoTemporaryFile) {
    const std::string old = noteFileBytes("the saved version");
    const std::string path = dir.write("keep.vt1", old);
    doc.text = std::string(200, 'x');
    // With throwWhileStoring set, storing is expected to fail partway through 200 characters of
    // text.
    doc.throwWhileStoring = true;
    doc.SetModifiedFlag();

    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_EQ(dir.read("keep.vt1"), old);
    // Only the original file is listed, so whatever the save had started writing beside it is
    // gone.
    EXPECT_EQ(dir.list(), std::vector<std::string>{"keep.vt1"});
    // The modified flag stays set after the failure, so the unsaved changes are still marked.
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_NE(user.messages[0].text.find("Failed to save document."), std::string::npos);
    EXPECT_NE(user.messages[0].text.find(path), std::string::npos);
}

TEST_F(Documents, ASaveThatCannotRenameLeavesNoTemporaryFile) {
    // A non-empty folder in the way: everything is written, the rename fails.
    dir.write("busy.vt1/inside", std::string("x"));
    doc.text = "new";
    // Saving onto a non-empty folder must fail, leave the folder's contents unchanged and leave no
    // extra entry.
    EXPECT_FALSE(doc.OnSaveDocument(dir.file("busy.vt1")));
    EXPECT_EQ(dir.list(), std::vector<std::string>{"busy.vt1"});
    EXPECT_EQ(dir.read("busy.vt1/inside"), "x");
    EXPECT_EQ(user.messages.size(), 1u);
}

TEST_F(Documents, ASaveIntoAMissingFolderFailsWithAMessage) {
    doc.text = "new";
    // Every folder level of the target is missing. The message still names the full path the user
    // asked for.
    EXPECT_FALSE(doc.OnSaveDocument(dir.file("no/such/folder/a.vt1")));
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_NE(user.messages[0].text.find("no/such/folder/a.vt1"), std::string::npos);
}

// The box keeps the framework's own text and says on the lines after it what stopped the
// save or the open: a full disc, missing rights, or where the file is damaged.
TEST_F(Documents, AFailedSaveOrOpenNamesItsCause) {
    const std::string good = noteFileBytes("text");
    struct Case {
        const char* what;
        bool saving;
        std::string path;
        std::string text; // the document's text when saving
        const char* frameworkText;
        std::string cause;
    };
    // 64 kB of text is well over the 4 kB write limit below, so that save runs out of room. Both
    // open cases are cut short of the end of the archive.
    std::vector<Case> cases = {
        {"a full disc", true, dir.file("big.vt1"), std::string(64 * 1024, 'x'), "Failed to save document.",
         "There is no space left on the disc"},
        {"cut inside the text", false, dir.write("cut.vt1", good.substr(0, 7)), "", "Unexpected file format.",
         "Damaged at byte 5: unexpected end of archive"},
        {"cut before the end tag", false, dir.write("end.vt1", good.substr(0, good.size() - 2)), "",
         "Unexpected file format.", "Damaged at byte 11: unexpected end of archive"},
    };
    // A folder without write rights keeps its owner out, but not root.
    dir.write("locked/.keep", std::string());
    // The effective user id is checked because root is not held back by mode bits. The no-rights
    // case is only added for other users.
    if (::geteuid() != 0)
        cases.push_back({"no rights", true, dir.file("locked/a.vt1"), "new", "Failed to save document.",
                         std::strerror(EACCES)});
    // The folder is made read-and-execute only (0555) for the rest of the test. Its .keep entry
    // was written first, while it was still writable.
    ScopedFileMode locked(dir.file("locked"), 0555);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user.messages.clear();
        doc.text = c.text;
        bool done;
        {
            // Writes stop at 4 kB, as on a disc that is full.
            ScopedFileSizeLimit fullDisc(4096);
            // The braces end the size limit straight after the one save or open, before the checks
            // that follow.
            done = c.saving ? doc.OnSaveDocument(c.path) : doc.OnOpenDocument(c.path);
        }
        EXPECT_FALSE(done);
        ASSERT_EQ(user.messages.size(), 1u);
        const std::string& text = user.messages[0].text;
        // The single box must hold three things: the framework's own sentence, the path and the
        // specific cause.
        EXPECT_NE(text.find(c.frameworkText), std::string::npos) << text;
        EXPECT_NE(text.find(c.path), std::string::npos) << text;
        EXPECT_NE(text.find(c.cause), std::string::npos) << text;
    }
}

// Notes what the log held each time a message box came up.
class LogWatchingUi : public ScriptedUi {
public:
    explicit LogWatchingUi(const LogCapture& log) : m_log(log) {}
    using ScriptedUi::MessageBox;
    int MessageBox(const std::string& text, unsigned flags, const std::string& caption) override {
        // The log is copied before the box is handed on. The record therefore shows what had been
        // logged while the box was still unanswered.
        logAtBox.push_back(m_log.text());
        return ScriptedUi::MessageBox(text, flags, caption);
    }
    std::vector<std::string> logAtBox;

private:
    // This is only a reference, so the LogCapture must outlive this object; the test declares
    // `log` first.
    const LogCapture& m_log;
};

TEST_F(Documents, WhyAFileFailedIsLoggedBeforeTheMessageBoxIsAnswered) {
    LogCapture log;
    LogWatchingUi watching(log);
    // A second ScopedUi puts the watching user in place over the fixture's one for this test.
    ScopedUi watched(watching);
    std::filesystem::create_directory(dir.file("folder.vt1"));
    struct Case {
        const char* what;
        bool saving;
        std::string path;
        std::string reason; // in the log line
    };
    const Case cases[] = {
        {"missing file", false, dir.file("nothing-here.vt1"), "Cannot find this file."},
        {"a folder", false, dir.file("folder.vt1"), "This is not a file."},
        // The box says "Unexpected file format."; the log says what the archive found.
        {"damaged file", false, dir.write("cut.vt1", noteFileBytes("text").substr(0, 7)),
         "unexpected end of archive"},
        {"save into a missing folder", true, dir.file("no/such/folder/a.vt1"), std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        watching.logAtBox.clear();
        // The log keeps growing across cases, so its length is taken first. Only what this case
        // adds is compared; if earlier cases left 300 characters, `logged` starts at character
        // 300.
        const std::size_t before = log.text().size();
        EXPECT_FALSE(c.saving ? doc.OnSaveDocument(c.path) : doc.OnOpenDocument(c.path));
        ASSERT_EQ(watching.logAtBox.size(), 1u);
        const std::string logged = watching.logAtBox[0].substr(before);
        // The line must begin with, for example, "document: cannot open <path>: ", followed by the
        // reason.
        const std::string start =
            std::string("document: cannot ") + (c.saving ? "save " : "open ") + c.path + ": ";
        EXPECT_EQ(logged.substr(0, start.size()), start) << logged;
        EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
    }
}

TEST_F(Documents, ASuccessfulSaveReplacesTheFileKeepsItsModeAndClearsModified) {
    const std::string path = dir.write("replace.vt1", noteFileBytes("old"));
    // The old file is given 0640 so the test can tell whether the replacement keeps that mode
    // rather than getting one of its own.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    doc.text = "new text";
    doc.SetModifiedFlag();

    EXPECT_TRUE(doc.OnSaveDocument(path));
    EXPECT_EQ(dir.read("replace.vt1"), noteFileBytes("new text"));
    EXPECT_EQ(dir.list(), std::vector<std::string>{"replace.vt1"});
    EXPECT_FALSE(doc.IsModified());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Masking with 07777 drops the file-type bits and compares only the permission and special
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Documents, SavingThroughALinkReplacesTheFileItNamesAndKeepsTheLink) {
    const std::string real = dir.write("real.vt1", noteFileBytes("old"));
    std::filesystem::create_symlink(real, dir.file("link.vt1"));
    doc.text = "through the link";
    EXPECT_TRUE(doc.OnSaveDocument(dir.file("link.vt1")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.vt1")));
    EXPECT_EQ(dir.read("real.vt1"), noteFileBytes("through the link"));
    // Exactly two entries remain: the link is still a link, the real file has the new bytes, and
    // nothing temporary is left.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"link.vt1", "real.vt1"}));
}

TEST_F(Documents, SaveModifiedAsksAndDoesWhatTheUserAnswers) {
    struct Case {
        const char* what;
        bool modified;
        bool hasPath;
        std::vector<int> answers;
        bool asksForName;
        std::optional<std::string> saveAs; // the Save As dialog's answer (relative to the folder)
        bool result;
        bool written; // the document's content reached a file
        int questions;
    };
    // Columns: modified, has a path, scripted answers, whether Save As opens, that dialog's
    // answer, result, whether the text reached a file, and the number of questions.
    const Case cases[] = {
        {"unmodified", false, true, {}, false, std::nullopt, true, false, 0},
        {"yes", true, true, {IDYES}, false, std::nullopt, true, true, 1},
        {"no", true, true, {IDNO}, false, std::nullopt, true, false, 1},
        {"cancel", true, true, {IDCANCEL}, false, std::nullopt, false, false, 1},
        {"yes, no name yet, named", true, false, {IDYES}, true, "named.vt1", true, true, 1},
        {"yes, no name yet, dialog cancelled", true, false, {IDYES}, true, std::nullopt, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder and document for every case keep the files and flags of one case out of the
        // next.
        TempDir here;
        NoteDoc d;
        d.m_bAutoDelete = false;
        user.messages.clear();
        user.saveFileSpecs.clear();
        const std::string path = here.write("doc.vt1", noteFileBytes("on disk"));
        if (c.hasPath)
            d.SetPathName(path, false);
        else
            d.SetTitle("Image3");
        d.text = "in memory";
        d.SetModifiedFlag(c.modified);
        user.answers.assign(c.answers.begin(), c.answers.end());
        if (c.asksForName)
            user.saveFileAnswers.push_back(c.saveAs ? std::optional(here.file(*c.saveAs)) : std::nullopt);

        EXPECT_EQ(d.SaveModified(), c.result);
        EXPECT_EQ(int(user.messages.size()), c.questions);
        EXPECT_EQ(user.saveFileSpecs.size(), c.asksForName ? 1u : 0u);
        if (c.questions > 0) {
            EXPECT_EQ(user.messages[0].flags & MB_TYPEMASK, unsigned(MB_YESNOCANCEL));
            EXPECT_NE(
                user.messages[0].text.find("Save changes to " + (c.hasPath ? path : std::string("Image3"))),
                std::string::npos)
                << user.messages[0].text;
        }
        // This is the file that should hold "in memory" if the save happened. In the
        // cancelled-dialog case it falls back to doc.vt1, which still holds "on disk", so
        // `written` false is what gets checked.
        const std::string target = c.hasPath ? "doc.vt1" : c.saveAs.value_or("doc.vt1");
        EXPECT_EQ(here.read(target) == noteFileBytes("in memory"), c.written);
        if (c.hasPath) {
            // A document with a path leaves its file holding "on disk" unless Yes saved over it.
            EXPECT_EQ(here.read("doc.vt1") == noteFileBytes("on disk"), !c.written);
        }
        if (c.written && !c.hasPath) {
            EXPECT_EQ(d.GetPathName(), here.file(*c.saveAs));
        }
    }
}

TEST_F(Documents, SaveAsProposesTheTitleWithTheTemplateExtension) {
    // The template's fields are separated by newlines. The filter name and the ".vt1;.zzg"
    // extension list become the dialog filter checked below. The first extension gives "vt1" as
    // the default.
    CDocTemplate tmpl(10002, "\nImage\nImage\nImages (*.vt1)\n.vt1;.zzg\nVantrel.Image\nVantrel Document",
                      RUNTIME_CLASS(NoteDoc));
    // An empty name makes the template create a new, unnamed document that it owns.
    auto* d = static_cast<NoteDoc*>(tmpl.OpenDocumentFile(""));
    ASSERT_NE(d, nullptr);
    d->text = "x";
    d->SetTitle("scan: left/2");
    user.saveFileAnswers.push_back(dir.file("chosen.vt1"));

    EXPECT_TRUE(d->DoSave(""));
    ASSERT_EQ(user.saveFileSpecs.size(), 1u);
    const FileDialogSpec& spec = user.saveFileSpecs[0];
    // The title "scan: left/2" is proposed as "scan.vt1": it is cut before the colon and the first
    // extension is appended.
    EXPECT_EQ(spec.initialPath, "scan.vt1");
    EXPECT_EQ(spec.defaultExt, "vt1");
    EXPECT_EQ(spec.filter, "Images (*.vt1)|*.vt1;*.zzg|All Files (*.*)|*.*||");
    EXPECT_EQ(d->GetPathName(), dir.file("chosen.vt1"));
    EXPECT_EQ(d->GetTitle(), "chosen.vt1");
    EXPECT_EQ(dir.read("chosen.vt1"), noteFileBytes("x"));
}

TEST_F(Documents, SaveACopyKeepsTheDocumentsOwnName) {
    const std::string own = dir.write("own.vt1", noteFileBytes("own"));
    doc.SetPathName(own, false);
    doc.text = "copy";
    user.saveFileAnswers.push_back(dir.file("copy.vt1"));
    // Passing false saves a copy. The file is written, but the document keeps its own path, and
    // own.vt1 is not touched.
    EXPECT_TRUE(doc.DoSave("", false));
    EXPECT_EQ(doc.GetPathName(), own);
    EXPECT_EQ(dir.read("copy.vt1"), noteFileBytes("copy"));
    EXPECT_EQ(dir.read("own.vt1"), noteFileBytes("own"));
}

// A name that a recording in progress holds (claimed while its files are written) is refused
// in Save As, after the overwrite question too: the recording would take the user's file for
// its own and write over it. Once the recording is done with the name it is a name like any other.
TEST_F(Documents, SaveAsRefusesANameThatARecordingIsWriting) {
    // A claim is made on the first free name from rec<n> with the two extensions. The test later
    // reads rec0.dvt, so path(0) here is that file.
    NameClaim claim =
        NameClaim::firstFree([&](int n) { return dir.file("rec" + std::to_string(n)); }, 3, {".dvt", ".mve"});
    ASSERT_TRUE(claim.claimed());
    const std::string held = claim.path(0);
    doc.text = "mine";
    user.messages.clear();
    user.saveFileAnswers.push_back(held);
    EXPECT_FALSE(doc.DoSave("", true));
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.lastMessage(),
              held +
                  " is being written by a recording or a movie pass in progress.\nSave under another name.");
    struct stat st {};
    ASSERT_EQ(::stat(held.c_str(), &st), 0);
    // The refusal writes nothing, so the claimed file keeps its size of 0. The document also stays
    // unnamed.
    EXPECT_EQ(st.st_size, 0) << "the recording's claim is untouched";
    EXPECT_EQ(doc.GetPathName(), "");

    // After keep() the name is no longer held, so the same answer is accepted and the note is
    // written into rec0.dvt.
    claim.keep();
    user.saveFileAnswers.push_back(held);
    EXPECT_TRUE(doc.DoSave("", true));
    EXPECT_EQ(doc.GetPathName(), held);
    EXPECT_EQ(dir.read("rec0.dvt"), noteFileBytes("mine"));
}

TEST_F(Documents, FileSaveWritesToTheDocumentsPathWithoutAsking) {
    const std::string path = dir.write("mine.vt1", noteFileBytes("old"));
    doc.SetPathName(path, false);
    doc.text = "saved by command";
    doc.SetModifiedFlag();
    // Sending the command id to the document reaches the framework's save handler. Since the
    // document has a path, no dialog is opened.
    EXPECT_TRUE(doc.OnCmdMsg(ID_FILE_SAVE, nullptr));
    EXPECT_EQ(dir.read("mine.vt1"), noteFileBytes("saved by command"));
    EXPECT_TRUE(user.saveFileSpecs.empty());
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(Documents, SetPathNameTitlesTheDocumentAndRetitlesItsFrames) {
    OwningFrame* frameA = new OwningFrame;
    OwningFrame* frameB = new OwningFrame;
    frameA->addView(doc);
    // The path is normalised, so "sub/.." disappears from both the stored path and the title.
    doc.SetPathName(dir.file("sub/../img 1.vt1"), false);
    EXPECT_EQ(doc.GetPathName(), dir.file("img 1.vt1"));
    EXPECT_EQ(doc.GetTitle(), "img 1.vt1");
    EXPECT_EQ(frameA->GetWindowText(), "img 1.vt1");

    // With two frames on one document, each frame's caption gets its own ":1" or ":2" suffix.
    frameB->addView(doc); // a second window on the same document
    EXPECT_EQ(frameA->GetWindowText(), "img 1.vt1:1");
    EXPECT_EQ(frameB->GetWindowText(), "img 1.vt1:2");
    frameA->DestroyWindow();
    frameB->DestroyWindow();
    // Destroying both frames detaches their views, so the document ends with no views.
    EXPECT_TRUE(doc.views().empty());
}

TEST_F(Documents, UpdateAllViewsSkipsTheSender) {
    RecordingView a, b;
    doc.AddView(&a);
    doc.AddView(&b);
    // The sender is skipped. Every other view receives the sender and the hint 7 unchanged.
    doc.UpdateAllViews(&a, 7);
    EXPECT_EQ(a.updates, 0);
    EXPECT_EQ(b.updates, 1);
    EXPECT_EQ(b.lastSender, &a);
    EXPECT_EQ(b.lastHint, 7);
}

TEST_F(Documents, ClosingDestroysTheFramesOfItsViewsAndDeletesTheDocument) {
    CDocTemplate tmpl(10002, "\nNote\nNote\nNotes (*.vt1)\n.vt1", RUNTIME_CLASS(NoteDoc));
    CDocument* d = tmpl.OpenDocumentFile("");
    ASSERT_NE(d, nullptr);
    bool frameGone = false;
    auto* frame = new OwningFrame;
    frame->destroyedFlag = &frameGone;
    frame->addView(*d);
    // This view has no frame and lives on the stack. Closing must detach it, not destroy it.
    RecordingView frameless;
    d->AddView(&frameless);

    d->OnCloseDocument();
    EXPECT_TRUE(frameGone);
    EXPECT_EQ(frameless.GetDocument(), nullptr);
    // Closing removes the document from its template's list as well as destroying the framed
    // view's window.
    EXPECT_TRUE(tmpl.documents().empty());
}

TEST_F(Documents, TheLastViewGoingClosesAnAutoDeleteDocument) {
    CDocTemplate tmpl(10002, "\nNote\nNote\nNotes (*.vt1)\n.vt1", RUNTIME_CLASS(NoteDoc));
    CDocument* d = tmpl.OpenDocumentFile("");
    ASSERT_NE(d, nullptr);
    auto* first = new RecordingView;
    auto* second = new RecordingView;
    d->AddView(first);
    d->AddView(second);
    // Deleting a view detaches it. The document survives while one view remains and is closed with
    // the last one.
    delete first;
    EXPECT_EQ(tmpl.documents().size(), 1u);
    delete second;
    EXPECT_TRUE(tmpl.documents().empty());
}

TEST_F(Documents, FileCloseThroughTheRouteAsksAndClosesTheDocument) {
    CWinApp app;
    CDocTemplate tmpl(10002, "\nNote\nNote\nNotes (*.vt1)\n.vt1", RUNTIME_CLASS(NoteDoc));
    CDocument* d = tmpl.OpenDocumentFile("");
    ASSERT_NE(d, nullptr);
    d->SetModifiedFlag();
    auto* frame = new OwningFrame;
    frame->addView(*d);

    // The main frame reports the owning frame as the active child, so File/Close is routed to that
    // child's document.
    struct Main : CMDIFrameWnd {
        CMDIChildWnd* child = nullptr;
        CMDIChildWnd* MDIGetActive() const override { return child; }
    } main;
    main.child = frame;

    // Cancel keeps the document open. The route still reports the command as handled.
    user.answers = {IDCANCEL};
    EXPECT_TRUE(main.SendCommand(ID_FILE_CLOSE));
    EXPECT_EQ(tmpl.documents().size(), 1u);

    user.answers = {IDNO};
    const int framesBefore = OwningFrame::liveFrames;
    EXPECT_TRUE(main.SendCommand(ID_FILE_CLOSE)); // deletes the document, its view and frame mid-route
    EXPECT_TRUE(tmpl.documents().empty());
    EXPECT_EQ(OwningFrame::liveFrames, framesBefore - 1);
    // Each of the two closes asked the save question once.
    EXPECT_EQ(user.messages.size(), 2u);
}

} // namespace
