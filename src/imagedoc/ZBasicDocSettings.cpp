/*
 * Binds fields of the image document's settings structures to section and key names in the
 * settings store, with one constant table per structure. Each table is handed out through an
 * accessor function. A registrar object at namespace scope enters each accessor into the settings
 * registry under a name string, so the tables are registered during static initialisation, before
 * any document is made. The capillary-finding table alone is registered with explicit defaults,
 * which come from capillaryFindDocumentDefaults.
 */
#include "imagedoc/ZBasicDocSettings.h"

#include "platform/profile/SettingsRegistry.h"

namespace {

// The crosshair and calibration state that the document keeps for the next document. These keys
// share the "settings" section with the image type and the rotation angle, so every key in that
// section must differ.
constexpr SettingEntry<ImageDocSettings> kImageDoc[] = {
    {"settings", "targetx", &ImageDocSettings::targetx},
    {"settings", "targety", &ImageDocSettings::targety},
    {"settings", "showtarget", &ImageDocSettings::showtarget},
    {"settings", "calibrated", &ImageDocSettings::calibrated},
    {"settings", "userunits", &ImageDocSettings::userunits},
};

constexpr SettingEntry<ImageFileSettings> kImageFile[] = {
    {"settings", "imagetype", &ImageFileSettings::imagetype},
};

// The fields gridSettings and setGridSettings exchange with the document. The key strings are the
// names under which stored values are found, so renaming a key would lose the values already
// stored under it.
constexpr SettingEntry<GridSettings> kGrid[] = {
    {"grid", "gridstyle", &GridSettings::gridstyle},      {"grid", "gridunits", &GridSettings::gridunits},
    {"grid", "gridshow", &GridSettings::gridshow},        {"grid", "grid colour", &GridSettings::gridcolour},
    {"grid", "grid spacing", &GridSettings::gridspacing}, {"grid", "userfielname", &GridSettings::userfile},
};

// This table, kApex and kTrace all use the "ProcessingArgs" section, and none of their keys
// repeats across the three tables.
constexpr SettingEntry<CapillaryFindArgs> kCapillaryFind[] = {
    {"ProcessingArgs", "uw1", &CapillaryFindArgs::uw1},
    {"ProcessingArgs", "uw2", &CapillaryFindArgs::uw2},
    {"ProcessingArgs", "w3", &CapillaryFindArgs::w3},
    {"ProcessingArgs", "w4", &CapillaryFindArgs::w4},
    {"ProcessingArgs", "umax", &CapillaryFindArgs::umax},
    {"ProcessingArgs", "umin", &CapillaryFindArgs::umin},
    {"ProcessingArgs", "method", &CapillaryFindArgs::method},
};

// Every entry here carries SettingRule::readOnly, as do both of kTrace's.
constexpr SettingEntry<ApexFilterSettings> kApex[] = {
    {"ProcessingArgs", "apexw", &ApexFilterSettings::apexw, SettingRule::readOnly},
    {"ProcessingArgs", "stddev", &ApexFilterSettings::stddev, SettingRule::readOnly},
    {"ProcessingArgs", "gpeak", &ApexFilterSettings::gpeak, SettingRule::readOnly},
    {"ProcessingArgs", "ggain", &ApexFilterSettings::ggain, SettingRule::readOnly},
    {"ProcessingArgs", "apexfactor", &ApexFilterSettings::apexfactor, SettingRule::readOnly},
    {"ProcessingArgs", "apexoffset", &ApexFilterSettings::apexoffset, SettingRule::readOnly},
};

constexpr SettingEntry<TraceSettings> kTrace[] = {
    {"ProcessingArgs", "tracethreshold", &TraceSettings::tracethreshold, SettingRule::readOnly},
    {"ProcessingArgs", "tracewin", &TraceSettings::tracewin, SettingRule::readOnly},
};

constexpr SettingEntry<DustMaskSettings> kDustMask[] = {
    {"dustmask", "filename", &DustMaskSettings::filename},
};

constexpr SettingEntry<FocusSwitch> kFocus[] = {
    {"focus", "enable", &FocusSwitch::enable},
};

using D = DimListSettings;
constexpr SettingEntry<RotationSettings> kRotation[] = {
    {"settings", "angle", &RotationSettings::angle},
};

// Lists 4-6 and 8 take the sections "dimlistN", "dimlistV", "dimlistK" and "dimlistD" instead of
// numbered ones. List 7 has no entry, which matches SetCurrentListWidth storing no width for it.
constexpr SettingEntry<DimListSettings> kDimLists[] = {
    {"dimlist0", "width", &D::width0}, {"dimlist0", "colour", &D::colour0},
    {"dimlist1", "width", &D::width1}, {"dimlist1", "colour", &D::colour1},
    {"dimlist2", "width", &D::width2}, {"dimlist2", "colour", &D::colour2},
    {"dimlist3", "width", &D::width3}, {"dimlist3", "colour", &D::colour3},
    {"dimlistN", "width", &D::width4}, {"dimlistN", "colour", &D::colour4},
    {"dimlistV", "width", &D::width5}, {"dimlistV", "colour", &D::colour5},
    {"dimlistK", "width", &D::width6}, {"dimlistK", "colour", &D::colour6},
    {"dimlistD", "width", &D::width8}, {"dimlistD", "colour", &D::colour8},
};

} // namespace

SettingsTable<ImageDocSettings> imageDocSettingsTable() {
    return kImageDoc;
}
SettingsTable<ImageFileSettings> imageFileSettingsTable() {
    return kImageFile;
}
SettingsTable<GridSettings> gridSettingsTable() {
    return kGrid;
}
SettingsTable<CapillaryFindArgs> capillaryFindSettingsTable() {
    return kCapillaryFind;
}
// The document's defaults give uw1 -7, uw2 101, w3 0, w4 0, umin 200 and umax 5000. Any field not
// assigned here, such as method, keeps the value CapillaryFindArgs starts with.
CapillaryFindArgs capillaryFindDocumentDefaults() {
    CapillaryFindArgs d;
    d.uw1 = -7;
    d.uw2 = 101;
    d.w3 = 0;
    d.w4 = 0;
    d.umax = 5000;
    d.umin = 200;
    return d;
}
SettingsTable<ApexFilterSettings> apexFilterSettingsTable() {
    return kApex;
}
SettingsTable<TraceSettings> traceSettingsTable() {
    return kTrace;
}
SettingsTable<DustMaskSettings> dustMaskSettingsTable() {
    return kDustMask;
}
SettingsTable<FocusSwitch> focusSwitchTable() {
    return kFocus;
}
SettingsTable<DimListSettings> dimListSettingsTable() {
    return kDimLists;
}
SettingsTable<RotationSettings> rotationSettingsTable() {
    return kRotation;
}

namespace {
// Each table is registered under its accessor's own name, so a lookup by that string reaches the
// matching table.
const SettingsRegistrar kImageDocRegistered("imageDocSettingsTable", imageDocSettingsTable);
const SettingsRegistrar kImageFileRegistered("imageFileSettingsTable", imageFileSettingsTable);
const SettingsRegistrar kGridRegistered("gridSettingsTable", gridSettingsTable);
// The defaults a document loads over, not the arguments' built-in ones.
const SettingsRegistrar kCapillaryFindRegistered("capillaryFindSettingsTable", capillaryFindSettingsTable,
                                                 capillaryFindDocumentDefaults());
const SettingsRegistrar kApexRegistered("apexFilterSettingsTable", apexFilterSettingsTable);
const SettingsRegistrar kTraceRegistered("traceSettingsTable", traceSettingsTable);
const SettingsRegistrar kDustMaskRegistered("dustMaskSettingsTable", dustMaskSettingsTable);
const SettingsRegistrar kFocusRegistered("focusSwitchTable", focusSwitchTable);
const SettingsRegistrar kDimListsRegistered("dimListSettingsTable", dimListSettingsTable);
const SettingsRegistrar kRotationRegistered("rotationSettingsTable", rotationSettingsTable);
} // namespace
