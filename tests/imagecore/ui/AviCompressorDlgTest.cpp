// The compressor choice on Qt: registered for its data, the encoders offered, the
// fields taken on OK, nothing taken on Cancel.

#include <gtest/gtest.h>

#include <typeindex>

#include <QComboBox>
#include <QSpinBox>

#include "imagecore/AviCompressorData.h"
#include "imagecore/ui/AviCompressorDlg.h"
#include "platform/framework/qt/QtUi.h"
#include "support/QtTestEnvironment.h"

namespace {

using AviCompressorDlgQt = ::testing::Test;

TEST_F(AviCompressorDlgQt, OkTakesTheChosenEncoderAndSettings) {
    // Registering ties the dialog to AviCompressorData's type, so the runner can be looked up by
    // the data alone.
    registerAviCompressorDialog();
    EXPECT_TRUE(QtUi::hasRunner(std::type_index(typeid(AviCompressorData))));
    AviCompressorData data;
    ASSERT_GE(data.encoders.size(), 2u);
    CAviCompressorDlg d(data);
    EXPECT_EQ(d.encoderBox()->count(), int(data.encoders.size()));
    EXPECT_EQ(d.encoderBox()->currentIndex(), 0);
    // Encoder 0 is the uncompressed choice, and quality stays disabled until a compressing encoder
    // is picked.
    EXPECT_FALSE(d.qualityBox()->isEnabled()); // uncompressed: nothing to set
    d.encoderBox()->setCurrentIndex(1);
    EXPECT_TRUE(d.qualityBox()->isEnabled());
    d.qualityBox()->setValue(75);
    d.keyframeBox()->setValue(25);
    d.datarateBox()->setValue(4000);
    // accept copies encoder, quality, key frame and data rate from the widgets into data.
    d.accept();
    EXPECT_EQ(d.result(), IDOK);
    EXPECT_EQ(data.encoder(), data.encoders[1].name);
    EXPECT_EQ(data.quality, 75);
    EXPECT_EQ(data.keyframe, 25);
    EXPECT_EQ(data.datarate, 4000);
}

TEST_F(AviCompressorDlgQt, CancelKeepsTheUncompressedChoice) {
    AviCompressorData data;
    CAviCompressorDlg d(data);
    d.encoderBox()->setCurrentIndex(1);
    d.qualityBox()->setValue(10);
    // reject discards the edits, so data keeps its defaults: uncompressed and a quality of -1.
    d.reject();
    EXPECT_EQ(d.result(), IDCANCEL);
    EXPECT_TRUE(data.uncompressed());
    EXPECT_EQ(data.quality, -1);
}

} // namespace
