// The live-video document over the synthetic camera: names after the base name and the
// time, timed series, capture stamps, saves into the recording folder and the
// examination, refused names and failures, and the message to the cooperating program.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "imagecore/Movie.h"
#include "imagedoc/GrabSizeDlg.h"
#include "imagedoc/TimedSavesDlg.h"
#include "imagedoc/ZBasicfgDoc.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "shell/AppContext.h"
#include "shell/DbStatement.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "support/DocTemplateStrings.h"
#include "support/FrameSinkDouble.h"
#include "support/IpcTestSupport.h"
#include "support/LiveDocFixture.h"
#include "support/SpecialFiles.h"

namespace {

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A live document on a small synthetic camera, the camera open.
class LiveDoc : public LiveDocFixture {
protected:
    void SetUp() override {
        prepareCamera();
        openDocument();
        ASSERT_TRUE(grabber().fginit());
    }
    void startLive() {
        doc->StartLive();
        ASSERT_TRUE(grabber().fgIsGrabbing());
        nextFrame();
    }
    // The saved document, read back as an image document.
    std::unique_ptr<ZBasicDoc> reread(const std::string& stem) {
        auto image = std::make_unique<InContext<ZBasicDoc>>(context);
        EXPECT_TRUE(image->OnOpenDocument(recorded(stem + ".vt1"))) << stem;
        return image;
    }
};

TEST_F(LiveDoc, TimedNamesAreTheBaseNameAndTheTimeInTheRecordingFolder) {
    startLive();
    const struct {
        const char* basename;
        std::string stem;
    } cases[] = {
        {"nail", "nail" + stamp(clock)},
        // No base name and no subject: a word, so the name does not begin with the time's "-",
        // which shell tools take for an option.
        {"", "image" + stamp(clock + 1)},
        {"--x", "x" + stamp(clock + 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        context.record.basename = c.basename;
        ASSERT_TRUE(doc->DoTimedSave(nullptr));
        EXPECT_EQ(doc->m_timedBaseName, c.stem);
        EXPECT_TRUE(savedWithImage(c.stem + "_000"));
        EXPECT_TRUE(log.contains("ZBasicfgDoc::DoTimedSave=" + c.stem + "_000\n"));
        ++clock;
    }
    EXPECT_EQ(script.beeps, 3);
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(LiveDoc, TwoSavesWithinOneSecondKeepBothFiles) {
    startLive();
    const std::string stem = "nail" + stamp(clock);
    ASSERT_TRUE(doc->DoTimedSave(nullptr));
    const std::optional<std::string> first = dir.read("rec/" + stem + "_000.bmp");
    ASSERT_TRUE(first);
    nextFrame();
    ASSERT_TRUE(doc->DoTimedSave(nullptr));
    // The second series gets a stem of its own, so its later images cannot collide either.
    EXPECT_EQ(doc->m_timedBaseName, stem + "-1");
    EXPECT_TRUE(savedWithImage(stem + "-1_000"));
    EXPECT_EQ(dir.read("rec/" + stem + "_000.bmp"), first);

    // A name given twice: the second file takes the next free one.
    ASSERT_TRUE(doc->SaveMarkerImage("mark"));
    ASSERT_TRUE(doc->SaveMarkerImage("mark"));
    EXPECT_TRUE(savedWithImage("mark"));
    EXPECT_TRUE(savedWithImage("mark-1"));
    EXPECT_TRUE(log.contains("mark is taken, saved as mark-1"));
    EXPECT_EQ(filesIn(recordings).size(), 8u);
}

TEST_F(LiveDoc, ATimedSeriesKeepsTheStemOfItsFirstImage) {
    startLive();
    const std::time_t start = clock;
    ASSERT_TRUE(doc->SaveMarkerImage(nullptr));
    for (int number = 1; number < 3; ++number) {
        clock += 2;
        nextFrame();
        ASSERT_TRUE(doc->saveSeriesImage(number));
    }
    const std::string stem = "nail" + stamp(start);
    EXPECT_EQ(filesIn(recordings),
              (std::vector<std::string>{stem + "_000.bmp", stem + "_000.vt1", stem + "_001.bmp",
                                        stem + "_001.vt1", stem + "_002.bmp", stem + "_002.vt1"}));
    // Each image of the series carries the time it was taken, once.
    for (int number = 0; number < 3; ++number) {
        SCOPED_TRACE(number);
        const std::string name = stem + "_00" + std::to_string(number);
        std::unique_ptr<ZBasicDoc> image = reread(name);
        EXPECT_EQ(image->m_captureTime, int32_t(start + 2 * number));
        EXPECT_EQ(occurrences(image->m_notes, "Captured "), 1);
        EXPECT_EQ(image->m_notes.rfind("Marker Image", 0) == 0, number == 0);
        EXPECT_TRUE(image->m_notes.find("\r\nflash=500\r\n") != std::string::npos) << image->m_notes;
    }
    // After each live save the document starts over.
    EXPECT_EQ(doc->m_captureTime, 0);
    EXPECT_TRUE(doc->m_notes.empty());
    EXPECT_EQ(script.beeps, 3);
}

TEST_F(LiveDoc, ASaveWhileFrozenGetsNoNewCaptureStamp) {
    startLive();
    nextFrame();
    const std::time_t frozenAt = clock;
    doc->Freeze();
    EXPECT_FALSE(grabber().fgIsGrabbing());
    EXPECT_EQ(doc->GetTitle(), "Frozen Video Input");
    EXPECT_EQ(doc->m_captureTime, int32_t(frozenAt));
    ASSERT_EQ(doc->GetImage(), doc->m_image.get());
    // The frozen frame is the camera's last one.
    const CZZimage* live = grabber().fgGetImage();
    EXPECT_EQ(doc->GetImage()->row(20)[30], live->row(20)[30]);

    clock += 100;
    ASSERT_TRUE(doc->DoTimedSave("frozen"));
    std::unique_ptr<ZBasicDoc> image = reread("frozen");
    EXPECT_EQ(image->m_captureTime, int32_t(frozenAt));
    EXPECT_EQ(occurrences(image->m_notes, "Captured "), 1);
    EXPECT_EQ(occurrences(image->m_notes, "flash="), 1);
    ASSERT_NE(image->GetImage(), nullptr);
    EXPECT_EQ(image->GetImage()->row(20)[30], live->row(20)[30]);
}

// A camera that opened but will not stream is said, once, and the window is not titled live
// nor loses what describes its picture; a later start that the camera takes is live again.
TEST_F(LiveDoc, ACameraThatWillNotStreamIsSaidAndTheWindowIsNotLive) {
    library.startRefusal = camera::kError;
    script.messages.clear();
    doc->m_notes = "the frozen picture's notes";
    doc->m_captureTime = 1234;
    EXPECT_FALSE(doc->StartLive());
    EXPECT_FALSE(grabber().fgIsGrabbing());
    // The picture shown keeps what describes it, for a save after all.
    EXPECT_EQ(doc->m_notes, "the frozen picture's notes");
    EXPECT_EQ(doc->m_captureTime, 1234);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_NE(script.lastMessage().find("did not start streaming"), std::string::npos)
        << script.lastMessage();
    EXPECT_EQ(doc->GetTitle(), LoadStringText(11033)) << "frozen video input";
    EXPECT_TRUE(log.contains("did not start streaming"));

    library.startRefusal = camera::kOk;
    startLive();
    EXPECT_EQ(doc->GetTitle(), LoadStringText(11050)) << "live video input";
    EXPECT_EQ(script.messages.size(), 1u);
}

// The live time counts from the live start; a start while the camera grabs already (a
// recording's) goes on with it, as the display did, so the time readout does not go back.
TEST_F(LiveDoc, AStartWhileGrabbingKeepsTheLiveStartTime) {
    std::time_t now = 1000;
    doc->setClock([&now] { return now; });
    startLive();
    EXPECT_EQ(doc->m_liveStartTime, 1000);
    now = 1042;
    doc->StartLive();
    EXPECT_EQ(doc->m_liveStartTime, 1000);
    doc->Freeze();
    grabber().fgterm();
    ASSERT_TRUE(grabber().fginit());
    now = 1100;
    doc->StartLive();
    EXPECT_EQ(doc->m_liveStartTime, 1100) << "a start after a stop counts from there";
}

// While the camera grabs the document shows the frame its driver handed it, the one every
// other subscriber gets; frozen, or before the first frame, it shows its own image. While the
// document exists its driver is its context's and the movies' camera.
TEST_F(LiveDoc, ShowsTheFrameItIsHandedAndIsTheProgramsCameraWhileItExists) {
    ASSERT_NE(context.cameraDriver, nullptr);
    ASSERT_NE(context.movieCamera(), nullptr);
    {
        FrameSinkDouble other(grabber());
        doc->StartLive();
        EXPECT_TRUE(context.cameraDriver->fgIsGrabbing());
        EXPECT_EQ(doc->GetImage(), doc->m_image.get()) << "no frame yet";
        for (int n = 1; n <= 2; ++n) {
            nextFrame();
            ASSERT_EQ(other.frames.size(), size_t(n));
            EXPECT_EQ(doc->GetImage(), other.frames.back());
            EXPECT_EQ(doc->GetImage()->fieldNumber(), 2 * n);
        }
        doc->Freeze();
        EXPECT_EQ(doc->GetImage(), doc->m_image.get());
        EXPECT_EQ(doc->GetImage()->row(20)[30], other.frames.back()->row(20)[30]) << "the frozen frame";
        grabber().fgterm();
        EXPECT_EQ(other.closed, 1);
        // A camera started again shows its own frames, not the closed camera's.
        ASSERT_TRUE(grabber().fginit());
        doc->StartLive();
        EXPECT_EQ(doc->GetImage(), doc->m_image.get());
        nextFrame();
        EXPECT_EQ(doc->GetImage(), other.frames.back());
        EXPECT_EQ(doc->GetImage(), grabber().fgGetImage());
    }
    doc->OnCloseDocument();
    doc = nullptr;
    EXPECT_EQ(context.cameraDriver, nullptr);
    EXPECT_EQ(context.movieCamera(), nullptr);
}

// A movie the camera records into when the live document goes keeps the frames it has, and
// stopping or closing it afterwards reaches nothing of the camera that went with the document.
TEST_F(LiveDoc, AMovieRecordingWhenTheDocumentGoesKeepsItsFramesAndLetsGoOfTheCamera) {
    startLive();
    CZZMovie movie;
    ASSERT_TRUE(movie.Record(4, "", 0, 0, 0, 32, 16, context.movieCamera(), true));
    nextFrame();
    nextFrame();
    ASSERT_EQ(movie.frameCount(), 2);
    doc->OnCloseDocument();
    doc = nullptr;
    movie.stopCapture();
    EXPECT_EQ(movie.mode(), MOVIE_MEMORY);
    EXPECT_EQ(movie.frameCount(), 2);
    movie.closeAll();
    EXPECT_EQ(movie.mode(), MOVIE_CLOSED);
}

TEST_F(LiveDoc, NamesOutsideTheRecordingFolderAreRefused) {
    startLive();
    dir.write("outside.vt1", "kept");
    ASSERT_EQ(::mkdir(dir.file("elsewhere").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(recorded("sub").c_str(), 0755), 0);
    // A link inside the recording folder that leads out of it.
    ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), recorded("away").c_str()), 0);
    const std::string names[] = {"../outside",
                                 "sub/x",
                                 "/tmp/x",
                                 "a\\b",
                                 "..",
                                 "",
                                 recorded("../outside"),
                                 recorded("away/x"),
                                 recorded("sub/x"),
                                 recorded("missing/../x"),
                                 recordings + "/..",
                                 dir.file("elsewhere/x")};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const size_t shown = script.messages.size();
        EXPECT_FALSE(doc->DoTimedSave(name.c_str()));
        EXPECT_TRUE(log.contains("refused \"" + name + "\": not in the recording folder " + recordings));
        ASSERT_EQ(script.messages.size(), shown + 1);
        EXPECT_NE(
            script.lastMessage().find("does not name a file in the recording folder " + recordings + "."),
            std::string::npos)
            << script.lastMessage();
    }
    EXPECT_EQ(filesIn(recordings), (std::vector<std::string>{"away", "sub"}));
    EXPECT_TRUE(filesIn(dir.file("elsewhere")).empty());
    EXPECT_EQ(dir.read("outside.vt1"), std::optional<std::string>("kept"));
    EXPECT_EQ(script.beeps, 0);
}

// Another program names the file by its whole path, as the sending tool always does.
TEST_F(LiveDoc, PathsIntoTheRecordingFolderAreSavedThere) {
    startLive();
    ASSERT_EQ(::symlink(recordings.c_str(), dir.file("link").c_str()), 0);
    const struct {
        std::string name, stem;
    } cases[] = {
        {"bare", "bare"},
        {recorded("whole"), "whole"},
        {recorded("./dotted"), "dotted"},
        {dir.file("rec/../rec/roundabout"), "roundabout"},
        {dir.file("link/linked"), "linked"},
        {recorded("named.vt1"), "named"},
        {recorded("upper.VT1"), "upper"},
        {recorded("dotted.name"), "dotted.name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(doc->DoTimedSave(c.name.c_str()));
        EXPECT_TRUE(savedWithImage(c.stem));
    }
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(LiveDoc, OnlyASuccessfulSaveBeeps) {
    startLive();
    // A recording "folder" that is a file: nothing can be written into it.
    context.record.recorddir = dir.write("notafolder", "");
    EXPECT_FALSE(doc->DoTimedSave("lost"));
    EXPECT_EQ(script.beeps, 0);
    EXPECT_TRUE(log.contains("ZBasicfgDoc::DoTimedSave failed lost.vt1"));
    EXPECT_TRUE(script.shown("could not be saved as")) << script.lastMessage();

    // A save that fails once its names are claimed leaves none of them behind: not when
    // nothing could be written (an image type nothing writes), nor when the image was
    // written but its document was not (notes too long for a nearly full disc).
    context.record.recorddir = recordings;
    const struct {
        const char* what;
        const char* imagetype;
        size_t notes;
    } failures[] = {{"no image", ".xyz", 0}, {"no document", ".bmp", 64 * 1024}};
    for (const auto& c : failures) {
        SCOPED_TRACE(c.what);
        theProfile.WriteString("settings", "imagetype", c.imagetype);
        doc->m_notes = std::string(c.notes, 'n');
        script.messages.clear();
        {
            ScopedFileSizeLimit full(32 * 1024);
            EXPECT_FALSE(doc->DoTimedSave("lost"));
        }
        EXPECT_TRUE(script.shown("could not be saved as")) << script.lastMessage();
        EXPECT_EQ(filesIn(recordings), std::vector<std::string>{});
    }
    EXPECT_EQ(script.beeps, 0);

    theProfile.WriteString("settings", "imagetype", ".bmp");
    EXPECT_TRUE(doc->DoTimedSave("kept"));
    EXPECT_EQ(script.beeps, 1);
    EXPECT_TRUE(savedWithImage("kept"));
}

TEST_F(LiveDoc, SaveAndSaveAsTellTheCooperatingProgram) {
    ipctest::RuntimeDir runtime;
    runtime.makeFolder();
    ipctest::TestListener homepage(runtime.socket("VOLBhomepage"));
    // The template the live document opens a saved file from, in its context.
    struct ImageTemplate {
        AppContext& context;
        CDocTemplate images{IDR_IMAGE, kImageDocString, RUNTIME_CLASS(ZBasicDoc)};
        explicit ImageTemplate(AppContext& c) : context(c) {
            images.setContext(&context);
            context.imageTemplate = &images;
        }
        ~ImageTemplate() { context.imageTemplate = nullptr; }
    } installed{context};
    CDocTemplate& images = installed.images;
    startLive();
    doc->Freeze();

    // No to "Open the new file?" after Save, Yes after Save As.
    const std::pair<unsigned, int> commands[] = {{ID_FILE_SAVE, IDNO}, {ID_FILE_SAVE_AS, IDYES}};
    for (auto [id, answer] : commands) {
        SCOPED_TRACE(id);
        const std::string path = recorded("saved " + std::to_string(id) + ".vt1");
        script.saveFileAnswers.push_back(path);
        script.answers.push_back(answer);
        ASSERT_TRUE(doc->OnCmdMsg(id, nullptr));
        EXPECT_TRUE(IsRegularFile(path));
        EXPECT_EQ(homepage.receive(), "WM_SAVING\t0\t" + path + "\n");
        // The document keeps no name: the next save asks again.
        EXPECT_TRUE(doc->GetPathName().empty());
    }
    EXPECT_EQ(script.saveFileSpecs.size(), 2u);
    EXPECT_EQ(script.lastMessage(), "Open the new file?");
    ASSERT_EQ(images.documents().size(), 1u) << "only the Yes opened a window";
    auto* opened = dynamic_cast<ZBasicDoc*>(images.documents().front());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetPathName(), recorded("saved " + std::to_string(ID_FILE_SAVE_AS) + ".vt1"));
    ASSERT_NE(opened->GetImage(), nullptr);
    EXPECT_EQ(opened->GetImage()->width(), 96);
    opened->OnCloseDocument();
    EXPECT_EQ(doc->m_poster.GetSize(), 2);
    // Each file has its own pixels.
    EXPECT_TRUE(IsRegularFile(recorded("saved " + std::to_string(ID_FILE_SAVE) + ".bmp")));
    EXPECT_TRUE(IsRegularFile(recorded("saved " + std::to_string(ID_FILE_SAVE_AS) + ".bmp")));
}

TEST_F(LiveDoc, TimerSettingsAndTheRoiOutliveTheDocument) {
    script.answerDialog<CTimedSavesDlg>([](CTimedSavesDlg& d) {
        EXPECT_EQ(d.m_count, 0);
        EXPECT_EQ(d.m_interval, 2);
        EXPECT_EQ(d.m_baseName, "nail");
        d.m_count = 3;
        d.m_interval = 5;
    });
    ASSERT_TRUE(doc->OnCmdMsg(ID_SETTINGS_TIMER, nullptr));
    EXPECT_EQ(doc->m_timedCount, 3);
    EXPECT_EQ(doc->m_timedInterval, 5);
    doc->m_roi = CRect(4, 5, 30, 40);
    doc->OnCloseDocument();
    doc = dynamic_cast<ZBasicfgDoc*>(tmpl.OpenDocumentFile(std::string()));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_timedCount, 3);
    EXPECT_EQ(doc->m_timedInterval, 5);
    EXPECT_EQ(doc->m_roi, CRect(4, 5, 30, 40));
    EXPECT_EQ(doc->GetTitle(), "Video");

    // Values no timer can run with are held in range.
    theProfile.WriteInt("fgdoc", "timerint", 0);
    theProfile.WriteInt("fgdoc", "timerN", -4);
    ASSERT_TRUE(doc->OnNewDocument());
    EXPECT_EQ(doc->m_timedInterval, 1);
    EXPECT_EQ(doc->m_timedCount, 0);
}

// A quiet save cuts the ROI out of the frame and the file describes the cut picture, but the
// document is not reloaded: its ROI, its overlays and the frame stay where they were, so
// the next save cuts the same place again.
TEST_F(LiveDoc, EverySaveWithARoiCutsTheSamePlace) {
    const CRect roi(10, 8, 50, 40);
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen" : "live");
        doc->m_roi = roi;
        doc->m_target = CPoint(20, 30);
        startLive();
        if (frozen) doc->Freeze();
        for (int n = 0; n < 2; ++n) {
            if (!frozen) nextFrame();
            const CZZimage* frame = doc->GetImage();
            ASSERT_NE(frame, nullptr);
            const int32_t originX = frame->originX(), originY = frame->originY();
            std::vector<uint8_t> cut;
            for (int y = roi.top; y < roi.bottom; ++y)
                cut.insert(cut.end(), frame->row(y) + roi.left, frame->row(y) + roi.right);
            const std::string name = std::string(frozen ? "frozen" : "live") + std::to_string(n);
            ASSERT_TRUE(doc->SaveMarkerImage(name.c_str()));

            EXPECT_EQ(doc->m_roi, roi);
            EXPECT_EQ(doc->m_target, CPoint(20, 30));
            EXPECT_EQ(doc->GetImage(), frame);
            EXPECT_EQ(frame->originX(), originX);
            EXPECT_EQ(frame->originY(), originY);

            std::unique_ptr<ZBasicDoc> image = reread(name);
            EXPECT_EQ(image->m_roi, CRect(0, 0, roi.Width(), roi.Height()));
            EXPECT_EQ(image->m_target, CPoint(10, 22));
            // A marker save while frozen replaces the notes of the freeze.
            if (!frozen) {
                EXPECT_NE(image->m_notes.find("ROI (10,8)-(50,40)."), std::string::npos) << image->m_notes;
            }
            const CZZimage* saved = image->GetImage();
            ASSERT_NE(saved, nullptr);
            ASSERT_EQ(saved->width(), roi.Width());
            ASSERT_EQ(saved->frameheight(), roi.Height());
            std::vector<uint8_t> pixels;
            for (int y = 0; y < roi.Height(); ++y)
                pixels.insert(pixels.end(), saved->row(y), saved->row(y) + roi.Width());
            EXPECT_EQ(pixels, cut) << name;
        }
    }
}

// Saved into the current examination: its folder, its files and results rows.
class LiveDocExamination : public LiveDoc {
protected:
    void SetUp() override {
        LiveDoc::SetUp();
        openExamination(app, dir, script);
        recordings = dir.path() + "/data/AB_1-left";
        context.record.recorddir = recordings;
    }
    void TearDown() override {
        LiveDoc::TearDown();
        CloseVantrelDatabase(app);
    }
    std::vector<std::string> filedNames() { return ::filedNames(app); }

    CVantrelApp app;
    LentProgram lent{context, app};
};

TEST_F(LiveDocExamination, EverySaveWhileLiveIsANewFileWithItsOwnRow) {
    startLive();
    const std::string stem = "nail" + stamp(clock);
    const CZZimage* live = grabber().fgGetImage();
    const std::vector<uint8_t> frame(live->row(0), live->row(0) + 96 * 64);
    ASSERT_TRUE(doc->SaveMarkerImage(nullptr)); // F4
    nextFrame();
    ++clock;
    ASSERT_TRUE(doc->SaveMarkerImage(nullptr));

    const std::string second = "nail" + stamp(clock);
    EXPECT_EQ(filedNames(), (std::vector<std::string>{stem + "_000.vt1", second + "_000.vt1"}));
    std::unique_ptr<ZBasicDoc> image = reread(stem + "_000");
    EXPECT_EQ(image->m_examId, 12);
    EXPECT_EQ(image->m_subjectId, "AB_1");
    EXPECT_EQ(image->m_saveCount, 1);
    EXPECT_EQ(image->m_captureSource, "ueye-SYN1-Synthetic nailfold");
    ASSERT_NE(image->GetImage(), nullptr);
    ASSERT_EQ(image->GetImage()->width(), 96);
    ASSERT_EQ(image->GetImage()->frameheight(), 64);
    int differ = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            differ += image->GetImage()->row(y)[x] != frame[size_t(y) * 96 + size_t(x)];
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(reread(second + "_000")->m_saveCount, 1);
}

// Two programs on one data folder (two workstations on a shared one) saving live images into
// the same examination folder in the same second: the other program saves while this one is
// between choosing its name and writing it, when this one reads the clock for the capture
// stamp. Every image keeps its own name, and each row names its own file.
TEST_F(LiveDocExamination, TwoProgramsSavingInTheSameSecondKeepEveryImage) {
    startLive();
    AppContext otherContext;
    otherContext.record = context.record; // its settings name the same folder and base name
    CDocTemplate otherTemplate{10005, "\nVideo\n\nFrozen Video (*.vt1)\n.vt1\n\n",
                               RUNTIME_CLASS(ZBasicfgDoc)};
    otherTemplate.setContext(&otherContext);
    struct Closing {
        ZBasicfgDoc* doc = nullptr;
        ~Closing() {
            if (doc != nullptr) doc->OnCloseDocument();
        }
    } other;
    other.doc = dynamic_cast<ZBasicfgDoc*>(otherTemplate.OpenDocumentFile(std::string()));
    ASSERT_NE(other.doc, nullptr);
    other.doc->setClock([this] { return clock; });
    ASSERT_TRUE(other.doc->grabber().fginit());
    other.doc->StartLive();
    int k = 0;
    while (other.doc->grabber().fgWaitFrame() != kFrameWaitNewFrame && ++k < 10000) {
    }
    ASSERT_LT(k, 10000) << "no frame came to the other program";
    // The other program saves its ROI only, so its images differ from this one's.
    other.doc->m_roi = CRect(8, 8, 48, 38);

    int reads = 0;
    doc->setClock([&] {
        // The first reading names the image, the second stamps it just before it is written.
        if (++reads == 2) EXPECT_TRUE(other.doc->SaveMarkerImage(nullptr));
        return clock;
    });
    ASSERT_TRUE(doc->SaveMarkerImage(nullptr));
    ASSERT_GE(reads, 2);

    const std::string mine = "nail" + stamp(clock) + "_000", theirs = "nail" + stamp(clock) + "-1_000";
    // Nothing else either: no claim left over, no temporary.
    EXPECT_EQ(filesIn(recordings), (std::vector<std::string>{".keep", theirs + ".bmp", theirs + ".vt1",
                                                             mine + ".bmp", mine + ".vt1"}));
    std::vector<std::string> rows = filedNames();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{theirs + ".vt1", mine + ".vt1"}));
    EXPECT_EQ(doc->m_savedPath, recorded(mine + ".vt1"));
    EXPECT_EQ(other.doc->m_savedPath, recorded(theirs + ".vt1"));
    const struct {
        std::string stem;
        int width, height;
    } saved[] = {{mine, 96, 64}, {theirs, 40, 30}};
    for (const auto& s : saved) {
        SCOPED_TRACE(s.stem);
        std::unique_ptr<ZBasicDoc> image = reread(s.stem);
        EXPECT_EQ(image->m_imagePath, s.stem + ".bmp");
        ASSERT_NE(image->GetImage(), nullptr);
        EXPECT_EQ(image->GetImage()->width(), s.width);
        EXPECT_EQ(image->GetImage()->frameheight(), s.height);
        EXPECT_EQ(image->m_examId, 12);
    }
}

// Without a base name the subject's id begins the names.
TEST_F(LiveDocExamination, WithoutABaseNameTheSubjectIdBeginsTheName) {
    startLive();
    context.record.basename.clear();
    ASSERT_TRUE(doc->SaveMarkerImage(nullptr));
    const std::string stem = "AB_1" + stamp(clock);
    EXPECT_EQ(filedNames(), std::vector<std::string>{stem + "_000.vt1"});
    EXPECT_TRUE(IsRegularFile(recordings + "/" + stem + "_000.vt1"));
}

// Save proposes the examination folder; taking the proposal does not make it the document's
// path, so the next Save asks again rather than overwrite that file unasked.
TEST_F(LiveDocExamination, SaveProposesTheExaminationFolderAndAlwaysAsks) {
    startLive();
    doc->Freeze();
    const std::string proposed = recordings + "/Frozen_Video_Input.vt1";
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        script.saveFileAnswers.push_back(proposed);
        script.answers.push_back(IDNO); // "Open the new file?"
        ASSERT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE, nullptr));
        ASSERT_EQ(script.saveFileSpecs.size(), size_t(n + 1)) << "Save asked for a name";
        EXPECT_EQ(script.saveFileSpecs.back().initialPath, proposed);
        EXPECT_TRUE(IsRegularFile(proposed));
        EXPECT_TRUE(doc->GetPathName().empty());
    }
    EXPECT_EQ(doc->m_savedPath, proposed);
}

// Closing with unsaved work and answering Yes saves as Save does: under the name Save
// proposes, filed, asking nothing more.
TEST_F(LiveDocExamination, TheSaveOnClosingProposesWhatSaveProposes) {
    startLive();
    doc->Freeze();
    doc->SetModifiedFlag();
    const std::string proposed = recordings + "/Frozen_Video_Input.vt1";
    script.answers.push_back(IDYES); // "Save changes to ...?"
    script.saveFileAnswers.push_back(proposed);
    script.messages.clear();
    EXPECT_TRUE(doc->SaveModified());
    ASSERT_EQ(script.saveFileSpecs.size(), 1u);
    EXPECT_EQ(script.saveFileSpecs.back().initialPath, proposed);
    EXPECT_TRUE(IsRegularFile(proposed));
    EXPECT_EQ(filedNames(), std::vector<std::string>{"Frozen_Video_Input.vt1"});
    EXPECT_EQ(script.messages.size(), 1u) << "only the question whether to save: " << script.lastMessage();
}

TEST(GrabSizeDlg, CalibratedUnitsConvertEachValueByItsOwnFactor) {
    CGrabSizeDlg d(200, 100, 0, 1, 2.0, 0.5);
    EXPECT_EQ(d.m_units, CGrabSizeDlg::calibrated);
    EXPECT_DOUBLE_EQ(d.m_width, 400.0);
    EXPECT_DOUBLE_EQ(d.m_height, 50.0);
    EXPECT_EQ(d.m_fullImage, 1);
    d.m_width = 401.0; // 200.5 pixels
    EXPECT_EQ(d.PixelWidth(), 200);
    EXPECT_EQ(d.PixelHeight(), 100);
    d.SetUnits(CGrabSizeDlg::pixels);
    EXPECT_DOUBLE_EQ(d.m_width, 200.5);
    EXPECT_DOUBLE_EQ(d.m_height, 100.0);
    EXPECT_FALSE(d.validate());

    CGrabSizeDlg fixed(200, 100, 1, 0, 0.0, 1.0);
    EXPECT_EQ(fixed.m_units, CGrabSizeDlg::pixels);
    EXPECT_FALSE(fixed.validate());
    fixed.SetUnits(CGrabSizeDlg::calibrated); // no scale to convert with
    EXPECT_EQ(fixed.m_units, CGrabSizeDlg::pixels);
    fixed.m_width = 0.0;
    EXPECT_TRUE(fixed.validate());
}

} // namespace
