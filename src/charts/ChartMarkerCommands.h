#pragma once
// The chart view's marker commands, a command family of the view: marker mode, a marker at
// the crosshair (Space) and Edit Marker.

#include "platform/framework/CmdTarget.h"

class ChartViewLogic;
class IMarkerView;

class ChartMarkerCommands : public CCmdTarget {
public:
    // view: the marker view that owns the logic, which the marker editor reports to.
    ChartMarkerCommands(ChartViewLogic& logic, IMarkerView& view) : m_logic(logic), m_view(view) {}
    ChartMarkerCommands(const ChartMarkerCommands&) = delete;
    ChartMarkerCommands& operator=(const ChartMarkerCommands&) = delete;

    void OnInsertMarkerMode();
    void OnUpdateInsertMarkerMode(CCmdUI* cmd);
    void OnInsertMarkerAtCursor();
    void OnEditMarker();
    DECLARE_MESSAGE_MAP()

private:
    ChartViewLogic& m_logic;
    IMarkerView& m_view;
};
