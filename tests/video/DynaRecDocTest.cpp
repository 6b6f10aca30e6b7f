// The recording document on the synthetic camera: recordings to disc and to memory read
// back against the frames the camera made, the sequence saved beside its movie and filed
// in the examination, a start that fails, the one recording document, its settings and
// the Image Sequence Settings dialog.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "support/InContext.h"
#include "support/LiveDocFixture.h"
#include "support/SpecialFiles.h"
#include "video/DynaRecDoc.h"
#include "video/ImageSequenceDlg.h"
#include "video/LostFrames.h"

namespace {

// The live window as the recording sees it: the live document's view. Stop does what
// the live view's Stop does for a recording.
class LiveViewDouble : public CView, public ILiveView {
public:
    void OnUpdate(CView*, intptr_t, CObject*) override {}
    void StartLive() override {
        ++starts;
        if (auto* live = dynamic_cast<ZBasicfgDoc*>(GetDocument())) live->StartLive();
    }
    void OnStop() override {
        if (IRecordingDoc* recording = appContext(*GetDocument()).recordingDoc) recording->StopRecording();
    }
    intptr_t OnFreezeSaveMessage(const std::string*, intptr_t) override { return 0; }
    void ActivateFrame() override { ++activations; }
    void FlickerlessOn() override { ++flickerlessOn; }
    void FlickerlessOff() override { ++flickerlessOff; }

    int starts = 0;
    int activations = 0;
    int flickerlessOn = 0;
    int flickerlessOff = 0;
};

std::string discStamp(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "-%Y%m%d_%H%M%S", &local);
    return text;
}

// The names of every movie and video document in the folder and below it, sorted.
std::vector<std::string> moviesAndDocumentsUnder(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".dvt" || ext == ".mve" || ext == ".avi") found.push_back(e.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A scene point in a frame of the 96 x 64 camera, which mirrors both ways.
struct ScenePointOnFrame {
    int x, y;
};
ScenePointOnFrame mirrored(const camera::ScenePoint& p) {
    return {95 - int(p.x), 63 - int(p.y)};
}

class RecordingTest : public LiveDocFixture {
protected:
    void SetUp() override {
        prepareCamera();
        openDocument();
        ASSERT_TRUE(grabber().fginit());
        doc->AddView(&view);
        cyto.setContext(&context);
        context.liveView = &view;
        context.record.basename = "subj";
        context.record.direct2disc = 1;
    }
    void TearDown() override {
        if (context.recordingDoc != nullptr)
            dynamic_cast<ZZcytoDoc*>(context.recordingDoc)->OnCloseDocument();
        LiveDocFixture::TearDown();
    }
    // The recording document as the main frame makes it, on the test's clock.
    ZZcytoDoc* openRecording() {
        auto* rec = dynamic_cast<ZZcytoDoc*>(cyto.OpenDocumentFile(std::string()));
        EXPECT_NE(rec, nullptr);
        if (rec != nullptr) rec->setClock([this] { return clock; });
        return rec;
    }
    void setSequence(int frames, int skip, int loop) {
        saveSettings(sequenceSettingsTable(), SequenceSettings{frames, skip, loop});
    }
    // Frames arrive as the idle pass polls for them, until the recording fills its movie
    // (the driver then stops it, as the idle pass's recording-error step finds).
    void recordUntilFull() {
        int k = 0;
        while (grabber().fgCheckRecordError() && ++k < 1000)
            nextFrame();
        ASSERT_LT(k, 1000) << "the recording never filled";
    }
    void recordFrames(int n) {
        for (int i = 0; i < n; ++i)
            nextFrame();
    }
    // Frame i of movie is the rectangle of the camera's frame that its field number names.
    void expectCameraFrames(CZZMovie& movie, int count, const CRect& rect, int fieldStep) {
        ASSERT_EQ(movie.frameCount(), count);
        EXPECT_EQ(library.camera->droppedFrames(), 0);
        std::vector<uint8_t> whole(96 * 64);
        std::vector<std::vector<uint8_t>> frames;
        int lastField = -1;
        for (int i = 0; i < count; ++i) {
            CZZimage* image = movie.setCurrentFrame(i);
            ASSERT_NE(image, nullptr);
            ASSERT_EQ(image->width(), rect.Width());
            ASSERT_EQ(image->height(), rect.Height());
            const int field = movie.frameRecord(i)->fieldnumber;
            if (i > 0) {
                EXPECT_EQ(field - lastField, fieldStep) << "frame " << i;
            }
            lastField = field;
            library.camera->renderFrame(field / 2, whole.data());
            std::vector<uint8_t> got, want;
            for (int y = 0; y < rect.Height(); ++y) {
                got.insert(got.end(), image->row(y), image->row(y) + rect.Width());
                const uint8_t* src = whole.data() + size_t(rect.top + y) * 96 + size_t(rect.left);
                want.insert(want.end(), src, src + rect.Width());
            }
            EXPECT_EQ(got, want) << "frame " << i << " (camera frame " << field / 2 << ")";
            frames.push_back(got);
        }
        // Cells flow: the frames are not one picture repeated.
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_NE(frames[i], frames[i - 1]) << "frame " << i;
    }
    std::string discStem() const { return recordings + "/subj" + discStamp(clock); }
    // A recording of two frames to disc, started and stopped; null when none could be made.
    ZZcytoDoc* recordTwoFrames() {
        setSequence(2, 0, 0);
        ZZcytoDoc* rec = openRecording();
        if (rec == nullptr) return nullptr;
        rec->StartRecording();
        recordUntilFull();
        rec->StopRecording();
        return rec;
    }

    LiveViewDouble view;
    // The recording document finds the live view through its template's context, the one the
    // live document has.
    CDocTemplate cyto{10021, "\nVideo\n\nVideos (*.dvt)\n.dvt\n\n", RUNTIME_CLASS(ZZcytoDoc)};
};

TEST_F(RecordingTest, ARecordingToDiscIsTheCamerasFramesSavedBesideItsMovie) {
    setSequence(4, 1, 0);
    // 42 x 20 round the apex of a loop, where cells flow (the camera mirrors both ways);
    // 42 wide is recorded 40 wide.
    const camera::SyntheticLoop& loop = library.camera->loop(0);
    const ScenePointOnFrame apex = mirrored(loop.centreline[size_t(loop.apexIndex)]);
    const int left = std::clamp(apex.x - 21, 0, 96 - 42), top = std::clamp(apex.y - 10, 0, 64 - 20);
    doc->m_roi = CRect(left, top, left + 42, top + 20);
    doc->magx = 0.5;
    doc->magy = 0.75;
    ZZcytoDoc* rec = openRecording();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(context.recordingDoc, rec);

    rec->StartRecording();
    ASSERT_TRUE(rec->IsRecording());
    EXPECT_TRUE(grabber().fgIsRecording());
    EXPECT_EQ(view.flickerlessOff, 1);
    EXPECT_EQ(view.starts, 1);
    EXPECT_EQ(view.activations, 1);
    EXPECT_EQ(rec->GetTitle(), "Recording Video Sequence " + discStem());
    EXPECT_EQ(rec->m_moviePath, discStem() + ".mve");
    EXPECT_EQ(rec->m_startTime, clock);
    recordUntilFull();
    view.OnStop();

    EXPECT_FALSE(rec->IsRecording());
    EXPECT_EQ(
        moviesAndDocumentsUnder(recordings),
        (std::vector<std::string>{"subj" + discStamp(clock) + ".dvt", "subj" + discStamp(clock) + ".mve"}));
    EXPECT_EQ(rec->GetTitle(), discStem() + ".dvt");
    EXPECT_EQ(rec->GetPathName(), discStem() + ".dvt");
    EXPECT_FALSE(rec->IsModified());
    EXPECT_EQ(script.beeps, 2); // start and stop
    EXPECT_NE(rec->m_notes.find("fps=30.00"), std::string::npos) << rec->m_notes;
    EXPECT_EQ(rec->Movie()->currentFrame(), 0);

    // Read back as any video sequence.
    InContext<CDynaCapDoc> back;
    ASSERT_TRUE(back.OnOpenDocument(discStem() + ".dvt"));
    EXPECT_EQ(back.m_moviePath, discStem() + ".mve");
    EXPECT_EQ(back.m_frameCount, 4);
    EXPECT_EQ(back.m_skip, 1);
    EXPECT_DOUBLE_EQ(back.m_fps, grabber().fgGetCaptureFps());
    EXPECT_EQ(back.m_frameInterval, 33);
    EXPECT_DOUBLE_EQ(back.magx, 0.5);
    EXPECT_DOUBLE_EQ(back.magy, 0.75);
    expectCameraFrames(*back.Movie(), 4, CRect(left, top, left + 40, top + 20),
                       4); // every second camera frame
}

TEST_F(RecordingTest, ARecordingIntoMemoryKeepsTheNewestFramesUntilStoppedAndSavesNothing) {
    context.record.direct2disc = 0;
    setSequence(3, 0, 1); // a loop of 3 frames
    ZZcytoDoc* rec = openRecording();
    ASSERT_NE(rec, nullptr);
    rec->StartRecording();
    ASSERT_TRUE(rec->IsRecording());
    EXPECT_EQ(rec->GetTitle(), "Recording Video Sequence ");
    recordFrames(5);
    EXPECT_TRUE(grabber().fgCheckRecordError()) << "a loop never fills";
    rec->StartRecording(); // Record sequence again stops

    EXPECT_FALSE(rec->IsRecording());
    EXPECT_FALSE(grabber().fgIsRecording());
    EXPECT_EQ(rec->GetTitle(), "Recorded Video Sequence ");
    EXPECT_EQ(rec->GetPathName(), "");
    EXPECT_EQ(moviesAndDocumentsUnder(recordings), std::vector<std::string>{});
    ASSERT_EQ(rec->Movie()->mode(), MOVIE_MEMORY);
    expectCameraFrames(*rec->Movie(), 3, CRect(0, 0, 96, 64), 2);
    EXPECT_EQ(rec->Movie()->frameRecord(0)->fieldnumber, 6) << "oldest first: camera frames 3 to 5";
    EXPECT_TRUE(rec->IsModified()) << "frames only memory holds";

    // A new recording over them asks first; Cancel keeps them.
    script.answers.push_back(IDCANCEL);
    rec->StartRecording();
    EXPECT_FALSE(rec->IsRecording());
    EXPECT_EQ(rec->Movie()->frameCount(), 3);
    EXPECT_TRUE(script.shown("Save changes to"));
}

// The mended fault: a start that did not reach the camera left the document recording, and
// Stop then saved a ".dvt" naming a movie that was never written.
TEST_F(RecordingTest, AFailedStartLeavesNothingRecordingAndNothingToSave) {
    struct Case {
        const char* name;
        uint8_t compress;
    };
    for (const Case& c : {Case{"movie file", 0}, Case{"compressed movie", 1}}) {
        SCOPED_TRACE(c.name);
        context.compressVideoOutput = c.compress != 0;
        context.record.recorddir = dir.file("no such folder");
        ZZcytoDoc* rec = openRecording();
        ASSERT_NE(rec, nullptr);
        rec->SetTitle("before");
        script.messages.clear();
        script.beeps = 0;
        rec->StartRecording();

        EXPECT_EQ(script.lastMessage(), "failed to start recording!");
        EXPECT_FALSE(rec->IsRecording());
        EXPECT_FALSE(grabber().fgIsRecording());
        EXPECT_EQ(rec->m_moviePath, "");
        EXPECT_EQ(rec->GetTitle(), "before");
        EXPECT_EQ(script.beeps, 0);
        // Stop (the next Record sequence or the live view's) finds nothing to finish.
        view.OnStop();
        EXPECT_EQ(rec->GetPathName(), "");
        EXPECT_EQ(moviesAndDocumentsUnder(dir.path()), std::vector<std::string>{});

        // With a folder to record into, Record sequence starts rather than stops.
        context.record.recorddir = recordings;
        rec->StartRecording();
        EXPECT_TRUE(rec->IsRecording());
        recordFrames(1);
        rec->StopRecording();
        EXPECT_EQ(moviesAndDocumentsUnder(dir.path()).size(), 2u) << "movie and document";
        rec->OnCloseDocument();
        std::filesystem::remove_all(recordings);
        std::filesystem::create_directory(recordings);
    }
}

// A camera that will not stream starts no recording: said once, nothing left recording or
// written.
TEST_F(RecordingTest, ACameraThatWillNotStreamStartsNoRecording) {
    library.startRefusal = camera::kError;
    ZZcytoDoc* rec = openRecording();
    ASSERT_NE(rec, nullptr);
    script.messages.clear();
    rec->SetTitle("before");
    rec->StartRecording();
    // Told once, by the live window as the camera would not start.
    ASSERT_EQ(script.messages.size(), 1u) << script.lastMessage();
    EXPECT_NE(script.lastMessage().find("did not start streaming"), std::string::npos)
        << script.lastMessage();
    EXPECT_FALSE(rec->IsRecording());
    EXPECT_EQ(rec->GetTitle(), "before");
    EXPECT_FALSE(grabber().fgIsRecording());
    EXPECT_FALSE(grabber().fgIsGrabbing());
    EXPECT_EQ(moviesAndDocumentsUnder(dir.path()), std::vector<std::string>{});

    library.startRefusal = camera::kOk;
    rec->StartRecording();
    EXPECT_TRUE(rec->IsRecording());
    recordFrames(1);
    rec->StopRecording();
    EXPECT_EQ(moviesAndDocumentsUnder(dir.path()).size(), 2u) << "movie and document";
}

TEST_F(RecordingTest, TwoRecordingsWithinOneSecondKeepBothMovies) {
    ZZcytoDoc* rec = recordTwoFrames();
    ASSERT_NE(rec, nullptr);
    std::vector<uint8_t> first(rec->Movie()->setCurrentFrame(0)->row(0),
                               rec->Movie()->setCurrentFrame(0)->row(0) + 96);
    rec->StartRecording();
    recordUntilFull();
    rec->StopRecording();

    const std::string stem = "subj" + discStamp(clock);
    EXPECT_EQ(moviesAndDocumentsUnder(recordings),
              (std::vector<std::string>{stem + ".dvt", stem + ".mve", stem + "_1.dvt", stem + "_1.mve"}));
    InContext<CDynaCapDoc> back;
    ASSERT_TRUE(back.OnOpenDocument(recorded(stem + ".dvt")));
    ASSERT_EQ(back.Movie()->frameCount(), 2);
    const CZZimage* frame = back.Movie()->setCurrentFrame(0);
    EXPECT_EQ(std::vector<uint8_t>(frame->row(0), frame->row(0) + 96), first);
}

// A recording processed and not saved, then Record sequence again in its window: the
// processed frames are offered for saving like any unsaved ones. Cancel keeps the window as
// it was; No gives up their working copy; Yes keeps it as the saved recording's movie.
TEST_F(RecordingTest, RecordingAgainOffersAProcessedRecordingForSaving) {
    theProfile.WriteString("directories", "tempdir", dir.path().c_str());
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        int answer; // to "Save changes to ...?"
        bool records;
        Names left; // in the recordings folder once the window closed, after stem
    };
    const Case cases[] = {
        {"Cancel", IDCANCEL, false, {".dvt", ".mve"}},
        {"No", IDNO, true, {".dvt", ".mve", "_1.dvt", "_1.mve"}},
        {"Yes", IDYES, true, {".dvt", ".mve", "A.mve", "_1.dvt", "_1.mve"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZZcytoDoc* rec = recordTwoFrames();
        ASSERT_NE(rec, nullptr);
        const std::string stem = discStem();
        const std::string copy = stem + "A.mve";
        ASSERT_FALSE(rec->IsModified());
        const uint8_t recorded = rec->Movie()->setCurrentFrame(1)->row(0)[5];
        ASSERT_TRUE(rec->OnCmdMsg(ID_EDIT_NEGATIVE, nullptr));
        ASSERT_EQ(rec->m_moviePath, copy);
        ASSERT_TRUE(rec->IsModified());
        script.messages.clear();
        script.answers.push_back(c.answer);
        rec->StartRecording();
        EXPECT_TRUE(script.shown("Save changes to " + stem + ".dvt?"));
        EXPECT_EQ(rec->IsRecording(), c.records);
        EXPECT_EQ(IsRegularFile(copy), c.answer != IDNO);
        if (c.records) {
            recordUntilFull();
            rec->StopRecording();
            EXPECT_FALSE(rec->IsModified()) << "the new recording is saved";
        } else {
            EXPECT_EQ(rec->m_moviePath, copy);
            EXPECT_TRUE(rec->IsModified());
            EXPECT_EQ(rec->Movie()->frameCount(), 2);
        }
        rec->OnCloseDocument();
        Names left;
        for (const std::string& end : c.left)
            left.push_back("subj" + discStamp(clock) + end);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(moviesAndDocumentsUnder(recordings), left);
        if (c.answer == IDYES) {
            InContext<CDynaCapDoc> back;
            ASSERT_TRUE(back.OnOpenDocument(stem + ".dvt"));
            EXPECT_EQ(back.m_moviePath, copy);
            EXPECT_EQ(back.Movie()->setCurrentFrame(1)->row(0)[5], 255 - recorded);
        }
        script.discardPending();
        std::filesystem::remove_all(recordings);
        std::filesystem::create_directory(recordings);
    }
}

// Two programs on one data folder (two workstations on a shared one) starting a recording in
// the same second: a compressed movie reaches its name only when its recording ends, yet the
// second recording takes another stem, so neither movie nor document replaces the other.
TEST_F(RecordingTest, TwoProgramsRecordingInTheSameSecondKeepBothRecordings) {
    // The other program: a context of its own with its live document, camera and recording.
    struct Program {
        AppContext context;
        CDocTemplate live{10005, "\nVideo\n\nFrozen Video (*.vt1)\n.vt1\n\n", RUNTIME_CLASS(ZBasicfgDoc)};
        CDocTemplate cyto{10021, "\nVideo\n\nVideos (*.dvt)\n.dvt\n\n", RUNTIME_CLASS(ZZcytoDoc)};
        LiveViewDouble view;
        ZBasicfgDoc* doc = nullptr;
        ZZcytoDoc* rec = nullptr;
        ~Program() {
            if (rec != nullptr) rec->OnCloseDocument();
            if (doc != nullptr) doc->OnCloseDocument();
        }
    };
    auto fill = [](CFrameGrabber& grabber) {
        int k = 0;
        while (grabber.fgCheckRecordError() && ++k < 10000)
            grabber.fgWaitFrame();
        ASSERT_LT(k, 10000) << "the recording never filled";
    };
    const struct {
        const char* movie;
        bool compress;
    } cases[] = {{".avi", true}, {".mve", false}};
    setSequence(2, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie);
        Program other;
        other.context.record = context.record; // its settings name the same folder and base name
        other.live.setContext(&other.context);
        other.cyto.setContext(&other.context);
        other.doc = dynamic_cast<ZBasicfgDoc*>(other.live.OpenDocumentFile(std::string()));
        ASSERT_NE(other.doc, nullptr);
        ASSERT_TRUE(other.doc->grabber().fginit());
        other.doc->AddView(&other.view);
        other.context.liveView = &other.view;
        other.rec = dynamic_cast<ZZcytoDoc*>(other.cyto.OpenDocumentFile(std::string()));
        ASSERT_NE(other.rec, nullptr);
        other.rec->setClock([this] { return clock; });
        ZZcytoDoc* rec = openRecording();
        ASSERT_NE(rec, nullptr);
        context.compressVideoOutput = other.context.compressVideoOutput = c.compress;

        rec->StartRecording();
        other.rec->StartRecording();
        ASSERT_TRUE(rec->IsRecording());
        ASSERT_TRUE(other.rec->IsRecording());
        fill(grabber());
        fill(other.doc->grabber());
        rec->StopRecording();
        other.rec->StopRecording();

        const std::string stem = "subj" + discStamp(clock);
        std::vector<std::string> both{stem + ".dvt", stem + c.movie, stem + "_1.dvt", stem + "_1" + c.movie};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(moviesAndDocumentsUnder(recordings), both);
        for (auto [recording, saved] : {std::pair{rec, stem}, std::pair{other.rec, stem + "_1"}}) {
            SCOPED_TRACE(saved);
            EXPECT_EQ(recording->GetPathName(), recorded(saved + ".dvt"));
            InContext<CDynaCapDoc> back;
            ASSERT_TRUE(back.OnOpenDocument(recorded(saved + ".dvt")));
            EXPECT_EQ(back.m_moviePath, recorded(saved + c.movie));
            EXPECT_EQ(back.Movie()->frameCount(), 2);
        }
        rec->OnCloseDocument();
        std::filesystem::remove_all(recordings);
        std::filesystem::create_directory(recordings);
    }
}

// Without a name on the recording bar (and no subject) the movie's name begins with a word,
// not with the time's "-".
TEST_F(RecordingTest, WithoutANameTheMovieNameBeginsWithAWord) {
    context.record.basename.clear();
    ASSERT_NE(recordTwoFrames(), nullptr);
    const std::string stem = "recording" + discStamp(clock);
    EXPECT_EQ(moviesAndDocumentsUnder(recordings), (std::vector<std::string>{stem + ".dvt", stem + ".mve"}));
}

TEST_F(RecordingTest, NothingRecordsWithoutTheLiveWindow) {
    context.liveView = nullptr;
    ZZcytoDoc* rec = openRecording();
    ASSERT_NE(rec, nullptr);
    rec->StartRecording();
    EXPECT_FALSE(rec->IsRecording());
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(view.starts, 0);
}

TEST_F(RecordingTest, ANewDocumentTakesTheSequenceSettingsItCanUse) {
    struct Case {
        const char* name;
        std::optional<SequenceSettings> stored;
        int frames, skip;
        bool continuous;
    };
    const Case cases[] = {
        {"none stored", std::nullopt, 150, 0, true},
        {"stored", SequenceSettings{30, 2, 0}, 30, 2, false},
        {"unusable", SequenceSettings{0, -1, 1}, 150, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) saveSettings(sequenceSettingsTable(), *c.stored);
        ZZcytoDoc* rec = openRecording();
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->m_frameCount, c.frames);
        EXPECT_EQ(rec->m_skip, c.skip);
        EXPECT_EQ(rec->Movie()->continuous(), c.continuous);
        EXPECT_DOUBLE_EQ(rec->m_fps, grabber().fgGetFps()); // what the camera makes of 30
        EXPECT_EQ(rec->m_frameInterval, 33);
        rec->OnCloseDocument();
    }
}

TEST_F(RecordingTest, OneRecordingDocumentAtATime) {
    ZZcytoDoc* rec = openRecording();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(cyto.OpenDocumentFile(std::string()), nullptr);
    EXPECT_EQ(context.recordingDoc, rec);
    EXPECT_FALSE(rec->OnOpenDocument(dir.write("x.dvt", "anything")));

    // File/Import is not on a recording document's route, so it shows greyed there; a video
    // document imports its movie with it.
    CCmdUI probe(ID_FILE_IMPORT);
    probe.m_bProbe = true;
    EXPECT_FALSE(rec->OnCmdMsg(ID_FILE_IMPORT, &probe));
    InContext<CDynaCapDoc> video;
    CCmdUI videoProbe(ID_FILE_IMPORT);
    videoProbe.m_bProbe = true;
    EXPECT_TRUE(video.OnCmdMsg(ID_FILE_IMPORT, &videoProbe));

    rec->m_firstSelected = 3;
    rec->m_lastSelected = 9;
    rec->OnCloseDocument();
    EXPECT_EQ(context.recordingDoc, nullptr);
    CytoRangeSettings range;
    loadSettings(cytoRangeSettingsTable(), range);
    EXPECT_EQ(range, (CytoRangeSettings{3, 9}));
    EXPECT_NE(openRecording(), nullptr) << "the next Record sequence makes a new one";
}

TEST_F(RecordingTest, ClosingDuringARecordingToDiscSavesIt) {
    setSequence(50, 0, 0);
    ZZcytoDoc* rec = openRecording();
    ASSERT_NE(rec, nullptr);
    rec->StartRecording();
    recordFrames(3);
    rec->OnCloseDocument();
    EXPECT_FALSE(grabber().fgIsRecording());
    InContext<CDynaCapDoc> back;
    ASSERT_TRUE(back.OnOpenDocument(discStem() + ".dvt"));
    EXPECT_EQ(back.Movie()->frameCount(), 3);
}

// A disc that fills while the camera records: the recording stops itself, and the whole
// frames that reached the disc stay a movie its ".dvt" opens, with a message saying so.
TEST_F(RecordingTest, ARecordingCutShortByAFullDiscKeepsTheFramesThatReachedIt) {
    struct Case {
        const char* name;
        uint8_t compress;
        rlim_t limit;
        const char* movie;
    };
    const int frames = 400;
    for (const Case& c : {Case{"movie file", 0, 1200000, ".mve"}, Case{"H.264", 1, 16000, ".avi"}}) {
        SCOPED_TRACE(c.name);
        context.compressVideoOutput = c.compress != 0;
        setSequence(frames, 0, 0);
        ZZcytoDoc* rec = openRecording();
        ASSERT_NE(rec, nullptr);
        script.messages.clear();
        {
            ScopedFileSizeLimit full(c.limit);
            rec->StartRecording();
            EXPECT_TRUE(rec->IsRecording());
            recordUntilFull();
            view.OnStop();
        }
        EXPECT_FALSE(rec->IsRecording());
        const std::string dvt = discStem() + ".dvt", movie = discStem() + c.movie;
        EXPECT_EQ(rec->GetPathName(), dvt);
        EXPECT_LE(std::filesystem::file_size(movie), c.limit);

        InContext<CDynaCapDoc> back;
        ASSERT_TRUE(back.OnOpenDocument(dvt));
        const int kept = back.Movie()->frameCount();
        EXPECT_GE(kept, 1);
        EXPECT_LT(kept, frames);
        if (c.compress == 0) expectCameraFrames(*back.Movie(), kept, CRect(0, 0, 96, 64), 2);
        for (int i : {kept - 1, 0})
            EXPECT_NE(back.Movie()->setCurrentFrame(i), nullptr) << "frame " << i;
        EXPECT_TRUE(script.shown("The recording was cut short by a full disc.\nThe " + std::to_string(kept) +
                                 " frames recorded before it are kept in " + dvt + "."))
            << script.lastMessage();
        rec->OnCloseDocument();
        std::filesystem::remove_all(recordings);
        std::filesystem::create_directory(recordings);
    }
}

// Record sequence on a full disc leaves no empty movie behind: the disc is full before the
// movie's header, or before its first whole frame.
// Frames the disc could not keep up with are kept in the recording's notes, which its file
// keeps: opened again, it says how many it lost. A recording that kept up says nothing.
TEST_F(RecordingTest, ARecordingThatLostFramesSaysSoWhenOpenedAgain) {
    ZZcytoDoc* rec = recordTwoFrames();
    ASSERT_NE(rec, nullptr);
    const std::string dvt = discStem() + ".dvt";
    ASSERT_EQ(rec->GetPathName(), dvt);
    EXPECT_EQ(LostFramesInNotes(rec->m_notes), 0);
    {
        InContext<CDynaCapDoc> back;
        ASSERT_TRUE(back.OnOpenDocument(dvt));
        EXPECT_FALSE(log.contains("frames lost while recording"));
    }
    // What the stop writes when the writer lost frames.
    rec->m_notes += LostFramesNote(41);
    ASSERT_TRUE(rec->OnSaveDocument(dvt));
    rec->OnCloseDocument();
    InContext<CDynaCapDoc> back;
    ASSERT_TRUE(back.OnOpenDocument(dvt));
    EXPECT_EQ(LostFramesInNotes(back.m_notes), 41);
    EXPECT_TRUE(
        log.contains("video " + dvt +
                     ": 41 frames lost while recording: the disc did not keep up, so the frames are not "
                     "evenly spaced in time"));
}

TEST(LostFrames, TheNotesLineCarriesTheCount) {
    EXPECT_EQ(LostFramesInNotes(LostFramesNote(41)), 41);
    EXPECT_EQ(LostFramesInNotes("Captured\r\nfps=25\r\n" + LostFramesNote(7) + "user text\r\n"), 7);
    EXPECT_EQ(LostFramesInNotes(""), 0);
    // Words of a user's note that merely look like it are no count.
    EXPECT_EQ(LostFramesInNotes("some frames lost while recording: the disc did not keep up"), 0);
    EXPECT_EQ(LostFramesText("nothing lost"), "");
}

TEST_F(RecordingTest, RecordingOntoAFullDiscLeavesNoEmptyMovie) {
    struct Case {
        const char* name;
        bool fullAtStart;
        const char* told;
    };
    const Case cases[] = {
        {"no room for the header", true, "failed to start recording!"},
        {"no room for a frame", false, "The recording was cut short by a full disc.\nNo frame was recorded."},
    };
    setSequence(50, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZZcytoDoc* rec = openRecording();
        ASSERT_NE(rec, nullptr);
        script.messages.clear();
        if (c.fullAtStart) {
            ScopedFileSizeLimit full(0);
            rec->StartRecording();
        } else {
            // The header is on disc; the one frame waits in the buffer while the disc fills.
            rec->StartRecording();
            EXPECT_TRUE(rec->IsRecording());
            recordFrames(1);
            ScopedFileSizeLimit full(0);
            rec->StopRecording();
        }
        EXPECT_FALSE(rec->IsRecording());
        EXPECT_FALSE(grabber().fgIsRecording());
        EXPECT_EQ(script.lastMessage(), c.told);
        EXPECT_EQ(moviesAndDocumentsUnder(recordings), std::vector<std::string>{});
        EXPECT_EQ(rec->m_moviePath, "");
        rec->OnCloseDocument();
    }
}

TEST_F(RecordingTest, ImageSequenceSettingsShowTheRecordingAndStoreWhatIsTaken) {
    doc->m_roi = CRect(10, 10, 40, 30);
    context.record.recorddir = "/old";
    ZZcytoDoc* rec = openRecording();
    ASSERT_NE(rec, nullptr);
    script.answerDialog<CImageSequenceDlg>([this](CImageSequenceDlg& d) {
        EXPECT_EQ(d.m_frames, 150);
        EXPECT_EQ(d.m_skip, 0);
        EXPECT_TRUE(d.m_loop);
        EXPECT_TRUE(d.m_direct2disc);
        EXPECT_EQ(d.m_folder, "/old");
        EXPECT_EQ(d.m_baseName, "subj");
        EXPECT_EQ(d.m_source, CRect(10, 10, 40, 30));
        EXPECT_EQ(d.m_frameRate, int(grabber().fgGetFps()));
        EXPECT_EQ(d.m_duration, 5); // 150 frames at 29.99 a second
        d.m_frames = 20;
        d.m_skip = 3;
        d.m_loop = false;
        d.m_direct2disc = false;
        d.m_folder = "/new";
        d.m_baseName = "nail";
    });
    rec->OnImageSequenceSettings();

    EXPECT_EQ(rec->m_frameCount, 20);
    EXPECT_EQ(rec->m_skip, 3);
    EXPECT_FALSE(rec->Movie()->continuous());
    EXPECT_TRUE(rec->IsModified());
    EXPECT_EQ(context.record, (RecordSettings{"/new", "nail", 0, 0}));
    SequenceSettings stored;
    loadSettings(sequenceSettingsTable(), stored);
    EXPECT_EQ(stored, (SequenceSettings{20, 3, 0}));
    RecordSettings storedRecord;
    loadSettings(recordSettingsTable(), storedRecord);
    EXPECT_EQ(storedRecord, (RecordSettings{"/new", "nail", 0, 0}));

    // Cancel takes nothing.
    script.cancelDialog<CImageSequenceDlg>();
    rec->OnImageSequenceSettings();
    EXPECT_EQ(rec->m_frameCount, 20);

    // While recording, the settings end the recording first (saved, as it goes to disc).
    context.record = RecordSettings{recordings, "subj", 1, 0};
    rec->SetModifiedFlag(false);
    rec->StartRecording();
    recordFrames(2);
    script.cancelDialog<CImageSequenceDlg>();
    rec->OnImageSequenceSettings();
    EXPECT_FALSE(rec->IsRecording());
    EXPECT_EQ(moviesAndDocumentsUnder(recordings).size(), 2u);
}

TEST(ImageSequenceDlg, DurationFramesAndTextsFollowEachOther) {
    struct Case {
        int frames, skip, rate;
        int duration;   // computed
        int framesBack; // from that duration
    };
    const Case cases[] = {
        {150, 1, 25, 12, 150}, // 299 camera frames: 11.96 s
        {1, 0, 25, 0, 0},      // one frame takes 0.04 s
        {13, 0, 25, 1, 25},    // 0.52 s rounds up
        {10, 0, 0, 10, 10},    // a camera under one frame a second counts as one
        {2, 99, 1, 101, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frames << " frames, skip " << c.skip << ", rate " << c.rate);
        CImageSequenceDlg d;
        d.m_frames = c.frames;
        d.m_skip = c.skip;
        d.m_frameRate = c.rate;
        d.computeDuration();
        EXPECT_EQ(d.m_duration, c.duration);
        d.framesFromDuration();
        EXPECT_EQ(d.m_frames, c.framesBack);
    }

    CImageSequenceDlg d;
    d.m_frames = 150;
    d.m_skip = 1;
    d.m_frameRate = 25;
    d.m_source = CRect(0, 0, 300, 200);
    EXPECT_EQ(d.sizeText(), "300 x 200 pixels");
    EXPECT_EQ(d.memoryText(), "8789.1 kbytes");
    EXPECT_EQ(d.rateText(), "734.9 kb/s");
    d.m_direct2disc = false;
    EXPECT_FALSE(d.folderEnabled());
}

TEST(ImageSequenceDlg, RefusesCountsNoRecordingTakes) {
    for (auto [frames, skip] : std::initializer_list<std::pair<int, int>>{
             {0, 0}, {-5, 0}, {CImageSequenceDlg::kMaxFrames + 1, 0}, {10, -1}}) {
        CImageSequenceDlg d;
        d.m_frames = frames;
        d.m_skip = skip;
        EXPECT_TRUE(d.validate().has_value()) << frames << " " << skip;
        // A skip of -1 must not reach a division.
        d.m_duration = 5;
        d.framesFromDuration();
    }
    CImageSequenceDlg ok;
    EXPECT_FALSE(ok.validate().has_value());
}

} // namespace
