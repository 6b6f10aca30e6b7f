#pragma once
// The image document's scale and overlay dialogs: "Calibrate" (a scale from two measured
// lines), "Units", "Grid Settings" and the image "Properties" with the notes. The Qt
// dialogs show these fields; OK hands them to the document.

#include <cstdint>
#include <optional>
#include <string>

#include "imagedoc/ZBasicDocSettings.h"
#include "platform/framework/Geometry.h"
#include "platform/framework/Ui.h"

// Dialog 8013 "Calibrate": lines are 1-based items of the current list.
class CCalibrateDlg : public DialogData {
public:
    enum { IDD = 8013 };
    static constexpr size_t kMaxName = 50;

    int32_t m_lineX = 0;        // edit 4425
    double m_lengthX = 0.0;     // edit 4384, user units
    int32_t m_lineY = 0;        // edit 4433
    double m_lengthY = 0.0;     // edit 4385
    std::string m_units;        // statics 4431, 4439
    std::string m_name;         // edit 4238
    int32_t m_storeDefault = 0; // check 4069

    std::optional<std::string> validate() const override;
};

// Dialog 8079 "Units".
class CUnitsDlg : public DialogData {
public:
    enum { IDD = 8079 };
    enum Choice : int32_t { pixels = 0, userDefined = 1 };

    int32_t m_choice = pixels; // radios 4283, 4284
    std::string m_units;       // edit 4400

    std::optional<std::string> validate() const override;
};

// Dialog 8040 "Grid Settings": a copy of the document's grid; whether it is shown is not
// asked.
class CGridSettingsDlg : public DialogData {
public:
    enum { IDD = 8040 };

    // gridstyle: radios 4360-4363 (lines, points, Chalkley, user metafile); userfile: edit
    // 4143; gridspacing: edit 4344; gridunits: radios 4345 pixels, 4346 user units; the colour.
    GridSettings m_grid;
    std::string m_userUnits; // the label of radio 4346

    // Button 4401 "...": an existing metafile into the user file.
    void OnBrowse();

    std::optional<std::string> validate() const override;
};

// Dialog 8051 "Properties": what the image is, where it came from, and its notes.
class CImagePropertiesDlg : public DialogData {
public:
    enum { IDD = 8051 };

    std::string m_imagePath; // edit 4215, editable
    std::string m_captured;  // edit 4044, shown only
    std::string m_subject;   // static 4275 "Subject: ..."
    std::string m_exam;      // static 4150 "Exam:..."
    std::string m_reserved1; // static 4209
    std::string m_reserved2; // edit 4222
    std::string m_result;    // edit 4324
    std::string m_source;    // static 4443
    std::string m_notes;     // edit 4263, editable
};
