// The "ROI or whole image" question on Qt: registered for its data, the region of interest
// chosen when it opens, the choice handed back on OK and nothing on Cancel.

#include <gtest/gtest.h>

#include <typeindex>

#include <QRadioButton>

#include "imagedoc/ui/RoiOrWholeDlgQt.h"
#include "platform/framework/qt/QtUi.h"
#include "support/QtTestEnvironment.h"

TEST(RoiOrWholeDlgQt, HandsBackTheChoiceOnOkOnly) {
    registerRoiOrWholeDialog();
    EXPECT_TRUE(QtUi::hasRunner(std::type_index(typeid(CRoiOrWholeDlg))));

    CRoiOrWholeDlg data;
    data.choice = CRoiOrWholeDlg::regionOfInterest;
    {
        CRoiOrWholeDlgQt d(data);
        EXPECT_EQ(d.windowTitle(), "ROI or whole image");
        EXPECT_TRUE(d.roiButton()->isChecked());
        EXPECT_FALSE(d.wholeButton()->isChecked());
        d.wholeButton()->setChecked(true);
        d.reject();
    }
    EXPECT_EQ(data.choice, CRoiOrWholeDlg::regionOfInterest) << "Cancel changes nothing";

    {
        CRoiOrWholeDlgQt d(data);
        d.wholeButton()->setChecked(true);
        d.accept();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(data.choice, CRoiOrWholeDlg::wholeImage);

    {
        CRoiOrWholeDlgQt d(data);
        EXPECT_TRUE(d.wholeButton()->isChecked()) << "opens on the data's choice";
        d.roiButton()->setChecked(true);
        d.accept();
    }
    EXPECT_EQ(data.choice, CRoiOrWholeDlg::regionOfInterest);
}
