#pragma once
// Set trace as linescan, a command family of the line-scan view: the active 2-D trace
// becomes the scan's band. The live scan's band is the camera's, so its view makes none and
// the command is not on its route.

#include "platform/framework/CmdTarget.h"

class ChartViewLogic;
class ZlineScanBaseDoc;

class ScanBandCommands : public CCmdTarget {
public:
    // logic: the view's, whose active trace becomes the band.
    ScanBandCommands(ZlineScanBaseDoc& scan, const ChartViewLogic& logic) : m_scan(scan), m_logic(logic) {}
    ScanBandCommands(const ScanBandCommands&) = delete;
    ScanBandCommands& operator=(const ScanBandCommands&) = delete;

    void OnSetTraceAsLinescan();
    void OnUpdateSetTraceAsLinescan(CCmdUI* cmd);
    DECLARE_MESSAGE_MAP()

private:
    ZlineScanBaseDoc& m_scan;
    const ChartViewLogic& m_logic;
};
