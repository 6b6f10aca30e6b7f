#pragma once
// The chart view's file commands, a command family of the view: Print, Print
// Direct and Print Preview (the pages are the view's, ZchartView_print.cpp), and
// File > Export and File > Import (ChartDataExport.h on the view's logic).

#include "platform/framework/CmdTarget.h"

class ChartViewHost;
class ZchartView;

class ChartFileCommands : public CCmdTarget {
public:
    // host: the view's, for redrawing the chart after a preview.
    ChartFileCommands(ZchartView& view, ChartViewHost& host) : m_view(view), m_host(host) {}
    ChartFileCommands(const ChartFileCommands&) = delete;
    ChartFileCommands& operator=(const ChartFileCommands&) = delete;

    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    void OnFileExport();
    void OnFileImport();
    void OnUpdateFileExport(CCmdUI* cmd);
    DECLARE_MESSAGE_MAP()

private:
    ZchartView& m_view;
    ChartViewHost& m_host;
};
