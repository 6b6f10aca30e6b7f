// File > Export and File > Import of a chart window through the main window's routing,
// and the forms of the data format: the binary layout refusing a block of no element,
// the text format its precision, and "Perform Action On..." ending with its button.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "charts/ChartDataExport.h"
#include "charts/DataFormatDlgs.h"
#include "charts/ui/ChartWindowFixture.h"
#include "charts/ui/ZchartView.h"
#include "signal/ZZTrace.h"
#include "support/ModalDialog.h"
#include "support/QtTestEnvironment.h"

namespace {

// Fixture for these tests: each test starts the imaging shell, so the chart template is registered
// and new chart documents can be opened from it.
class ChartDataFiles : public ChartWindowFixture {
protected:
    void SetUp() override { startImagingShell(); }
};

TEST_F(ChartDataFiles, ExportAndImportRunFromTheFileMenu) {
    // An empty path makes a new untitled chart document rather than reading a file.
    auto* doc = dynamic_cast<ZchartDoc*>(app->context().chartTemplate->OpenDocumentFile(std::string()));
    ASSERT_NE(doc, nullptr);
    processFor(0);
    // Two hundred 16-bit samples holding -100 to 99, so both ends of the signed range used here
    // can be checked after the round trip.
    auto* t = new ZZTrace(SAMPLE_S16, 200);
    t->sampleInterval = 0.01;
    t->displayXScale = 0.01;
    for (uint32_t k = 0; k < 200; ++k)
        t->data->set(k, double(k) - 100.0);
    ASSERT_TRUE(doc->AddTrace(t, true));
    auto* view = dynamic_cast<ZchartView*>(doc->views().front());
    ASSERT_NE(view, nullptr);

    // Without an active trace Export is disabled and does not run.
    view->logic().activeTrace = nullptr;
    EXPECT_FALSE(frame->SendCommand(ID_FILE_EXPORT));
    view->logic().SetActiveTrace(t);

    // The answers are queued before the command runs, because the export asks its questions while
    // it runs: which traces, then the output settings (set to binary), then the file to save.
    script.acceptDialog<CPerformActionTracesDlg>();
    script.answerDialog<COutputDlg>([](COutputDlg& d) { d.settings.binary = true; });
    const std::string path = dir.file("flow.bin");
    script.saveFileAnswers.push_back(path);
    ASSERT_TRUE(frame->SendCommand(ID_FILE_EXPORT));
    const std::vector<uint8_t> bytes = dir.readBytes("flow.bin").value_or(std::vector<uint8_t>());
    // 200 samples at 2 bytes each give 400 bytes, so the binary file holds the samples and nothing
    // else.
    ASSERT_EQ(bytes.size(), 400u);

    // Import asks for the file, its type, the data type and the layout; the layout form's defaults
    // take the whole file.
    script.openFileAnswers.push_back(path);
    script.answerDialog<CFileTypeDlg>([](CFileTypeDlg& d) { d.type = 0; });
    script.acceptDialog<CDataTypeDlg>();     // 2 byte integer
    script.acceptDialog<CImportBinaryDlg>(); // the whole file
    script.acceptDialog<CDataTypeDlg>();
    ASSERT_TRUE(frame->SendCommand(ID_FILE_IMPORT));
    // The imported trace follows the original, which sits at index 0.
    ZZTrace* back = doc->content.TraceAt(1);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->data->count, 200u);
    EXPECT_EQ(back->data->getValue(0), -100.0);
    EXPECT_EQ(back->data->getValue(199), 99.0);
    // The imported trace also gets a screen trace in the view, so it is drawn.
    EXPECT_NE(view->logic().screenTraces.Lookup(back), nullptr);
}

TEST_F(ChartDataFiles, TheBinaryLayoutFormRefusesABlockOfNoElement) {
    CImportBinaryDlg data;
    // With a file of 100 bytes, a header longer than that can be refused; the requested count is
    // shown as it was given.
    data.fileLength = 100;
    data.get = 50;
    const int result = runModalDialog(data, [this](QDialog& dialog) {
        auto* blockSize = dialog.findChild<QLineEdit*>("blockSize");
        auto* header = dialog.findChild<QLineEdit*>("header");
        ASSERT_TRUE(blockSize != nullptr && header != nullptr);
        EXPECT_EQ(dialog.findChild<QLineEdit*>("get")->text(), "50");
        // Accepting with a block size of 0 keeps the form open and tells the user why.
        blockSize->setText("0");
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(script.shown("block size must be at least 1"));
        blockSize->setText("4");
        // A header of 101 bytes is longer than the 100-byte file and is refused the same way.
        header->setText("101");
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(script.shown("longer than the file"));
        header->setText("6");
        dialog.findChild<QCheckBox*>("swapbytes")->setChecked(true);
        dialog.accept();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(data.layout.blockSize, 4);
    EXPECT_EQ(data.layout.header, 6);
    EXPECT_TRUE(data.layout.swapbytes);
    // The refusal is logged as well as shown to the user.
    EXPECT_TRUE(log.contains("block size must be at least 1"));
}

TEST_F(ChartDataFiles, TheTextFormatFormTakesNotationAndAPrecisionInRange) {
    CTextFormatDlg data;
    const int result = runModalDialog(data, [this](QDialog& dialog) {
        auto* precision = dialog.findChild<QLineEdit*>("precision");
        ASSERT_NE(precision, nullptr);
        // A precision of 40 lies outside 0 to 17, so the form stays open; 3 then passes.
        precision->setText("40");
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(script.shown("between 0 and 17"));
        precision->setText("3");
        dialog.findChild<QRadioButton*>("format2")->setChecked(true);
        dialog.accept();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(data.settings.format, 2);
    EXPECT_EQ(data.settings.precision, 3);
}

TEST_F(ChartDataFiles, PerformActionEndsWithTheButtonPressed) {
    // Each choice is tried on a fresh form, so every pass shows that its own button wrote its id.
    for (int id : {int(CPerformActionTracesDlg::kActiveTrace), int(CPerformActionTracesDlg::kAllTraces)}) {
        CPerformActionTracesDlg data;
        data.choice = 0;
        const int result = runModalDialog(data, [id](QDialog& dialog) {
            auto* button = dialog.findChild<QPushButton*>(QStringLiteral("choice%1").arg(id));
            ASSERT_NE(button, nullptr);
            // Clicking a choice ends the dialog with IDOK by itself; no separate accept is needed.
            button->click();
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(data.choice, id);
    }
    // The area question says what "All" writes to each kind of file.
    CPerformActionAreaDlg area;
    const int result = runModalDialog(area, [](QDialog& dialog) {
        const auto* note = dialog.findChild<QLabel*>(QStringLiteral("note"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains(QStringLiteral("pixel column")));
        EXPECT_TRUE(note->text().contains(QStringLiteral("every sample")));
        // The cancel button ends the dialog with IDCANCEL, which the check below expects.
        dialog.findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    });
    EXPECT_EQ(result, IDCANCEL);
}

} // namespace
