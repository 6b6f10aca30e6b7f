// The video document's sequence commands through the document: the frame pass over the
// selected range with its note only after frames were written, the filters' dialog, the
// frame deletions and their question, the new-file commands, and the selection that saves
// cover.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imagedoc/ProcessDlgs.h"
#include "platform/framework/CmdTarget.h"
#include "shell/InputDlg.h"
#include "shell/res/commands.h"
#include "support/InContext.h"
#include "support/SyntheticMovie.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/DynaCapDlgs.h"
#include "video/DynaCapDoc.h"

namespace {

// frame i, pixel (x, y) = (i * 10 + x + y) % 256.
void fillProcessingMovie(CZZMovie& movie, int count, int w, int h) {
    // With this formula each frame is 10 brighter than the one before at every pixel, so frame 1
    // at (3, 2) holds 10 + 3 + 2 = 15 and frame 2 holds 25.
    recordMovie(movie, count, w, h, [](int i, int x, int y) { return (i * 10 + x + y) % 256; });
}

// Goes through setCurrentFrame, so reading a pixel also moves the movie's current frame to the one
// read.
int processingPixel(CZZMovie& movie, int frame, int x = 0, int y = 0) {
    return movie.setCurrentFrame(frame)->row(y)[x];
}

class DynaCapProcessingTest : public ZBasicDocFixture {
protected:
    // The temporary folder setting is pointed at the fixture's own directory, so files the
    // commands make land where the tests can check them.
    void SetUp() override {
        ASSERT_TRUE(doc.OnNewDocument());
        theProfile.WriteString("directories", "tempdir", dir.path().c_str());
    }
    // UpdateCurrentImage follows the fill so that the document's image is the movie's frame and
    // not the one from before the frames were recorded.
    void withMemoryMovie(int count) {
        fillProcessingMovie(*doc.Movie(), count, 8, 4);
        doc.UpdateCurrentImage();
    }
    // The document's movie opened from a ".mve" in folder.
    void withFileMovie(const std::string& folder, int count) {
        CZZMovie movie;
        fillProcessingMovie(movie, count, 8, 4);
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/clip.mve";
        ASSERT_TRUE(movie.save(path.c_str(), 0, -1));
        ASSERT_EQ(doc.OpenMovie(path), 1);
    }
    // Without a CCmdUI the command's handler runs; the deletion test passes a CCmdUI instead to
    // read only the enabled state.
    bool routes(unsigned id) { return doc.OnCmdMsg(id, nullptr); }

    InContext<CDynaCapDoc> doc;
};

TEST_F(DynaCapProcessingTest, NegativeInvertsTheSelectedFramesAndNotesIt) {
    withMemoryMovie(5);
    // The inversion tests show the selection as a half-open range: frames 1 and 2 change and frame
    // 3 keeps its values.
    doc.m_firstSelected = 1;
    doc.m_lastSelected = 3;
    // Pixel (3, 2) lies inside this rectangle and (0, 0) lies outside it, so the checks below test
    // both.
    doc.m_roi = CRect(2, 1, 6, 3);
    ASSERT_TRUE(routes(ID_EDIT_NEGATIVE));
    CZZMovie& movie = *doc.Movie();
    EXPECT_EQ(processingPixel(movie, 0, 3, 2), 5);
    // Frame 1 at (3, 2) holds 15 before the pass, so after inversion it holds 240.
    EXPECT_EQ(processingPixel(movie, 1, 3, 2), 255 - 15);
    EXPECT_EQ(processingPixel(movie, 2, 3, 2), 255 - 25);
    // Frame 3 is the selection's last index yet keeps 35, because the pass stops before it.
    EXPECT_EQ(processingPixel(movie, 3, 3, 2), 35);
    EXPECT_EQ(processingPixel(movie, 1, 0, 0), 10) << "outside the ROI";
    EXPECT_NE(doc.m_notes.find("Invert"), std::string::npos);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetImage(), movie.currentImage());
}

// A pass whose output cannot be made writes no note and leaves the document unmodified.
TEST_F(DynaCapProcessingTest, AFailedPassLeavesNoNote) {
    const std::string folder = dir.file("gone");
    withFileMovie(folder, 3);
    doc.SetModifiedFlag(false);
    const std::string notes = doc.m_notes;
    // The folder goes from under the open movie: no output can be made beside it.
    std::filesystem::rename(folder, dir.file("moved"));
    ASSERT_TRUE(routes(ID_EDIT_NEGATIVE));
    EXPECT_EQ(doc.m_notes, notes);
    EXPECT_FALSE(doc.IsModified());
    // The failed pass neither opens a new movie nor changes frame 1, which still holds its
    // original 10 at (0, 0).
    EXPECT_EQ(doc.m_moviePath, folder + "/clip.mve");
    EXPECT_EQ(processingPixel(*doc.Movie(), 1), 10);
    ASSERT_FALSE(script.messages.empty());
    EXPECT_EQ(script.messages.back().text, "Could not open processing output file.");
}

// The window filters ask for the size, and Cancel does nothing.
TEST_F(DynaCapProcessingTest, WindowFiltersAskForTheirSize) {
    withFileMovie(dir.file("f"), 3);
    // A cancelled size dialog leaves the high pass unrun, which the unchanged movie path below
    // confirms.
    script.cancelDialog<CFilterWindowDlg>();
    ASSERT_TRUE(routes(ID_FILTER_HIGH_PASS));
    EXPECT_EQ(doc.m_moviePath, dir.file("f/clip.mve"));
    script.answerDialog<CFilterWindowDlg>([](CFilterWindowDlg& d) {
        // The dialog opens with a size of 0, and the answer of 3 shows up in the note as "3x3".
        EXPECT_EQ(d.m_size, 0);
        d.m_size = 3;
    });
    ASSERT_TRUE(routes(ID_FILTER_LOW_PASS));
    // The filtered frames go to a new movie beside the input with "A" added to its name, and the
    // input file stays on disk.
    EXPECT_EQ(doc.m_moviePath, dir.file("f/clipA.mve"));
    EXPECT_NE(doc.m_notes.find("Low pass (3x3)"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.file("f/clip.mve")));
}

TEST_F(DynaCapProcessingTest, DeletingFramesAsksAndResetsTheRange) {
    withFileMovie(dir.file("d"), 100);
    doc.m_firstSelected = 10;
    doc.m_lastSelected = 20;
    CCmdUI state(ID_EDIT_DELETE_SELECTED_IMAGES);
    // Passing a CCmdUI asks only whether the command is enabled; no frames are deleted here.
    doc.OnCmdMsg(ID_EDIT_DELETE_SELECTED_IMAGES, &state);
    EXPECT_TRUE(state.m_bEnabled);

    // Answering No to the question leaves all 100 frames.
    script.answers.push_back(IDNO);
    ASSERT_TRUE(routes(ID_EDIT_DELETE_SELECTED_IMAGES));
    EXPECT_EQ(doc.Movie()->frameCount(), 100);
    ASSERT_FALSE(script.messages.empty());
    EXPECT_EQ(script.messages.back().text, "delete all images from image 10 upto image 20?");

    script.answers.push_back(IDYES);
    ASSERT_TRUE(routes(ID_EDIT_DELETE_SELECTED_IMAGES));
    // Selection 10 to 20 removes ten frames, 10 through 19, so old frame 20 (value 200) now sits
    // at index 10.
    EXPECT_EQ(doc.Movie()->frameCount(), 90);
    EXPECT_EQ(doc.m_frameCount, 90);
    EXPECT_EQ(processingPixel(*doc.Movie(), 10), 200 % 256);
    // After a deletion the selection is reset to -1, and that disables the command to delete the
    // unselected frames.
    EXPECT_EQ(doc.m_firstSelected, -1);
    EXPECT_EQ(doc.m_lastSelected, -1);
    CCmdUI off(ID_EDIT_DELETE_NONSELECTED_IMAGES);
    doc.OnCmdMsg(ID_EDIT_DELETE_NONSELECTED_IMAGES, &off);
    EXPECT_FALSE(off.m_bEnabled);

    doc.m_firstSelected = 5;
    doc.m_lastSelected = 8;
    script.answers.push_back(IDYES);
    ASSERT_TRUE(routes(ID_EDIT_DELETE_NONSELECTED_IMAGES));
    // Selection 5 to 8 keeps frames 5, 6 and 7, and the first of them holds 50 at (0, 0).
    EXPECT_EQ(doc.Movie()->frameCount(), 3);
    EXPECT_EQ(processingPixel(*doc.Movie(), 0), 50);
}

TEST_F(DynaCapProcessingTest, SubtractingTheNextFrameMakesANewMovie) {
    withFileMovie(dir.file("s"), 4);
    ASSERT_TRUE(routes(ID_SUBTRACT_TRACE));
    EXPECT_EQ(doc.m_moviePath, dir.file("s/clipA.mve"));
    EXPECT_EQ(doc.Movie()->frameCount(), 3);
    // Consecutive frames differ by 10 everywhere, so 118 is 128 plus a frame minus the frame after
    // it.
    EXPECT_EQ(processingPixel(*doc.Movie(), 1), 128 - 10);
    EXPECT_TRUE(doc.IsModified());
}

// Squared differences to the next frame or to the current one, into a new movie.
TEST_F(DynaCapProcessingTest, SquaredDifferencesGoToANewMovie) {
    struct Case {
        unsigned id;
        int current;
        std::vector<int> values;
    };
    // At (2, 1) frame i holds 10i + 3. Next-frame differences of 10 square to 100. Against current
    // frame 1 (13), frames 3 and 4 differ by 20 and 30, and their squares 400 and 900 are held at
    // 255.
    const Case cases[] = {
        {ID_SQUARE_OF_DIFFERENCES, 0, {100, 100, 100}},
        {ID_SQUARE_OF_DIFFERENCES_CURRENT, 1, {100, 0, 100, 255, 255}},
    };
    // Each case gets its own folder, q0 or q1, so both outputs can be named clipA.mve without one
    // meeting the other.
    int letter = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        withFileMovie(dir.file("q" + std::to_string(letter++)), 5);
        doc.Movie()->goToFrame(c.current);
        ASSERT_TRUE(routes(c.id));
        // Only the last nine characters are compared, because the folder differs from case to
        // case.
        EXPECT_EQ(doc.m_moviePath.substr(doc.m_moviePath.size() - 9), "clipA.mve");
        ASSERT_GE(doc.Movie()->frameCount(), int(c.values.size()));
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(processingPixel(*doc.Movie(), int(i), 2, 1), c.values[i]) << i;
    }
}

TEST_F(DynaCapProcessingTest, TheFftAsksForItsPoints) {
    withFileMovie(dir.file("t"), 40);
    script.answerDialog<CInputDlg>([](CInputDlg& d) {
        // The prompt offers 64 points by default; the answer of 16 fits 40 frames because it needs
        // 32 of them.
        EXPECT_EQ(d.m_value, "64");
        EXPECT_EQ(d.m_prompt, "number of FFT points (must be a power of 4)");
        d.m_value = "16";
    });
    ASSERT_TRUE(routes(ID_FFT_PER_PIXEL));
    EXPECT_EQ(doc.m_moviePath, dir.file("t/clipA.mve"));
    // The later test gets the same 31 frames from frame 8 as this one gets from frame 0, so the
    // output count follows the points and not the sequence length.
    EXPECT_EQ(doc.Movie()->frameCount(), 31);
}

TEST_F(DynaCapProcessingTest, TheFftRefusesPointsItCannotTransform) {
    withFileMovie(dir.file("t"), 40);
    // These cover a value that is no power, a power of 2 that is not a power of 4, zero, text that
    // is not a number, and 4 to the 7th, which is above 4096.
    for (const char* points : {"10", "8", "0", "abc", "16384"}) {
        SCOPED_TRACE(points);
        script.messages.clear();
        script.answerDialog<CInputDlg>([points](CInputDlg& d) { d.m_value = points; });
        ASSERT_TRUE(routes(ID_FFT_PER_PIXEL));
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].text, "The number of FFT points must be a power of 4 from 4 to 4096.");
        EXPECT_EQ(doc.m_moviePath, dir.file("t/clip.mve"));
        EXPECT_EQ(doc.Movie()->frameCount(), 40);
        EXPECT_FALSE(doc.IsModified());
    }
    // None of the refused inputs left an output file behind.
    EXPECT_FALSE(dir.exists("t/clipA.mve"));
}

// Too few frames from the current one for the points asked: the user is told the numbers
// and nothing changes.
TEST_F(DynaCapProcessingTest, TheFftSaysWhenTheSequenceIsTooShortForItsPoints) {
    withFileMovie(dir.file("t"), 40);
    struct Case {
        const char* points;
        int32_t current;
        const char* shown;
    };
    // The points need twice their number in frames from the current one: 64 points need 128 frames
    // where 40 are left, and 16 points need 32 frames where 30 are left.
    const Case cases[] = {
        {"64", 0,
         "FFT per pixel with 64 points needs 128 frames from the current frame 0; the sequence has 40 "
         "frames, "
         "40 of them from there.\nGo to an earlier frame or enter fewer points."},
        {"16", 10,
         "FFT per pixel with 16 points needs 32 frames from the current frame 10; the sequence has 40 "
         "frames, "
         "30 of them from there.\nGo to an earlier frame or enter fewer points."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        script.messages.clear();
        doc.Movie()->goToFrame(c.current);
        script.answerDialog<CInputDlg>([&c](CInputDlg& d) { d.m_value = c.points; });
        ASSERT_TRUE(routes(ID_FFT_PER_PIXEL));
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].text, c.shown);
        EXPECT_EQ(doc.m_moviePath, dir.file("t/clip.mve"));
        EXPECT_EQ(doc.Movie()->frameCount(), 40);
        EXPECT_FALSE(doc.IsModified());
    }
    EXPECT_TRUE(
        log.contains("fft per pixel: 16 points need 32 frames from frame 10, 40 frames in the movie"));
    EXPECT_FALSE(dir.exists("t/clipA.mve"));
    // Exactly enough from frame 8: the spectra are made.
    doc.Movie()->goToFrame(8);
    script.answerDialog<CInputDlg>([](CInputDlg& d) { d.m_value = "16"; });
    ASSERT_TRUE(routes(ID_FFT_PER_PIXEL));
    EXPECT_EQ(doc.Movie()->frameCount(), 31);
}

// What the selection covers is what a save writes.
TEST_F(DynaCapProcessingTest, SavingWritesTheSelectedImages) {
    withMemoryMovie(6);
    // First 2 and last 5 select frames 2, 3 and 4, so the saved movie has 3 frames and starts with
    // value 20.
    script.answerDialog<CSelectImagesDlg>([](CSelectImagesDlg& d) {
        d.m_first = 2;
        d.m_last = 5;
    });
    ASSERT_TRUE(routes(ID_EDIT_SELECT_IMAGES));
    ASSERT_TRUE(doc.OnSaveDocument(dir.file("part.dvt")));
    CZZMovie saved;
    // Saving the document also writes a movie file with the same base name beside it, which is
    // opened here.
    ASSERT_TRUE(saved.open(dir.file("part.mve").c_str()));
    EXPECT_EQ(saved.frameCount(), 3);
    EXPECT_EQ(processingPixel(saved, 0), 20);
}

// Both roads to the frame rate set the playback interval with it.
TEST_F(DynaCapProcessingTest, TheFrameRateSetsThePlaybackInterval) {
    withMemoryMovie(2);
    script.answerDialog<CVideoPropertiesDlg>([](CVideoPropertiesDlg& d) { d.m_fps = 50.0; });
    ASSERT_TRUE(routes(ID_EDIT_PROPERTIES));
    // The interval is 1000 divided by the frame rate: 50 gives 20 and 8 gives 125.
    EXPECT_EQ(doc.m_frameInterval, 20);
    script.answerDialog<CVideoPropertiesDlg>([](CVideoPropertiesDlg& d) { d.m_fps = 8.0; });
    ASSERT_TRUE(routes(ID_EDIT_PROPERTIES));
    EXPECT_EQ(doc.m_frameInterval, 125);

    CZZMovie movie;
    fillProcessingMovie(movie, 4, 16, 8);
    const std::string avi = dir.file("rate.avi");
    std::string report;
    // The file is written with a rate that the import reads back as 10 frames per second.
    ASSERT_TRUE(movie.saveAVI(avi.c_str(), &report, 10, 1, 0, -1, false)) << report;
    script.openFileAnswers.push_back(avi);
    script.answers.push_back(IDNO); // the changed rate is not saved first
    ASSERT_TRUE(routes(ID_FILE_IMPORT_AVI));
    EXPECT_DOUBLE_EQ(doc.m_fps, 10.0);
    // After the import the rate of 10 gives 1000 / 10 = 100, so the import path also sets the
    // interval.
    EXPECT_EQ(doc.m_frameInterval, 100);
}

} // namespace
