/*
 * Runs the chart view's print, print-direct, preview, export and import commands. Printing goes
 * through the view's ChartPrintTarget on one shared printer; export and import go through
 * ChartDataExport on the view logic.
 */
#include "charts/ui/ChartFileCommands.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "charts/ChartDataExport.h"
#include "charts/ChartViewLogic.h"
#include "platform/framework/StandardIds.h"
#include "platform/framework/qt/QtUi.h"
#include "shell/res/commands.h"

BEGIN_MESSAGE_MAP(ChartFileCommands, CCmdTarget)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrintDirect)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
ON_COMMAND(ID_FILE_EXPORT, OnFileExport)
ON_UPDATE_COMMAND_UI(ID_FILE_EXPORT, OnUpdateFileExport)
ON_COMMAND(ID_FILE_IMPORT, OnFileImport)
END_MESSAGE_MAP()

namespace {

// The program's printer; a test's Ui has none, so one of its own.
QPrinter& chartPrinter() {
    // A QtUi supplies the program's printer. Any other Ui gets one static high-resolution printer
    // that lasts for the rest of the run.
    if (auto* qt = dynamic_cast<QtUi*>(&ui())) return qt->printer();
    static QPrinter own(QPrinter::HighResolution);
    return own;
}

} // namespace

void ChartFileCommands::OnFilePrint() {
    QPrinter& printer = chartPrinter();
    // The layout is made on the printer before counting, because CountPrintPages counts that
    // layout. The dialog's page range then runs from 1 to that count.
    m_pages.BeginPrinting(printer);
    const int32_t pages = m_pages.CountPrintPages();
    QPrintDialog dialog(&printer, m_pages.printDialogParent());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, pages);
    dialog.setFromTo(1, pages);
    if (dialog.exec() == QDialog::Accepted)
        m_pages.PrintChart(printer, printer.printRange() != QPrinter::AllPages);
}

void ChartFileCommands::OnFilePrintDirect() {
    m_pages.PrintChart(chartPrinter(), true);
}

void ChartFileCommands::OnFilePrintPreview() {
    QWidget* parent = m_pages.printDialogParent();
    QPrintPreviewDialog preview(&chartPrinter(), parent);
    // Each preview repaint prints into the preview's own printer, with the parent widget as the
    // connection's context. The chart is redrawn once the preview closes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, parent,
                     [this](QPrinter* printer) { m_pages.PrintChart(*printer, true); });
    preview.exec();
    m_host.invalidateChart();
}

void ChartFileCommands::OnFileExport() {
    exportChartTraces(m_logic);
}

void ChartFileCommands::OnFileImport() {
    importChartTraces(m_logic);
}

void ChartFileCommands::OnUpdateFileExport(CCmdUI* cmd) {
    cmd->Enable(canExportTraces(m_logic));
}
