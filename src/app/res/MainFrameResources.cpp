/*
 * Builds the main frame's menu bar, keyboard table, eight toolbar groups and two command pop-ups
 * as static tables, and registers each under its resource id. Menus are flat lists in which each
 * popup opens a level that the next unmatched end closes. In the Ctrl+W table, for example,
 * "&Calculations" holds "A&dvanced analysis functions" and "&Velocity" before its own end. Toolbar
 * groups are arrays of command id, text and optional style. A command reaches the program the same
 * way whether it comes from a menu item, a key or a button, so one id may appear in several
 * tables.
 */
#include "app/res/MainFrameResources.h"

#include "app/res/commands.h"
#include "platform/framework/Resources.h"

namespace {

using namespace menu;

// The menu bar while no document window is active; each document type brings
// its own.
const MenuEntry kMainMenu[] = {
    popup("&File"),
    item(ID_SELECT_SUBJECT, "Select Subject..."),
    item(ID_PROCESS_RESULTS, "Process Results"),
    separator(),
    item(ID_FILE_NEW, "&New\tCtrl+N"),
    item(ID_FILE_OPEN, "&Open...\tCtrl+O"),
    item(ID_FILE_CLOSE, "&Close"),
    item(ID_CLOSE_ALL, "Close All"),
    item(ID_FILE_SAVE, "&Save\tCtrl+S"),
    item(ID_FILE_SAVE_AS, "Save &As..."),
    separator(),
    item(ID_FILE_EXPORT, "&Export..."),
    item(ID_FILE_IMPORT, "&Import..."),
    item(ID_FILE_OPEN_CYTOSCAN, "Open C&ytoscan file..."),
    separator(),
    item(ID_FILE_PRINT, "&Print...\tCtrl+P"),
    item(ID_FILE_PRINT_PREVIEW, "Print Pre&view"),
    item(ID_FILE_PRINT_SETUP, "P&rint Setup..."),
    separator(),
    item(ID_FILE_MRU_FILE1, "Recent File"),
    separator(),
    item(ID_APP_EXIT, "E&xit"),
    end(),
    popup("&Edit"),
    item(ID_EDIT_UNDO, "&Undo\tCtrl+Z"),
    item(ID_EDIT_REDO, "&Redo\tCtrl+Y"),
    separator(),
    item(ID_EDIT_CUT, "Cu&t\tCtrl+X"),
    item(ID_EDIT_COPY, "&Copy\tCtrl+C"),
    item(ID_EDIT_PASTE, "&Paste\tCtrl+V"),
    item(ID_EDIT_DELETE, "&Delete\tDel"),
    end(),
    popup("&View"),
    item(ID_VIEW_TOOLBAR, "&Toolbar"),
    item(ID_VIEW_STATUS, "&Status"),
    item(ID_VIEW_STATUS_BAR, "&Status Bar"),
    item(ID_VIEW_OPS_TOOLBAR, "&OPS toolbar"),
    item(ID_VIEW_ALWAYS_ON_TOP, "&Always on top"),
    item(ID_VIEW_EXPERT_MODE, "Expert Mode"),
    item(ID_VIEW_EXAMS, "View Exams"),
    end(),
    popup("&Controls"),
    item(ID_RUN_MONITOR, "&Run\tF10"),
    item(ID_STOP_MONITOR, "&Stop\tF10"),
    separator(),
    item(ID_CONTROLS_RECORD_SEQUENCE, "&Record sequence\tF12"),
    item(ID_CONTROLS_SAVE_IMAGE, "Sa&ve Image\tF4"),
    end(),
    popup("&Window"),
    item(ID_WINDOW_NEW, "&Duplicate Window"),
    item(ID_WINDOW_CASCADE, "&Cascade"),
    item(ID_WINDOW_TILE_HORZ, "&Tile"),
    item(ID_WINDOW_TILE_VERT, "&Tile Vertically"),
    separator(),
    item(ID_WINDOW_LIVE_VIDEO, "Live &Video"),
    item(ID_WINDOW_VIDEO_RECORDER, "Video &Recorder"),
    item(ID_WINDOW_TAV1_MONITOR, "TAV1 &Monitor"),
    item(ID_OPEN_ACQUISITION_WINDOWS, "Open &aquisition windows"),
    item(ID_WINDOW_GREY_LEVEL, "&Grey level"),
    item(ID_WINDOW_LINESCAN, "&Linescan"),
    item(ID_WINDOW_DIMENSION_LIST, "&Dimension list"),
    item(ID_WINDOW_PSD_PROFILE, "&PSD profile"),
    item(ID_WINDOW_IMAGE_RESULTS, "&Image Results"),
    item(ID_WINDOW_CHART_RESULTS, "Chart &Results"),
    item(ID_SELECT_SUBJECT, "&Select Subject..."),
    end(),
    popup("&Help"),
    item(ID_HELP_USER_MANUAL, "&User Manual"),
    separator(),
    item(ID_APP_ABOUT, "&About Vantrel..."),
    end(),
};

// Keys anywhere in the main window. Several commands share a key on purpose:
// the active view handles Space before the frame's trigger does.
const Accelerator kMainKeys[] = {
    {"Ctrl+N", ID_FILE_NEW},
    {"Ctrl+O", ID_FILE_OPEN},
    {"Ctrl+S", ID_FILE_SAVE},
    {"Ctrl+P", ID_FILE_PRINT},
    {"Ctrl+Z", ID_EDIT_UNDO},
    {"Ctrl+Y", ID_EDIT_REDO},
    {"Ctrl+X", ID_EDIT_CUT},
    {"Ctrl+C", ID_EDIT_COPY},
    {"Ctrl+V", ID_EDIT_PASTE},
    {"Del", ID_EDIT_DELETE},
    {"F1", ID_HELP_USER_MANUAL},
    {"Shift+F1", ID_HELP_USER_MANUAL},
    {"F4", ID_CONTROLS_SAVE_IMAGE},
    {"F9", ID_CONTROLS_LASER},
    {"F10", ID_START_PAUSE},
    {"F12", ID_CONTROLS_RECORD_SEQUENCE},
    {"#", ID_CONTROLS_TRIGGER},
    {"Space", ID_SPACE_BAR},
    {"Ctrl+T", ID_TOGGLE_CHART_BUTTONS},
    {"Ctrl+A", ID_POPUP_CALCULATIONS},
    {"Ctrl+W", ID_POPUP_TEST},
    {"Ctrl+M", ID_RESTORE_MENU},
};

// Toolbar groups, one per bitmap. Buttons marked hidden wait behind the
// group's first (check) button.
const ToolbarButton kGroupMain[] = {
    {ID_FILE_OPEN, "Open"},
    {ID_FILE_SAVE, "Save"},
    {ID_EDIT_CUT, "Cut"},
    {ID_EDIT_COPY, "Copy"},
    {ID_EDIT_PASTE, "Paste"},
    {ID_SMOOTH_SIMPLE, "smooth"},
    {ID_AVERAGE_OF_SELECTION, "average"},
    {ID_TRACE_BRIGHTER, "brighter"},
    {ID_TRACE_DIMMER, "dim"},
    {ID_REDUCE_FULL_SCALE, "contrast+"},
    {ID_INCREASE_FULL_SCALE, "contrast-"},
    {ID_VIEW_AUTO_ADJUST, "Auto Contrast"},
    {ID_VIEW_HIDE_TRACE, "hide trace"},
};

// The bandwidth commands show as "slow CBV" for a decrease and "fast CBV" for an increase.
const ToolbarButton kGroupTav1[] = {
    {ID_DECREASE_BANDWIDTH, "slow CBV"},
    {ID_INCREASE_BANDWIDTH, "fast CBV"},
};

// ID_TIMED_SAVE is the only button in these groups given a null text.
const ToolbarButton kGroupImage[] = {
    {ID_TOOL_ORIGIN, "origin"},
    {ID_TOOL_CROSSHAIR, "crosshair"},
    {ID_TOOL_PAN, "pan"},
    {ID_ZOOM_IN, "zoom in"},
    {ID_ZOOM_OUT, "zoom out"},
    {ID_TOOL_ROI, "ROI"},
    {ID_CIRCULAR_ROI, "circular ROI"},
    {ID_VIEW_GRID, "Grid"},
    {ID_TIMED_SAVE, nullptr},
    {ID_EDIT_USE_DUST_MASK, "Dust mask"},
};

// Fourteen measuring tools are marked TBBS_HIDDEN behind the measurement check button. A new tool
// added with TBBS_HIDDEN joins them.
const ToolbarButton kGroupMeasure[] = {
    {ID_TOOLBAR_MEASUREMENT, "measurement", TBBS_CHECKBOX},
    {ID_TOOL_COUNTING, "counting", TBBS_HIDDEN},
    {ID_TOOL_DIMENSION_LINES, "Dimension lines", TBBS_HIDDEN},
    {ID_TOOL_POLYLINE, "polyline", TBBS_HIDDEN},
    {ID_TOOL_FREEHAND_LINES, "freehand lines", TBBS_HIDDEN},
    {ID_TOOL_FREEHAND_AREA, "Freehand area", TBBS_HIDDEN},
    {ID_TOOL_POLYGON, "Polygon", TBBS_HIDDEN},
    {ID_TOOL_CIRCLE, "Circles", TBBS_HIDDEN},
    {ID_FIND_CAPILLARY_WIDTH, "capillary width", TBBS_HIDDEN},
    {ID_MEASURE_LOOPS, "measure loops", TBBS_HIDDEN},
    {ID_TOOL_TRACE, "trace capillaries", TBBS_HIDDEN},
    {ID_EDIT_FIND_CAPILLARIES, "find capillaries", TBBS_HIDDEN},
    {ID_VORONOI, "Voronoi", TBBS_HIDDEN},
    {ID_HIDE_DIMENSIONS, "Hide Dims", TBBS_HIDDEN},
    {ID_SWITCH_LIST, "Switch List", TBBS_HIDDEN},
};

// Five image operations are marked TBBS_HIDDEN behind the tools check button.
const ToolbarButton kGroupProcess[] = {
    {ID_TOOLBAR_TOOLS, "tools", TBBS_CHECKBOX},  {ID_EDIT_ADJUST_BRIGHTNESS, "adjust", TBBS_HIDDEN},
    {ID_EDIT_EQUALISE, "equalise", TBBS_HIDDEN}, {ID_FILTER_HIGH_PASS, "high pass", TBBS_HIDDEN},
    {ID_EDIT_NEGATIVE, "negative", TBBS_HIDDEN}, {ID_PANORAMIC, "panoramic", TBBS_HIDDEN},
};

// ID_START_PAUSE also comes from F10, and ID_CONTROLS_RECORD_SEQUENCE from F12 and the Controls
// menu, so these buttons, keys and menu items all send the same commands.
const ToolbarButton kGroupCamera[] = {
    {ID_START_PAUSE, "Start/Pause camera"},
    {ID_CONTROLS_RECORD_SEQUENCE, "Start/Stop Record video"},
};

// Playback commands for sequences. ID_STEP_BACK and ID_STEP_FORWARD move one step in either
// direction.
const ToolbarButton kGroupPlay[] = {
    {ID_PLAY, "play sequence"},
    {ID_STEP_BACK, "step back"},
    {ID_STEP_FORWARD, "step one"},
    {ID_CONTROLS_LOOP, "loop play"},
};

// ID_CALCULATE_CBV appears here as "Velocity" and again in the Ctrl+W pop-up under "&Velocity".
const ToolbarButton kGroupDynamic[] = {
    {ID_AUTO_MOVEMENT_CORRECTION, "Auto Movement Correction"},
    {ID_EDIT_AMC_REGIONS, "Edit Regions"},
    {ID_CORRECT_MOVEMENT, "manual correction"},
    {ID_CALCULATE_FCF, "calculate functional capillary flow"},
    {ID_CALCULATE_CBV, "Velocity"},
    {ID_FLYING_SPOT, "Flying Spot"},
};

// Ctrl+A shows the first pop-up: the chart calculations.
const MenuEntry kCalculationsPopup[] = {
    popup("&Calculations"),
    item(ID_CALC_ADD_TRACE, "&add trace"),
    item(ID_SUBTRACT_TRACE, "&Subtract trace"),
    item(ID_CALC_SQUARE_TRACE, "S&quare trace"),
    item(ID_CALC_DIFFERENTIATE, "&Differentiate trace"),
    item(ID_CALC_NORMALISE_TO_SELECTION, "&Normalise whole trace to selection"),
    separator(),
    item(ID_ARTIFACT_FILTER, "Artifact &Filter..."),
    end(),
};

// Ctrl+W shows the first pop-up: expert and test commands of the charts,
// images and videos; whichever document is active takes its own.
const MenuEntry kCommandPopup[] = {
    popup("Command menu"),
    popup("&Calculations"),
    popup("A&dvanced analysis functions"),
    item(ID_CALC_POWER_SPECTRUM, "&Calculate Power Spectrum..."),
    item(ID_CALC_DPS_HISTOGRAM, "DPS histogram"),
    end(),
    popup("&Velocity"),
    item(ID_CALCULATE_CBV, "Calculate CBV"),
    end(),
    item(ID_AMC_WITHOUT_DISPLAY, "AMC without display"),
    end(),
    popup("&Edit Trace"),
    item(ID_TRACE_CUT_TO_AVERAGE, "cut to average"),
    item(ID_TRACE_CUT_PEDESTAL, "cut pedestal"),
    item(ID_TRACE_CUT_PSD_ARTIFACTS, "cut PSD artifacts"),
    item(ID_TRACE_HALVE_POINTS, "halve no. of pts"),
    end(),
    popup("&Processing"),
    item(ID_FIND_8_REGIONS, "find 8 regions"),
    item(ID_FIND_MINIMA_WINDOW, "find minima within window"),
    item(ID_FIND_MINIMA_TOLERANCE, "find minima within tolerance"),
    item(ID_WALK_TO_MINIMA, "Walk to minima"),
    separator(),
    item(ID_AVERAGE_WHOLE_SEQUENCE, "Average whole sequence"),
    item(ID_MERGE_INTO_FRAMES, "Merge into frames"),
    item(ID_SPLIT_INTO_FIELDS, "Split images into fields"),
    item(ID_SWITCH_FIELD_ORDER, "Switch field order"),
    item(ID_SWITCH_LINES, "Switch lines"),
    item(ID_SUBTRACT_TRACE, "Subtract images"),
    item(ID_SQUARE_OF_DIFFERENCES, "Square of differences"),
    item(ID_SQUARE_OF_DIFFERENCES_CURRENT, "Square of differences to current image"),
    item(ID_FFT_PER_PIXEL, "FFT per pixel sequence"),
    item(ID_COLOUR_PLANES_TO_RGB, "Colour Planes to RGB"),
    item(ID_RMS_OF_SEQUENCE, "rms of whole sequence"),
    item(ID_SPEED_BY_RMS, "Speed by rms"),
    item(ID_CORRELATE, "Correlate"),
    item(ID_AMC_REGIONS_CORRELATION, "full AMC regions correlation"),
    end(),
    separator(),
    item(ID_EXPORT_UNCOMPRESSED_AVI, "Export uncompressed avi"),
    item(ID_FOCUS_CHECK, "Focus check video"),
    item(ID_APEX_FILTER, "apex filter"),
    item(ID_CREATE_IMAGE_FROM_TRACE, "create image from trace"),
    item(ID_GOLDEN_SEARCH_TEST, "Golden search maxima"),
    end(),
};

} // namespace

// Each table goes to the platform registry under an id. The menu bar, the keyboard table and the
// first toolbar group share IDR_MAINFRAME, and the other groups and pop-ups each have an id of
// their own.
void RegisterMainFrameResources() {
    // The menu bar shown while no document window is active.
    registerMenu(IDR_MAINFRAME, kMainMenu);
    // The keyboard table with the same id as the menu bar.
    registerAccelerators(IDR_MAINFRAME, kMainKeys);
    // The first group uses IDR_MAINFRAME, while the other groups use ids of their own.
    registerToolbarGroup(IDR_MAINFRAME, kGroupMain);
    registerToolbarGroup(IDB_TOOLBAR_TAV1, kGroupTav1);
    // The image group is registered under IDR_SECOND_TOOLBAR rather than an IDB_TOOLBAR id like
    // the groups around it.
    registerToolbarGroup(IDR_SECOND_TOOLBAR, kGroupImage);
    // The two groups with hidden buttons are registered next, measure then process.
    registerToolbarGroup(IDB_TOOLBAR_MEASURE, kGroupMeasure);
    registerToolbarGroup(IDB_TOOLBAR_PROCESS, kGroupProcess);
    // Camera, playback and dynamic-analysis groups follow in this order.
    registerToolbarGroup(IDB_TOOLBAR_CAMERA, kGroupCamera);
    registerToolbarGroup(IDB_TOOLBAR_PLAY, kGroupPlay);
    registerToolbarGroup(IDB_TOOLBAR_DYNAMIC, kGroupDynamic);
    // The chart calculations pop-up that Ctrl+A shows.
    registerMenu(IDR_POPUP_CALCULATIONS, kCalculationsPopup);
    // The Ctrl+W command pop-up, whose items the active document handles.
    registerMenu(IDR_POPUP_TEST, kCommandPopup);
}
