#pragma once
// The settings an image document reads whenever it is made new or opened: its own
// defaults (target, calibration flag and unit, grid, image file type), the width
// and colour of new items of each dimension list, and the tables of the user's capillary
// finding and focus switch that load with it.

#include <string>

#include "imagecore/Kernels_CapillaryFind.h"
#include "platform/framework/Geometry.h"
#include "platform/profile/SettingsTable.h"
#include "shell/ImageUserSettings.h"

// Section "settings". A missing key keeps what the document holds.
struct ImageDocSettings {
    int targetx = 0;
    int targety = 0;
    int showtarget = 1;
    int calibrated = 0;
    std::string userunits = "um";

    bool operator==(const ImageDocSettings&) const = default;
};
SettingsTable<ImageDocSettings> imageDocSettingsTable();

// Section "settings": the extension of the image file written beside a document.
struct ImageFileSettings {
    std::string imagetype = ".bmp";

    bool operator==(const ImageFileSettings&) const = default;
};
SettingsTable<ImageFileSettings> imageFileSettingsTable();

// Section "grid". Style, units, shown and colour keep what the document holds when
// missing; spacing and the user file take these defaults.
struct GridSettings {
    int gridstyle = 0;
    int gridunits = 0;
    int gridshow = 0;
    unsigned gridcolour = 0x808080;
    double gridspacing = 100.0;
    std::string userfile;

    bool operator==(const GridSettings&) const = default;
};
SettingsTable<GridSettings> gridSettingsTable();

// Section "ProcessingArgs" into the user's capillary finding (UserSettings::capillaryFind),
// which the image documents hand to every search. The method keeps its value when missing;
// the windows and areas take what a document gives them, not the built-in values.
SettingsTable<CapillaryFindArgs> capillaryFindSettingsTable();
CapillaryFindArgs capillaryFindDocumentDefaults();

// Section "ProcessingArgs": the apex filter's Gaussian kernel and output scaling, read each
// time the filter runs, never written.
struct ApexFilterSettings {
    int apexw = 29; // kernel side (made odd: 2 x (apexw / 2) + 1)
    double stddev = 0.7079664;
    double gpeak = 1000.0;
    double ggain = 2000.0;
    double apexfactor = 0.5;
    int apexoffset = 128;

    bool operator==(const ApexFilterSettings&) const = default;
};
SettingsTable<ApexFilterSettings> apexFilterSettingsTable();

// Section "ProcessingArgs": the capillary trace tool's threshold and window, never written.
struct TraceSettings {
    int tracethreshold = 3;
    int tracewin = 100;

    bool operator==(const TraceSettings&) const = default;
};
SettingsTable<TraceSettings> traceSettingsTable();

// Section "dustmask": the mask file (a bare name lies in the working folder).
struct DustMaskSettings {
    std::string filename = "dustmask.dm";

    bool operator==(const DustMaskSettings&) const = default;
};
SettingsTable<DustMaskSettings> dustMaskSettingsTable();

// Section "focus": the focus-measurement switch (UserSettings::focus).
SettingsTable<FocusSwitch> focusSwitchTable();

// Width and colour of new items, one pair per list. List 0's defaults are the list's
// own; list 7 has no keys (its colour follows "dimlistD"/"colour", see the document).
struct DimListSettings {
    int width0 = 1, width1 = 1, width2 = 1, width3 = 1, width4 = 1, width5 = 1, width6 = 1, width8 = 1;
    unsigned colour0 = 0x0000FF, colour1 = 0x0080FF, colour2 = 0x00FF00, colour3 = 0xFF6464,
             colour4 = 0x00A0A0, colour5 = 0xFF0000, colour6 = 0xA07878, colour8 = 0xFF00FF;

    bool operator==(const DimListSettings&) const = default;
};
SettingsTable<DimListSettings> dimListSettingsTable();
// List 7's colour when "dimlistD" has no "colour".
constexpr COLORREF kMovementListColour = 0x008000;
// The width and colour members of each list; null for list 7.
inline constexpr int DimListSettings::*kDimListWidth[9] = {
    &DimListSettings::width0, &DimListSettings::width1, &DimListSettings::width2, &DimListSettings::width3,
    &DimListSettings::width4, &DimListSettings::width5, &DimListSettings::width6, nullptr,
    &DimListSettings::width8};
inline constexpr unsigned DimListSettings::*kDimListColour[9] = {
    &DimListSettings::colour0, &DimListSettings::colour1,
    &DimListSettings::colour2, &DimListSettings::colour3,
    &DimListSettings::colour4, &DimListSettings::colour5,
    &DimListSettings::colour6, nullptr,
    &DimListSettings::colour8};

// The angle a rotation of the selected items proposes: the last one given.
struct RotationSettings {
    double angle = 90.0;

    bool operator==(const RotationSettings&) const = default;
};
SettingsTable<RotationSettings> rotationSettingsTable();
