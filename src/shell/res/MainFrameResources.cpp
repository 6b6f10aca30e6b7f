/*
 * Defines every menu bar, key table, toolbar button group and pop-up menu of the main window and
 * its document windows, and registers them by resource ID in RegisterMainFrameResources. A menu
 * bar is one flat list in which popup() opens a level and end() closes it. The constexpr bars and
 * key tables are built at compile time by joining shared parts with joined, and by splicing extra
 * items into a part with insertedAfter. A part that is left open stops inside a pop-up, and a
 * later part in the same join adds items there and closes it, so the order of the parts in each
 * join decides the nesting. Only RegisterMainFrameResources is visible outside; every table sits
 * in an anonymous namespace.
 */
#include "shell/res/MainFrameResources.h"

#include <algorithm>
#include <array>

#include "platform/framework/Resources.h"
#include "shell/res/commands.h"

namespace {

using namespace menu;

// Joins menu parts into one flat table, so that the menu bars of the main
// window and of the document types share the pop-ups they have in common.
template <class T, size_t... N> constexpr auto joined(const std::array<T, N>&... parts) {
    // The result holds exactly the sum of the parts' sizes. It starts value-initialized, and every
    // slot is then overwritten by exactly one part.
    std::array<T, (N + ...)> out{};
    // The fold copies the parts in argument order and moves the running offset on by each part's
    // size. For example, kFileToImport (13 entries) followed by kFileFromCytoscan (10 entries)
    // gives 23 entries, and the second part starts at index 13. Any number of parts works, and one
    // part is simply copied.
    size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), out.begin() + at), at += N), ...);
    // Returned by value as a std::array, so one joined result can be a part of a later join.
    // kChartEdit is used this way in kTav1Menu and kPlainChartMenu, and kImageKeys in kVideoKeys.
    return out;
}

// part with extra put right after the item of id after (which must be there).
template <size_t N, size_t M>
constexpr auto insertedAfter(const std::array<MenuEntry, N>& part, unsigned after,
                             const std::array<MenuEntry, M>& extra) {
    // Sized for one copy of extra, so the item whose id is after must appear exactly once as an
    // item in part. If no item matches, the last M slots keep their value-initialized entries.
    std::array<MenuEntry, N + M> out{};
    size_t at = 0;
    // Walks part in order and copies each entry. Right after the matching item it copies all of
    // extra. For example, kVideoEdit puts its separator and the five sequence items after Notes,
    // before the end() that closes Edit.
    for (const MenuEntry& e : part) {
        out[at++] = e;
        // Only an item entry is compared, so a popup, separator or end entry never triggers the
        // insertion, whatever its id field holds.
        if (e.kind == MenuEntry::Kind::item && e.id == after)
            for (const MenuEntry& x : extra)
                out[at++] = x;
    }
    return out;
}

// The File pop-up down to Import, left open. The image, FCF and live bars add Import Dimensions
// here, and the video bars add their four import and export items, before the next File part
// closes the pop-up. The main and chart bars go straight on to kFileFromCytoscan.
constexpr auto kFileToImport = std::to_array<MenuEntry>({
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
});

// The rest of File, from the open item after Import down to Exit. Its end() closes the File pop-up
// that kFileToImport opened. Every bar joins it right after its File items.
constexpr auto kFileFromCytoscan = std::to_array<MenuEntry>({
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
});

// Left open: a document type adds its own items.
constexpr auto kViewItems = std::to_array<MenuEntry>({
    popup("&View"),
    item(ID_VIEW_TOOLBAR, "&Toolbar"),
    item(ID_VIEW_STATUS, "&Status"),
    item(ID_VIEW_STATUS_BAR, "&Status Bar"),
    item(ID_VIEW_RECORD_BAR, "&Record bar"),
    item(ID_VIEW_OPS_TOOLBAR, "&OPS toolbar"),
    item(ID_VIEW_ALWAYS_ON_TOP, "&Always on top"),
    item(ID_VIEW_EXPERT_MODE, "Expert Mode"),
    item(ID_VIEW_EXAMS, "View Exams"),
});

// A closed Controls pop-up shared by the main, image, live, review, plain chart and line-scan
// bars. The video, FCF and monitor bars bring Controls pop-ups of their own.
constexpr auto kControls = std::to_array<MenuEntry>({
    popup("&Controls"),
    item(ID_RUN_MONITOR, "&Run\tF10"),
    item(ID_STOP_MONITOR, "&Stop\tF10"),
    separator(),
    item(ID_CONTROLS_RECORD_SEQUENCE, "&Record sequence\tF12"),
    item(ID_CONTROLS_SAVE_IMAGE, "Sa&ve Image\tF4"),
    end(),
});

// The Window pop-up down to Linescan, left open. The image, video, FCF and live bars add Histogram
// here, and the line-scan bar adds its two correlation windows, before the next part closes the
// pop-up.
constexpr auto kWindowToLinescan = std::to_array<MenuEntry>({
    popup("&Window"),
    item(ID_WINDOW_NEW, "&Duplicate Window"),
    item(ID_WINDOW_CASCADE, "&Cascade"),
    item(ID_WINDOW_TILE_HORZ, "&Tile"),
    item(ID_WINDOW_TILE_VERT, "&Tile Vertically"),
    separator(),
    item(ID_WINDOW_LIVE_VIDEO, "Live &Video"),
    item(ID_WINDOW_VIDEO_RECORDER, "Video &Recorder"),
    item(ID_WINDOW_TAV1_MONITOR, "TAV1 &Monitor"),
    item(ID_OPEN_ACQUISITION_WINDOWS, "Open &acquisition windows"),
    item(ID_WINDOW_GREY_LEVEL, "&Grey level"),
    item(ID_WINDOW_LINESCAN, "&Linescan"),
});

// The first end() closes the Window pop-up that kWindowToLinescan opened. The complete Help pop-up
// follows. Every bar registered below ends with this part, so Help is always the last pop-up, and
// Select Subject shows in both File and Window.
constexpr auto kWindowFromDimensionListAndHelp = std::to_array<MenuEntry>({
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
});

// The main bar's Edit, closed here. Image windows use kImageEdit instead, and the charts use the
// parts built on kChartEditToSmoothing.
constexpr auto kMainEdit = std::to_array<MenuEntry>({
    popup("&Edit"),
    item(ID_EDIT_UNDO, "&Undo\tCtrl+Z"),
    item(ID_EDIT_REDO, "&Redo\tCtrl+Y"),
    separator(),
    item(ID_EDIT_CUT, "Cu&t\tCtrl+X"),
    item(ID_EDIT_COPY, "&Copy\tCtrl+C"),
    item(ID_EDIT_PASTE, "&Paste\tCtrl+V"),
    item(ID_EDIT_DELETE, "&Delete\tDel"),
    end(),
});

// A lone end() that closes whatever pop-up the part before it left open. It closes View in the
// main, plain chart and line-scan bars, and Settings in the image, video, FCF and live bars. In
// kDopplerItems it closes Calculations.
constexpr auto kEnd = std::to_array<MenuEntry>({end()});

// The Edit menu of the charts: editing of the active trace, markers and the selection's
// smoothing (left open for the review's own smoothing).
constexpr auto kChartEditToSmoothing = std::to_array<MenuEntry>({
    popup("&Edit"),
    item(ID_EDIT_CUT, "Cu&t\tCtrl+X"),
    item(ID_EDIT_COPY, "&Copy\tCtrl+C"),
    item(ID_EDIT_PASTE, "&Paste\tCtrl+V"),
    item(ID_EDIT_DELETE, "&Delete\tDel"),
    item(ID_EDIT_CLEAR_TRACES, "C&lear traces\tCtrl+Y"),
    separator(),
    item(ID_TRACE_PROPERTIES, "&Trace properties..."),
    item(ID_EDIT_INSERT_MARKER, "&Insert Marker\tSpaceBar"),
    item(ID_EDIT_MARKER, "&Edit Marker"),
    separator(),
    popup("&Smooth Selection"),
    item(ID_SMOOTH_SIMPLE, "&Simple smoothing...."),
    item(ID_SMOOTH_FIR_FILTER, "&FIR filter..."),
});

// The charts' own View items, after the main ones: the active trace, the value scales
// and, for a spectrum, its palette.
constexpr auto kChartViewItems = std::to_array<MenuEntry>({
    separator(),
    item(ID_VIEW_HIDE_TRACE, "&Hide Trace"),
    item(ID_MATCH_SCALES, "&Match value scales"),
    item(ID_LINK_Y_AXES, "&Link y axes"),
});

// The spectrum's items of the live and XY charts (the Doppler charts have their own).
constexpr auto kChart2DViewItems = std::to_array<MenuEntry>({
    popup("2&D View"),
    item(ID_REDUCE_FULL_SCALE, "&Reduce full scale"),
    item(ID_INCREASE_FULL_SCALE, "&Increase  full scale"),
    item(ID_VIEW_LINEAR_INTENSITY, "&Linear intensity scale"),
    separator(),
    item(ID_VIEW_COLOUR, "&Colour"),
    item(ID_VIEW_INVERSE_COLOURS, "In&verse Colours"),
    item(ID_VIEW_MINIMUM_TO_BACKGROUND, "&Minimum to background"),
    end(),
});

// The plain charts' Settings, closed, and used only by kPlainChartMenu. The monitor, review and
// line-scan bars write Settings pop-ups of their own that start with the same item.
constexpr auto kChartSettings = std::to_array<MenuEntry>({
    popup("&Settings"),
    item(ID_SETTINGS_EDIT_NEW_MARKS, "&Edit new marks"),
    end(),
});

// Two closing entries. In kChartEdit and kReviewEdit the first closes the Smooth Selection
// sub-pop-up and the second closes the Edit pop-up that kChartEditToSmoothing opened.
constexpr auto kEndEnd = std::to_array<MenuEntry>({end(), end()});
// The chart Edit with nothing added, as the monitor and plain chart bars show it.
constexpr auto kChartEdit = joined(kChartEditToSmoothing, kEndEnd);

// The menu bar while no document window is active; each document type brings
// its own.
constexpr auto kMainMenu = joined(kFileToImport, kFileFromCytoscan, kMainEdit, kViewItems, kEnd, kControls,
                                  kWindowToLinescan, kWindowFromDimensionListAndHelp);

// The parts of the image windows' menu bar that are their own.
constexpr auto kImageFileItems =
    std::to_array<MenuEntry>({item(ID_FILE_IMPORT_DIMENSIONS, "Import Dimensions...")});

// The image Edit as the image, FCF and live bars show it. Its Filters sub-pop-up closes after
// Min3x3, and the final end() closes Edit. kVideoEdit is built from this part with the sequence
// items spliced in after Notes, so an item added here also reaches the video bars. Notes must stay
// a single item for that splice to work.
constexpr auto kImageEdit = std::to_array<MenuEntry>({
    popup("&Edit"),
    item(ID_EDIT_UNDO, "&Undo\tCtrl+Z"),
    item(ID_EDIT_REDO, "&Redo\tCtrl+Y"),
    separator(),
    item(ID_EDIT_COPY, "&Copy\tCtrl+C"),
    item(ID_EDIT_PASTE, "&Paste\tCtrl+V"),
    item(ID_EDIT_DELETE, "&Delete\tDel"),
    item(ID_ROTATE_DIMENSIONS, "Rotate selected dimensions"),
    item(ID_EDIT_DUST_MASK, "Edit dust mask"),
    separator(),
    item(ID_EDIT_SUBTRACT_IMAGE, "Subtract image"),
    item(ID_EDIT_DUPLICATE_IMAGE, "Duplicate image in new window"),
    item(ID_EDIT_ADJUST_BRIGHTNESS, "Adjust brightness/contrast"),
    item(ID_EDIT_CONVERT_TO_GREY, "Convert to grey"),
    item(ID_EDIT_EQUALISE, "Equalise"),
    popup("Filters"),
    item(ID_FILTER_LOW_PASS, "Low pass filter"),
    item(ID_FILTER_HIGH_PASS, "High pass filter"),
    item(ID_FILTER_LAPLACIAN, "Laplacian filter"),
    item(ID_FILTER_CUSTOM, "Custom Filter"),
    item(ID_FILTER_BLUR, "Blur"),
    item(ID_FILTER_MODIFIED_LAPLACIAN, "Modified Laplacian"),
    item(ID_FILTER_SUM_MODIFIED_LAPLACIAN, "Sum Modified Lapalacian"),
    item(ID_FILTER_L3, "L3"),
    item(ID_FILTER_U3, "U3"),
    item(ID_FILTER_MLULU, "MLULU"),
    item(ID_FILTER_MIN3X3, "Min3x3"),
    end(),
    item(ID_EDIT_NEGATIVE, "Negative"),
    item(ID_EDIT_BIN, "Bin"),
    item(ID_EDIT_SIMPLE_THRESHOLD, "Simple threshold"),
    separator(),
    item(ID_EDIT_FIND_CAPILLARIES, "Find Capillaries"),
    item(ID_EDIT_THRESHOLD_CAPILLARIES, "Threshold Capillaries"),
    item(ID_EDIT_THRESHOLD_PREPROCESS, "Threshold preprocess check"),
    separator(),
    item(ID_EDIT_LOAD_DUST_MASK, "Load dust mask"),
    item(ID_EDIT_REMOVE_DUST, "Remove single dust mark"),
    item(ID_EDIT_SAVE_DUST_MASK, "Save Dust Mask"),
    item(ID_EDIT_USE_DUST_MASK, "Use Dust Mask filter"),
    separator(),
    item(ID_EDIT_CLEAR_DIMENSIONS, "Clear all dimensions"),
    item(ID_EDIT_TRIM_TO_ROI, "Trim to ROI"),
    separator(),
    item(ID_EDIT_NOTES, "Notes..."),
    end(),
});

// After the main View items: the image's, then Tools and Settings.
constexpr auto kImageViewToolsSettings = std::to_array<MenuEntry>({
    separator(),
    item(ID_VIEW_SHOW_CROSSHAIR, "Show Crosshair"),
    item(ID_VIEW_GRID, "Grid"),
    popup("Palette"),
    item(ID_PALETTE_GREYLEVEL, "Greylevel"),
    item(ID_PALETTE_COLOUR, "Colour"),
    item(ID_PALETTE_RED, "Red"),
    item(ID_PALETTE_GREEN, "Green"),
    item(ID_PALETTE_BLUE, "Blue"),
    item(ID_PALETTE_MULTICOLOUR, "Multicolour"),
    item(ID_PALETTE_CONTOUR2, "Contour2"),
    item(ID_PALETTE_CONTOUR4, "Contour4"),
    item(ID_PALETTE_CONTOUR8, "Contour8"),
    item(ID_PALETTE_CONTOUR16, "Contour16"),
    separator(),
    item(ID_PALETTE_ZERO_BLACK, "zero as black"),
    end(),
    item(ID_VIEW_AUTO_ADJUST, "Auto adjust display\tA"),
    separator(),
    item(ID_DISPLAY_BRIGHTNESS_UP, "display brightness up\t}"),
    item(ID_DISPLAY_BRIGHTNESS_DOWN, "display brightness down\t{"),
    item(ID_DISPLAY_DARKNESS_UP, "display darkness up\t]"),
    item(ID_DISPLAY_DARKNESS_DOWN, "display darkness down\t["),
    end(),
    popup("&Tools"),
    item(ID_TOOL_PAN, "Pan image"),
    item(ID_TOOL_ROI, "ROI"),
    item(ID_TOOL_ORIGIN, "Origin"),
    separator(),
    item(ID_TOOL_COUNTING, "Counting"),
    item(ID_TOOL_DIMENSION_LINES, "Dimension Lines"),
    item(ID_TOOL_POLYLINE, "Dimension polyline"),
    item(ID_TOOL_FREEHAND_LINES, "Freehand dimension lines"),
    item(ID_TOOL_CROSSHAIR, "Crosshair"),
    item(ID_TOOL_CIRCLE, "Circle"),
    item(ID_TOOL_POLYGON, "Irregular polygon"),
    item(ID_TOOL_FREEHAND_AREA, "Freehand area"),
    separator(),
    item(ID_ZOOM_IN, "Zoom In"),
    item(ID_ZOOM_OUT, "Zoom out"),
    separator(),
    item(ID_FIND_CAPILLARY_WIDTH, "Find capillary width"),
    item(ID_VORONOI, "Voronoi analysis of capillaries"),
    end(),
    popup("&Settings"),
    item(ID_SETTINGS_CALIBRATE, "Calibrate magnification..."),
    item(ID_SETTINGS_MAGNIFICATION, "Magnification..."),
    item(ID_SETTINGS_UNITS, "Units..."),
    item(ID_SETTINGS_GRID, "Grid..."),
    separator(),
    item(ID_SETTINGS_COLOUR_WEIGHTING, "Colour weighting on import..."),
    item(ID_SETTINGS_FOCUS_MEASUREMENT, "Focus measurement settings..."),
    item(ID_SETTINGS_PROCESSING, "Processing..."),
    item(ID_CAP_WIDTH_METHOD, "capillary width method ..."),
});

// The live window's Settings items after the image ones.
constexpr auto kLiveSettings = std::to_array<MenuEntry>({
    separator(),
    item(ID_SETTINGS_TIMER, "Timer..."),
    item(ID_IMAGE_SEQUENCE_SETTINGS, "Image sequence..."),
    item(ID_SETTINGS_FRAME_SKIP, "Frame skip"),
    item(ID_SETTINGS_SELECT_CAMERA, "Select camera..."),
    item(ID_SETTINGS_GRAB_SIZE, "Set grab image size"),
    item(ID_SETTINGS_VIDEO_INPUT, "Video Input"),
    item(ID_SETTINGS_PIXEL_CLOCK, "Set pixel clock"),
    item(ID_SETTINGS_FLICKERLESS, "Flickerless\t~"),
    item(ID_SETTINGS_HALF_RESOLUTION, "Half resolution"),
    item(ID_SETTINGS_EXPOSURE_TRACKS_FLASH, "Exposure tracks flash"),
    item(ID_SETTINGS_AUTO_BRIGHTNESS, "Auto Brightness control"),
    item(ID_SETTINGS_SHOW_ALL_ERRORS, "Show all errors"),
});

// Histogram, added inside the Window pop-up that kWindowToLinescan left open. Used by the image,
// video, FCF and live bars.
constexpr auto kImageWindowItems = std::to_array<MenuEntry>({item(ID_WINDOW_HISTOGRAM, "Histogram")});

// The menu bar of image windows. Items whose commands nobody handles yet show
// disabled.
constexpr auto kImageMenu =
    joined(kFileToImport, kImageFileItems, kFileFromCytoscan, kImageEdit, kViewItems, kImageViewToolsSettings,
           kEnd, kControls, kWindowToLinescan, kImageWindowItems, kWindowFromDimensionListAndHelp);

// The video windows' menu bar: the image windows' with the AVI export and the sequence's
// own controls.
constexpr auto kVideoFileItems = std::to_array<MenuEntry>({
    item(ID_FILE_IMPORT_AVI, "Import AVI..."),
    item(ID_FILE_IMPORT_DIMENSIONS, "Import Dimensions..."),
    item(ID_EXPORT_AVI, "Export as &AVI..."),
    item(ID_EXPORT_OFFSETS, "Export Movement correction results..."),
});

// The sequence's own Edit items: its range, its properties and the frame deletions.
constexpr auto kVideoEdit =
    insertedAfter(kImageEdit, ID_EDIT_NOTES,
                  std::to_array<MenuEntry>({
                      separator(),
                      item(ID_EDIT_SELECT_IMAGES, "Select images..."),
                      item(ID_EDIT_PROPERTIES, "Properties"),
                      item(ID_EDIT_DELETE_SELECTED_IMAGES, "Delete selected images"),
                      item(ID_EDIT_DELETE_NONSELECTED_IMAGES, "Delete nonselected images"),
                      item(ID_RESET_OFFSETS, "Reset offsets to zero"),
                  }));

// The measurements along the lines drawn over a sequence, in its Tools after the averages.
constexpr auto kVideoMeasureTools = std::to_array<MenuEntry>({
    separator(),
    item(ID_WIDTH_VS_TIME, "Capillary Width vs. time"),
    item(ID_VELOCITY_LINE_TOOL, "velocity line tool"),
    item(ID_CALC_WIDTHS_VELOCITIES, "Calculate all widths and velocities"),
    item(ID_FCD_TOOL, "FCD tool"),
    item(ID_FLYING_SPOT, "Flying Spot"),
    item(ID_CHART_FLYING_SPOT, "Chart flying spot velocities"),
});

// The sequence's movement correction and flow in Tools, after the image tools.
constexpr auto kVideoMovementTools = std::to_array<MenuEntry>({
    separator(),
    item(ID_CORRECT_MOVEMENT, "&Correct Movement (drag image)"),
    item(ID_TRACK_MOVEMENT, "&Track movement"),
    item(ID_EDIT_AMC_REGIONS, "Edit AMC regions"),
    item(ID_AUTO_MOVEMENT_CORRECTION, "Automatic Movement Correction"),
    item(ID_CALCULATE_FCF, "Calculate FCF"),
});

// The sequence's averages in Tools, and its settings after the image ones.
constexpr auto kVideoViewToolsSettings =
    joined(insertedAfter(insertedAfter(kImageViewToolsSettings, ID_FIND_CAPILLARY_WIDTH,
                                       std::to_array<MenuEntry>({
                                           separator(),
                                           item(ID_AVERAGE_WHOLE_SEQUENCE, "Average whole sequence"),
                                           item(ID_AVERAGE_ALL_IN_FOCUS, "Average all in focus"),
                                       })),
                         ID_AVERAGE_ALL_IN_FOCUS, joined(kVideoMeasureTools, kVideoMovementTools)),
           std::to_array<MenuEntry>({
               separator(),
               item(ID_SETTINGS_PLAYBACK_SKIP, "Playback frame skip..."),
               item(ID_SETTINGS_DIRECTORIES, "Directories..."),
               item(ID_SETTINGS_COMPRESS_VIDEO, "compress video output"),
               item(ID_SETTINGS_CALCULATE_VELOCITIES, "Calculate Velocities"),
           }));

// A separate Controls pop-up for the video bars. kControls ends with its own end(), so it cannot
// be extended by joining, and its first items are repeated here. A change to the shared Run, Stop,
// Record or Save Image items has to be made here, in kControls and in kFcfControls.
constexpr auto kVideoControls = std::to_array<MenuEntry>({
    popup("&Controls"),
    item(ID_RUN_MONITOR, "&Run\tF10"),
    item(ID_STOP_MONITOR, "&Stop\tF10"),
    separator(),
    item(ID_CONTROLS_RECORD_SEQUENCE, "&Record sequence\tF12"),
    item(ID_CONTROLS_SAVE_IMAGE, "Sa&ve Image\tF4"),
    separator(),
    item(ID_PLAY, "&Play\tP"),
    item(ID_STOP, "S&top playing"),
    item(ID_CONTROLS_LOOP, "&Loop\tCtrl+L"),
    item(ID_PLAY_FASTER, "&Faster\tF"),
    item(ID_PLAY_SLOWER, "S&lower\tS"),
    item(ID_STEP_FORWARD, "Step &forward\tRight"),
    item(ID_STEP_BACK, "Step &back\tLeft"),
    end(),
});

// The video windows' Settings items after the sequence's.
constexpr auto kVideoSettings = std::to_array<MenuEntry>({
    separator(),
    item(ID_AMC_SETTINGS, "Auto Movement Correction..."),
});

// The video bar, registered under both IDR_VIDEO and IDR_AVI_VIDEO. The Settings pop-up left open
// near the end of kImageViewToolsSettings receives the sequence settings from
// kVideoViewToolsSettings, then kVideoSettings, and kEnd closes it. kVideoControls takes the place
// of kControls.
constexpr auto kVideoMenu = joined(kFileToImport, kVideoFileItems, kFileFromCytoscan, kVideoEdit, kViewItems,
                                   kVideoViewToolsSettings, kVideoSettings, kEnd, kVideoControls,
                                   kWindowToLinescan, kImageWindowItems, kWindowFromDimensionListAndHelp);

// The FCF windows' menu bar: the image windows' with the planes to show, the threshold
// plane and Recalculate.
constexpr auto kFcfViewItems = std::to_array<MenuEntry>({
    separator(),
    item(ID_VIEW_FCF, "FCF"),
    item(ID_VIEW_FLUX, "FLUX"),
    item(ID_VIEW_CONC, "CONC"),
    item(ID_VIEW_MASK, "MASK"),
});

// Added to the Settings pop-up that kImageViewToolsSettings leaves open. kEnd in kFcfMenu closes
// it.
constexpr auto kFcfSettings = std::to_array<MenuEntry>({
    separator(),
    item(ID_SETTINGS_USE_CONC_THRESHOLD, "Use CONC threshold"),
    item(ID_SETTINGS_USE_MASK_THRESHOLD, "Use MASK threshold"),
});

// The FCF windows' own closed Controls pop-up: the shared run and record items, then Recalculate,
// the average and the threshold steps. The average command is also on the "=" key in the picture
// key table.
constexpr auto kFcfControls = std::to_array<MenuEntry>({
    popup("&Controls"),
    item(ID_RUN_MONITOR, "&Run\tF10"),
    item(ID_STOP_MONITOR, "&Stop\tF10"),
    separator(),
    item(ID_CONTROLS_RECORD_SEQUENCE, "&Record sequence\tF12"),
    item(ID_CONTROLS_SAVE_IMAGE, "Sa&ve Image\tF4"),
    separator(),
    item(ID_CONTROLS_RECALCULATE, "&Recalculate"),
    item(ID_AVERAGE_OF_SELECTION, "Average of selection\t="),
    item(ID_THRESHOLD_UP, "++ threshold"),
    item(ID_THRESHOLD_DOWN, "-- threshold"),
    end(),
});

// kFcfViewItems sit between kViewItems and kImageViewToolsSettings, so the FCF plane items come
// before Show Crosshair and Grid inside View. The bar is registered only under IDR_FCF, and it
// takes the image key table.
constexpr auto kFcfMenu = joined(kFileToImport, kImageFileItems, kFileFromCytoscan, kImageEdit, kViewItems,
                                 kFcfViewItems, kImageViewToolsSettings, kFcfSettings, kEnd, kFcfControls,
                                 kWindowToLinescan, kImageWindowItems, kWindowFromDimensionListAndHelp);

// Added into View in the same place as the FCF planes, before the image's own View items.
constexpr auto kLiveViewItems = std::to_array<MenuEntry>({
    separator(),
    item(ID_VIEW_VIDEO_INPUT_CONTROL, "Video Input Control"),
    item(ID_VIEW_BIG_BRIGHTNESS, "Big Brightness slider"),
});

// The menu bar of the live-video window: the image windows' with the camera's items.
constexpr auto kLiveMenu = joined(kFileToImport, kImageFileItems, kFileFromCytoscan, kImageEdit, kViewItems,
                                  kLiveViewItems, kImageViewToolsSettings, kLiveSettings, kEnd, kControls,
                                  kWindowToLinescan, kImageWindowItems, kWindowFromDimensionListAndHelp);

// The Doppler charts' own View items and the velocity methods (Calculations left open).
constexpr auto kDopplerToVelocity = std::to_array<MenuEntry>({
    separator(),
    popup("&Doppler View"),
    item(ID_VIEW_TRIM_DOPPLER, "&Trim Doppler Spectrum"),
    item(ID_VIEW_COLOUR, "&Colour"),
    item(ID_VIEW_INVERSE_COLOURS, "In&verse Colours"),
    item(ID_VIEW_MINIMUM_TO_BACKGROUND, "&Minimum to background"),
    end(),
    popup("2&D View"),
    item(ID_REDUCE_FULL_SCALE, "&Reduce full scale"),
    item(ID_INCREASE_FULL_SCALE, "&Increase  full scale"),
    item(ID_VIEW_LINEAR_INTENSITY, "&Linear intensity scale"),
    item(ID_VIEW_INVERSE_COLOURS, "In&verse Colours"),
    end(),
    end(),
    popup("&Calculations"),
    popup("&Velocity"),
    item(ID_VELOCITY_FIND_MAXIMUM, "Find &Maximum"),
    item(ID_VELOCITY_FIND_PEAK, "Find &Peak in spectrum"),
    item(ID_VELOCITY_FIND_TOTAL_POWER, "Find by % of &total power"),
    item(ID_VELOCITY_FIND_AVERAGE, "Find &Average"),
    item(ID_VELOCITY_AUTOMATIC, "&Automatic"),
    end(),
});
// The Doppler part as the monitor bar uses it. kDopplerToVelocity closes View and leaves
// Calculations open with only its Velocity sub-pop-up inside, and kEnd closes Calculations. The
// review bar instead follows kDopplerToVelocity with kReviewCalculations, whose last end() closes
// the same pop-up.
constexpr auto kDopplerItems = joined(kDopplerToVelocity, kEnd);

// The instrument monitor's menu bar: the chart's File and View with the Doppler items, the
// velocity methods, the input settings and the monitor controls.
constexpr auto kTav1ViewItems = std::to_array<MenuEntry>({
    popup("&Settings"),
    item(ID_SETTINGS_EDIT_NEW_MARKS, "&Edit new marks"),
    separator(),
    item(ID_SETTINGS_INPUT_SETTINGS, "Input &Settings..."),
    item(ID_SETTINGS_AUX_INPUTS, "Auxiliary Input settings..."),
    item(ID_SETTINGS_INPUT_CHANNEL, "&Input channel..."),
    item(ID_SETTINGS_HARDWARE, "Hard&ware settings..."),
    separator(),
    item(ID_SETTINGS_CBV_PARAMETERS, "CBV parameters..."),
    item(ID_SETTINGS_SWAP_UNITS, "swap units mm/s <-> kHz"),
    end(),
    popup("&Controls"),
    item(ID_RUN_MONITOR, "&Run monitor"),
    item(ID_STOP_MONITOR, "&Stop monitor"),
    separator(),
    item(ID_CONTROLS_LASER, "&Laser\tF9"),
    item(ID_CONTROLS_SAVE_IMAGE, "Sa&ve Image\tF4"),
    item(ID_DECREASE_BANDWIDTH, "&Decrease Bandwidth\tShift+F2"),
    item(ID_INCREASE_BANDWIDTH, "&Increase Bandwidth\tF2"),
    separator(),
    item(ID_THRESHOLD_DOWN, "-- threshold"),
    item(ID_THRESHOLD_UP, "++ threshold"),
    end(),
});

// The monitor bar (kTav1Menu). Unlike the other chart bars it has no kControls: its Controls
// pop-up arrives inside kTav1ViewItems, after its Settings. kChartViewItems and kDopplerItems add
// to the View opened by kViewItems and then close it.
constexpr auto kTav1Menu =
    joined(kFileToImport, kFileFromCytoscan, kChartEdit, kViewItems, kChartViewItems, kDopplerItems,
           kTav1ViewItems, kWindowToLinescan, kWindowFromDimensionListAndHelp);

// The review chart's menu bar: the monitor's Doppler view and velocity methods, without the
// input's settings and controls.
constexpr auto kReviewItems = std::to_array<MenuEntry>({
    popup("&Settings"),
    item(ID_SETTINGS_EDIT_NEW_MARKS, "&Edit new marks"),
    separator(),
    item(ID_SETTINGS_CBV_PARAMETERS, "CBV parameters..."),
    item(ID_SETTINGS_SWAP_UNITS, "swap units mm/s <-> kHz"),
    end(),
});

// The review's own calculations, after the velocity methods, and its smoothing.
constexpr auto kReviewCalculations = std::to_array<MenuEntry>({
    separator(),
    item(ID_CALCULATE_CBV, "&Calculate CBV"),
    popup("A&dvanced analysis functions"),
    item(ID_SIGNAL_STRENGTH, "&Signal Strength"),
    item(ID_POWER_CONTOUR, "&Power contour"),
    item(ID_LEVEL_CONTOUR, "&Level contour..."),
    end(),
    item(ID_PULSATILITY_INDEX, "&Pulsatility Index"),
    item(ID_RESISTANCE_INDEX, "&Resistance Index"),
    separator(),
    item(ID_RECALCULATE_DOPPLER_SHIFT, "Recalculate Doppler Shift"),
    end(),
});
// The review's Edit. Remove Pulse is added while the Smooth Selection sub-pop-up is still open, so
// it shows below the FIR filter inside that sub-pop-up. kEndEnd then closes the sub-pop-up and
// Edit.
constexpr auto kReviewEdit = joined(
    kChartEditToSmoothing, std::to_array<MenuEntry>({item(ID_REMOVE_PULSE, "&Remove Pulse")}), kEndEnd);

// The review bar, registered under IDR_CHART. View gets the chart items and the Doppler view, then
// Calculations gets the velocity methods from kDopplerToVelocity and the review's own calculations
// from kReviewCalculations. Its Settings and the shared kControls come after that.
constexpr auto kReviewMenu =
    joined(kFileToImport, kFileFromCytoscan, kReviewEdit, kViewItems, kChartViewItems, kDopplerToVelocity,
           kReviewCalculations, kReviewItems, kControls, kWindowToLinescan, kWindowFromDimensionListAndHelp);

// The live and XY charts' menu bar: the chart's File, Edit, View and Settings.
constexpr auto kPlainChartMenu =
    joined(kFileToImport, kFileFromCytoscan, kChartEdit, kViewItems, kChartViewItems, kChart2DViewItems, kEnd,
           kChartSettings, kControls, kWindowToLinescan, kWindowFromDimensionListAndHelp);

// The line scans' menu bar: the chart's, with the velocity calculations, the segment
// editing and the result windows.
constexpr auto kLineScanEdit =
    joined(kChartEditToSmoothing, std::to_array<MenuEntry>({
                                      end(),
                                      separator(),
                                      item(ID_EDIT_DELETE_ALL_SLOPES, "Delete all &velocity slopes"),
                                      item(ID_SET_TRACE_AS_LINESCAN, "Set trace as linescan"),
                                      end(),
                                  }));
// The line scans' own pop-ups, each closed here: Calculations with its nested linescan sub-pop-up,
// Settings, and a Tools pop-up holding only the dimension lines. They follow the View pop-up that
// kEnd has just closed in kLineScanMenu.
constexpr auto kLineScanItems = std::to_array<MenuEntry>({
    popup("&Calculations"),
    item(ID_CALCULATE_VELOCITY, "&Calculate velocity"),
    item(ID_CALCULATE_HOUGH, "Calculate &Hough Velocities"),
    popup("linescan"),
    item(ID_LINESCAN_CBV_FFT, "CBV using FFT"),
    item(ID_LINESCAN_CORRELATE, "correlate"),
    item(ID_LINESCAN_INTERPOLATE, "&Interpolate..."),
    end(),
    item(ID_LINESCAN_SLOPE_VELOCITIES, "linescan slope velocities"),
    end(),
    popup("&Settings"),
    item(ID_SETTINGS_EDIT_NEW_MARKS, "&Edit new marks"),
    item(ID_SETTINGS_CBV_CALC_PARAMETERS, "CBV calculation &parameters..."),
    // The live scan's own settings: both line-scan windows share this menu, and a ".zzl"
    // window shows them disabled.
    item(ID_SETTINGS_SAMPLE_RATE, "Set sample &rate"),
    item(ID_SETTINGS_SUBTRACT_SCANS, "&Subtract scans"),
    item(ID_SETTINGS_CALCULATE_CBV, "&Calculate cbv"),
    item(ID_SETTINGS_USE_INTERLACE, "&Use Interlace"),
    end(),
    popup("&Tools"),
    item(ID_TOOL_DIMENSION_LINES, "Dimension &Lines"),
    end(),
});
// Added inside the Window pop-up that kWindowToLinescan left open, before Dimension list.
constexpr auto kLineScanWindowItems = std::to_array<MenuEntry>({
    item(ID_WINDOW_CBV_CORRELATION, "cvb vs correlation points"),
    item(ID_WINDOW_CBV_CORRELATION_LIMIT, "average cbv vs correlation limit"),
});
// The line-scan bar. kLineScanEdit first closes Smooth Selection with its own end(), then adds the
// segment items and closes Edit. View gets the chart and 2D items before kEnd closes it, and then
// come kLineScanItems and the shared Controls.
constexpr auto kLineScanMenu = joined(
    kFileToImport, kFileFromCytoscan, kLineScanEdit, kViewItems, kChartViewItems, kChart2DViewItems, kEnd,
    kLineScanItems, kControls, kWindowToLinescan, kLineScanWindowItems, kWindowFromDimensionListAndHelp);

// Keys of every chart window while it has the focus. Charts have no undo, so Ctrl+Y is
// the Clear traces their Edit menu shows (it asks first) rather than the main table's Redo.
constexpr auto kChartKeys = std::to_array<Accelerator>({
    {"Ctrl+Y", ID_EDIT_CLEAR_TRACES},
    {"=", ID_AVERAGE_OF_SELECTION},
    {"Tab", ID_NEXT_DIMENSION},
});

// Keys of the instrument monitor while it has the focus: the charts' and its own.
constexpr auto kTav1Keys = joined(kChartKeys, std::to_array<Accelerator>({
                                                  {"Ctrl+S", ID_FILE_SAVE},
                                                  {"F2", ID_INCREASE_BANDWIDTH},
                                                  {"Shift+F2", ID_DECREASE_BANDWIDTH},
                                              }));

// Keys of a line-scan window: the charts' and the segment editing's.
constexpr auto kLineScanKeys = joined(kChartKeys, std::to_array<Accelerator>({
                                                      {"Esc", ID_CANCEL_TOOL},
                                                      {"Del", ID_EDIT_DELETE},
                                                  }));

// The palette and display-level keys of the active image, the live window's included.
constexpr auto kDisplayKeys = std::to_array<Accelerator>({
    {"C", ID_NEXT_PALETTE},
    {"Shift+C", ID_PREVIOUS_PALETTE},
    {"A", ID_VIEW_AUTO_ADJUST},
    {"}", ID_DISPLAY_BRIGHTNESS_UP},
    {"{", ID_DISPLAY_BRIGHTNESS_DOWN},
    {"]", ID_DISPLAY_DARKNESS_UP},
    {"[", ID_DISPLAY_DARKNESS_DOWN},
});

// Keys anywhere in the main window, except where the window with the focus
// has a key table of its own that holds the key. Several commands share a key
// on purpose: the active view handles Space before the frame's trigger does.
constexpr auto kMainKeys = joined(std::to_array<Accelerator>({
                                      {"Ctrl+N", ID_FILE_NEW},
                                      {"Ctrl+O", ID_FILE_OPEN},
                                      {"Ctrl+S", ID_FILE_SAVE},
                                      {"Ctrl+P", ID_FILE_PRINT},
                                      {"Ctrl+Z", ID_EDIT_UNDO},
                                      {"Ctrl+Y", ID_EDIT_REDO},
                                      {"Ctrl+X", ID_EDIT_CUT},
                                      {"Ctrl+C", ID_EDIT_COPY},
                                      {"Ctrl+V", ID_EDIT_PASTE},
                                      {"Ctrl+Ins", ID_EDIT_COPY},
                                      {"Shift+Del", ID_EDIT_CUT},
                                      {"Shift+Ins", ID_EDIT_PASTE},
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
                                  }),
                                  kDisplayKeys);

// The camera checks of the frame shown: calibration and the vignette check.
constexpr auto kFrameCheckKeys = std::to_array<Accelerator>({
    {"F8", ID_AUTO_CALIBRATION},
    {"Shift+F8", ID_VIGNETTE_CHECK},
});

// The keys every window showing a picture has: saving, editing and the dimensions.
constexpr auto kPictureKeys = std::to_array<Accelerator>({
    {"Ctrl+S", ID_FILE_SAVE},
    {"Ctrl+Z", ID_EDIT_UNDO},
    {"Alt+Backspace", ID_EDIT_UNDO},
    {"Ctrl+Y", ID_EDIT_REDO},
    {"Ctrl+C", ID_EDIT_COPY},
    {"Ctrl+Ins", ID_EDIT_COPY},
    {"Ctrl+V", ID_EDIT_PASTE},
    {"Shift+Ins", ID_EDIT_PASTE},
    {"Del", ID_EDIT_DELETE},
    {"Tab", ID_NEXT_DIMENSION},
    {"Shift+Tab", ID_PREVIOUS_DIMENSION},
    {"D", ID_SWITCH_LIST},
    {"Esc", ID_CANCEL_TOOL},
    {"Ctrl+D", ID_SET_REGION},
    {"=", ID_AVERAGE_OF_SELECTION},
});

// Keys of image windows: they work while an image window has the focus.
constexpr auto kImageKeys = joined(kPictureKeys, std::to_array<Accelerator>({{"Ctrl+P", ID_FILE_PRINT}}),
                                   kDisplayKeys, kFrameCheckKeys);

// Keys of video windows: the image windows' and playback's.
constexpr auto kVideoKeys = joined(kImageKeys, std::to_array<Accelerator>({
                                                   {"P", ID_PLAY},
                                                   {"Ctrl+L", ID_CONTROLS_LOOP},
                                                   {"F", ID_PLAY_FASTER},
                                                   {"S", ID_PLAY_SLOWER},
                                                   {"Right", ID_STEP_FORWARD},
                                                   {"Left", ID_STEP_BACK},
                                                   {"Ctrl+F", ID_CALCULATE_FLUX_CONC_SPEED},
                                                   {"Ctrl+R", ID_CALCULATE_CBV},
                                               }));

// Keys of the live-video window: the image windows' (it prints nothing) and the camera's own.
constexpr auto kLiveKeys = joined(kPictureKeys, kDisplayKeys,
                                  std::to_array<Accelerator>({
                                      {"~", ID_SETTINGS_FLICKERLESS},
                                      {"Shift+O", ID_SHOW_INFORMATION},
                                  }),
                                  kFrameCheckKeys);

// The image view's context menu, shown over a dimension: its first pop-up.
const MenuEntry kDimensionPopup[] = {
    popup("Dimension"),
    item(ID_MEASURING_LINE, "Measuring line"),
    item(ID_SECOND_MEASURING_LINE, "Temporal 2nd Measuring line"),
    item(ID_SET_LINE_WIDTH, "Set line width"),
    end(),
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

// The monitor's bandwidth buttons. They run the same commands as F2 and Shift+F2 in kTav1Keys.
const ToolbarButton kGroupTav1[] = {
    {ID_DECREASE_BANDWIDTH, "slow CBV"},
    {ID_INCREASE_BANDWIDTH, "fast CBV"},
};

// The image tool buttons, registered under IDR_SECOND_TOOLBAR. No flags are given, so each one is
// a plain button.
const ToolbarButton kGroupImage[] = {
    {ID_TOOL_ORIGIN, "origin"},
    {ID_TOOL_CROSSHAIR, "crosshair"},
    {ID_TOOL_PAN, "pan"},
    {ID_ZOOM_IN, "zoom in"},
    {ID_ZOOM_OUT, "zoom out"},
    {ID_TOOL_ROI, "ROI"},
    {ID_CIRCULAR_ROI, "circular ROI"},
    {ID_VIEW_GRID, "Grid"},
    {ID_TIMED_SAVE, "timed saves"},
    {ID_EDIT_USE_DUST_MASK, "Dust mask"},
};

// Fifteen entries: the measurement check button and fourteen hidden tool buttons. Most of these
// commands are also in the image Tools pop-up.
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
    {ID_VORONOI, "Voronoi analysis", TBBS_HIDDEN},
    {ID_HIDE_DIMENSIONS, "Hide Dims", TBBS_HIDDEN},
    {ID_SWITCH_LIST, "Switch List", TBBS_HIDDEN},
};

// Six entries: the tools check button and five hidden image-processing buttons.
const ToolbarButton kGroupProcess[] = {
    {ID_TOOLBAR_TOOLS, "tools", TBBS_CHECKBOX},  {ID_EDIT_ADJUST_BRIGHTNESS, "adjust", TBBS_HIDDEN},
    {ID_EDIT_EQUALISE, "equalise", TBBS_HIDDEN}, {ID_FILTER_HIGH_PASS, "high pass", TBBS_HIDDEN},
    {ID_EDIT_NEGATIVE, "negative", TBBS_HIDDEN}, {ID_PANORAMIC, "panoramic", TBBS_HIDDEN},
};

// Camera buttons. F10 and F12 in kMainKeys run the same two commands.
const ToolbarButton kGroupCamera[] = {
    {ID_START_PAUSE, "Start/Pause camera"},
    {ID_CONTROLS_RECORD_SEQUENCE, "Start/Stop Record video"},
};

// Playback buttons. They match P, Left, Right and Ctrl+L in kVideoKeys; P and Ctrl+L also match
// the items in kVideoControls.
const ToolbarButton kGroupPlay[] = {
    {ID_PLAY, "play sequence"},
    {ID_STEP_BACK, "step back"},
    {ID_STEP_FORWARD, "step one"},
    {ID_CONTROLS_LOOP, "loop play"},
};

// Sequence analysis buttons. All but Velocity are also items in the video Tools pop-up. Velocity
// runs the CBV command found in the review Calculations and on Ctrl+R in kVideoKeys.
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
    item(ID_REMOVE_DUST_MARKS, "Remove marks using dust mask"),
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

// Hands every table to the framework by resource ID: the main bar and keys, the eight toolbar
// groups, the two command pop-ups, then each document type's bar and key table. Some IDs share
// tables. IDR_VIDEO and IDR_AVI_VIDEO both get kVideoMenu and kVideoKeys, IDR_PROFILE and
// IDR_XYCHART both get kPlainChartMenu and kChartKeys, and IDR_FCF takes kImageKeys.
void RegisterMainFrameResources() {
    registerMenu(IDR_MAINFRAME, kMainMenu);
    registerAccelerators(IDR_MAINFRAME, kMainKeys);
    // IDR_MAINFRAME names three tables: the main bar, its keys and the first toolbar group.
    registerToolbarGroup(IDR_MAINFRAME, kGroupMain);
    registerToolbarGroup(IDB_TOOLBAR_TAV1, kGroupTav1);
    // The image tool group is registered under IDR_SECOND_TOOLBAR. The other groups are registered
    // under the IDB_ bitmap IDs.
    registerToolbarGroup(IDR_SECOND_TOOLBAR, kGroupImage);
    registerToolbarGroup(IDB_TOOLBAR_MEASURE, kGroupMeasure);
    registerToolbarGroup(IDB_TOOLBAR_PROCESS, kGroupProcess);
    registerToolbarGroup(IDB_TOOLBAR_CAMERA, kGroupCamera);
    registerToolbarGroup(IDB_TOOLBAR_PLAY, kGroupPlay);
    registerToolbarGroup(IDB_TOOLBAR_DYNAMIC, kGroupDynamic);
    // The two pop-ups that Ctrl+A and Ctrl+W ask for through kMainKeys. They have no key tables of
    // their own.
    registerMenu(IDR_POPUP_CALCULATIONS, kCalculationsPopup);
    registerMenu(IDR_POPUP_TEST, kCommandPopup);
    registerMenu(IDR_IMAGE, kImageMenu);
    // kImageKeys: the picture keys, Ctrl+P, the display keys and the frame checks.
    registerAccelerators(IDR_IMAGE, kImageKeys);
    // IDR_FROZEN_VIDEO gets the live-video bar and its keys. Those keys lack the Ctrl+P that image
    // windows have.
    registerMenu(IDR_FROZEN_VIDEO, kLiveMenu);
    registerAccelerators(IDR_FROZEN_VIDEO, kLiveKeys);
    registerMenu(IDR_VIDEO, kVideoMenu);
    registerAccelerators(IDR_VIDEO, kVideoKeys);
    // The AVI video type reuses the video bar. Its keys are registered a little further down,
    // after the FCF ones.
    registerMenu(IDR_AVI_VIDEO, kVideoMenu);
    // The FCF bar. Its key table is kImageKeys, since the FCF windows have no key table of their
    // own.
    registerMenu(IDR_FCF, kFcfMenu);
    registerAccelerators(IDR_FCF, kImageKeys);
    registerAccelerators(IDR_AVI_VIDEO, kVideoKeys);
    // IDR_CHART is the review chart, with the plain chart keys. kChartKeys gives Ctrl+Y to Clear
    // traces instead of Redo.
    registerMenu(IDR_CHART, kReviewMenu);
    registerAccelerators(IDR_CHART, kChartKeys);
    registerMenu(IDR_PROFILE, kPlainChartMenu);
    registerAccelerators(IDR_PROFILE, kChartKeys);
    // The line-scan bar, with the chart keys plus Esc and Del for the segment editing.
    registerMenu(IDR_LINESCAN, kLineScanMenu);
    registerAccelerators(IDR_LINESCAN, kLineScanKeys);
    registerMenu(IDR_XYCHART, kPlainChartMenu);
    registerAccelerators(IDR_XYCHART, kChartKeys);
    // The image view's context pop-up for a dimension. It has no key table.
    registerMenu(IDR_POPUP_DIMENSION, kDimensionPopup);
    // The monitor's bar and its keys, which add Ctrl+S and the bandwidth keys to the chart keys.
    registerMenu(IDR_TAV1_INPUT, kTav1Menu);
    registerAccelerators(IDR_TAV1_INPUT, kTav1Keys);
}
