// The image document's settings: its tables against the default settings file and
// the other tables of the program, and what LoadSettings makes of present values.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>

#include "imagecore/Amc.h"
#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/BrightnessDlg.h"
#include "imagedoc/DimSettings.h"
#include "imagedoc/FrameGrabber.h"
#include "imagedoc/LiveViewLogic.h"
#include "imagedoc/MagTable.h"
#include "imagedoc/ProcessDlgs.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "imagedoc/ZBasicfgDoc.h"
#include "support/SettingsOwners.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

using Key = std::pair<std::string, std::string>; // section and key, lower case

std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The keys of the default settings file by section.
std::map<std::string, std::set<std::string>> defaultFileKeys(const std::string& path) {
    std::ifstream in(path);
    std::map<std::string, std::set<std::string>> keys;
    std::string line, section;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[')
            section = lower(line.substr(1, line.find(']') - 1));
        else if (const size_t eq = line.find('='); eq != std::string::npos)
            keys[section].insert(lower(line.substr(0, eq)));
    }
    return keys;
}

// f(table, defaults) for each table of the imaging model.
template <class F> void forEachImagingTable(F&& f) {
    f(imageDocSettingsTable(), ImageDocSettings{});
    f(imageFileSettingsTable(), ImageFileSettings{});
    f(gridSettingsTable(), GridSettings{});
    f(capillaryFindSettingsTable(), capillaryFindDocumentDefaults());
    f(traceSettingsTable(), TraceSettings{});
    f(dustMaskSettingsTable(), DustMaskSettings{});
    f(focusSwitchTable(), FocusSwitch{});
    f(dimListSettingsTable(), DimListSettings{});
    f(tortuositySettingsTable(), TortuositySettings{});
    f(defaultMagTable(), DefaultMag{});
    f(CAutoFlashControl::settingsTable(), CAutoFlashControl{});
    f(ueyeSettingsTable(), UeyeSettings{});
    f(videoDlgPlaceTable(), kVideoDlgPlace);
    f(brightnessDlgPlaceTable(), kBrightnessDlgPlace);
    f(flashSliderSettingsTable(), FlashSliderSettings{});
    f(liveDocRoiTable(), LiveDocSettings{});
    f(liveDocTimerTable(), LiveDocSettings{});
    f(liveViewWindowTable(), LiveViewSettings{});
    f(liveViewZoomTable(), LiveViewSettings{});
    f(liveViewGrabCheckTable(), LiveViewSettings{});
    f(flashControlDlgPlaceTable(), kFlashControlDlgPlace);
    f(processingSettingsTable(), ProcessingSettings{});
}

TEST(ZBasicDocSettingsTables, AgreeWithTheDefaultFileAndNoOtherTable) {
    ScopedProfile profile;
    const std::string defPath = std::string(VANTREL_RES_DIR) + "/vantrel.def";
    const auto defKeys = defaultFileKeys(defPath);
    ASSERT_FALSE(defKeys.empty());
    const CProfileIni def(defPath);

    // Rows of the shell's and the image model's tables.
    std::set<Key> others;
    CVantrelApp app;
    auto collect = [&](auto table, auto&) {
        for (const auto& e : table)
            others.insert({lower(e.section), lower(e.key)});
    };
    forEachAppSettingsOwner(app, collect);
    CAmcState amc;
    collect(CAmcState::settingsTable(), amc);
    CAutoFocusControl focus;
    collect(CAutoFocusControl::settingsTable(), focus);

    std::set<Key> ours;
    std::set<std::string> sections;
    forEachImagingTable([&](auto table, const auto& defaults) {
        auto fromFile = defaults;
        loadSettings(table, fromFile, defaults, def);
        for (const auto& e : table) {
            const Key k{lower(e.section), lower(e.key)};
            EXPECT_TRUE(ours.insert(k).second) << e.section << "/" << e.key << " has two rows";
            EXPECT_FALSE(others.count(k)) << e.section << "/" << e.key << " is also another owner's";
            EXPECT_TRUE(sameSetting(e, fromFile, defaults))
                << e.section << "/" << e.key << ": the default settings file and the compiled default differ";
            if (k.first != "settings") sections.insert(k.first);
        }
    });
    // Every key of the sections the image document owns alone has a row.
    for (const std::string& s : sections) {
        const auto it = defKeys.find(s);
        if (it == defKeys.end()) continue;
        for (const std::string& key : it->second)
            EXPECT_TRUE(ours.count({s, key})) << s << "/" << key << " is in the default file but no table";
    }
}

class ZBasicDocSettings : public ZBasicDocFixture {};

TEST_F(ZBasicDocSettings, NewDocumentTakesTheDefaults) {
    capillaryFindArgs = CapillaryFindArgs{};
    capillaryFindArgs.method = 3;
    ZBasicDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.m_target, CPoint(0, 0));
    EXPECT_EQ(doc.m_showTarget, 1);
    EXPECT_EQ(doc.userunits, "um");
    EXPECT_EQ(doc.magname, "default");
    EXPECT_EQ(doc.m_gridSpacing, 100.0);
    EXPECT_EQ(doc.m_gridColour, 0x808080u);
    const COLORREF colours[] = {0x0000FF, 0x0080FF, 0x00FF00, 0xFF6464, 0x00A0A0,
                                0xFF0000, 0xA07878, 0x008000, 0xFF00FF};
    for (int i = 0; i < ZBasicDoc::kListCount; ++i) {
        EXPECT_EQ(doc.List(i).colour, colours[i]) << i;
        EXPECT_EQ(doc.List(i).width, 1) << i;
    }
    const CapillaryFindArgs& a = capillaryFindArgs;
    EXPECT_EQ(std::vector<int>({a.uw1, a.uw2, a.w3, a.w4, a.umin, a.umax, a.method}),
              std::vector<int>({-7, 101, 0, 0, 200, 5000, 3}));
}

TEST_F(ZBasicDocSettings, MissingKeysKeepPresentValuesWhereTheTableSaysSo) {
    ZBasicDoc doc;
    doc.m_target = CPoint(3, 4);
    doc.gridstyle = 2;
    doc.m_gridSpacing = 33.0;
    doc.m_gridUserFile = "mine.emf";
    doc.List(0).colour = 0x010203;
    doc.m_roi = CRect(1, 1, 5, 5);
    doc.m_circularRoi = CRect(1, 1, 1, 1);
    doc.m_origin = CPoint(9, 9);
    doc.SetCurrentListIndex(4);
    doc.LoadSettings();
    EXPECT_EQ(doc.m_target, CPoint(3, 4));
    EXPECT_EQ(doc.gridstyle, 2);
    EXPECT_EQ(doc.m_gridSpacing, 100.0);
    EXPECT_EQ(doc.m_gridUserFile, "");
    EXPECT_EQ(doc.List(0).colour, 0x010203u);
    EXPECT_TRUE(doc.m_roi.IsRectEmpty());
    EXPECT_EQ(doc.m_circularRoi, CRect());
    EXPECT_EQ(doc.m_origin, CPoint(0, 0));
    EXPECT_EQ(doc.GetCurrentListIndex(), 0);

    // The dust mask's colour key colours the movement-correction list too.
    theProfile.WriteInt("dimlistD", "colour", 0x123456);
    theProfile.WriteInt("dimlist2", "width", 3);
    theProfile.WriteInt("settings", "targetx", 11);
    doc.LoadSettings();
    EXPECT_EQ(doc.List(7).colour, 0x123456u);
    EXPECT_EQ(doc.List(8).colour, 0x123456u);
    EXPECT_EQ(doc.List(2).width, 3);
    EXPECT_EQ(doc.m_target, CPoint(11, 4));
}

TEST_F(ZBasicDocSettings, CurrentListWidthIsStoredInItsSection) {
    ZBasicDoc doc;
    doc.SetCurrentListIndex(5);
    doc.SetCurrentListWidth(4);
    EXPECT_EQ(theProfile.GetInt("dimlistV", "width", 0), 4);
    doc.SetCurrentListIndex(7); // no section of its own
    doc.SetCurrentListWidth(6);
    EXPECT_EQ(doc.List(7).width, 6);
    EXPECT_EQ(theProfile.GetInt("dimlistD", "width", 0), 0);
}

} // namespace
