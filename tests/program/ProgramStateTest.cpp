// One reset for the whole program: every library that keeps program-wide values
// registers its reset, and the reset puts what a run changes back where start-up found it.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "charts/ChartMarker.h"
#include "charts/Tav1Input.h"
#include "charts/ZliveChartDoc.h"
#include "charts/xychartdoc.h"
#include "imagecore/Kernels_CapillaryFind.h"
#include "imagecore/Movie.h"
#include "imagecore/RandomPointTable.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/AutoFocusControl.h"
#include "imagedoc/DimSettings.h"
#include "imagedoc/FrameGrabber.h"
#include "imagedoc/ImageTools.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "imagedoc/ZDimDoc.h"
#include "linescan/ZlineScanBaseDoc.h"
#include "platform/base/KernelDispatch.h"
#include "platform/base/Log.h"
#include "platform/base/ProgramState.h"
#include "platform/camera/CameraLayer.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ui.h"
#include "platform/ftp/PasswordStore.h"
#include "platform/ipc/AtomMessagePoster.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/DbStatement.h"
#include "shell/Neighbours.h"
#include "shell/ResultDoc.h"
#include "shell/Settings.h"
#include "shell/VantrelApp.h"
#include "signal/ColourPalette.h"
#include "support/CameraDouble.h"
#include "support/InContext.h"
#include "support/IpcTestSupport.h"
#include "video/DynaCapDlgs.h"
#include "video/DynaCapDoc.h"

namespace {

// What the objects a change made live in until the test ends, after the reset.
using Kept = std::vector<std::shared_ptr<void>>;

// Default-constructs a T and hands ownership to kept, so anything a change installs by pointer
// stays alive through the reset and the check after it; the shared_ptr<void> still runs T's
// destructor when the vector goes.
template <class T> T& keep(Kept& kept) {
    auto object = std::make_shared<T>();
    kept.push_back(object);
    return *object;
}

// What a run changes, and whether it is back at its start.
struct StateCase {
    // Also the test's name suffix, once every character that is not a letter or digit becomes '_'.
    const char* name;
    // Moves the state away from where start-up left it, keeping in the vector any object it
    // installs.
    std::function<void(Kept&)> change;
    // Must be false right after change, or the case proves nothing; it must be true after
    // resetProgramState.
    std::function<bool(const Kept&)> atStart;
};

// The first number of the C runtime's sequence from seed 1.
constexpr int32_t kFirstRandomOfSeedOne = 41;

// Each case is run by PutsWhatARunChangedBack: change, assert it shows, reset, then expect the
// start values.
const StateCase kCases[] = {
    {"log",
     [](Kept&) {
         // The start values are "zz.log" with logging off, so both fields must differ from those
         // for the change to show.
         theLogFileName = "/tmp/run.log";
         theLogEnabled = true;
     },
     [](const Kept&) { return theLogFileName == "zz.log" && !theLogEnabled; }},
    {"settings files",
     [](Kept&) {
         theProfile.SetPath("/tmp/run.ini");
         theHardwareProfile.SetPath("/tmp/run.HW");
         // A third change, besides the two paths, that the reset must also undo.
         theProfile.keepFileAsItIs("unreadable");
     },
     [](const Kept&) {
         // At start-up neither profile has a path and nothing is kept as it is.
         return theProfile.GetPath().empty() && theHardwareProfile.GetPath().empty() &&
                !theProfile.keptAsItIs();
     }},
    {"user interface", [](Kept& kept) { setUi(&keep<NullUi>(kept)); },
     [](const Kept& kept) { return static_cast<void*>(&ui()) != kept.front().get(); }},
    {"camera library", [](Kept& kept) { camera::installCameraLibrary(&keep<CameraLibraryDouble>(kept)); },
     [](const Kept& kept) { return static_cast<void*>(&camera::cameraLibrary()) != kept.front().get(); }},
    {"signal settings",
     [](Kept&) {
         // At start the window colour is white and the kernel copies are limited to Avx2;
         // RGB(1,2,3) and Default differ from both.
         CColourPalette::SetSystemWindowColour(RGB(1, 2, 3));
         LimitKernelCopies(KernelCopy::Default);
     },
     [](const Kept&) {
         // Both must be back for the case to pass, not just one of them.
         return CColourPalette::SystemWindowColour() == RGB(255, 255, 255) &&
                KernelCopyLimit() == KernelCopy::Avx2;
     }},
    {"block-match points", [](Kept&) { crtSrand(99); },
     [](const Kept&) { return crtRand() == kFirstRandomOfSeedOne; }},
    {"shell settings",
     [](Kept&) {
         // At start-up the folder is empty and both batch flags are zero.
         theProgramFolder = "/opt/vantrel/";
         theBatchMode = 1;
         theBatchAutoSave = 1;
     },
     [](const Kept&) { return theProgramFolder.empty() && theBatchMode == 0 && theBatchAutoSave == 0; }},
    {"neighbours and database",
     [](Kept& kept) {
         // Into the context of an application object that outlives the reset.
         AppContext& context = keep<CVantrelApp>(kept).context();
         // Fills the kept application's context, while the check reads theApp().context(); the two
         // must be the same context for the change to show.
         installCameraControllers(context);
         context.tav1 = &keep<Tav1Input>(kept);
         context.tav1Laser = true;
         InstallDatabase();
     },
     [](const Kept&) {
         // Every pointer the change installed is null again, and the laser flag and the database
         // hooks are cleared.
         const AppContext& context = theApp().context();
         return context.cameraControllers == nullptr && context.cameraDriver == nullptr &&
                context.movieCamera() == nullptr && context.tav1 == nullptr && !context.tav1Laser &&
                theDatabaseOpener == nullptr && theDatabaseCloser == nullptr;
     }},
    {"templates and tables",
     [](Kept& kept) {
         // An application object that outlives the reset: its context is emptied.
         AppContext& context = keep<CVantrelApp>(kept).context();
         // Kept outside the template list: the reset deletes it.
         context.linescanTemplate =
             new CDocTemplate(10016, "\nLinescan\n\n\n\n\n", RUNTIME_CLASS(CResultDoc));
         // Unlike the linescan template, this one is given a context and shared ownership in kept.
         context.imageTemplate = new CDocTemplate(10002, "\nImage\n\n\n\n\n", RUNTIME_CLASS(CResultDoc));
         context.imageTemplate->setContext(&context);
         // The kept pointer owns the template after the reset has cleared the context's pointer to
         // it.
         kept.push_back(std::shared_ptr<CDocTemplate>(context.imageTemplate));
         context.imageResults = &keep<InOwnContext<CResultDoc>>(kept);
         context.fcfResults = &keep<InOwnContext<CResultDoc>>(kept);
         context.colourWeights.red = 1.0;
         context.dimDoc = &keep<InOwnContext<ZDimDoc>>(kept);
         context.xyChart = &keep<InOwnContext<xychartdoc>>(kept);
         context.cbvLimitChart = &keep<InOwnContext<ZliveChartDoc>>(kept);
         context.traceProfile = &keep<InOwnContext<ZliveChartDoc>>(kept);
         context.greyLevelChart = &keep<InOwnContext<ZliveChartDoc>>(kept);
         context.histogramChart = &keep<InOwnContext<ZliveChartDoc>>(kept);
         context.compressVideoOutput = true;
         // Differs from DisplayContrast{}, which the check compares against.
         context.displayContrast = {false, {3, 200}};
         context.capillaryFind.umin = 7;
         context.tortuosity.minangle = 1.0;
         context.focus.enable = 1;
         context.imageTool = MouseTool::moveRoi;
         context.lineScanFieldCounter = 2;
         context.record.recorddir = "/data";
         // Each field is set so the struct differs from ChartUserSettings{}.
         context.charts = {.markerMode = 1, .editNewMarks = 1, .linkYAxes = 0, .pulseWindowHalfWidth = 3};
         context.markerLabelCounter = 12;
     },
     [](const Kept&) {
         // Every pointer is null and every settings struct equals its default-constructed value;
         // the image tool is back at select.
         const AppContext& context = theApp().context();
         return context.linescanTemplate == nullptr && context.imageTemplate == nullptr &&
                context.imageResults == nullptr && context.fcfResults == nullptr &&
                context.dimDoc == nullptr && context.xyChart == nullptr && context.cbvLimitChart == nullptr &&
                context.traceProfile == nullptr && context.greyLevelChart == nullptr &&
                context.histogramChart == nullptr && context.colourWeights == ColourWeights{} &&
                !context.compressVideoOutput && context.displayContrast == DisplayContrast{} &&
                context.capillaryFind == CapillaryFindArgs{} && context.tortuosity == TortuositySettings{} &&
                context.focus == FocusSwitch{} && context.imageTool == MouseTool::select &&
                context.lineScanFieldCounter == 0 && context.record == RecordSettings{} &&
                context.charts == ChartUserSettings{} && context.markerLabelCounter == 0;
     }},
    {"image documents",
     [](Kept&) {
         // Both control values start at zero.
         theFocusControl.misses = 3;
         theFlashControl.flash = 700;
     },
     [](const Kept&) { return theFocusControl.misses == 0 && theFlashControl.flash == 0; }},
    {"charts",
     [](Kept& kept) {
         // An image marker made while the main window listens leaves its text held.
         auto runtime = std::make_shared<ipctest::RuntimeDir>();
         // The folder must exist before the listener can open its socket in it.
         runtime->makeFolder();
         auto mainWindow =
             std::make_shared<ipctest::TestListener>(runtime->socket(markermsg::kMainWindowClass));
         // Made while the main window's listener exists, so its text stays held after the
         // constructor.
         auto marker = std::make_shared<CImageMarker>("/data/AB_1/img 3.vt1");
         kept.insert(kept.end(), {marker, mainWindow, runtime}); // gone in this order
     },
     [](const Kept&) { return markermsg::heldAtoms().begin() == markermsg::heldAtoms().end(); }},
    {"ftp",
     [](Kept&) {
         ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); // never the user's own keyring
         // The reset must empty the store: afterwards the lookup gives no value.
         passwordStore().store("host", "user", "pw");
     },
     [](const Kept&) { return !passwordStore().lookup("host", "user").has_value(); }},
    {"video",
     [](Kept&) {
         // At start-up the temp folder is empty and the AVI base rate is 25.
         theTempFolder = "/scratch";
         CAviExportDlg::baseRate = 12;
     },
     [](const Kept&) { return theTempFolder.empty() && CAviExportDlg::baseRate == 25; }},
};

// The cases of kCases run as parameters of this fixture.
class ProgramStateReset : public ::testing::TestWithParam<StateCase> {};

} // namespace

TEST(ProgramState, EveryLibraryThatKeepsStateHasItsReset) {
    // Compared as a vector, so the names must come back in this order; a library added without a
    // reset, or a reset lost, changes the list.
    EXPECT_EQ(registeredStateResets(),
              (std::vector<std::string>{"base", "camera", "charts", "framework", "ftp", "imagecore",
                                        "imagedoc", "profile", "shell", "signal", "video"}));
}

TEST_P(ProgramStateReset, PutsWhatARunChangedBack) {
    const StateCase& c = GetParam();
    Kept kept;
    // Anything the change made lives in kept until this function returns, after both checks.
    c.change(kept);
    // Stops the case when its change did not move the state, since the later check would then pass
    // without the reset doing anything.
    ASSERT_FALSE(c.atStart(kept)) << "the change must show";
    // One call resets every registered library, not only the one this case changed.
    resetProgramState();
    EXPECT_TRUE(c.atStart(kept));
}

INSTANTIATE_TEST_SUITE_P(Libraries, ProgramStateReset, ::testing::ValuesIn(kCases), [](const auto& info) {
    // Test names may hold only letters, digits and '_': "block-match points" becomes
    // "block_match_points".
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});
