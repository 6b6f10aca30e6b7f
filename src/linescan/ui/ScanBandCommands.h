#pragma once
// Set trace as linescan, a command family of the line-scan view: the active 2-D trace
// becomes the scan's band. The live scan's band is the camera's, so its view makes none and
// the command is not on its route.

#include "platform/framework/CmdTarget.h"

class ZlineScanBaseView;

class ScanBandCommands : public CCmdTarget {
public:
    explicit ScanBandCommands(ZlineScanBaseView& view) : m_view(view) {}
    ScanBandCommands(const ScanBandCommands&) = delete;
    ScanBandCommands& operator=(const ScanBandCommands&) = delete;

    void OnSetTraceAsLinescan();
    void OnUpdateSetTraceAsLinescan(CCmdUI* cmd);
    DECLARE_MESSAGE_MAP()

private:
    ZlineScanBaseView& m_view;
};
