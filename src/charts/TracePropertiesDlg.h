#pragma once
// Dialog 8077 "Trace Properties": a trace's identity, calibration and display in one
// form, filled from the trace and its screen trace and written back on OK.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/framework/Geometry.h"
#include "platform/framework/Ui.h"
#include "shell/res/commands.h"

class CScreenTrace;
class ZZTrace;

class CTracePropertiesDlg : public DialogData {
public:
    static constexpr unsigned kDialogId = IDD_TRACE_PROPERTIES;
    enum : int {
        IDC_NAME = 4254,
        IDC_Y_UNITS = 4438,
        IDC_X_UNITS = 4430,
        IDC_SAMPLE_INTERVAL = 4427,
        IDC_Y_SCALE = 4436,
        IDC_Y_OFFSET = 4435,
        IDC_LENGTH = 4219,
        IDC_TIME_SCALE = 4331,
        IDC_VALUE_SCALE = 4333,
        IDC_START = 4349,
        IDC_OFFSET = 4332,
        IDC_COLOUR = 4075,
        IDC_Y_GROUP = 4432,
        IDC_POINTS = 4450,
        IDC_POINT_SIZE = 4451,
    };

    CTracePropertiesDlg() = default;
    // The fields from the trace, the view's time scale and the screen trace.
    CTracePropertiesDlg(const ZZTrace& trace, double viewSecondsPerPixel, const CScreenTrace& st);

    // A sample interval or X scale of 0 or below divides the screen mapping: refused.
    std::optional<std::string> validate() const override;
    // Writes the fields into the trace and the screen trace, in the order OK does.
    void Apply(ZZTrace& trace, CScreenTrace& st) const;

    std::string m_name, m_yUnits, m_xUnits;
    double m_sampleInterval = 0.0;
    double m_yScale = 0.0; // shown, never changed by the dialog
    double m_yOffset = 0.0;
    std::string m_length; // "%li samples"
    double m_timeScale = 0.0;
    double m_valueScale = 0.0;
    double m_start = 0.0;
    int32_t m_offset = 0;
    COLORREF m_colour = 0;
    int32_t m_yGroup = 0;
    bool m_points = false;
    int32_t m_pointSize = 5;
};
