// Templates and the document manager: the document string, choosing a
// template by extension, already-open files, new documents, the recent files.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestDocuments.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/WinApp.h"
#include "shell/res/commands.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

// Fields are the pieces between newlines, and a field exists only if the string has enough
// newlines to reach it: the trailing newline of the second case makes field 5 present and empty
// while field 6 is absent, and a string with no newline has only field 0.
TEST(DocTemplate, TheDocumentStringGivesItsSevenFields) {
    struct Case {
        const char* docString;
        std::vector<std::optional<std::string>> fields; // nullopt: the string has no such field
    };
    const Case cases[] = {
        {"\nChart\nChart\nChart files (*.zz1)\n.zz1\nZZ.chart\nZZ chart\n",
         {"", "Chart", "Chart", "Chart files (*.zz1)", ".zz1", "ZZ.chart", "ZZ chart"}},
        {"\nDimension List\n\ncsv files (*.csv)\n.csv\n",
         {"", "Dimension List", "", "csv files (*.csv)", ".csv", "", std::nullopt}},
        {"Title only",
         {"Title only", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.docString);
        const CDocTemplate tmpl(1, c.docString, RUNTIME_CLASS(NoteDoc));
        for (int i = 0; i < 7; ++i) {
            // Starts as junk to check that a missing field still clears the output to empty.
            std::string out = "junk";
            const bool present = tmpl.GetDocString(out, CDocTemplate::DocStringIndex(i));
            EXPECT_EQ(present, c.fields[size_t(i)].has_value()) << "field " << i;
            EXPECT_EQ(out, c.fields[size_t(i)].value_or("")) << "field " << i;
        }
    }
}

TEST(DocTemplate, MatchesAnyOfItsExtensionsWithoutRegardToCase) {
    // Extensions are listed with ';' between them and are compared without regard to case.
    const CDocTemplate several(1, "\nImage\nImage\nImages\n.vt1;.zzg\n", RUNTIME_CLASS(NoteDoc));
    const CDocTemplate wildcard(2, "\nAny\n\nAll\n.*\n", RUNTIME_CLASS(NoteDoc));
    // A template with an empty extension field matches no path.
    const CDocTemplate none(3, "\nLive\n\n\n\n", RUNTIME_CLASS(NoteDoc));
    struct Case {
        const CDocTemplate* tmpl;
        const char* path;
        CDocTemplate::Confidence expected;
    };
    // Only the final extension of the file name counts, so a.vt1.bak, a name vt1 with no dot and a
    // folder named data.vt1 all fail; .* matches anything, but only as maybeAttemptForeign.
    const Case cases[] = {
        {&several, "/data/a.vt1", CDocTemplate::yesAttemptNative},
        {&several, "/data/a.ZZG", CDocTemplate::yesAttemptNative},
        {&several, "/data/a.vt2", CDocTemplate::noAttempt},
        {&several, "/data/a.vt1.bak", CDocTemplate::noAttempt},
        {&several, "/data/vt1", CDocTemplate::noAttempt},
        {&several, "/data.vt1/a", CDocTemplate::noAttempt},
        {&wildcard, "/data/a.xyz", CDocTemplate::maybeAttemptForeign},
        {&none, "/data/a.vt1", CDocTemplate::noAttempt},
    };
    for (const Case& c : cases) {
        // A non-null sentinel shows MatchDocType writes match each time, here nullptr since no
        // documents are open.
        CDocument* match = reinterpret_cast<CDocument*>(1);
        EXPECT_EQ(c.tmpl->MatchDocType(c.path, match), c.expected) << c.path;
        EXPECT_EQ(match, nullptr);
    }
    EXPECT_EQ(several.extensions(), (std::vector<std::string>{".vt1", ".zzg"}));
}

TEST(DocTemplate, NewDocumentsAreNumberedByTheDocumentName) {
    ScriptedUi user;
    ScopedUi installed(user);
    CDocTemplate chart(10024, "\nChart\nChart\nChart files (*.zz1)\n.zz1\n", RUNTIME_CLASS(NoteDoc));
    CDocTemplate nameless(10025, "\n\n\n\n.zz9\n", RUNTIME_CLASS(NoteDoc));
    // Each new document of a template is titled with its name field and a counter from 1; a
    // template whose name fields are empty gives Untitled, unnumbered.
    EXPECT_EQ(chart.OpenDocumentFile("")->GetTitle(), "Chart1");
    EXPECT_EQ(chart.OpenDocumentFile("")->GetTitle(), "Chart2");
    EXPECT_EQ(nameless.OpenDocumentFile("")->GetTitle(), "Untitled");
    EXPECT_EQ(chart.documents().size(), 2u);
    // A new document has no path.
    EXPECT_TRUE(chart.documents()[0]->GetPathName().empty());
}

TEST(DocTemplate, AFrameFactoryGivesTheNewDocumentItsWindow) {
    ScriptedUi user;
    ScopedUi installed(user);
    TempDir dir;
    const std::string path = dir.write("shown.vt1", noteFileBytes("x"));
    CDocTemplate tmpl(10002, "\nImage\nImage\nImages (*.vt1)\n.vt1\n", RUNTIME_CLASS(NoteDoc));
    OwningFrame* made = nullptr;
    RecordingView* view = nullptr;
    // The factory makes a frame with one view for each document the template creates or opens; the
    // bool argument is not used here.
    tmpl.setFrameFactory([&](CDocTemplate&, CDocument& doc, bool) -> CFrameWnd* {
        made = new OwningFrame;
        view = made->addView(doc);
        return made;
    });

    CDocument* doc = tmpl.OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    // Opening sends the view one initial update, titles the frame with the file name and activates
    // it once.
    EXPECT_EQ(view->initialUpdates, 1);
    EXPECT_EQ(made->GetWindowText(), "shown.vt1");
    EXPECT_EQ(made->activations, 1);

    // A failed open takes its frame with it.
    const int frames = OwningFrame::liveFrames;
    // The text bad is not a note file, so the open fails: the frame made for it is destroyed, the
    // document is dropped and one message is shown.
    EXPECT_EQ(tmpl.OpenDocumentFile(dir.write("bad.vt1", std::string("bad"))), nullptr);
    EXPECT_EQ(OwningFrame::liveFrames, frames);
    EXPECT_EQ(tmpl.documents().size(), 1u);
    EXPECT_EQ(user.messages.size(), 1u);

    // Closing the document destroys its frame, so made would dangle after that.
    made = nullptr;
    doc->OnCloseDocument();
    EXPECT_EQ(OwningFrame::liveFrames, frames - 1);
}

// Every document a template makes carries the template's context from before its
// windows are made, new or opened from a file; one made by hand carries none.
TEST(DocTemplate, ItsDocumentsCarryTheContextItWasGiven) {
    ScriptedUi user;
    ScopedUi installed(user);
    TempDir dir;
    const std::string path = dir.write("carried.vt1", noteFileBytes("x"));
    CDocContext context;
    CDocTemplate tmpl(10002, "\nImage\nImage\nImages (*.vt1)\n.vt1\n", RUNTIME_CLASS(NoteDoc));
    // Set before any document is made, so the factory already sees it on each new document.
    tmpl.setContext(&context);
    std::vector<CDocContext*> seenByFactory;
    tmpl.setFrameFactory([&](CDocTemplate&, CDocument& doc, bool) -> CFrameWnd* {
        seenByFactory.push_back(doc.GetContext());
        auto* frame = new OwningFrame;
        frame->addView(doc);
        return frame;
    });

    CDocument* fresh = tmpl.OpenDocumentFile("");
    CDocument* opened = tmpl.OpenDocumentFile(path);
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(fresh->GetContext(), &context);
    EXPECT_EQ(opened->GetContext(), &context);
    EXPECT_EQ(seenByFactory, (std::vector<CDocContext*>{&context, &context}));
    // A NoteDoc constructed directly has no context.
    EXPECT_EQ(NoteDoc().GetContext(), nullptr);
    fresh->OnCloseDocument();
    opened->OnCloseDocument();
}

// A window that could not be made is reported once: by the view that refused and said why,
// or else by the template.
TEST(DocTemplate, AWindowThatCannotBeMadeIsReportedOnce) {
    for (const bool viewSaysWhy : {false, true}) {
        SCOPED_TRACE(viewSaysWhy ? "the view said why" : "nobody said why");
        ScriptedUi user;
        ScopedUi installed(user);
        CDocTemplate tmpl(10002, "\nImage\nImage\nImages (*.vt1)\n.vt1\n", RUNTIME_CLASS(NoteDoc));
        // Returning nullptr means no window; when the view showed its own message it sets
        // creationRefusalShown, so the template adds none.
        tmpl.setFrameFactory([&](CDocTemplate&, CDocument& doc, bool) -> CFrameWnd* {
            if (viewSaysWhy) {
                ui().MessageBox("no camera", MB_OK);
                doc.creationRefusalShown = true;
            }
            return nullptr;
        });
        EXPECT_EQ(tmpl.OpenDocumentFile(""), nullptr);
        // The document that got no window is not kept.
        EXPECT_TRUE(tmpl.documents().empty());
        ASSERT_EQ(user.messages.size(), 1u);
        // With no reason shown, the template's own text is the single message.
        EXPECT_EQ(user.messages[0].text, viewSaysWhy ? "no camera" : "Failed to create empty document.");
    }
}

// Each test runs with a scripted user interface installed and a temporary directory for its files.
class DocManager : public ::testing::Test {
protected:
    ScriptedUi user;
    ScopedUi installed{user};
    TempDir dir;
};

TEST_F(DocManager, TheFirstRegisteredTemplateWhoseExtensionMatchesOpensTheFile) {
    const std::string zz1 = dir.write("trace.zz1", noteFileBytes("trace"));
    const std::string zzb = dir.write("trace.zzb", noteFileBytes("other"));
    // Both templates claim .zz1, so registration order alone decides which one makes the document,
    // while .zzb belongs only to the second template.
    for (bool noteFirst : {true, false}) {
        SCOPED_TRACE(noteFirst ? "NoteDoc registered first" : "OtherNoteDoc registered first");
        CDocManager manager;
        auto* notes = new CDocTemplate(1, "\nChart\nChart\nCharts\n.zz1\n", RUNTIME_CLASS(NoteDoc));
        auto* others = new CDocTemplate(2, "\nProfile\n\nProfiles\n.zzb;.zz1\n", RUNTIME_CLASS(OtherNoteDoc));
        manager.AddDocTemplate(noteFirst ? notes : others);
        manager.AddDocTemplate(noteFirst ? others : notes);

        CDocument* first = manager.OpenDocumentFile(zz1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetDocTemplate(), noteFirst ? notes : others);
        EXPECT_EQ(first->IsKindOf(RUNTIME_CLASS(OtherNoteDoc)), !noteFirst);
        // The document was read from the file whichever class it has.
        EXPECT_EQ(static_cast<NoteDoc*>(first)->text, "trace");

        CDocument* second = manager.OpenDocumentFile(zzb);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->GetDocTemplate(), others);
    }
}

TEST_F(DocManager, AnAlreadyOpenFileGivesItsDocumentAgain) {
    CDocManager manager;
    auto* tmpl = new CDocTemplate(1, "\nChart\nChart\nCharts\n.zz1\n", RUNTIME_CLASS(NoteDoc));
    manager.AddDocTemplate(tmpl);
    const std::string path = dir.write("once.zz1", noteFileBytes("once"));
    auto* frame = new OwningFrame;

    CDocument* first = manager.OpenDocumentFile(path);
    ASSERT_NE(first, nullptr);
    frame->addView(*first);
    static_cast<NoteDoc*>(first)->text = "edited, not saved";
    const int activations = frame->activations;

    // A path with /./ names the same file, so the open returns the document already open, with its
    // unsaved text, and activates its frame again instead of reading the file.
    CDocument* again = manager.OpenDocumentFile(dir.path() + "/./once.zz1");
    EXPECT_EQ(again, first);
    EXPECT_EQ(tmpl->documents().size(), 1u);
    EXPECT_EQ(static_cast<NoteDoc*>(again)->text, "edited, not saved");
    EXPECT_EQ(frame->activations, activations + 1);
    frame->DestroyWindow(); // the last view going closes the document
    EXPECT_TRUE(tmpl->documents().empty());
}

TEST_F(DocManager, AnUnknownExtensionOpensNothingAndSaysSo) {
    CDocManager manager;
    auto* tmpl = new CDocTemplate(1, "\nChart\nChart\nCharts\n.zz1\n", RUNTIME_CLASS(NoteDoc));
    manager.AddDocTemplate(tmpl);
    const std::string path = dir.write("picture.png", std::string("\x89PNG"));

    // An extension no template claims opens nothing, and the single message names the path.
    EXPECT_EQ(manager.OpenDocumentFile(path), nullptr);
    EXPECT_TRUE(manager.allDocuments().empty());
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_NE(user.messages[0].text.find(path), std::string::npos);
    EXPECT_NE(user.messages[0].text.find("not recognised"), std::string::npos);
}

TEST_F(DocManager, ADamagedFileOpensNothingAndStaysOffTheRecentList) {
    CWinApp app;
    app.AddDocTemplate(new CDocTemplate(1, "\nChart\nChart\nCharts\n.zz1\n", RUNTIME_CLASS(NoteDoc)));
    const std::string good = dir.write("good.zz1", noteFileBytes("ok"));
    // Four bytes that are not a note file make the load fail.
    const std::string bad = dir.write("bad.zz1", std::string("NOTE"));

    EXPECT_NE(app.OpenDocumentFile(good), nullptr);
    EXPECT_EQ(app.OpenDocumentFile(bad), nullptr);
    EXPECT_EQ(app.docManager().allDocuments().size(), 1u);
    // Only the file that opened enters the recent list, and the failure shows one message.
    EXPECT_EQ(app.docManager().recentFiles(), std::vector<std::string>{good});
    EXPECT_EQ(user.messages.size(), 1u);
}

TEST_F(DocManager, RemovingATemplateHandsItBack) {
    CDocManager manager;
    auto* kept = new CDocTemplate(1, "\nChart\nChart\nCharts\n.zz1\n", RUNTIME_CLASS(NoteDoc));
    manager.AddDocTemplate(kept);
    // After removal the manager no longer uses the template, so a .zz1 file opens nothing.
    manager.RemoveDocTemplate(kept);
    EXPECT_TRUE(manager.templates().empty());
    EXPECT_EQ(manager.OpenDocumentFile(dir.write("a.zz1", noteFileBytes("a"))), nullptr);
    delete kept; // still ours: the manager must not have deleted it
}

TEST_F(DocManager, TheRecentListKeepsFourNewestFirstWithoutDuplicates) {
    CDocManager manager;
    const std::string file = dir.file("vantrel.recent");
    // Loading from a file that does not exist yet gives an empty list.
    manager.LoadRecentFileList(file);
    EXPECT_TRUE(manager.recentFiles().empty());

    // A fifth name drops the oldest, a, and adding c again moves it to the front instead of adding
    // a copy, giving c, e, d, b.
    for (const char* name : {"a.vt1", "b.vt1", "c.vt1", "d.vt1", "e.vt1", "c.vt1"})
        manager.AddToRecentFileList(dir.file(name));
    const std::vector<std::string> expected = {dir.file("c.vt1"), dir.file("e.vt1"), dir.file("d.vt1"),
                                               dir.file("b.vt1")};
    EXPECT_EQ(manager.recentFiles(), expected);

    // Persisted at once in its own file, and read back by the next run.
    const std::optional<std::string> stored = dir.read("vantrel.recent");
    ASSERT_TRUE(stored.has_value());
    EXPECT_NE(stored->find("[Recent File List]"), std::string::npos);
    // The newest entry is written as File1 under the [Recent File List] section.
    EXPECT_NE(stored->find("File1=" + dir.file("c.vt1")), std::string::npos);
    CDocManager next;
    next.LoadRecentFileList(file);
    EXPECT_EQ(next.recentFiles(), expected);

    // Removes the entry at index 1, e, and writes the file again, as the third manager's read
    // shows.
    next.RemoveFromRecentFileList(1);
    CDocManager third;
    third.LoadRecentFileList(file);
    EXPECT_EQ(third.recentFiles(),
              (std::vector<std::string>{dir.file("c.vt1"), dir.file("d.vt1"), dir.file("b.vt1")}));
}

TEST_F(DocManager, ARecentEntryThatNoLongerOpensLeavesTheList) {
    CWinApp app;
    app.AddDocTemplate(new CDocTemplate(1, "\nChart\nChart\nCharts\n.zz1\n", RUNTIME_CLASS(NoteDoc)));
    app.docManager().LoadRecentFileList(dir.file("vantrel.recent"));
    const std::string there = dir.write("there.zz1", noteFileBytes("t"));
    app.AddToRecentFileList(dir.file("gone.zz1"));
    // Newest first: there is entry 0 and gone.zz1 is entry 1, so the command for entry i is
    // ID_FILE_MRU_FILE1 + i.
    app.AddToRecentFileList(there);

    // The missing file fails to open, with one message; its entry leaves the list and the command
    // still counts as handled.
    EXPECT_TRUE(app.OnCmdMsg(ID_FILE_MRU_FILE1 + 1, nullptr)); // gone.zz1
    EXPECT_EQ(app.docManager().recentFiles(), std::vector<std::string>{there});
    EXPECT_EQ(user.messages.size(), 1u);

    // An entry that opens stays on the list.
    EXPECT_TRUE(app.OnCmdMsg(ID_FILE_MRU_FILE1, nullptr));
    EXPECT_EQ(app.docManager().allDocuments().size(), 1u);
    EXPECT_EQ(app.docManager().recentFiles(), std::vector<std::string>{there});
}

// A document given a name before anything is saved under it (a result named after its
// source, say) is no file to open again: it enters the recent files with the save that
// writes it, and never when it closes unsaved.
TEST_F(DocManager, ANameWithoutAFileStaysOffTheRecentListUntilItsSave) {
    CWinApp app;
    auto* charts = new CDocTemplate(1, "\nChart\nChart\nCharts\n.zz1\n", RUNTIME_CLASS(NoteDoc));
    app.AddDocTemplate(charts);
    app.docManager().LoadRecentFileList(dir.file("vantrel.recent"));
    const std::string kept = dir.file("kept.zz1"), dropped = dir.file("dropped.zz1");

    CDocument* unsaved = charts->OpenDocumentFile(std::string());
    ASSERT_NE(unsaved, nullptr);
    // Naming the document does not add it to the recent list.
    unsaved->SetPathName(dropped);
    unsaved->SetModifiedFlag();
    EXPECT_TRUE(app.docManager().recentFiles().empty());
    // IDNO answers the save prompt when the modified document closes, so nothing is written and
    // nothing is added.
    user.answers.push_back(IDNO);
    unsaved->OnFileClose();
    EXPECT_TRUE(app.docManager().recentFiles().empty());

    CDocument* saved = charts->OpenDocumentFile(std::string());
    ASSERT_NE(saved, nullptr);
    saved->SetPathName(kept);
    EXPECT_TRUE(app.docManager().recentFiles().empty());
    user.saveFileAnswers.push_back(kept); // no file there yet: Save asks where
    // The save that writes the file is what adds its path.
    ASSERT_TRUE(saved->DoFileSave());
    EXPECT_EQ(app.docManager().recentFiles(), std::vector<std::string>{kept});
    saved->OnCloseDocument();
}

TEST_F(DocManager, SaveAllModifiedStopsAtTheFirstCancel) {
    CDocManager manager;
    auto* tmpl = new CDocTemplate(1, "\nChart\nChart\nCharts\n.zz1\n", RUNTIME_CLASS(NoteDoc));
    manager.AddDocTemplate(tmpl);
    // Three modified, unsaved new documents.
    for (int i = 0; i < 3; ++i)
        tmpl->OpenDocumentFile("")->SetModifiedFlag();
    user.answers = {IDNO, IDCANCEL};
    // The first prompt is answered No and the second Cancel, so SaveAllModified returns false and
    // the third document is never asked about, leaving two messages.
    EXPECT_FALSE(manager.SaveAllModified());
    EXPECT_EQ(user.messages.size(), 2u);

    user.answers = {IDNO, IDNO, IDNO};
    EXPECT_TRUE(manager.SaveAllModified());
    // Closes every document without asking again.
    manager.CloseAllDocuments(false);
    EXPECT_TRUE(manager.allDocuments().empty());
}

TEST_F(DocManager, FileNewAsksForTheTypeOnlyWhenThereIsAChoice) {
    CWinApp app;
    auto* image = new CDocTemplate(1, "\nImage\nImage\nImages (*.vt1)\n.vt1\n", RUNTIME_CLASS(NoteDoc));
    // The Frozen Video template has an empty file-new name field, so File New never offers it.
    auto* frozen = new CDocTemplate(2, "\nVideo\n\nFrozen Video (*.vt1)\n.vt1\n", RUNTIME_CLASS(NoteDoc));
    auto* video = new CDocTemplate(3, "\nVideo\nVideo\nVideos (*.dvt)\n.dvt\n", RUNTIME_CLASS(OtherNoteDoc));
    app.AddDocTemplate(image);
    app.AddDocTemplate(frozen);

    // One type with a file-new name: no question.
    EXPECT_TRUE(app.OnCmdMsg(ID_FILE_NEW, nullptr));
    // Only Image has a file-new name, so its document is made with no dialog.
    EXPECT_EQ(image->documents().size(), 1u);
    EXPECT_TRUE(user.dialogsShown.empty());

    app.AddDocTemplate(video);
    std::vector<std::string> offered;
    user.answerDialog<CNewTypeDlgData>([&](CNewTypeDlgData& d) {
        offered = d.names;
        // Selection 1 is the second name offered, Video, which goes to the .dvt template and not
        // to the frozen one.
        d.selection = 1;
    });
    EXPECT_TRUE(app.OnCmdMsg(ID_FILE_NEW, nullptr));
    EXPECT_EQ(offered, (std::vector<std::string>{"Image", "Video"}));
    ASSERT_EQ(video->documents().size(), 1u);
    EXPECT_EQ(video->documents()[0]->GetTitle(), "Video1");
    EXPECT_TRUE(frozen->documents().empty());

    // Cancelling the type dialog makes no document, so the count stays at two.
    user.cancelDialog<CNewTypeDlgData>();
    app.OnCmdMsg(ID_FILE_NEW, nullptr);
    EXPECT_EQ(app.docManager().allDocuments().size(), 2u);
}

TEST_F(DocManager, FileOpenOffersEveryTemplatesFilterAndOpensTheChoice) {
    CWinApp app;
    app.AddDocTemplate(new CDocTemplate(1, "\nImage\nImage\nImages (*.vt1)\n.vt1\n", RUNTIME_CLASS(NoteDoc)));
    app.AddDocTemplate(new CDocTemplate(2, "\nLive\n\n\n\n", RUNTIME_CLASS(NoteDoc)));
    app.AddDocTemplate(
        new CDocTemplate(3, "\nVideo\nVideo\nVideos (*.dvt)\n.dvt\n", RUNTIME_CLASS(OtherNoteDoc)));
    const std::string path = dir.write("clip.dvt", noteFileBytes("clip"));
    user.openFileAnswers.push_back(path);

    EXPECT_TRUE(app.OnCmdMsg(ID_FILE_OPEN, nullptr));
    ASSERT_EQ(user.openFileSpecs.size(), 1u);
    // Each template with both a filter name and an extension gives a name|*ext pair; Live has
    // neither and is left out; All Files closes the list, which ends in ||.
    EXPECT_EQ(user.openFileSpecs[0].filter,
              "Images (*.vt1)|*.vt1|Videos (*.dvt)|*.dvt|All Files (*.*)|*.*||");
    const std::vector<CDocument*> docs = app.docManager().allDocuments();
    ASSERT_EQ(docs.size(), 1u);
    // The chosen .dvt file opens with the template that claims .dvt.
    EXPECT_TRUE(docs[0]->IsKindOf(RUNTIME_CLASS(OtherNoteDoc)));
    EXPECT_EQ(docs[0]->GetPathName(), path);
}

} // namespace
