// AVI export of a video document: the selected range written at the chosen rate and
// step with the report shown, a range shorter than a step refused before any compressor
// is asked for, cancelling writes nothing, "Recalculate rate", and the uncompressed export
// beside the movie that batch runs use; grey through every compressor the export offers,
// read back by the program and by the compressor's own decoder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "imagecore/AviCompressorData.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "support/AviDecodedAlone.h"
#include "support/AviExportTestSupport.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/DynaCapDlgs.h"
#include "video/DynaCapDoc.h"

namespace {

constexpr int kWidth = 16, kHeight = 8;

class AviExportTest : public ZBasicDocFixture {
protected:
    // A new document over a memory movie of count frames.
    void makeDocument(int count, double fps) {
        ASSERT_TRUE(doc.OnNewDocument());
        fillSequence(*doc.Movie(), count, kWidth, kHeight);
        doc.UpdateCurrentImage();
        doc.m_fps = fps;
    }
    // The export dialog answered with step, the file named out.avi.
    void answerExport(int step) {
        script.answerDialog<CAviExportDlg>([step](CAviExportDlg& d) { d.m_step = step; });
        script.saveFileAnswers.push_back(dir.file("out.avi"));
    }

    InContext<CDynaCapDoc> doc;
};

TEST_F(AviExportTest, WritesEveryStepthFrameOfTheSelectionAtTheChosenRate) {
    makeDocument(100, 25.9);
    int shownRate = 0, shownStep = 0;
    script.answerDialog<CAviExportDlg>([&](CAviExportDlg& d) {
        shownRate = d.m_rate;
        shownStep = d.m_step;
        d.m_step = 3;
    });
    script.saveFileAnswers.push_back(dir.file("out.avi"));
    script.cancelDialog<AviCompressorData>(); // no compressor: uncompressed frames
    EXPECT_TRUE(doc.OnCmdMsg(ID_EXPORT_AVI, nullptr));

    EXPECT_EQ(shownRate, 26) << "25.9 frames a second are offered as 26";
    EXPECT_EQ(shownStep, 1);
    ASSERT_EQ(script.saveFileSpecs.size(), 1u);
    EXPECT_EQ(script.saveFileSpecs[0].filter, "Movies (*.avi)|*.avi|All files (*.*)|*.*||");
    EXPECT_TRUE(script.saveFileSpecs[0].overwritePrompt);
    // What was written, in plain words; the export's own report only in the log.
    EXPECT_EQ(script.lastMessage(), "34 frames were exported to\n" + dir.file("out.avi") +
                                        "\nplaying at 26 frames a second, uncompressed.");
    EXPECT_TRUE(log.contains("saveAVI::not compressing.ok")) << "the report stays in the log";

    expectSequenceFrames(dir.file("out.avi"), everyStep(0, 100, 3), kWidth, kHeight);
    const AviVideoHeader header = aviVideoHeader(*dir.readBytes("out.avi"));
    ASSERT_TRUE(header.found);
    EXPECT_EQ(header.rate, 26u) << "every third frame at the rate chosen";
    EXPECT_EQ(header.scale, 1u);
    // 0, 3, ..., 99: the length says all 34 frames the stream holds, so a player shows the last
    // one too; (100 - 0) / 3 = 33 would hide it.
    EXPECT_EQ(header.length, 34u);
    EXPECT_EQ(doc.GetImage(), doc.Movie()->currentImage());
}

// The file plays at the recording's own rate: a 30 frames a second recording measured at
// 29.999945 used to be written as 29 and played 3 % slow.
TEST_F(AviExportTest, TheStreamRateIsTheRecordingsOwnUnlessAnotherIsChosen) {
    struct Case {
        double fps;
        int typedRate; // 0: the rate offered is kept
        int step;
        bool recalculate;
        uint32_t rate, scale;
    };
    const Case cases[] = {
        {29.999945, 0, 1, false, 30, 1}, {30000.0 / 1001.0, 0, 1, false, 30000, 1001},
        {25.9, 0, 1, false, 259, 10},    {29.999945, 20, 1, false, 20, 1},
        {29.999945, 0, 2, true, 15, 1},  {30000.0 / 1001.0, 0, 2, true, 15000, 1001},
        {29.999945, 0, 2, false, 30, 1}, // the step alone: every second frame, twice as fast
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + " " + std::to_string(c.typedRate) + " " +
                     std::to_string(c.step));
        InContext<CDynaCapDoc> video;
        ASSERT_TRUE(video.OnNewDocument());
        fillSequence(*video.Movie(), 6, kWidth, kHeight);
        video.m_fps = c.fps;
        script.answerDialog<CAviExportDlg>([&c](CAviExportDlg& d) {
            if (c.typedRate != 0) d.m_rate = c.typedRate;
            if (c.recalculate)
                d.recalculateRate(d.m_rate, c.step);
            else
                d.m_step = c.step;
        });
        script.saveFileAnswers.push_back(dir.file("rate.avi"));
        script.cancelDialog<AviCompressorData>();
        video.OnExportAvi();
        const AviVideoHeader header = aviVideoHeader(*dir.readBytes("rate.avi"));
        ASSERT_TRUE(header.found);
        EXPECT_EQ(header.rate, c.rate);
        EXPECT_EQ(header.scale, c.scale);
    }
}

// The file dialog starts in the current examination's folder.
TEST_F(AviExportTest, TheFileDialogStartsInTheExaminationFolder) {
    CVantrelApp app;
    LentProgram lent(appContext(doc), app);
    dir.write("data/AB_1-left/.keep", "");
    app.dataFolder = dir.file("data") + "/";
    app.examFolder = "AB_1-left";
    makeDocument(4, 30.0);
    script.answerDialog<CAviExportDlg>([](CAviExportDlg&) {});
    script.saveFileAnswers.push_back(std::nullopt);
    doc.OnExportAvi();
    ASSERT_EQ(script.saveFileSpecs.size(), 1u);
    EXPECT_EQ(script.saveFileSpecs[0].initialPath, dir.file("data/AB_1-left") + "/");
    EXPECT_EQ(script.saveFileSpecs[0].filter, "Movies (*.avi)|*.avi|All files (*.*)|*.*||");
    EXPECT_EQ(script.saveFileSpecs[0].defaultExt, "avi");
}

TEST_F(AviExportTest, TheSelectedRangeIsExported) {
    makeDocument(20, 30.0);
    doc.m_firstSelected = 5;
    doc.m_lastSelected = 14;
    answerExport(2);
    script.cancelDialog<AviCompressorData>();
    doc.OnExportAvi();
    EXPECT_EQ(script.lastMessage(), "5 frames were exported to\n" + dir.file("out.avi") +
                                        "\nplaying at 30 frames a second, uncompressed.");
    expectSequenceFrames(dir.file("out.avi"), {5, 7, 9, 11, 13}, kWidth, kHeight);
}

TEST_F(AviExportTest, ARangeShorterThanAStepFailsWithoutAskingForACompressor) {
    makeDocument(20, 30.0);
    doc.m_firstSelected = 10;
    doc.m_lastSelected = 12;
    answerExport(3);
    doc.OnExportAvi();
    EXPECT_EQ(script.lastMessage(), "The video was not exported to\n" + dir.file("out.avi") +
                                        "\nThe selection holds fewer frames than one step of 3.\n\n"
                                        "saveAVI::failed:n<1");
    EXPECT_EQ(script.dialogCount<AviCompressorData>(), 0);
    EXPECT_FALSE(dir.exists("out.avi"));
}

// Frames refused one after another (a full disc) are counted in the report shown, not
// listed one by one.
TEST(AviExportMessage, ARunOfRefusedFramesIsShownOnceWithItsLength) {
    std::string full = "saveAVI::not compressing.";
    for (int i = 0; i < 501; ++i)
        full += "bad frame";
    struct Case {
        std::string report, shown;
    };
    const Case cases[] = {
        {full, "saveAVI::not compressing.bad frame (501 times)"},
        {"saveAVI::bad framebad frameok", "saveAVI::bad frame (2 times)ok"},
        {"saveAVI::bad frameok", "saveAVI::bad frameok"},
    };
    for (const Case& c : cases) {
        const std::string message = aviExportMessage(false, c.report, "/data/out.avi", {25, 1}, 1, 501);
        EXPECT_EQ(message, "Not every frame could be written to\n/data/out.avi\nThe file holds the frames "
                           "that were. The program log tells which failed.\n\n" +
                               c.shown);
    }
}

TEST_F(AviExportTest, CancellingEitherDialogWritesNothing) {
    struct Case {
        const char* what;
        std::function<void(ScriptedUi&)> answer;
    };
    const Case cases[] = {
        {"export dialog", [](ScriptedUi& u) { u.cancelDialog<CAviExportDlg>(); }},
        {"file dialog",
         [](ScriptedUi& u) {
             u.answerDialog<CAviExportDlg>([](CAviExportDlg&) {});
             u.saveFileAnswers.push_back(std::nullopt);
         }},
    };
    makeDocument(4, 30.0);
    for (const Case& c : cases) {
        c.answer(script);
        doc.OnExportAvi();
        EXPECT_TRUE(script.messages.empty()) << c.what;
        EXPECT_TRUE(dir.list().empty()) << c.what;
    }
    EXPECT_EQ(script.dialogCount<AviCompressorData>(), 0);
}

TEST_F(AviExportTest, WithoutAMovieNothingIsAsked) {
    ASSERT_TRUE(doc.OnNewDocument());
    doc.OnExportAvi();
    doc.OnExportUncompressedAvi();
    EXPECT_TRUE(script.messages.empty());
    EXPECT_TRUE(script.saveFileSpecs.empty());
    EXPECT_TRUE(dir.list().empty());
}

TEST_F(AviExportTest, TheOfferedRateIsTheFrameRateRoundedWithinTheDialogsRange) {
    struct Case {
        double fps;
        int offered;
    };
    for (const Case c :
         {Case{25.9, 26}, Case{29.97, 30}, Case{29.999945, 30}, Case{100.0, 60}, Case{0.5, 1}}) {
        InContext<CDynaCapDoc> video;
        ASSERT_TRUE(video.OnNewDocument());
        fillSequence(*video.Movie(), 2, kWidth, kHeight);
        video.m_fps = c.fps;
        int offered = 0;
        script.answerDialog<CAviExportDlg>([&](CAviExportDlg& d) { offered = d.m_rate; });
        script.saveFileAnswers.push_back(std::nullopt);
        video.OnExportAvi();
        EXPECT_EQ(offered, c.offered) << c.fps;
    }
}

TEST_F(AviExportTest, RecalculateRateDividesTheBaseRateByTheStep) {
    CAviExportDlg dlg;
    dlg.m_rate = 30;
    struct Press {
        int typedRate, typedStep;
        bool taken;
        int rate, step;
    };
    const Press presses[] = {
        {30, 3, true, 10, 3},  // at step 1 the rate held becomes the base rate
        {10, 2, true, 15, 2},  // the base rate stays 30
        {15, 0, false, 15, 2}, // refused values recompute nothing
        {15, 61, false, 15, 2}, {0, 2, false, 15, 2},
        {15, 60, true, 1, 60}, // 30 / 60 would be no rate at all
        {1, 1, true, 30, 1},
    };
    for (const Press& p : presses) {
        EXPECT_EQ(dlg.recalculateRate(p.typedRate, p.typedStep), p.taken)
            << p.typedRate << "/" << p.typedStep;
        EXPECT_EQ(dlg.m_rate, p.rate) << p.typedRate << "/" << p.typedStep;
        EXPECT_EQ(dlg.m_step, p.step) << p.typedRate << "/" << p.typedStep;
    }
    // A new dialog at step 1 takes its own rate as the base.
    CAviExportDlg next;
    next.m_rate = 24;
    ASSERT_TRUE(next.recalculateRate(24, 4));
    EXPECT_EQ(next.m_rate, 6);
    EXPECT_EQ(CAviExportDlg::baseRate, 24);
}

TEST_F(AviExportTest, RateAndStepMustLieBetween1And60) {
    struct Case {
        int rate, step;
        bool ok;
    };
    for (const Case c : {Case{1, 1, true}, Case{60, 60, true}, Case{0, 1, false}, Case{61, 1, false},
                         Case{1, 0, false}, Case{1, 61, false}}) {
        CAviExportDlg dlg;
        dlg.m_rate = c.rate;
        dlg.m_step = c.step;
        EXPECT_EQ(!dlg.validate().has_value(), c.ok) << c.rate << "/" << c.step;
    }
}

TEST_F(AviExportTest, TheUncompressedExportWritesTheSelectionBesideTheMovieFile) {
    {
        CZZMovie movie;
        fillSequence(movie, 12, kWidth, kHeight);
        ASSERT_TRUE(movie.save(dir.file("seq.mve").c_str(), 0, -1));
    }
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_EQ(doc.OpenMovie(dir.file("seq.mve")), 1);
    doc.m_fps = 25.9;
    doc.m_firstSelected = 2;
    doc.m_lastSelected = 9;
    EXPECT_TRUE(doc.OnCmdMsg(ID_EXPORT_UNCOMPRESSED_AVI, nullptr));

    EXPECT_TRUE(script.messages.empty());
    EXPECT_TRUE(log.contains("converting " + dir.file("seq.mve") + "\n"));
    const std::string out = dir.file("seq.mve-export.avi");
    expectSequenceFrames(out, everyStep(2, 9, 1), kWidth, kHeight);
    const AviVideoHeader header = aviVideoHeader(*dir.readBytes("seq.mve-export.avi"));
    EXPECT_EQ(header.rate, 259u);
    EXPECT_EQ(header.scale, 10u) << "25.9 frames a second, as recorded";
    EXPECT_EQ(header.length, 7u);
}

TEST_F(AviExportTest, AMovieOnlyInMemoryIsExportedBesideItsDocument) {
    makeDocument(3, 30.0);
    doc.OnExportUncompressedAvi();
    EXPECT_TRUE(dir.list().empty()) << "an untitled document has nowhere to export to";
    EXPECT_TRUE(log.contains("export uncompressed avi: the movie has no file to export beside\n"));

    doc.SetPathName(dir.file("mem.dvt"), false);
    doc.OnExportUncompressedAvi();
    expectSequenceFrames(dir.file("mem.dvt-export.avi"), {0, 1, 2}, kWidth, kHeight);
    EXPECT_TRUE(script.messages.empty());
}

// A frame as the compressor's own decoder gives it: whether it came as YUV and, if so,
// its grey by the tests' own conversion of its luma and whether all its chroma is 128.
struct DecodedFrame {
    bool yuv = false;
    bool neutral = false;
    std::vector<std::vector<uint8_t>> grey;
};

std::vector<DecodedFrame> decodeAlone(const std::string& path, std::string* format) {
    std::vector<DecodedFrame> out;
    decodeEveryFrame(path, [&](const AVFrame& f) {
        *format = av_get_pix_fmt_name(AVPixelFormat(f.format));
        DecodedFrame frame;
        frame.yuv = isPlanarYuv8(f);
        if (frame.yuv) {
            frame.neutral = chromaAll128(f);
            frame.grey = greyOfLuma(f);
        } else {
            frame.grey = greyOfRgb(f);
        }
        out.push_back(std::move(frame));
    });
    return out;
}

// Grey frame i: flat fields of 16 x 16 from black to white across the top, every level
// along a row below them, and a ramp down the rows at the bottom.
uint8_t gradientPixel(int i, int x, int y) {
    static const uint8_t kFields[] = {0, 16, 64, 127, 128, 200, 235, 255};
    if (y < 16) return kFields[(x / 16 + i) % 8];
    if (y < 48) return uint8_t(std::min(255, 2 * x + i));
    return uint8_t(std::min(255, (y - 48) * 5 + i));
}

// Grey through a compressor that codes YUV used to come back with every chroma sample 127,
// a green tint in other players, and 3.6 levels darker in ours. At the best quality each
// such compressor offered gives neutral chroma and the frames within a level (two for the
// MPEG-4 part 2 coders, whose finest quantiser is not near-lossless on a ramp), to us as to
// its own decoder; the others offered code the frames as RGB, losslessly, and give them
// back exactly (the bitmap reader's weighting used to take a level or two off some).
TEST_F(AviExportTest, GreyThroughEveryYuvCompressorComesBackGrey) {
    constexpr int kW = 128, kH = 96, kFrames = 4;
    ASSERT_TRUE(doc.OnNewDocument());
    fillMovie(*doc.Movie(), kFrames, kW, kH, gradientPixel);
    doc.UpdateCurrentImage();
    doc.m_fps = 25;
    struct Case {
        std::string encoder;
        int tolerance;
    };
    const Case cases[] = {{"libx264", 1}, {"mjpeg", 1}, {"mpeg4", 2}, {"libxvid", 2}, {"msmpeg4", 2}};
    const std::vector<AviEncoderInfo> offered = AviCompressorData().encoders;
    for (size_t k = 1; k < offered.size(); ++k) {
        const std::string name = offered[k].name;
        SCOPED_TRACE(name);
        const auto c = std::find_if(std::begin(cases), std::end(cases),
                                    [&](const Case& c) { return c.encoder == name; });
        script.answerDialog<CAviExportDlg>([](CAviExportDlg&) {});
        const std::string path = dir.file(name + ".avi");
        script.saveFileAnswers.push_back(path);
        script.answerDialog<AviCompressorData>([k](AviCompressorData& d) {
            d.chosen = int(k);
            d.quality = 100;
        });
        doc.OnExportAvi();
        ASSERT_NE(script.lastMessage().find("were exported"), std::string::npos) << script.lastMessage();

        std::string format;
        const std::vector<DecodedFrame> alone = decodeAlone(path, &format);
        ASSERT_EQ(alone.size(), size_t(kFrames));
        // Not in the table: coded as RGB, losslessly, and read back exactly.
        const bool rgb = c == std::end(cases);
        EXPECT_EQ(alone[0].yuv, !rgb) << "codes " << format;
        const int tolerance = rgb ? 0 : c->tolerance;
        CZZMovie back;
        ASSERT_TRUE(back.open(path.c_str()));
        ASSERT_EQ(back.frameCount(), kFrames);
        for (int i = 0; i < kFrames; ++i) {
            const DecodedFrame& theirs = alone[size_t(i)];
            if (!rgb) EXPECT_TRUE(theirs.neutral) << "frame " << i << " has chroma other than 128";
            ASSERT_EQ(theirs.grey.size(), size_t(kH)) << "frame " << i << " is not grey to the decoder alone";
            CZZimage ours;
            back.getFrame(i, &ours);
            ASSERT_EQ(ours.width(), kW);
            ASSERT_EQ(ours.height(), kH);
            int oursOff = 0, theirsOff = 0, apart = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const int want = gradientPixel(i, x, y), got = ours.row(y)[x];
                    const int their = theirs.grey[size_t(y)][size_t(x)];
                    oursOff = std::max(oursOff, std::abs(got - want));
                    theirsOff = std::max(theirsOff, std::abs(their - want));
                    apart = std::max(apart, std::abs(got - their));
                }
            EXPECT_LE(oursOff, tolerance) << "frame " << i << " read by the program";
            EXPECT_LE(theirsOff, tolerance) << "frame " << i << " by the decoder alone (" << format << ")";
            EXPECT_LE(apart, 1) << "frame " << i << " read by the program and by the decoder alone";
        }
    }
    for (const Case& c : cases)
        EXPECT_TRUE(std::any_of(offered.begin(), offered.end(),
                                [&](const AviEncoderInfo& e) { return e.name == c.encoder; }))
            << c.encoder << " is offered";
}

} // namespace
