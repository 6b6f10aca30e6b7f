// Image markers and the main window: "WM_FREEZE_SAVE" when one is made,
// "WM_AUTO_LOAD" when its box is selected, one text held for the receiver.

#include <gtest/gtest.h>

#include <memory>

#include "charts/ChartMarker.h"
#include "charts/ChartMarkerItem.h"
#include "platform/ipc/AtomMessagePoster.h"
#include "support/IpcTestSupport.h"

using namespace ipctest;

namespace {

// Copies the paths that markermsg::heldAtoms holds into a vector, so a test can compare them in
// one assertion; an empty vector means nothing is held.
std::vector<std::string> held() {
    const CAtomMessagePoster& atoms = markermsg::heldAtoms();
    return std::vector<std::string>(atoms.begin(), atoms.end());
}

class ImageMarkerMessages : public ::testing::Test {
protected:
    // Each test gets a fresh runtime folder before its listeners bind sockets in it, so no message
    // from another test can arrive.
    void SetUp() override { runtime.makeFolder(); }
    RuntimeDir runtime;
};

} // namespace

TEST_F(ImageMarkerMessages, MakingOneAsksTheMainWindowToFreezeAndSave) {
    TestListener mainWindow(runtime.socket("VANTREL"));
    // Making a marker with a path posts one tab-separated, newline-ended line: the message name, a
    // 0 and the path unchanged, spaces included; it also sets name and a "filename=" text ending
    // in CR LF from that path.
    CImageMarker m("/data/AB_1/img 3.vt1");
    EXPECT_EQ(mainWindow.receive(), "WM_FREEZE_SAVE\t0\t/data/AB_1/img 3.vt1\n");
    EXPECT_EQ(m.name, "/data/AB_1/img 3.vt1");
    EXPECT_EQ(m.text, "filename=/data/AB_1/img 3.vt1\r\n");
    EXPECT_EQ(held(), (std::vector<std::string>{"/data/AB_1/img 3.vt1"}));
}

TEST_F(ImageMarkerMessages, WithoutTheMainWindowNothingIsPostedAndTheMarkerStaysEmpty) {
    TestListener other(runtime.socket("VOLBhomepage"));
    // Only a listener on another socket name exists, so the marker posts nothing and its name and
    // text stay empty; they are filled only when the main window is reached.
    CImageMarker m("/data/a.vt1");
    EXPECT_EQ(m.name, "");
    EXPECT_EQ(m.text, "");
    EXPECT_FALSE(other.hasPending(50));
    EXPECT_TRUE(held().empty());
}

TEST_F(ImageMarkerMessages, TwoInARowHoldOnlyTheSecondPathAndDestructionReleasesIt) {
    TestListener mainWindow(runtime.socket("VANTREL"));
    auto first = std::make_unique<CImageMarker>("/d/1.vt1");
    auto second = std::make_unique<CImageMarker>("/d/2.vt1");
    EXPECT_EQ(mainWindow.receive(), "WM_FREEZE_SAVE\t0\t/d/1.vt1\n");
    EXPECT_EQ(mainWindow.receive(), "WM_FREEZE_SAVE\t0\t/d/2.vt1\n");
    // Each new marker replaces the held text, so after two only the second path is held.
    EXPECT_EQ(held(), (std::vector<std::string>{"/d/2.vt1"}));
    // Destroying the first marker, whose path was already replaced, still empties what is held.
    first.reset();
    EXPECT_TRUE(held().empty());
}

TEST_F(ImageMarkerMessages, SelectingAnImageMarkerLoadsItsImageAndAPlainOnePostsNothing) {
    TestListener mainWindow(runtime.socket("VANTREL"));
    // The default constructor posts nothing; setting name afterwards stands for a marker read back
    // from a file.
    CImageMarker image; // as loaded from a file: posts nothing
    image.name = "/d/loaded.vt1";
    CMarker plain;
    EXPECT_FALSE(mainWindow.hasPending(50));

    CMarkerItemMap items;
    CMarkerItem* plainItem = plain.MakeItem(nullptr);
    CMarkerItem* imageItem = image.MakeItem(nullptr);
    plainItem->box = CRect(0, 0, 10, 10);
    imageItem->box = CRect(20, 0, 30, 10);
    items.SetAt(plainItem);
    items.SetAt(imageItem);

    EXPECT_TRUE(items.SelectAt(CPoint(5, 5)));
    EXPECT_FALSE(mainWindow.hasPending(50));
    // Only the image item's selection posts, with the marker's name as its path, and that path
    // becomes the held text.
    EXPECT_TRUE(items.SelectAt(CPoint(25, 5)));
    EXPECT_EQ(mainWindow.receive(), "WM_AUTO_LOAD\t0\t/d/loaded.vt1\n");
    EXPECT_EQ(held(), (std::vector<std::string>{"/d/loaded.vt1"}));
}
