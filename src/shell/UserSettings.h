#pragma once
// What the user set for the calculations, shared by every document so that a change made
// in one window holds in the others and in the windows opened after it.

#include "imagecore/Kernels_CapillaryFind.h"
#include "shell/ImageUserSettings.h"
#include "shell/MouseTool.h"
#include "shell/Settings.h"
#include "signal/ArtifactFilter.h"
#include "signal/DopplerSettings.h"

class CDocument;

// The chart windows' choices, one set for every chart window: a choice made in one holds in
// all of them and in those opened after it. None is saved.
struct ChartUserSettings {
    // Insert Marker (the chart view's marker mode): a left click puts a marker at the cursor
    // instead of starting a selection, and the cursor is a pointing hand.
    int markerMode = 0;
    // Edit New Marks: a marker given the next automatic label opens the Edit Marker dialog.
    int editNewMarks = 0;
    // Link Y Axes.
    int linkYAxes = 1;
    // The half-width of the window the review's pulsatility and resistance indices find the
    // systolic and diastolic samples with: the one last given, which the next dialog offers.
    int pulseWindowHalfWidth = 10;

    bool operator==(const ChartUserSettings&) const = default;
};

struct UserSettings {
    // The module switches, read at start-up and never written back: the application object
    // loads them before it registers the templates and builds its windows by them.
    ModuleSettings modules;
    // The dust filter ("settings"/"dustmask"): read at start-up when the imaging module is
    // on, switched by the image document's command, which stores it; every picture an
    // image or sequence document takes while it is on is repaired with the mask.
    int useDustMask = 0;
    // The Doppler calculations ("TAVcalcs"): the application object loads and saves them,
    // the parameters dialog and the velocity-method commands set them, and the chart
    // documents hand them to every calculation.
    DopplerSettings doppler;
    // The charts' artifact filter: each chart view starts it afresh, its dialog edits it,
    // the chart calculations filter through it. It is not saved.
    ArtifactFilterSettings artifactFilter;
    // The recording folder, base name, direct-to-disc and trigger switches ("directories",
    // "Dynamic settings"): the application object loads and saves them, the record bar,
    // the examination commands and the recording dialogs set them, and the live and image
    // documents save under them.
    RecordSettings record;
    // Capillary finding ("ProcessingArgs"): every image document loads it over its own
    // defaults as it is made or opened, the processing-parameters dialog sets and stores it,
    // and every search takes it.
    CapillaryFindArgs capillaryFind;
    // The tortuosity thresholds ("tortuosity") and the focus-measurement switch ("focus"):
    // every image document loads them as it is made or opened.
    TortuositySettings tortuosity;
    FocusSwitch focus;
    // The mouse tool, one for every image and sequence window: a tool chosen in one window
    // is the tool in all of them. It is not saved.
    MouseTool imageTool = MouseTool::select;
    // The chart windows' marker mode, Edit New Marks, Link Y Axes and pulse window: the chart
    // views' commands and the review's indices set them; every chart document, as it is made,
    // turns Edit New Marks off and Link Y Axes on. They are not saved.
    ChartUserSettings charts;
};

// The user's settings of the program a document was made in.
UserSettings& userSettingsOf(const CDocument& doc);
