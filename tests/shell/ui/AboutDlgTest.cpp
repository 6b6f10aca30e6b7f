// The About dialog on Qt: it shows the data's texts and answers OK.

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "platform/framework/qt/QtUi.h"
#include "shell/AboutDlgData.h"
#include "shell/ui/AboutDlg.h"
#include "support/QtTestEnvironment.h"

namespace {

// Every text is distinct, so a label showing the wrong field fails the comparison.
CAboutDlgData sampleData() {
    CAboutDlgData d;
    d.product = "Vantrel";
    d.totalPhysical = "8388608 KB  Total Physical memory";
    d.availablePhysical = "3145728 KB  Available Physical Memory";
    d.memoryLoad = "62 %  Memory load";
    d.virtualUsed = "Using 1024 KB of virtual memory";
    d.diskFree = "123456 KB  Free on Drive /data:";
    return d;
}

TEST(AboutDialog, ShowsEachTextInItsControl) {
    const CAboutDlgData data = sampleData();
    std::unique_ptr<QDialog> dialog(createAboutDialog(data, nullptr));
    EXPECT_EQ(dialog->windowTitle(), "About Vantrel");
    // Each label is found by an object name equal to its control id in text form.
    const std::pair<const char*, std::string> controls[] = {
        {"4002", data.product},    {"4282", data.totalPhysical}, {"4029", data.availablePhysical},
        {"4244", data.memoryLoad}, {"4399", data.virtualUsed},   {"4111", data.diskFree},
    };
    for (const auto& [id, text] : controls) {
        auto* label = dialog->findChild<QLabel*>(QLatin1String(id));
        ASSERT_NE(label, nullptr) << id;
        EXPECT_EQ(label->text().toStdString(), text) << id;
    }
    // The version label carries no such name, so every label is searched for the exact text.
    bool version = false;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        version = version || label->text() == "Version 4.60.0.0";
    EXPECT_TRUE(version);
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_NE(buttons->button(QDialogButtonBox::Ok), nullptr);
    EXPECT_EQ(buttons->buttons().size(), 1);
}

TEST(AboutDialog, RunsThroughTheUiAndAnswersOk) {
    registerAboutDialog();
    QtUi ui;
    CAboutDlgData data = sampleData();
    bool sawDialog = false;
    // Runs once DoModal's event loop is going: it inspects the modal dialog and clicks OK to end
    // it. If no modal dialog is active it returns at once, sawDialog stays false and the test
    // fails.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        auto* product = dialog->findChild<QLabel*>(QStringLiteral("4002"));
        sawDialog = product != nullptr && product->text() == "Vantrel";
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    // IDOK shows that the OK click reached the caller through the UI object.
    EXPECT_EQ(ui.DoModal(data), IDOK);
    EXPECT_TRUE(sawDialog);
}

} // namespace
