// The working copies that sequence processing writes beside a movie ("seqA.mve" beside
// "seq.mve"): every command that makes one, sent from the main window to the video window,
// leaves nothing behind when the window closes with No to saving, or when the program exits
// with No; a working copy the user saved stays, and the next command leaves it as saved.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "imagecore/Movie.h"
#include "imagedoc/ProcessDlgs.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/DocTemplate.h"
#include "shell/InputDlg.h"
#include "shell/Settings.h"
#include "shell/res/commands.h"
#include "support/BayerMovie.h"
#include "support/InContext.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/SyntheticMovie.h"
#include "support/VideoSequenceFile.h"
#include "support/VideoWindowFixture.h"
#include "video/DynaCapDoc.h"

namespace {

class SequenceWorkingCopies : public VideoWindowFixture {
protected:
    void SetUp() override {
        VideoWindowFixture::SetUp();
        // The work folder is asked for once; the tests' folder answers it.
        theProfile.WriteString("directories", "tempdir", dir.path().c_str());
        CZZMovie movie;
        // Frame i: 10 i + x on a grey frame of 32 x 24, three planes of 8 rows.
        recordMovie(movie, 8, 32, 24, [](int i, int x, int) { return 10 * i + x; });
        dvt = writeVideoDocument(dir, movie, 20.0);
        image = dir.file("three.bmp");
        CZZimage three(32, 24, 0, 0, 0);
        for (int y = 0; y < 24; ++y)
            std::fill(three.row(y), three.row(y) + 32, uint8_t(3));
        ASSERT_TRUE(three.save(image, 0, 0, 0, 0, DisplayContrast{}));
        // Frames a colour camera recorded, for the one command that takes only those.
        const std::string mosaic = dir.file("bayer.mve");
        writeBayerMovie(mosaic, 3, 8, 6, [](int k, int x, int) { return 40 + 10 * k + x; });
        InContext<CDynaCapDoc> doc;
        doc.m_bAutoDelete = false;
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_EQ(doc.OpenMovie(mosaic), 1);
        bayerDvt = dir.file("bayer.dvt");
        ASSERT_TRUE(doc.OnSaveDocument(bayerDvt));
        doc.OnCloseDocument();
        before = files();
    }

    std::set<std::string> files() const {
        const std::vector<std::string> names = dir.list();
        return {names.begin(), names.end()};
    }
    // The files that were not there before the test's commands.
    std::set<std::string> added() const {
        std::set<std::string> out;
        for (const std::string& f : files())
            if (!before.count(f)) out.insert(f);
        return out;
    }
    CDynaCapDoc* openSequence(bool bayer = false) {
        auto* doc = dynamic_cast<CDynaCapDoc*>(tmpl->OpenDocumentFile(bayer ? bayerDvt : dvt, true));
        processFor(0);
        return doc;
    }

    std::string dvt, bayerDvt, image;
    std::set<std::string> before;
};

struct Command {
    const char* what;
    unsigned id;
    // What the user chose before (a range) and answers to what the command asks.
    std::function<void(CDynaCapDoc&, ScriptedUi&, const std::string& image)> before;
    bool bayer = false; // the command takes frames of a colour mosaic
};

void nothing(CDynaCapDoc&, ScriptedUi&, const std::string&) {}

const std::vector<Command>& workingCopyCommands() {
    static const std::vector<Command> commands = {
        {"Edit/Negative", ID_EDIT_NEGATIVE, nothing},
        {"Edit/Equalise", ID_EDIT_EQUALISE, nothing},
        {"Edit/Adjust brightness/contrast", ID_EDIT_ADJUST_BRIGHTNESS,
         [](CDynaCapDoc&, ScriptedUi& user, const std::string&) {
             user.answerDialog<CBrightContrastDlg>([](CBrightContrastDlg& d) { d.m_gain = 2.0; });
         }},
        {"Edit/Remove single dust mark", ID_EDIT_REMOVE_DUST,
         [](CDynaCapDoc& doc, ScriptedUi&, const std::string&) { doc.m_roi = CRect(4, 4, 7, 7); }},
        {"Edit/Filters/High pass filter", ID_FILTER_HIGH_PASS,
         [](CDynaCapDoc&, ScriptedUi& user, const std::string&) {
             user.answerDialog<CFilterWindowDlg>([](CFilterWindowDlg& d) { d.m_size = 3; });
         }},
        {"Edit/Filters/Low pass filter", ID_FILTER_LOW_PASS,
         [](CDynaCapDoc&, ScriptedUi& user, const std::string&) {
             user.answerDialog<CFilterWindowDlg>([](CFilterWindowDlg& d) { d.m_size = 3; });
         }},
        {"Edit/Filters/Modified Laplacian", ID_FILTER_MODIFIED_LAPLACIAN, nothing},
        {"Edit/Filters/L3", ID_FILTER_L3, nothing},
        {"Edit/Filters/U3", ID_FILTER_U3, nothing},
        {"Edit/Filters/MLULU", ID_FILTER_MLULU, nothing},
        {"Edit/Filters/Min3x3", ID_FILTER_MIN3X3, nothing},
        {"Edit/Simple threshold", ID_EDIT_SIMPLE_THRESHOLD,
         [](CDynaCapDoc&, ScriptedUi& user, const std::string&) {
             user.answerDialog<CLevelDlg>([](CLevelDlg& d) { d.m_level = 30; });
         }},
        {"Edit/Convert to grey", ID_EDIT_CONVERT_TO_GREY, nothing, true},
        {"Edit/Subtract image", ID_EDIT_SUBTRACT_IMAGE,
         [](CDynaCapDoc&, ScriptedUi& user, const std::string& image) {
             user.openFileAnswers.push_back(image);
         }},
        {"Edit/Delete selected images", ID_EDIT_DELETE_SELECTED_IMAGES,
         [](CDynaCapDoc& doc, ScriptedUi& user, const std::string&) {
             doc.m_firstSelected = 2;
             doc.m_lastSelected = 4;
             user.answers.push_back(IDYES);
         }},
        {"Edit/Delete nonselected images", ID_EDIT_DELETE_NONSELECTED_IMAGES,
         [](CDynaCapDoc& doc, ScriptedUi& user, const std::string&) {
             doc.m_firstSelected = 2;
             doc.m_lastSelected = 4;
             user.answers.push_back(IDYES);
         }},
        {"Processing/Subtract images", ID_SUBTRACT_TRACE, nothing},
        {"Processing/Square of differences", ID_SQUARE_OF_DIFFERENCES, nothing},
        {"Processing/Square of differences to current image", ID_SQUARE_OF_DIFFERENCES_CURRENT, nothing},
        {"Processing/FFT per pixel sequence", ID_FFT_PER_PIXEL,
         [](CDynaCapDoc&, ScriptedUi& user, const std::string&) {
             user.answerDialog<CInputDlg>([](CInputDlg& d) { d.m_value = "4"; });
         }},
        {"Processing/Colour Planes to RGB", ID_COLOUR_PLANES_TO_RGB, nothing},
    };
    return commands;
}

// Each command writes its working copy; No to saving as the window closes takes it away
// and leaves the movie the sequence was opened from.
TEST_F(SequenceWorkingCopies, ClosingWithoutSavingRemovesEachCommandsWorkingCopy) {
    for (const Command& c : workingCopyCommands()) {
        SCOPED_TRACE(c.what);
        CDynaCapDoc* doc = openSequence(c.bayer);
        ASSERT_NE(doc, nullptr);
        c.before(*doc, script, image);
        ASSERT_TRUE(frame->SendCommand(c.id));
        processFor(0);
        const std::string copy = c.bayer ? "bayerA.mve" : "seqA.mve";
        ASSERT_EQ(added(), std::set<std::string>{copy}) << "the command wrote its working copy";
        EXPECT_EQ(doc->m_moviePath, dir.file(copy));
        ASSERT_TRUE(doc->IsModified());
        script.answers.push_back(IDNO); // Save changes?
        ASSERT_TRUE(frame->SendCommand(ID_FILE_CLOSE));
        processFor(0);
        EXPECT_TRUE(tmpl->documents().empty());
        EXPECT_TRUE(added().empty());
        EXPECT_EQ(files(), before);
        script.discardPending();
    }
}

// Exit with No to saving: the copies of every window go, those of the first command and of
// the next one alike.
TEST_F(SequenceWorkingCopies, ExitWithoutSavingRemovesTheWorkingCopies) {
    CDynaCapDoc* doc = openSequence();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(frame->SendCommand(ID_EDIT_NEGATIVE));
    ASSERT_TRUE(frame->SendCommand(ID_SUBTRACT_TRACE)); // a new file beside the first
    processFor(0);
    EXPECT_EQ(added(), (std::set<std::string>{"seqA.mve", "seqAA.mve"}));
    script.answers.push_back(IDNO);
    EXPECT_TRUE(frame->close());
    processFor(0);
    EXPECT_TRUE(tmpl->documents().empty());
    EXPECT_EQ(files(), before);
}

// A saved working copy is the sequence's movie: it stays, and the next command writes a
// copy of its own rather than change the saved one, so the saved sequence opens as saved.
TEST_F(SequenceWorkingCopies, ASavedWorkingCopyStaysAsSaved) {
    CDynaCapDoc* doc = openSequence();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(frame->SendCommand(ID_EDIT_NEGATIVE));
    ASSERT_TRUE(frame->SendCommand(ID_FILE_SAVE));
    ASSERT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->m_moviePath, dir.file("seqA.mve"));
    ASSERT_TRUE(frame->SendCommand(ID_EDIT_NEGATIVE));
    processFor(0);
    EXPECT_EQ(doc->m_moviePath, dir.file("seqAA.mve"));
    EXPECT_EQ(added(), (std::set<std::string>{"seqA.mve", "seqAA.mve"}));
    script.answers.push_back(IDNO);
    ASSERT_TRUE(frame->SendCommand(ID_FILE_CLOSE));
    processFor(0);
    EXPECT_EQ(added(), std::set<std::string>{"seqA.mve"});

    doc = openSequence();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_moviePath, dir.file("seqA.mve"));
    EXPECT_EQ(doc->Movie()->setCurrentFrame(1)->row(0)[5], 255 - 15) << "inverted once";
    ASSERT_TRUE(frame->SendCommand(ID_FILE_CLOSE));
    processFor(0);
    EXPECT_EQ(added(), std::set<std::string>{"seqA.mve"});
}

// Saved As a new sequence that copies its movie, the sequence saved before keeps its
// working copy rather than see it moved under the new name.
TEST_F(SequenceWorkingCopies, SaveAsACopyLeavesTheSavedWorkingCopyWhereItIs) {
    CDynaCapDoc* doc = openSequence();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(frame->SendCommand(ID_EDIT_NEGATIVE));
    ASSERT_TRUE(frame->SendCommand(ID_FILE_SAVE));
    script.answers.push_back(IDNO); // keep the link? No: a copy with the new name
    script.saveFileAnswers.push_back(dir.file("copy.dvt"));
    ASSERT_TRUE(frame->SendCommand(ID_FILE_SAVE_AS));
    EXPECT_EQ(doc->m_moviePath, dir.file("copy.mve"));
    ASSERT_TRUE(frame->SendCommand(ID_FILE_CLOSE));
    processFor(0);
    EXPECT_EQ(added(), (std::set<std::string>{"seqA.mve", "copy.mve", "copy.dvt"}));
    doc = openSequence();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_moviePath, dir.file("seqA.mve"));
    EXPECT_EQ(doc->Movie()->setCurrentFrame(1)->row(0)[5], 255 - 15);
    ASSERT_TRUE(frame->SendCommand(ID_FILE_CLOSE));
    processFor(0);
}

// Importing into a window whose sequence was processed and not saved: the processed frames
// are offered for saving first; Cancel keeps the window as it was, No gives up their
// working copy, Yes keeps it saved. A working copy chosen for the import is the movie the
// window reads next, and it stays.
TEST_F(SequenceWorkingCopies, ImportingOffersTheProcessedSequenceAndKeepsTheFileItReads) {
    ASSERT_TRUE(CopyFileBytes(dir.file("seq.mve"), dir.file("other.mve")));
    before = files();
    using Names = std::set<std::string>;
    struct Case {
        const char* what;
        bool compressed;  // passes write AVI files
        unsigned command; // File/Import... or File/Import AVI...
        const char* chosen;
        int answer;        // to "Save changes to ...?"
        const char* movie; // what the window reads after the import
        Names afterImport; // files added, after the import
        Names afterClose;  // and after the window closed with No
    };
    const Case cases[] = {
        {"movie, Cancel", false, ID_FILE_IMPORT, "other.mve", IDCANCEL, "seqA.mve", {"seqA.mve"}, {}},
        {"movie, No", false, ID_FILE_IMPORT, "other.mve", IDNO, "other.mve", {}, {}},
        {"its own working copy",
         false,
         ID_FILE_IMPORT,
         "seqA.mve",
         IDNO,
         "seqA.mve",
         {"seqA.mve"},
         {"seqA.mve"}},
        {"its own compressed working copy",
         true,
         ID_FILE_IMPORT_AVI,
         "seqA.avi",
         IDNO,
         "seqA.avi",
         {"seqA.avi"},
         {"seqA.avi"}},
        // Last: the sequence saved now names its working copy.
        {"movie, Yes", false, ID_FILE_IMPORT, "other.mve", IDYES, "other.mve", {"seqA.mve"}, {"seqA.mve"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDynaCapDoc* doc = openSequence();
        ASSERT_NE(doc, nullptr);
        app->context().compressVideoOutput = c.compressed; // the window read the setting as it opened
        ASSERT_TRUE(frame->SendCommand(ID_EDIT_NEGATIVE));
        processFor(0);
        ASSERT_EQ(added(), Names{c.compressed ? "seqA.avi" : "seqA.mve"});
        ASSERT_TRUE(doc->IsModified());
        app->context().compressVideoOutput = false;
        script.messages.clear();
        script.openFileAnswers.push_back(dir.file(c.chosen));
        script.answers.push_back(c.answer);
        ASSERT_TRUE(frame->SendCommand(c.command));
        processFor(0);
        EXPECT_TRUE(script.shown("Save changes to " + dvt + "?"));
        EXPECT_EQ(doc->m_moviePath, dir.file(c.movie));
        ASSERT_TRUE(doc->HasFrames());
        EXPECT_EQ(added(), c.afterImport);
        script.answers.push_back(IDNO); // Save changes? as the window closes
        ASSERT_TRUE(frame->SendCommand(ID_FILE_CLOSE));
        processFor(0);
        EXPECT_TRUE(tmpl->documents().empty());
        EXPECT_EQ(added(), c.afterClose);
        script.discardPending();
        for (const std::string& f : added())
            if (c.answer != IDYES) ::unlink(dir.file(f).c_str());
    }
    CDynaCapDoc* doc = openSequence();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_moviePath, dir.file("seqA.mve"));
    EXPECT_EQ(doc->Movie()->setCurrentFrame(1)->row(0)[5], 255 - 15) << "the processed frames";
    ASSERT_TRUE(frame->SendCommand(ID_FILE_CLOSE));
    processFor(0);
}

} // namespace
