// The line-scan windows' command table as the program registers and routes it: the live
// line scan's window shows the line-scan menu bar, every line-scan command is there (or on
// its keys) and reaches a handler of the live window, and nothing of its menu bar or keys
// leads nowhere; a ".zzl" window shows the live scan's own settings disabled. Then the live
// scan's settings commands, each once through the real window.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "imagedoc/Dim.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ui/ZBasicView.h"
#include "linescan/ZlineScanDoc.h"
#include "linescan/ui/LiveLineScanView.h"
#include "shell/AppContext.h"
#include "shell/InputDlg.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "support/DimTestSupport.h"
#include "support/InContext.h"
#include "support/KeyTables.h"
#include "support/LineScanWindowFixture.h"
#include "support/MenuPaths.h"
#include "support/ShownMenuBar.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

struct LineScanCommand {
    unsigned id;
    const char* menu; // path in the window's menu bar, or null
    const char* key;  // key of the window, or null
};

// Ids written as the commands are numbered, so a wrong number in commands.h shows too.
const LineScanCommand kLiveCommands[] = {
    {32976, "Settings/Set sample rate", nullptr},
    {33021, "Settings/Subtract scans", nullptr},
    {32798, "Settings/Calculate cbv", nullptr},
    {33062, "Settings/Use Interlace", nullptr},
    {32810, "Settings/CBV calculation parameters...", nullptr},
    {32904, "Calculations/linescan/Interpolate...", nullptr},
    {32827, "Tools/Dimension Lines", nullptr},
    {32844, "Edit/Delete", "Del"},
    {32794, nullptr, "Esc"},
};

// The live scan's own settings, which a stored scan does not have.
const unsigned kLiveOnly[] = {ID_SETTINGS_SAMPLE_RATE, ID_SETTINGS_SUBTRACT_SCANS, ID_SETTINGS_CALCULATE_CBV};

class LineScanCommandTable : public LineScanWindowFixture {
protected:
    // An image window whose Window > Linescan opens the live scan over its measuring line.
    LiveLineScanView* openLiveScan() {
        auto* image = dynamic_cast<ZBasicDoc*>(app->context().imageTemplate->OpenDocumentFile(std::string()));
        if (image == nullptr) return nullptr;
        image->m_image = patternImage(80, 60);
        image->CurrentList().AddCopy(makeDim<CDimLine>({CPoint(10, 20), CPoint(50, 20)}, 1).get());
        processFor(0);
        if (!frame->SendCommand(ID_WINDOW_LINESCAN)) return nullptr;
        processFor(0);
        auto* scan = dynamic_cast<ZlineScanDoc*>(app->context().liveLineScan);
        if (scan == nullptr || scan->views().empty()) return nullptr;
        return dynamic_cast<LiveLineScanView*>(scan->views().front());
    }
    bool hasHandler(unsigned id) {
        CCmdUI probe(id);
        probe.m_bProbe = true;
        return frame->OnCmdMsg(id, &probe);
    }
    bool disabledByRule(unsigned id) {
        CCmdUI state(id);
        frame->OnCmdMsg(id, &state);
        return state.m_bEnableChanged && !state.m_bEnabled;
    }
    std::map<std::string, unsigned> shownItems() {
        std::map<std::string, unsigned> out = shownMenuBar(*frame);
        for (unsigned id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_LAST; ++id)
            std::erase_if(out, [id](const auto& entry) { return entry.second == id; });
        return out;
    }
};

} // namespace

TEST_F(LineScanCommandTable, TheLiveScanWindowReachesEveryCommandOfItsMenu) {
    LiveLineScanView* view = openLiveScan();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(frame->GetActiveView(), view);
    ASSERT_EQ(view->GetDocument().GetDocTemplate()->GetResourceId(), 10016u);
    auto table = menuTable(IDR_LINESCAN);
    ASSERT_TRUE(table);
    const std::map<std::string, unsigned> menu = menuItemsByPath(*table);
    std::map<std::string, unsigned> registered = menu;
    std::erase_if(registered, [](const auto& entry) { return entry.second == ID_FILE_MRU_FILE1; });
    EXPECT_EQ(shownItems(), registered) << "the window shows the line-scan menu bar";
    const std::map<std::string, unsigned> keys = effectiveKeys(IDR_LINESCAN);

    for (const LineScanCommand& c : kLiveCommands) {
        SCOPED_TRACE(c.id);
        if (c.menu != nullptr) {
            auto it = menu.find(c.menu);
            ASSERT_NE(it, menu.end()) << "no menu item " << c.menu;
            EXPECT_EQ(it->second, c.id) << c.menu;
        }
        if (c.key != nullptr) {
            auto it = keys.find(keyText(c.key));
            ASSERT_NE(it, keys.end()) << "no key " << c.key;
            EXPECT_EQ(it->second, c.id) << c.key;
        }
        CCmdUI probe(c.id);
        probe.m_bProbe = true;
        EXPECT_TRUE(view->OnCmdMsg(c.id, &probe)) << "the live scan's window does not handle it";
    }
    // Set trace as linescan is not on the live scan's route (its band is the camera's), so it
    // shows disabled.
    EXPECT_FALSE(hasHandler(ID_SET_TRACE_AS_LINESCAN));
    EXPECT_FALSE(frame->QueryCommand(ID_SET_TRACE_AS_LINESCAN).m_bEnabled);

    // Nothing of the window's own menu bar and keys leads nowhere; the Window list and Help
    // are the main window's.
    std::set<unsigned> shared;
    if (auto main = menuTable(IDR_MAINFRAME))
        for (const auto& [path, id] : menuItemsByPath(*main))
            shared.insert(id);
    std::vector<unsigned> own;
    for (const auto& [path, id] : menu)
        if (!shared.count(id)) own.push_back(id);
    if (auto ownKeys = acceleratorTable(IDR_LINESCAN))
        for (const Accelerator& a : *ownKeys)
            own.push_back(a.id);
    for (unsigned id : own)
        if (id != ID_SET_TRACE_AS_LINESCAN)
            EXPECT_TRUE(hasHandler(id) || disabledByRule(id)) << "item " << id << " leads nowhere";
}

TEST_F(LineScanCommandTable, AStoredScanShowsTheLiveSettingsDisabled) {
    InContext<ZlineScanBaseDoc> stored;
    stored.m_bAutoDelete = false;
    ASSERT_TRUE(stored.OnNewDocument());
    const std::string path = dir.file("stored.zzl");
    ASSERT_TRUE(stored.OnSaveDocument(path));
    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    processFor(0);
    for (unsigned id : kLiveOnly)
        EXPECT_FALSE(frame->QueryCommand(id).m_bEnabled) << id;
    EXPECT_TRUE(frame->QueryCommand(ID_SETTINGS_CBV_CALC_PARAMETERS).m_bEnabled);
    // A stored scan's band may be replaced by one of its traces.
    EXPECT_TRUE(hasHandler(ID_SET_TRACE_AS_LINESCAN));
}

// The live scan's settings through its window: the check marks follow, the settings file
// keeps the choice, and a new sample rate rescales the scan.
TEST_F(LineScanCommandTable, TheLiveSettingsCommandsRunThroughTheWindow) {
    LiveLineScanView* view = openLiveScan();
    ASSERT_NE(view, nullptr);
    auto& scan = dynamic_cast<ZlineScanDoc&>(view->GetDocument());

    const bool subtracting = scan.subtracting;
    ASSERT_TRUE(frame->SendCommand(ID_SETTINGS_SUBTRACT_SCANS));
    EXPECT_NE(scan.subtracting, subtracting);
    EXPECT_EQ(frame->QueryCommand(ID_SETTINGS_SUBTRACT_SCANS).m_nCheck != 0, scan.subtracting);
    EXPECT_EQ(theProfile.GetInt("linescan", "subtracting", -1), scan.subtracting ? 1 : 0);

    const bool cbvON = scan.cbvON;
    ASSERT_TRUE(frame->SendCommand(ID_SETTINGS_CALCULATE_CBV));
    EXPECT_NE(scan.cbvON, cbvON);
    EXPECT_EQ(frame->QueryCommand(ID_SETTINGS_CALCULATE_CBV).m_nCheck != 0, scan.cbvON);
    EXPECT_EQ(theProfile.GetInt("linescan", "cbvON", -1), scan.cbvON ? 1 : 0);

    ASSERT_NE(scan.traces.scanTrace, nullptr);
    const double interval = scan.traces.scanTrace->sampleInterval;
    // Nothing sampled since the set-up: no warning that the x scales go wrong.
    ASSERT_TRUE(scan.newSetup);
    script.answerDialog<CInputDlg>([](CInputDlg& d) { d.m_value = "2"; });
    ASSERT_TRUE(frame->SendCommand(ID_SETTINGS_SAMPLE_RATE));
    EXPECT_EQ(scan.sampleperiod, 2);
    EXPECT_DOUBLE_EQ(scan.traces.scanTrace->sampleInterval, 2 * interval);
    EXPECT_EQ(theProfile.GetInt("linescan", "sampleperiod", -1), 2);
}
