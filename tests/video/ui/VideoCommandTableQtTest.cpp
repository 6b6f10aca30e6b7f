// The video window's command table as the program registers and routes it: every sequence
// command is reachable from the video window's menu bar, its keys, the command pop-up or
// the sequence toolbar, and reaches a handler of the video document through the main window's routing; the
// Edit commands reach the sequence, not only the frame on screen. Then each family once through the real
// view.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QImage>

#include "charts/ReviewDoc.h"
#include "charts/ZchartDoc.h"
#include "imagecore/Movie.h"
#include "imagedoc/ProcessDlgs.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Resources.h"
#include "shell/InputDlg.h"
#include "shell/Settings.h"
#include "shell/TemplateTable.h"
#include "shell/res/commands.h"
#include "signal/ZZTrace.h"
#include "support/BayerMovie.h"
#include "support/DocTemplateStrings.h"
#include "support/ImageWindowFixture.h"
#include "support/InContext.h"
#include "support/KeyTables.h"
#include "support/MenuPaths.h"
#include "support/QtTestEnvironment.h"
#include "support/SyntheticMovie.h"
#include "support/VideoSequenceFile.h"
#include "video/DynaCapDoc.h"
#include "video/FcfDlgs.h"
#include "video/SequenceStatisticsDlgs.h"
#include "video/ui/DynaCapView.h"
#include "video/ui/DynamicViews.h"

namespace {

constexpr const char* kChartDocString = "\nChart\nChart\nCharts (*.zz1)\n.zz1\nVantrel.Chart\nVantrel Chart";

enum class Way { menu, key, commandMenu, toolbar };
struct Road {
    Way way;
    const char* where;   // a menu path, a key, or a toolbar button's tooltip
    unsigned bitmap = 0; // toolbar: the group of buttons it is in
};
struct VideoCommand {
    unsigned id;
    std::vector<Road> roads;
};

// Ids as the commands are numbered, so a wrong number in commands.h shows too.
const std::vector<VideoCommand>& videoCommands() {
    static const std::vector<VideoCommand> commands = {
        {32896, {{Way::menu, "File/Import AVI..."}}},
        {32857, {{Way::menu, "File/Export as AVI..."}}},
        {33064, {{Way::commandMenu, "Command menu/Export uncompressed avi"}}},
        {32788, {{Way::menu, "Edit/Adjust brightness/contrast"}}},
        {32853, {{Way::menu, "Edit/Equalise"}}},
        {32966, {{Way::menu, "Edit/Remove single dust mark"}}},
        {32894, {{Way::menu, "Edit/Filters/High pass filter"}}},
        {32916, {{Way::menu, "Edit/Filters/Low pass filter"}}},
        {32906, {{Way::menu, "Edit/Negative"}}},
        {33080, {{Way::menu, "Edit/Filters/Modified Laplacian"}}},
        {33083, {{Way::menu, "Edit/Filters/L3"}}},
        {33084, {{Way::menu, "Edit/Filters/U3"}}},
        {33086, {{Way::menu, "Edit/Filters/MLULU"}}},
        {33112, {{Way::menu, "Edit/Filters/Min3x3"}}},
        {33005, {{Way::menu, "Edit/Simple threshold"}}},
        {32809, {{Way::menu, "Edit/Convert to grey"}}},
        {32841, {{Way::menu, "Edit/Duplicate image in new window"}}},
        {33020, {{Way::menu, "Edit/Subtract image"}}},
        {32822, {{Way::menu, "Edit/Delete selected images"}}},
        {32823, {{Way::menu, "Edit/Delete nonselected images"}}},
        {32957, {{Way::menu, "Edit/Properties"}}},
        {32981, {{Way::menu, "Edit/Select images..."}}},
        {32923, {{Way::commandMenu, "Command menu/Processing/Merge into frames"}}},
        {33010, {{Way::commandMenu, "Command menu/Processing/Split images into fields"}}},
        {33022, {{Way::commandMenu, "Command menu/Processing/Switch field order"}}},
        {33023, {{Way::commandMenu, "Command menu/Processing/Switch lines"}}},
        {33019, {{Way::commandMenu, "Command menu/Processing/Subtract images"}}},
        {33011, {{Way::commandMenu, "Command menu/Processing/Square of differences"}}},
        {33095, {{Way::commandMenu, "Command menu/Processing/Square of differences to current image"}}},
        {32864, {{Way::commandMenu, "Command menu/Processing/FFT per pixel sequence"}}},
        {32947, {{Way::commandMenu, "Command menu/Processing/Colour Planes to RGB"}}},
        {32781,
         {{Way::menu, "Tools/Average whole sequence"},
          {Way::commandMenu, "Command menu/Processing/Average whole sequence"}}},
        {33078, {{Way::menu, "Tools/Average all in focus"}}},
        {32968, {{Way::commandMenu, "Command menu/Processing/rms of whole sequence"}}},
        {33009, {{Way::commandMenu, "Command menu/Processing/Speed by rms"}}},
        {32872, {{Way::key, "Ctrl+F"}}},
        {32874, {{Way::commandMenu, "Command menu/Focus check video"}}},
        {32796, {{Way::menu, "Tools/Capillary Width vs. time"}}},
        {4339, {{Way::menu, "Tools/velocity line tool"}}},
        {4041, {{Way::menu, "Tools/Calculate all widths and velocities"}}},
        {4106, {{Way::menu, "Tools/FCD tool"}}},
        {32873, {{Way::menu, "Tools/Flying Spot"}, {Way::toolbar, "Flying Spot", IDB_TOOLBAR_DYNAMIC}}},
        {32799, {{Way::menu, "Tools/Chart flying spot velocities"}}},
        {32948, {{Way::menu, "Settings/Playback frame skip..."}}},
        {32832, {{Way::menu, "Settings/Directories..."}}},
        {32804, {{Way::menu, "Settings/compress video output"}}},
        {32791, {{Way::menu, "Settings/Calculate Velocities"}}},
        {33014, {{Way::key, "Left"}}},
        {33016, {{Way::key, "Right"}}},
        // Movement correction.
        {32927,
         {{Way::menu, "Tools/Correct Movement (drag image)"},
          {Way::toolbar, "manual correction", IDB_TOOLBAR_DYNAMIC}}},
        {33032, {{Way::menu, "Tools/Track movement"}}},
        {33093, {{Way::menu, "Tools/Edit AMC regions"}, {Way::toolbar, "Edit Regions", IDB_TOOLBAR_DYNAMIC}}},
        {32777,
         {{Way::menu, "Tools/Automatic Movement Correction"},
          {Way::toolbar, "Auto Movement Correction", IDB_TOOLBAR_DYNAMIC}}},
        {33076, {{Way::toolbar, "panoramic", IDB_TOOLBAR_PROCESS}}},
        {33094, {{Way::menu, "Settings/Auto Movement Correction..."}}},
        {33110, {{Way::commandMenu, "Command menu/Calculations/AMC without display"}}},
        {32801, {{Way::menu, "Edit/Reset offsets to zero"}}},
        {32859, {{Way::menu, "File/Export Movement correction results..."}}},
        {33096, {{Way::commandMenu, "Command menu/Processing/Correlate"}}},
        {33109, {{Way::commandMenu, "Command menu/Processing/full AMC regions correlation"}}},
        // Flow.
        {32863,
         {{Way::menu, "Tools/Calculate FCF"},
          {Way::toolbar, "calculate functional capillary flow", IDB_TOOLBAR_DYNAMIC}}},
    };
    return commands;
}

// The button of a toolbar group by its tooltip; 0 when the group has none.
unsigned toolbarButton(unsigned bitmap, const std::string& tooltip) {
    const std::optional<ToolbarGroup> group = toolbarGroup(bitmap);
    if (!group) return 0;
    for (const ToolbarButton& b : group->buttons)
        if (b.tooltip != nullptr && tooltip == b.tooltip) return b.id;
    return 0;
}

std::map<std::string, unsigned> menuPaths(unsigned id) {
    auto table = menuTable(id);
    return table ? menuItemsByPath(*table) : std::map<std::string, unsigned>();
}

class VideoCommandTable : public ImageWindowFixture {
protected:
    void SetUp() override {
        ImageWindowFixture::SetUp();
        frame->resize(900, 700);
        tmpl = new CDocTemplate(IDR_VIDEO, kVideoDocString, RUNTIME_CLASS(CDynaCapDoc));
        app->AddDocTemplate(tmpl);
        tmpl->setContext(&app->context());
        registerDynamicViews();
        ASSERT_EQ(AttachViewFactories(*app, app->context(), *frame), 1);
        app->context().chartTemplate =
            new CDocTemplate(IDR_CHART, kChartDocString, RUNTIME_CLASS(CReviewDoc));
        app->context().chartTemplate->setContext(&app->context());
        theProfile.WriteString("directories", "tempdir", dir.path().c_str());
        app->context().modules.dynacapEN = 1;
    }
    void TearDown() override {
        app->docManager().CloseAllDocuments(false);
        for (CDocument* d : charts)
            delete d;
        delete app->context().chartTemplate;
        app->context().chartTemplate = nullptr;
        ImageWindowFixture::TearDown();
        unregisterViewFactory("CDynaCapDoc");
    }

    // A ".dvt" over a ".mve" of count 32 x 24 frames; frame i is grey level 10 i + x.
    std::string writeSequence(int count) {
        CZZMovie movie;
        recordMovie(movie, count, 32, 24, [](int i, int x, int) { return 10 * i + x; });
        const std::string mve = dir.file("seq.mve");
        EXPECT_TRUE(movie.save(mve.c_str(), 0, -1));
        InContext<CDynaCapDoc> doc;
        doc.m_bAutoDelete = false;
        EXPECT_TRUE(doc.OnNewDocument());
        EXPECT_EQ(doc.OpenMovie(mve), 1);
        doc.m_fps = 20.0;
        const std::string dvt = dir.file("seq.dvt");
        EXPECT_TRUE(doc.OnSaveDocument(dvt));
        doc.OnCloseDocument();
        return dvt;
    }

    CDynaCapView* openDocument(const std::string& dvt) {
        CDocument* doc = tmpl->OpenDocumentFile(dvt, true);
        if (doc == nullptr || doc->views().size() != 1) return nullptr;
        processFor(0);
        return dynamic_cast<CDynaCapView*>(doc->views().front());
    }
    CDynaCapView* open(int count) { return openDocument(writeSequence(count)); }
    // The window of a sequence of movie's frames, saved beside its document as seq.mve.
    CDynaCapView* open(CZZMovie& movie) { return openDocument(writeVideoDocument(dir, movie, 20.0)); }

    // Each reduction's window becomes the active one: the video's is brought back first.
    bool sendToVideo(CDynaCapView& view, unsigned id) {
        view.GetParentFrame()->ActivateFrame();
        processFor(0);
        return frame->GetActiveView() == &view && frame->SendCommand(id);
    }

    bool hasHandler(unsigned id) {
        CCmdUI probe(id);
        probe.m_bProbe = true;
        return frame->OnCmdMsg(id, &probe);
    }

    // The image documents open now, by title.
    std::map<std::string, ZBasicDoc*> imageDocuments() {
        std::map<std::string, ZBasicDoc*> out;
        for (CDocument* d : app->context().imageTemplate->documents())
            if (auto* z = dynamic_cast<ZBasicDoc*>(d)) out[z->GetTitle()] = z;
        return out;
    }

    CDocTemplate* tmpl = nullptr;
    std::vector<CDocument*> charts;
};

} // namespace

TEST_F(VideoCommandTable, EveryVideoCommandIsReachableAndHandled) {
    CDynaCapView* view = open(4);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(frame->GetActiveView(), view);
    const std::map<std::string, unsigned> menu = menuPaths(IDR_VIDEO);
    const std::map<std::string, unsigned> popup = menuPaths(IDR_POPUP_TEST);
    const std::map<std::string, unsigned> keys = effectiveKeys(IDR_VIDEO);
    EXPECT_EQ(menuPaths(IDR_AVI_VIDEO), menu) << "an AVI opens in the same window";
    for (const VideoCommand& c : videoCommands()) {
        SCOPED_TRACE(c.id);
        for (const Road& r : c.roads) {
            const std::map<std::string, unsigned>* where = nullptr;
            switch (r.way) {
            case Way::menu:
                where = &menu;
                break;
            case Way::commandMenu:
                where = &popup;
                break;
            case Way::key: {
                auto it = keys.find(keyText(r.where));
                ASSERT_NE(it, keys.end()) << "no key " << r.where;
                EXPECT_EQ(it->second, c.id) << "key " << r.where;
                continue;
            }
            case Way::toolbar:
                EXPECT_EQ(toolbarButton(r.bitmap, r.where), c.id) << "button " << r.where;
                continue;
            }
            auto it = where->find(r.where);
            ASSERT_NE(it, where->end()) << "no item " << r.where;
            EXPECT_EQ(it->second, c.id) << r.where;
        }
        // A command with its place in the menu bar is nowhere else there: one moved to its
        // place is gone from the old one.
        std::set<std::string> listed, found;
        for (const Road& r : c.roads)
            if (r.way == Way::menu) listed.insert(r.where);
        for (const auto& [path, id] : menu)
            if (id == c.id) found.insert(path);
        if (!listed.empty()) EXPECT_EQ(found, listed);
        EXPECT_TRUE(hasHandler(c.id)) << "no handler";
    }
    // The sequence statistics and spectra follow the module switch.
    app->context().modules.dynacapEN = 0;
    for (unsigned id : {32968u, 33009u, 33011u, 32864u})
        EXPECT_FALSE(frame->QueryCommand(id).m_bEnabled) << id;
    app->context().modules.dynacapEN = 1;
    for (unsigned id : {32968u, 33009u, 33011u, 32864u})
        EXPECT_TRUE(frame->QueryCommand(id).m_bEnabled) << id;
}

// Negative from the menu inverts every frame of the sequence, not only the one on screen,
// and the view shows the new movie's frame 0.
TEST_F(VideoCommandTable, EditCommandsReachEveryFrame) {
    CDynaCapView* view = open(4);
    ASSERT_NE(view, nullptr);
    CDynaCapDoc& doc = view->GetDocument();
    ASSERT_TRUE(frame->SendCommand(ID_EDIT_NEGATIVE));
    CZZMovie& movie = *doc.Movie();
    EXPECT_EQ(doc.m_moviePath, dir.file("seqA.mve"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(movie.setCurrentFrame(i)->row(3)[5], 255 - (10 * i + 5)) << i;
    movie.firstFrame();
    EXPECT_EQ(doc.GetImage(), movie.currentImage());
    EXPECT_NE(doc.m_notes.find("Invert"), std::string::npos);

    script.answerDialog<CFilterWindowDlg>([](CFilterWindowDlg& d) { d.m_size = 3; });
    ASSERT_TRUE(frame->SendCommand(ID_FILTER_HIGH_PASS));
    EXPECT_EQ(doc.m_moviePath, dir.file("seqA.mve")) << "a file an earlier pass wrote is rewritten";
    EXPECT_NE(doc.m_notes.find("High pass (3x3)"), std::string::npos);
}

// The reductions open new documents named after the video and its range.
TEST_F(VideoCommandTable, ReductionsOpenNamedDocuments) {
    CDynaCapView* view = open(8);
    ASSERT_NE(view, nullptr);
    CDynaCapDoc& doc = view->GetDocument();
    const std::string title = doc.GetTitle();

    ASSERT_TRUE(sendToVideo(*view, ID_AVERAGE_WHOLE_SEQUENCE));
    std::map<std::string, ZBasicDoc*> docs = imageDocuments();
    ASSERT_TRUE(docs.count(title + "Av0-8")) << "average";
    EXPECT_EQ(docs[title + "Av0-8"]->GetImage()->row(0)[3], 38) << "the mean of 10 i + 3 over eight frames";

    doc.m_firstSelected = 2;
    doc.m_lastSelected = 6;
    ASSERT_TRUE(sendToVideo(*view, ID_RMS_OF_SEQUENCE));
    docs = imageDocuments();
    ASSERT_TRUE(docs.count(title + "rms2to6"));
    // 10 i over i = 2..5: deviation sqrt(125) = 11.18.
    EXPECT_EQ(docs[title + "rms2to6"]->GetImage()->row(4)[4], 11);

    script.answerDialog<CInputDlg>([](CInputDlg& d) {
        EXPECT_EQ(d.m_value, "5");
        d.m_value = "0";
    });
    ASSERT_TRUE(sendToVideo(*view, ID_AVERAGE_ALL_IN_FOCUS));
    EXPECT_TRUE(imageDocuments().count(title + "Av2-6")) << "0 tiles is the plain average";
    EXPECT_EQ(theProfile.GetStringStd("focus", "divs", ""), "0");

    script.answerDialog<CFcfParametersDlg>([](CFcfParametersDlg& d) {
        EXPECT_DOUBLE_EQ(d.m_threshold, 2.0);
        EXPECT_DOUBLE_EQ(d.m_gain, 5.0);
        d.m_gain = 4.0;
    });
    ASSERT_TRUE(sendToVideo(*view, ID_SPEED_BY_RMS));
    docs = imageDocuments();
    ASSERT_TRUE(docs.count(title + "SpeedBy-rms2to6"));
    EXPECT_EQ(docs[title + "SpeedBy-rms2to6"]->m_paletteIndex, 1);
    EXPECT_DOUBLE_EQ(theProfile.GetDouble("fcf", "gain", 0.0), 4.0);

    // Too short for 2 x 16 frames: a copy of the current frame under its name.
    script.acceptDialog<CFcfSpectrumDlg>();
    ASSERT_TRUE(sendToVideo(*view, ID_CALCULATE_FLUX_CONC_SPEED));
    docs = imageDocuments();
    ASSERT_TRUE(docs.count("FCF_of_" + title));
    EXPECT_EQ(docs["FCF_of_" + title]->GetImage()->row(0)[7], 7);

    // The frame on screen in a window of its own, named with its number.
    doc.Movie()->goToFrame(7);
    doc.UpdateCurrentImage();
    ASSERT_TRUE(sendToVideo(*view, ID_EDIT_DUPLICATE_IMAGE));
    docs = imageDocuments();
    ASSERT_TRUE(docs.count("seq-0007-copy"));
    EXPECT_EQ(docs["seq-0007-copy"]->GetImage()->row(0)[7], 77);
    EXPECT_EQ(doc.GetTitle(), title);
}

// A recording is titled with its whole path; its flux maps get a window of their own name, and
// a path beside it from which the saved maps open again as an image.
TEST_F(VideoCommandTable, FluxMapsOfARecordingAreNamedBesideIt) {
    CDynaCapView* view = open(8);
    ASSERT_NE(view, nullptr);
    CDynaCapDoc& doc = view->GetDocument();
    doc.SetTitle(doc.GetPathName()); // as a stopped recording titles itself
    script.acceptDialog<CFcfSpectrumDlg>();
    ASSERT_TRUE(sendToVideo(*view, ID_CALCULATE_FLUX_CONC_SPEED));
    std::map<std::string, ZBasicDoc*> docs = imageDocuments();
    ASSERT_EQ(docs.count("FCF_of_seq.dvt"), 1u);
    ZBasicDoc* maps = docs["FCF_of_seq.dvt"];
    EXPECT_NE(maps->GetTitle(), AfxGetFileTitle(doc.GetPathName()));
    const std::string saved = dir.file("FCF_of_seq.vt1");
    EXPECT_EQ(maps->GetPathName(), saved);
    ASSERT_TRUE(maps->OnSaveDocument(maps->GetPathName()));
    maps->OnCloseDocument();
    processFor(0);
    CDocTemplate* images = app->context().imageTemplate;
    CDocument* open = nullptr;
    EXPECT_EQ(images->MatchDocType(saved, open), CDocTemplate::yesAttemptNative);
    EXPECT_EQ(tmpl->MatchDocType(saved, open), CDocTemplate::noAttempt) << "not taken for a video";
    EXPECT_NE(images->OpenDocumentFile(saved), nullptr) << script.lastMessage();
}

// Two averages of one recording, each saved with Ctrl+S under the name offered: each is its own
// document with a picture of its own, and reopened shows its own pixels.
TEST_F(VideoCommandTable, AveragesOfARecordingAreSavedWithPicturesOfTheirOwn) {
    CDynaCapView* view = open(8);
    ASSERT_NE(view, nullptr);
    CDynaCapDoc& doc = view->GetDocument();
    doc.SetTitle(doc.GetPathName()); // as a stopped recording titles itself
    const std::string title = "seq.dvt";
    ASSERT_TRUE(sendToVideo(*view, ID_AVERAGE_WHOLE_SEQUENCE));
    doc.m_firstSelected = 0;
    doc.m_lastSelected = 4;
    script.answerDialog<CInputDlg>([](CInputDlg& d) { d.m_value = "0"; });
    ASSERT_TRUE(sendToVideo(*view, ID_AVERAGE_ALL_IN_FOCUS));

    struct Average {
        std::string title, offered;
        int level = 0; // row 0, pixel 3 of the average
    };
    std::vector<Average> averages = {{title + "Av0-8", dir.file("seqAv0-8.vt1")},
                                     {title + "Av0-4", dir.file("seqAv0-4.vt1")}};
    std::map<std::string, ZBasicDoc*> docs = imageDocuments();
    for (Average& a : averages) {
        SCOPED_TRACE(a.title);
        ASSERT_EQ(docs.count(a.title), 1u);
        ZBasicDoc* average = docs[a.title];
        a.level = average->GetImage()->row(0)[3];
        ASSERT_FALSE(average->views().empty());
        average->views().front()->GetParentFrame()->ActivateFrame();
        processFor(0);
        // The dialog is cancelled once to see what it offers, then takes the offer.
        const size_t asked = script.saveFileSpecs.size();
        frame->SendCommand(ID_FILE_SAVE);
        ASSERT_EQ(script.saveFileSpecs.size(), asked + 1);
        const std::string offered = script.saveFileSpecs.back().initialPath;
        EXPECT_EQ(offered, a.offered);
        script.saveFileAnswers.push_back(offered);
        frame->SendCommand(ID_FILE_SAVE);
        EXPECT_FALSE(average->IsModified()) << script.lastMessage();
        a.offered = offered;
    }
    EXPECT_NE(averages[0].level, averages[1].level) << "two different pictures";
    for (const Average& a : averages)
        docs[a.title]->OnCloseDocument();
    processFor(0);

    std::set<std::string> pictures;
    for (const Average& a : averages) {
        SCOPED_TRACE(a.offered);
        auto* reopened = dynamic_cast<ZBasicDoc*>(app->context().imageTemplate->OpenDocumentFile(a.offered));
        ASSERT_NE(reopened, nullptr) << script.lastMessage();
        ASSERT_NE(reopened->GetImage(), nullptr);
        EXPECT_EQ(reopened->GetImage()->row(0)[3], a.level) << "its own picture";
        const std::string picture = dir.file(reopened->m_imagePath);
        EXPECT_EQ(PathWithoutExtension(picture), PathWithoutExtension(a.offered))
            << "named after the document";
        EXPECT_TRUE(std::filesystem::exists(picture)) << picture;
        pictures.insert(picture);
        reopened->OnCloseDocument();
        processFor(0);
    }
    EXPECT_EQ(pictures.size(), 2u);

    // A frame copied out of the recording is offered under a name of its own too.
    doc.Movie()->goToFrame(7);
    doc.UpdateCurrentImage();
    ASSERT_TRUE(sendToVideo(*view, ID_EDIT_DUPLICATE_IMAGE));
    const size_t asked = script.saveFileSpecs.size();
    frame->SendCommand(ID_FILE_SAVE);
    ASSERT_EQ(script.saveFileSpecs.size(), asked + 1);
    std::string offered;
    GetNameAfterLast(script.saveFileSpecs.back().initialPath, offered);
    EXPECT_EQ(offered, "seq-0007-copy.vt1");
}

TEST_F(VideoCommandTable, FocusCheckFillsAChart) {
    CDynaCapView* view = open(6);
    ASSERT_NE(view, nullptr);
    CDynaCapDoc& doc = view->GetDocument();
    doc.m_firstSelected = 1;
    doc.m_lastSelected = 4;
    // Measures two pixels apart see the ramp's steps of 2.
    theProfile.WriteInt("autofocuscontrol", "focusgap", 2);
    theProfile.WriteInt("autofocuscontrol", "focusthreshold", 1);
    ASSERT_TRUE(frame->SendCommand(ID_FOCUS_CHECK));
    ZchartDoc* chart = nullptr;
    for (CDocument* d : app->context().chartTemplate->documents())
        chart = dynamic_cast<ZchartDoc*>(d);
    ASSERT_NE(chart, nullptr);
    charts.push_back(chart);
    EXPECT_EQ(chart->GetTitle(), "seq_Focus_check");
    const char* names[] = {"focus1", "focus2", "focus3", "x", "y"};
    for (int k = 0; k < 5; ++k) {
        ZZTrace* t = chart->content.TraceAt(k);
        ASSERT_NE(t, nullptr) << k;
        EXPECT_EQ(t->name, names[k]);
        EXPECT_EQ(t->data->count, 6u);
        EXPECT_DOUBLE_EQ(t->sampleInterval, 0.05);
        EXPECT_EQ(t->xUnits, "secs");
        EXPECT_EQ(t->yGroup, k < 3 ? 1 : 2);
    }
    ZZTrace* gradient = chart->content.TraceAt(0);
    EXPECT_GT(gradient->data->getValue(0), 0.0) << "a ramp has a gradient";
    EXPECT_EQ(gradient->data->getValue(3), 0.0) << "past the range";
}

// The in-place sequence commands from the menu act on every frame of the selected range,
// with what their dialogs chose. Frame i is 10 i + x.
TEST_F(VideoCommandTable, BrightnessThresholdAndDustRemovalActOnTheRangesFrames) {
    CDynaCapView* view = open(4);
    ASSERT_NE(view, nullptr);
    CDynaCapDoc& doc = view->GetDocument();
    CZZMovie& movie = *doc.Movie();
    const auto pixel = [&](int frameIndex, int x, int y) {
        return int(movie.setCurrentFrame(frameIndex)->row(y)[x]);
    };

    // Gain 2, offset -5 on frames 1 and 2, which become the sequence (the file it was opened
    // from is kept).
    doc.m_firstSelected = 1;
    doc.m_lastSelected = 3;
    script.answerDialog<CBrightContrastDlg>([](CBrightContrastDlg& d) {
        d.m_gain = 2.0;
        d.m_offset = -5.0;
    });
    ASSERT_TRUE(frame->SendCommand(ID_EDIT_ADJUST_BRIGHTNESS));
    EXPECT_EQ(doc.m_moviePath, dir.file("seqA.mve"));
    ASSERT_EQ(movie.frameCount(), 2);
    EXPECT_EQ(pixel(0, 5, 3), 25); // 2 x 15 - 5
    EXPECT_EQ(pixel(1, 5, 3), 45); // 2 x 25 - 5
    EXPECT_EQ(pixel(1, 0, 3), 35);
    EXPECT_NE(doc.m_notes.find("(x 2.00 +  -5.0)"), std::string::npos) << doc.m_notes;

    // Threshold 30 over the whole sequence: above it white, else black; the level is kept.
    doc.m_firstSelected = doc.m_lastSelected = -1;
    script.answerDialog<CLevelDlg>([](CLevelDlg& d) { d.m_level = 30; });
    ASSERT_TRUE(sendToVideo(*view, ID_EDIT_SIMPLE_THRESHOLD));
    EXPECT_EQ(pixel(0, 7, 3), 0);   // 29
    EXPECT_EQ(pixel(0, 8, 3), 255); // 31
    EXPECT_EQ(pixel(1, 0, 3), 255); // 35
    EXPECT_EQ(movie.frameCount(), 2);
    EXPECT_EQ(theProfile.GetInt("movie", "simpleimagethreshold", -1), 30);
    EXPECT_NE(doc.m_notes.find("simple threshold"), std::string::npos);
}

// The Level dialog previews in red on the frame shown; once it closes, on OK or Cancel, the
// frame shows its own display colours again.
TEST_F(VideoCommandTable, ThresholdPreviewLeavesTheFrameWithTheDialog) {
    CDynaCapView* view = open(2);
    ASSERT_NE(view, nullptr);
    CDynaCapDoc& doc = view->GetDocument();
    for (const int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        script.dialogs.push_back([&doc, answer](DialogData& data) {
            auto& d = dynamic_cast<CLevelDlg&>(data);
            d.OnSliderMoved(255 - 90);
            EXPECT_EQ(doc.GetImage()->displayHeader()->bmiColors[50].rgbRed, 255) << "previewed";
            return answer;
        });
        ASSERT_TRUE(sendToVideo(*view, ID_EDIT_SIMPLE_THRESHOLD));
        CZZimage* frame = doc.GetImage();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->displayHeader()->bmiColors[50].rgbRed,
                  frame->makebitmapinfo(appContext(doc).displayContrast)->bmiColors[50].rgbRed);
    }
}

TEST_F(VideoCommandTable, DustRemovalSubtractionAndPlanesToColourChangeEveryFrame) {
    CDynaCapView* view = open(3);
    ASSERT_NE(view, nullptr);
    CDynaCapDoc& doc = view->GetDocument();
    const auto pixel = [&](int frameIndex, int x, int y) {
        return int(doc.Movie()->setCurrentFrame(frameIndex)->row(y)[x]);
    };

    // A 3 x 3 ROI: its centre (5, 5) becomes trunc((2/3 up + 1/3 down + 2/3 left + 1/3 right) / 2)
    // of its neighbours, 10 i + 4 for 10 i + 5; the border stays.
    doc.m_roi = CRect(4, 4, 7, 7);
    ASSERT_TRUE(sendToVideo(*view, ID_EDIT_REMOVE_DUST));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pixel(i, 5, 5), 10 * i + 4) << i;
        EXPECT_EQ(pixel(i, 4, 5), 10 * i + 4) << i;
        EXPECT_EQ(pixel(i, 6, 5), 10 * i + 6) << i;
    }
    EXPECT_NE(doc.m_notes.find("Remove Dust"), std::string::npos);
    doc.m_roi = CRect();

    // A file that is no picture subtracts nothing and says so once, with its name and why.
    const std::string broken = dir.write("broken.bmp", std::string("BM"));
    script.messages.clear();
    script.openFileAnswers.push_back(broken);
    ASSERT_TRUE(sendToVideo(*view, ID_EDIT_SUBTRACT_IMAGE));
    EXPECT_EQ(pixel(0, 9, 0), 9);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text,
              "Could not load image " + broken + "\nthe file is too short to be a bitmap");

    // An image of 3 everywhere taken from every frame: 10 i + x - 3, clamped at 0.
    CZZimage three(32, 24, 0, 0, 0);
    for (int y = 0; y < 24; ++y)
        std::fill(three.row(y), three.row(y) + 32, uint8_t(3));
    const std::string image = dir.file("three.bmp");
    ASSERT_TRUE(three.save(image, 0, 0, 0, 0, DisplayContrast{}));
    script.openFileAnswers.push_back(image);
    ASSERT_TRUE(sendToVideo(*view, ID_EDIT_SUBTRACT_IMAGE));
    EXPECT_EQ(pixel(0, 1, 0), 0);
    EXPECT_EQ(pixel(0, 9, 0), 6);
    EXPECT_EQ(pixel(2, 9, 0), 26);

    // Three planes of 8 rows stacked in each 24-row frame become colour frames of 32 x 8, each
    // pixel blue, green and red from the bottom, middle and top planes.
    ASSERT_TRUE(sendToVideo(*view, ID_COLOUR_PLANES_TO_RGB));
    for (int i = 0; i < 3; ++i) {
        const CZZimage* f = doc.Movie()->setCurrentFrame(i);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->colourMode(), ZZ_RGB) << i;
        EXPECT_EQ(f->width(), 32) << i;
        EXPECT_EQ(f->height(), 8) << i;
        // Row 2, pixel 9: the planes' row 2, column 9, where 10 i + 9 - 3 was.
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(int(f->row(2)[3 * 9 + b]), 10 * i + 6) << i << " byte " << b;
    }
    EXPECT_TRUE(doc.IsModified());
}

// A sequence whose frames hold three planes of different levels shows in colour: the top
// plane red, the middle green, the bottom blue. The new movie on disc says so too.
TEST_F(VideoCommandTable, ColourPlanesBecomeAColourSequenceOnScreenAndOnDisc) {
    CZZMovie planes;
    recordMovie(planes, 2, 32, 24, [](int i, int, int y) { return y < 8 ? 200 : y < 16 ? 100 + i : 30; });
    CDynaCapView* view = open(planes);
    ASSERT_NE(view, nullptr);
    CDynaCapDoc& doc = view->GetDocument();
    doc.m_firstSelected = 1;
    doc.m_lastSelected = 2;
    ASSERT_TRUE(sendToVideo(*view, ID_COLOUR_PLANES_TO_RGB));
    processFor(0);
    EXPECT_EQ(doc.m_moviePath, dir.file("seqA.mve"));
    ASSERT_EQ(doc.Movie()->frameCount(), 1) << "the range's one frame";
    const CZZimage* shown = doc.GetImage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->colourMode(), ZZ_RGB);
    EXPECT_EQ(shown->width(), 32);
    EXPECT_EQ(shown->height(), 8);
    view->repaint();
    const QImage shot = view->grab().toImage();
    for (CPoint p : {CPoint(0, 0), CPoint(17, 4), CPoint(31, 7)}) {
        CPoint at = p;
        view->ImageToClient(&at);
        EXPECT_EQ(shot.pixel(at.x, at.y), qRgb(200, 101, 30)) << p.x << "," << p.y;
    }

    CZZMovie written;
    ASSERT_TRUE(written.open(dir.file("seqA.mve").c_str()));
    ASSERT_EQ(written.frameCount(), 1);
    const CZZimage* f = written.currentImage();
    EXPECT_EQ(f->colourMode(), ZZ_RGB);
    EXPECT_EQ(f->width(), 32);
    EXPECT_EQ(f->height(), 8);
    EXPECT_EQ(int(f->row(7)[3 * 31]), 30);
    EXPECT_EQ(int(f->row(7)[3 * 31 + 1]), 101);
    EXPECT_EQ(int(f->row(7)[3 * 31 + 2]), 200);

    // Colour frames hold no planes: the user hears why and nothing is written.
    doc.SetModifiedFlag(false);
    script.messages.clear();
    ASSERT_TRUE(sendToVideo(*view, ID_COLOUR_PLANES_TO_RGB));
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_NE(script.messages[0].text.find("grey frames"), std::string::npos) << script.messages[0].text;
    EXPECT_TRUE(log.contains("planes to RGB"));
    EXPECT_EQ(doc.m_moviePath, dir.file("seqA.mve"));
    EXPECT_FALSE(std::ifstream(dir.file("seqB.mve")).good());
    EXPECT_FALSE(doc.IsModified());
}

// Convert to grey from the menu turns every Bayer frame into grey levels in a new movie:
// red and blue sites keep their levels, green ones take the mean of their red and blue
// neighbours. Frame k: red sites 100 + 10 k + x, blue sites 20 + 10 k + y, green 255.
TEST_F(VideoCommandTable, ConvertToGreyTurnsEveryBayerFrameGrey) {
    const std::string bayer = dir.file("bayer.mve");
    writeBayerMovie(bayer, 3, 8, 6, [](int k, int x, int y) {
        switch (bayerSite(x, y)) {
        case BayerSite::red:
            return 100 + 10 * k + x;
        case BayerSite::blue:
            return 20 + 10 * k + y;
        default:
            return 255;
        }
    });
    CZZMovie source;
    ASSERT_TRUE(source.open(bayer.c_str()));
    CDynaCapView* view = open(source);
    ASSERT_NE(view, nullptr);
    CDynaCapDoc& doc = view->GetDocument();
    ASSERT_EQ(doc.GetImage()->colourMode(), ZZ_BAYER);
    EXPECT_TRUE(frame->QueryCommand(ID_EDIT_CONVERT_TO_GREY).m_bEnabled);

    ASSERT_TRUE(sendToVideo(*view, ID_EDIT_CONVERT_TO_GREY));
    EXPECT_EQ(doc.m_moviePath, dir.file("seqA.mve"));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetImage(), doc.Movie()->currentImage());
    ASSERT_EQ(doc.Movie()->frameCount(), 3);
    // Worked by hand, (x, y) -> level less 10 k:
    struct Expected {
        int x, y, level;
    };
    const Expected expected[] = {
        {0, 0, 100}, // red keeps its level
        {7, 1, 21},  // so does blue
        {1, 0, 101}, // top row: (100 + 102) >> 1
        {7, 0, 106}, // its last green copies the red before it
        {0, 5, 25},  // bottom row: its first green copies the blue after it
        {4, 5, 25},  // (25 + 25) >> 1
        {0, 1, 73},  // left column: (100 + 100 + 21) / 3
        {0, 3, 74},  // (100 + 100 + 23) / 3
        {2, 1, 61},  // (102 + 102 + 21 + 21) >> 2
        {6, 3, 64},  // (106 + 106 + 23 + 23) >> 2
        {1, 2, 61},  // (21 + 23 + 100 + 102) / 4
        {5, 4, 64},  // (23 + 25 + 104 + 106) / 4
    };
    for (int k = 0; k < 3; ++k) {
        const CZZimage* f = doc.Movie()->setCurrentFrame(k);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->colourMode(), ZZ_GREY) << k;
        for (const Expected& e : expected)
            EXPECT_EQ(int(f->row(e.y)[e.x]), e.level + 10 * k)
                << "frame " << k << " at " << e.x << "," << e.y;
    }
    doc.Movie()->firstFrame();
    doc.UpdateCurrentImage();
    // A grey sequence has nothing left to convert; the file it came from is as it was.
    EXPECT_FALSE(frame->QueryCommand(ID_EDIT_CONVERT_TO_GREY).m_bEnabled);
    CZZMovie before;
    ASSERT_TRUE(before.open(dir.file("seq.mve").c_str()));
    EXPECT_EQ(before.currentImage()->colourMode(), ZZ_BAYER);
    EXPECT_EQ(int(before.currentImage()->row(0)[1]), 255);
}
