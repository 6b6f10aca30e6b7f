#pragma once
// The chart view's file commands, a command family of the view: Print, Print
// Direct and Print Preview (the pages are the view's, ZchartView_print.cpp), and
// File > Export and File > Import (ChartDataExport.h on the view's logic).

#include <cstdint>

#include "platform/framework/CmdTarget.h"

class ChartViewHost;
class ChartViewLogic;
class QPrinter;
class QWidget;

// The pages of a chart on a printer: the view lays them out and paints them.
class ChartPrintTarget {
public:
    virtual ~ChartPrintTarget() = default;
    // The print and preview dialogs open over this widget.
    virtual QWidget* printDialogParent() = 0;
    // The layout on this printer.
    virtual void BeginPrinting(QPrinter& printer) = 0;
    // Pages of the layout BeginPrinting made.
    virtual int32_t CountPrintPages() const = 0;
    // Every page from the one at the current scroll position (all: from page 1); false
    // when the printer cannot be opened.
    virtual bool PrintChart(QPrinter& printer, bool fromCurrentPage) = 0;
};

class ChartFileCommands : public CCmdTarget {
public:
    // logic: the view's, whose traces are exported and imported; host: for redrawing the
    // chart after a preview.
    ChartFileCommands(ChartViewLogic& logic, ChartViewHost& host, ChartPrintTarget& pages)
        : m_logic(logic), m_host(host), m_pages(pages) {}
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
    ChartViewLogic& m_logic;
    ChartViewHost& m_host;
    ChartPrintTarget& m_pages;
};
