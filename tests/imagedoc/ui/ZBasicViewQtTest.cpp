// The image view on screen: what it paints where, how it opens a large image,
// mouse events reaching the tools, and images sent by another program.

#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QRegion>

#include "imagecore/ZZimage.h"
#include "imagedoc/CalibrationDlgs.h"
#include "imagedoc/Dim.h"
#include "imagedoc/DimSettings.h"
#include "imagedoc/ImageReadouts.h"
#include "imagedoc/ImageTools.h"
#include "imagedoc/MagnificationDlg.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ui/ImagePrintQt.h"
#include "imagedoc/ui/ZBasicView.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/qt/ChildFrameQt.h"
#include "platform/framework/qt/ViewFactory.h"
#include "platform/ipc/Send.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/ResultDoc.h"
#include "shell/VantrelApp.h"
#include "shell/res/MainFrameResources.h"
#include "shell/res/commands.h"
#include "shell/ui/BasicMainFrame.h"
#include "shell/ui/StatusDlg.h"
#include "support/ImageWindowFixture.h"
#include "support/InContext.h"
#include "support/LiveChartDouble.h"
#include "support/LogCapture.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ScopedProfile.h"
#include "support/ScopedRuntimeDir.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// Reads the colour the image itself assigns to pixel (x, y): it prepares the display bits with the
// default contrast and looks up the pixel's byte in their palette. The tests compare screen pixels
// against this, so they hold whatever palette the image uses rather than fixed colours.
QRgb displayColour(CZZimage& image, int32_t x, int32_t y) {
    ImageDisplayBits bits;
    EXPECT_TRUE(image.preparedraw(&bits, DisplayContrast{}));
    const RGBQUAD& q = bits.colours[image.row(y)[x]];
    return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// COLORREF keeps red in its low byte, so 0x00FFFF has red and green full and is yellow, 0x0000FF
// is pure red and 0x00FF00 is green.
QRgb viewRgbOf(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Builds the event with both the local and the global position and delivers it through sendEvent,
// so the view's handler has run by the time this returns. `button` is the one that changed;
// `buttons` are those still held after the event.
void sendMouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// Each test gets a scripted UI installed for its whole length and a document that lives in a
// context, holding a 40 by 30 pattern image.
class ImageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The document is a member of the fixture, so the views going must not delete it.
        doc.m_bAutoDelete = false;
        doc.m_image = patternImage(40, 30);
    }

    // Members are built in this order and destroyed in reverse: the script exists before
    // `installed` puts it in place, and the document goes first, while the scripted UI is still
    // installed.
    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
    InContext<ZBasicDoc> doc;
};

TEST_F(ImageViewTest, PaintsTheImageAndEveryOverlayWhereTheyBelong) {
    // The ROI, target, origin and one dimension from (5, 8) to (35, 8) each leave pixels of their
    // own to look for in the shot.
    doc.m_roi = CRect(2, 2, 20, 15);
    doc.m_target = CPoint(30, 20);
    doc.m_showTarget = 1;
    doc.m_origin = CPoint(10, 25);
    const int32_t line = doc.AddDimension(CPoint(5, 8), 1);
    ASSERT_GE(line, 0);
    const CPoint end(35, 8);
    ASSERT_GE(doc.AddDimensionPoint(line, &end), 0);

    ZBasicView view(doc);
    // A client one pixel larger than the image fits it at 1/1.
    view.resize(41, 31);
    view.show();
    // Lets the show and the first layout and paint run before the window is grabbed.
    processFor(0);
    // Converting to RGB32 lets each pixel be compared straight with qRgb values.
    QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(view.mapping().zoomNum(), view.mapping().zoomDen());
    CZZimage& image = *doc.GetImage();

    // Away from every overlay the window shows the image's own display colours, pixel for pixel,
    // at 1/1.
    EXPECT_EQ(shot.pixel(1, 1), displayColour(image, 1, 1));
    EXPECT_EQ(shot.pixel(25, 3), displayColour(image, 25, 3));
    const QRgb yellow = viewRgbOf(0x00FFFF), red = viewRgbOf(0x0000FF), green = viewRgbOf(0x00FF00);
    // The ROI (2, 2)-(20, 15) is outlined in yellow, so its corner and points on its left and top
    // edges are yellow.
    EXPECT_EQ(shot.pixel(2, 2), yellow) << "ROI corner";
    EXPECT_EQ(shot.pixel(2, 10), yellow) << "ROI left edge";
    EXPECT_EQ(shot.pixel(10, 2), yellow) << "ROI top edge";
    // The target is at (30, 20): (20, 20) lies 10 pixels left of it on its horizontal arm and (30,
    // 11) lies 9 above it on the vertical one.
    EXPECT_EQ(shot.pixel(20, 20), red) << "target arm";
    EXPECT_EQ(shot.pixel(30, 11), red) << "target arm";
    EXPECT_EQ(shot.pixel(30, 20), displayColour(image, 30, 20)) << "the target's centre stays free";
    // The origin is at (10, 25): (13, 25) lies on its arm, while the centre itself shows the
    // image.
    EXPECT_EQ(shot.pixel(13, 25), green) << "origin arm";
    EXPECT_EQ(shot.pixel(10, 25), displayColour(image, 10, 25));
    // The line runs along y = 8 from x = 5 to 35, so (28, 8) is on it, in list 0's colour.
    EXPECT_EQ(shot.pixel(28, 8), viewRgbOf(doc.List(0).colour)) << "the dimension line";

    // Zoomed in one step (5/4), client pixel p shows image pixel p * 4 / 5.
    view.OnZoomIn();
    ASSERT_EQ(view.mapping().zoomNum() * 4, view.mapping().zoomDen() * 5);
    shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The client pixel maps to the image pixel by truncation: (4, 6) gives 3.2 and 4.8, so image
    // (3, 4). (39, 1) gives 31.2 and 0.8, so image (31, 0).
    EXPECT_EQ(shot.pixel(4, 6), displayColour(image, 3, 4));
    EXPECT_EQ(shot.pixel(39, 1), displayColour(image, 31, 0));

    // A circular ROI is the ellipse in its rectangle: the rectangle's corner stays image.
    doc.m_circularRoi = CRect(1, 1, 1, 1);
    shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // At 5/4, client (2, 2) is image (1.6, 1.6), so it shows image pixel (1, 1).
    EXPECT_EQ(shot.pixel(2, 2), displayColour(image, 1, 1));
}

// A paint event draws only the dimensions that can reach the part it paints; what it
// leaves out must not show. Every patch of a window, painted on its own, equals that
// patch of the window painted whole, and the whole equals the overlays drawn without
// leaving anything out. The dimensions lie across and beyond the image, with labels
// long, of several lines, in other scripts and with tabs, reaching into patches their
// lines do not touch.
TEST_F(ImageViewTest, APaintOfPartOfTheWindowDrawsWhatTheWholeDrawsThere) {
    doc.m_image = patternImage(200, 150);
    // A fixed seed gives the same three hundred dimensions on every run, so a failing patch
    // repeats.
    std::mt19937 rng(41);
    // The ranges let points start far outside the 200 by 150 image on every side. Steps of up to
    // 30 pixels in either direction make shapes that cross the image edges, and `pick` chooses one
    // of the eight labels.
    std::uniform_int_distribution<int32_t> x(-120, 260), y(-60, 200), step(-30, 30), kind(0, 6), width(1, 12),
        pick(0, 7);
    // The labels cover these cases: none, short, long, several lines, another script, tabs, and
    // wide letters.
    const std::string labels[] = {"",
                                  "loop",
                                  "a label long enough to cross several patches of the window",
                                  "two\nlines\nand a third",
                                  "\xd0\xbf\xd0\xb5\xd1\x82\xd0\xbb\xd1\x8f \xd0\xbe\xd0\xb4\xd0\xbd\xd0\xb0 "
                                  "\xd0\xb8 \xd0\xb4\xd1\x80\xd1\x83\xd0\xb3\xd0\xb0\xd1\x8f",
                                  "tab\tbetween\twords",
                                  "WWWWWWWWWWWWWWWW",
                                  "x"};
    // Two lists of 150 each; choosing the current list first makes AddDimension and CurrentList
    // refer to the same list.
    for (int32_t list = 0; list < 2; ++list) {
        doc.SetCurrentListIndex(list);
        for (int32_t i = 0; i < 150; ++i) {
            const int32_t k = kind(rng);
            const CPoint start(x(rng), y(rng));
            const int32_t index = doc.AddDimension(start, k);
            CDim* dim = doc.CurrentList().GetAt(index);
            // Only lines get random pen widths, between 1 and 12; every other kind is drawn one
            // pixel wide.
            dim->width = k == CDimList::line ? width(rng) : 1;
            CPoint p = start;
            // Points after the first: none for a counting point, one (the opposite corner) for a
            // circle or rectangle, and four for every other kind.
            const int32_t more = k == CDimList::countingPoint                        ? 0
                                 : k == CDimList::circle || k == CDimList::rectangle ? 1
                                                                                     : 4;
            for (int32_t m = 0; m < more; ++m) {
                p = CPoint(p.x + step(rng), p.y + step(rng));
                doc.AddDimensionPoint(index, &p);
            }
            dim->Close();
            dim->label = labels[pick(rng)];
            // Every ninth item is selected, i = 0, 9, ..., 144, which is 17 per list, so dotted
            // pens are painted in many patches too.
            dim->selected = i % 9 == 0;
        }
    }
    int32_t bends = 0;
    doc.CurrentList().SumTortuosity(TortuositySettings{}, 1.0, 1.0, &bends);

    ZBasicView view(doc);
    view.resize(240, 180);
    // Dimension 3 becomes the view's current one, so the highlighted drawing is also compared.
    view.tools().currentDim = 3;
    struct Zoom {
        int32_t num, den;
        CPoint scroll;
    };
    // These cases cover 1/1, zooms in and out, and scroll origins of zero, positive and negative
    // x.
    for (const Zoom zoom : {Zoom{1, 1, CPoint(0, 0)}, Zoom{5, 4, CPoint(30, 20)}, Zoom{9, 16, CPoint(0, 0)},
                            Zoom{25, 16, CPoint(-10, 15)}}) {
        SCOPED_TRACE(std::to_string(zoom.num) + "/" + std::to_string(zoom.den));
        ASSERT_TRUE(view.mapping().SetZoom(zoom.num, zoom.den));
        view.SetScrollOrigin(zoom.scroll.x, zoom.scroll.y);
        const QRect client = view.rect();

        // The reference image is drawn with no painted part given, so no dimension is passed over.
        // The painter's block ends it before the image is compared.
        QImage drawnWhole(client.size(), QImage::Format_RGB32);
        {
            QPainter painter(&drawnWhole);
            view.DrawImage(painter, client);
            view.DrawOverlays(painter, false);
        }
        QImage painted(client.size(), QImage::Format_RGB32);
        // Rendering the whole client goes through the view's own paint event, which must give
        // exactly the reference.
        view.render(&painted, QPoint(), QRegion(client), QWidget::RenderFlags());
        ASSERT_EQ(painted, drawnWhole);

        // Patches of 24 pixels: 10 columns across 240 and 8 rows down 180. The last row is clipped
        // to 12 pixels by the intersection.
        const int side = 24;
        for (int top = 0; top < client.height(); top += side) {
            for (int left = 0; left < client.width(); left += side) {
                const QRect patch = QRect(left, top, side, side).intersected(client);
                QImage part(client.size(), QImage::Format_RGB32);
                // Magenta marks pixels the render did not reach, so a patch pixel left unpainted
                // fails the comparison.
                part.fill(Qt::magenta);
                // The region is the patch and the offset is its own top-left corner, so the
                // rendered pixels land at the same coordinates as in `painted`.
                view.render(&part, patch.topLeft(), QRegion(patch), QWidget::RenderFlags());
                for (int py = patch.top(); py <= patch.bottom(); ++py)
                    for (int px = patch.left(); px <= patch.right(); ++px)
                        ASSERT_EQ(part.pixel(px, py), painted.pixel(px, py))
                            << "patch at " << left << "," << top << ", pixel " << px << "," << py;
            }
        }
    }
}

TEST_F(ImageViewTest, GridDotsStopAtTheImageEdge) {
    doc.gridshow = 1;
    doc.gridstyle = 1;
    doc.gridunits = 1;
    // Dots fall at the origin plus multiples of 5: x = 3, 8, ..., 38 and y = 4, 9, ..., 29.
    doc.magx = doc.magy = 2.0; // 10 units apart: 5 pixels
    doc.m_gridSpacing = 10.0;
    doc.m_gridColour = 0xFF00FF;
    doc.m_origin = CPoint(3, 4);
    ZBasicView view(doc);
    view.resize(45, 35); // zoom stays 1/1 below 5/4 of the image
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(view.mapping().zoomNum(), view.mapping().zoomDen());
    const QRgb dot = viewRgbOf(doc.m_gridColour);
    // (8, 9) is one step right of and below the origin (3, 4); (38, 29) is 7 steps right and 5
    // down, the last dot inside the 40 by 30 image.
    EXPECT_EQ(shot.pixel(8, 9), dot);
    EXPECT_EQ(shot.pixel(38, 29), dot);
    // (9, 9) lies between dots. (43, 29) would be the next dot, 8 steps right, but x = 43 is past
    // the image.
    EXPECT_NE(shot.pixel(9, 9), dot);
    EXPECT_NE(shot.pixel(43, 29), dot) << "past the image's right edge";
}

TEST_F(ImageViewTest, ALargeImageOpensAtTheLargestZoomStepThatFits) {
    // A 2048 by 1536 grey image cannot be shown at 1/1 in a 1200 by 900 area.
    doc.m_image = std::make_unique<CZZimage>(2048, 1536, -1, 0, ZZ_GREY);
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    // The frame goes into the MDI area with the view set in it; DestroyWindow at the end takes it
    // down.
    auto* frame = new CChildFrameQt;
    auto* view = new ZBasicView(doc);
    frame->SetView(view);
    area.addSubWindow(frame);
    view->OnInitialUpdate();
    // At 9/16 the image becomes 1152 by 864, inside 1200 by 900.
    EXPECT_EQ(view->mapping().zoomNum() * 16, view->mapping().zoomDen() * 9) << view->mapping().zoomStatus();
    const QRect g = frame->geometry();
    EXPECT_EQ(g.topLeft(), QPoint(0, 0));
    frame->show();
    processFor(0);
    // The window holds the scaled image and 2 pixels more.
    EXPECT_EQ(view->width(), 2048 * 9 / 16 + 2);
    EXPECT_EQ(view->height(), 1536 * 9 / 16 + 2);
    EXPECT_EQ(view->mapping().zoomNum() * 16, view->mapping().zoomDen() * 9) << "the resize keeps the fit";
    frame->DestroyWindow();
}

TEST_F(ImageViewTest, MouseEventsDrawADimensionInImagePixels) {
    ZBasicView view(doc);
    view.resize(41, 31);
    view.show();
    view.OnZoomIn(); // 5/4: client (10, 5) is image (8, 4)
    // The command selects the lines tool, as the stored setting then shows.
    ASSERT_TRUE(view.OnCmdMsg(ID_TOOL_DIMENSION_LINES, nullptr));
    ASSERT_EQ(userSettingsOf(doc).imageTool, MouseTool::lines);
    // The first click, at client (10, 5), starts the line at image (8, 4).
    sendMouse(view, QEvent::MouseButtonPress, {10, 5}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, {10, 5}, Qt::LeftButton, Qt::NoButton);
    // Moving with no button held shows the rubber band of the line being drawn.
    sendMouse(view, QEvent::MouseMove, {30, 25}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view.tools().rubberBandKind, 9);
    // The second click, at client (30, 25), maps to image (24, 20): 30 * 4 / 5 = 24 and 25 * 4 / 5
    // = 20. It ends the line.
    sendMouse(view, QEvent::MouseButtonPress, {30, 25}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, {30, 25}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(doc.List(0).GetCount(), 1);
    EXPECT_EQ(doc.List(0).GetAt(0)->points, (std::vector<CPoint>{{8, 4}, {24, 20}}));
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(view.OnCmdMsg(ID_TOOL_DIMENSION_LINES, nullptr));
    EXPECT_EQ(userSettingsOf(doc).imageTool, MouseTool::select) << "the command toggles";
}

// Each tool shows a cursor of its own, pointing with its centre; the pan tool a hand.
TEST_F(ImageViewTest, EachToolShowsItsOwnCursorAsThePointerMoves) {
    ZBasicView view(doc);
    view.resize(41, 31);
    view.show();
    struct Tool {
        unsigned command;
        MouseTool tool;
    };
    // Eleven tools, each with the command that selects it.
    const Tool tools[] = {
        {ID_TOOL_ROI, MouseTool::roi},
        {ID_TOOL_ORIGIN, MouseTool::origin},
        {ID_TOOL_COUNTING, MouseTool::counting},
        {ID_TOOL_DIMENSION_LINES, MouseTool::lines},
        {ID_TOOL_POLYLINE, MouseTool::polylines},
        {ID_TOOL_FREEHAND_LINES, MouseTool::freehandLines},
        {ID_TOOL_CROSSHAIR, MouseTool::crosshair},
        {ID_TOOL_CIRCLE, MouseTool::circles},
        {ID_TOOL_POLYGON, MouseTool::polygons},
        {ID_TOOL_FREEHAND_AREA, MouseTool::freehandAreas},
        {ID_TOOL_TRACE, MouseTool::trace},
    };
    // Each cursor picture goes in as its raw ARGB32 bytes, so identical pictures fall into one
    // entry.
    std::set<QByteArray> pictures;
    for (const Tool& t : tools) {
        ASSERT_TRUE(view.OnCmdMsg(t.command, nullptr));
        ASSERT_EQ(userSettingsOf(doc).imageTool, t.tool);
        // The move makes the view set the cursor for the tool now chosen.
        sendMouse(view, QEvent::MouseMove, {20, 15}, Qt::NoButton, Qt::NoButton);
        const QCursor cursor = view.cursor();
        ASSERT_EQ(cursor.shape(), Qt::BitmapCursor) << int(t.tool);
        // The hot spot at (10, 10) is the cross's centre. That pixel is transparent, while (10, 3)
        // on the arm above it is opaque.
        EXPECT_EQ(cursor.hotSpot(), QPoint(10, 10));
        const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0) << "the pixel pointed at stays in view";
        EXPECT_EQ(qAlpha(image.pixel(10, 3)), 255) << "the cross above it";
        pictures.insert(
            QByteArray(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes())));
        // Sending the same command again returns to the select tool before the next tool is
        // chosen.
        view.OnCmdMsg(t.command, nullptr); // the command toggles the tool off
    }
    // Eleven entries in the set mean eleven different pictures.
    EXPECT_EQ(pictures.size(), std::size(tools)) << "no two tools look alike";

    ASSERT_TRUE(view.OnCmdMsg(ID_TOOL_PAN, nullptr));
    sendMouse(view, QEvent::MouseMove, {21, 15}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);
}

// ---- the program's message: another program names an image to show

class ImageWindowTest : public ImageWindowFixture {
protected:
    // An image document on disk: the archive and its image file beside it.
    std::string writeImageDocument(const std::string& name, int32_t width, int32_t height) {
        InContext<ZBasicDoc> doc;
        doc.m_bAutoDelete = false;
        doc.m_image = patternImage(width, height);
        // Marking the image as needing writing makes the save write the image file beside the
        // archive; the orphan case below deletes that file as name.bmp.
        doc.m_imageNeedsWriting = 1;
        const std::string path = dir.file(name);
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }
    // The window of a new image document on disk; null when it did not open.
    ZBasicView* openImageWindow(const std::string& name, int32_t width, int32_t height) {
        // Opens through the program's image template, as File/Open would, and lets the window
        // appear before looking at its views.
        CDocument* doc =
            app->context().imageTemplate->OpenDocumentFile(writeImageDocument(name, width, height));
        processFor(0);
        return doc != nullptr && doc->views().size() == 1 ? dynamic_cast<ZBasicView*>(doc->views().front())
                                                          : nullptr;
    }
    ZBasicDoc* autoLoadDocument() const {
        // The auto-load slot holds the view that takes images sent by other programs; when the
        // slot is empty, so is the result.
        auto* view = dynamic_cast<ZBasicView*>(app->context().autoLoadView);
        return view != nullptr ? &view->GetDocument() : nullptr;
    }
};

TEST_F(ImageWindowTest, ImagesSentOverTheSocketOpenInOneImageWindow) {
    ScopedRuntimeDir runtime(dir.path());
    // The process id in the window class keeps test runs from reaching each other's listener.
    const std::string windowClass = "vantrel-image-test-" + std::to_string(::getpid());
    ASSERT_TRUE(frame->ListenForMessages(windowClass));
    const std::string first = writeImageDocument("first.vt1", 40, 30);
    const std::string second = writeImageDocument("second.vt1", 24, 16);

    ASSERT_TRUE(ipc::sendMessage(windowClass, "WM_AUTO_LOAD", &first, 0));
    // The message is handled by the event loop, not inside sendMessage, so the test waits until
    // both the window and its image exist.
    ASSERT_TRUE(
        waitFor([&] { return autoLoadDocument() != nullptr && autoLoadDocument()->GetImage() != nullptr; }));
    EXPECT_EQ(autoLoadDocument()->GetImage()->width(), 40);
    EXPECT_EQ(autoLoadDocument()->GetPathName(), first);

    // The same window shows the next one; a name without the extension names it too.
    const std::string stem = second.substr(0, second.size() - 4);
    ASSERT_TRUE(ipc::sendMessage(windowClass, "WM_AUTO_LOAD", &stem, 0));
    ASSERT_TRUE(waitFor([&] {
        return autoLoadDocument()->GetImage() != nullptr && autoLoadDocument()->GetImage()->width() == 24;
    }));
    // Still one document: the second image replaced the first in the same window.
    EXPECT_EQ(app->context().imageTemplate->documents().size(), 1u);
}

TEST_F(ImageWindowTest, ADamagedImageDocumentIsReportedAndNothingElseChanges) {
    const std::string good = writeImageDocument("good.vt1", 40, 30);
    // A good document is opened first, so the test can show it is left alone.
    CDocument* open = app->context().imageTemplate->OpenDocumentFile(good);
    ASSERT_NE(open, nullptr);
    const std::string damaged = dir.file("damaged.vt1");
    {
        std::ofstream out(damaged, std::ios::binary);
        out << "not an image document at all";
    }
    // Opening the damaged file gives no document. The user gets a message, and the one document
    // open keeps its image.
    EXPECT_EQ(app->context().imageTemplate->OpenDocumentFile(damaged), nullptr);
    processFor(0);
    EXPECT_FALSE(script.messages.empty()) << "the user is told";
    ASSERT_EQ(app->context().imageTemplate->documents().size(), 1u);
    EXPECT_EQ(app->context().imageTemplate->documents().front(), open);
    EXPECT_NE(dynamic_cast<ZBasicDoc*>(open)->GetImage(), nullptr);

    // Through the auto-load view: no message box, a line in the log.
    auto* view = dynamic_cast<IAutoLoadView*>(open->views().front());
    ASSERT_NE(view, nullptr);
    // Claiming the slot makes this view the auto-load view whose loader is then called directly.
    ASSERT_TRUE(view->ClaimSlot(app->context().autoLoadView));
    // A damaged file and a name 300 characters long both return 0. Neither shows a message box;
    // both leave a line in the log.
    EXPECT_EQ(app->context().autoLoadView->OnLoadImageMessage(damaged, 0), 0);
    EXPECT_EQ(app->context().autoLoadView->OnLoadImageMessage(std::string(300, 'a'), 0), 0);
    EXPECT_TRUE(log.contains("auto-load"));
}

// A new image in the auto-load window replaces an edited one only once the user said
// what becomes of the edit, as when the window closes.
TEST_F(ImageWindowTest, AutoLoadOverUnsavedEditsAsksFirst) {
    struct Case {
        const char* name;
        int answer;
        bool loaded;        // the window shows the second image
        const char* stored; // the notes in the first file afterwards
    };
    const Case cases[] = {
        {"yes saves then loads", IDYES, true, "edited"},
        {"no lets the edit go", IDNO, true, "as saved"},
        {"cancel keeps the edit", IDCANCEL, false, "as saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written fresh in each case, so what one case saved does not reach the
        // next.
        const std::string first = writeImageDocument("first.vt1", 40, 30);
        const std::string second = writeImageDocument("second.vt1", 24, 16);
        {
            InContext<ZBasicDoc> saved;
            saved.m_bAutoDelete = false;
            ASSERT_TRUE(saved.OnOpenDocument(first));
            saved.m_notes = "as saved";
            ASSERT_TRUE(saved.OnSaveDocument(first));
        }
        CDocument* open = app->context().imageTemplate->OpenDocumentFile(first);
        ASSERT_NE(open, nullptr);
        auto* view = dynamic_cast<IAutoLoadView*>(open->views().front());
        ASSERT_NE(view, nullptr);
        // The opened window takes the auto-load slot, and its document is then edited and marked
        // modified.
        ASSERT_TRUE(view->ClaimSlot(app->context().autoLoadView));
        ZBasicDoc* doc = autoLoadDocument();
        ASSERT_NE(doc, nullptr);
        doc->m_notes = "edited";
        doc->SetModifiedFlag();

        // Only the question this load asks is counted, and the queued answer answers it.
        script.messages.clear();
        script.answers.push_back(c.answer);
        // The loader returns 1 when the second image took the window's place and 0 when Cancel
        // kept the edit.
        EXPECT_EQ(app->context().autoLoadView->OnLoadImageMessage(second, 0), c.loaded ? 1 : 0);
        ASSERT_EQ(script.messages.size(), 1u) << "one question";
        EXPECT_EQ(script.messages[0].flags & MB_TYPEMASK, unsigned(MB_YESNOCANCEL));

        EXPECT_EQ(doc->GetPathName(), c.loaded ? second : first);
        EXPECT_EQ(doc->GetImage()->width(), c.loaded ? 24 : 40);
        EXPECT_EQ(doc->IsModified(), !c.loaded);
        if (!c.loaded) {
            EXPECT_EQ(doc->m_notes, "edited");
            EXPECT_TRUE(log.contains("changes to " + first + " were kept"));
        }
        // Reading the first file back shows whether Yes saved the edit and whether No and Cancel
        // left it as it was.
        InContext<ZBasicDoc> check;
        check.m_bAutoDelete = false;
        ASSERT_TRUE(check.OnOpenDocument(first));
        EXPECT_EQ(check.m_notes, c.stored);

        // Clearing the flag lets the close go without a question. The emptied slot then lets the
        // next case claim it anew.
        doc->SetModifiedFlag(false);
        doc->OnCloseDocument();
        processFor(0);
        ASSERT_EQ(app->context().autoLoadView, nullptr);
    }
}

// Another program names a file that cannot be shown: the window stays on the image it
// showed, and File/Save afterwards writes that image's record back whole.
TEST_F(ImageWindowTest, AFailedAutoLoadLeavesTheWindowOnItsImage) {
    ScopedRuntimeDir runtime(dir.path());
    const std::string windowClass = "vantrel-image-test-" + std::to_string(::getpid());
    ASSERT_TRUE(frame->ListenForMessages(windowClass));
    const std::string first = writeImageDocument("first.vt1", 40, 30);
    {
        InContext<ZBasicDoc> saved;
        saved.m_bAutoDelete = false;
        ASSERT_TRUE(saved.OnOpenDocument(first));
        saved.m_notes = "Captured at the bench";
        saved.m_captureTime = 1700000000;
        ASSERT_TRUE(saved.OnSaveDocument(first));
    }
    const std::string damaged = dir.file("damaged.vt1");
    // The damaged file is plain text. The orphan's archive stays, but its image file beside it is
    // removed.
    std::ofstream(damaged, std::ios::binary) << "not an image document at all";
    const std::string orphan = writeImageDocument("orphan.vt1", 24, 16);
    ASSERT_EQ(::unlink(dir.file("orphan.bmp").c_str()), 0);

    ASSERT_TRUE(ipc::sendMessage(windowClass, "WM_AUTO_LOAD", &first, 0));
    ASSERT_TRUE(waitFor([&] { return autoLoadDocument() != nullptr && autoLoadDocument()->GetImage(); }));
    ZBasicDoc* doc = autoLoadDocument();

    // Three ways a sent name can fail: no such file, a file that is not an image document, and an
    // archive whose image file is gone.
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"no such file", dir.file("missing.vt1")},
        {"not an image document", damaged},
        {"its image file is gone", orphan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ipc::sendMessage(windowClass, "WM_AUTO_LOAD", &c.path, 0));
        // A failure shows nothing on screen, so its log line naming the path is what the test
        // waits for.
        ASSERT_TRUE(waitFor([&] { return log.contains("auto-load of " + c.path + " failed"); }));
        ASSERT_EQ(autoLoadDocument(), doc) << "the same window";
        EXPECT_EQ(doc->GetPathName(), first);
        ASSERT_NE(doc->GetImage(), nullptr);
        EXPECT_EQ(doc->GetImage()->width(), 40);
        EXPECT_EQ(doc->m_notes, "Captured at the bench");
        EXPECT_EQ(doc->m_captureTime, 1700000000);

        // Saving after each failure and reading the file back shows that the image path, notes and
        // capture time were written back whole.
        frame->SendCommand(ID_FILE_SAVE);
        InContext<ZBasicDoc> check;
        check.m_bAutoDelete = false;
        ASSERT_TRUE(check.OnOpenDocument(first));
        EXPECT_EQ(check.m_imagePath, "first.bmp");
        EXPECT_EQ(check.m_notes, "Captured at the bench");
        EXPECT_EQ(check.m_captureTime, 1700000000);
    }

    // Should the window ever hold no image under that name, a save leaves the file alone.
    std::ifstream before(first, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(before), {}};
    // Emptying the document leaves the window with no image under the name "first.bmp".
    doc->DeleteContents();
    script.messages.clear();
    frame->SendCommand(ID_FILE_SAVE);
    std::ifstream after(first, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), bytes);
    // The save tells the user once, naming the image file, and leaves the log line "has no image".
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_NE(script.messages[0].text.find("first.bmp"), std::string::npos) << script.messages[0].text;
    EXPECT_TRUE(log.contains("has no image"));
}

} // namespace

// The status bar's last pane counts the dimensions of the active image's current list, as
// the list changes; without an image window it is empty.
TEST_F(ImageWindowTest, TheStatusBarCountsTheCurrentListsDimensions) {
    constexpr int kDimensionsPane = 3;
    // The panes are refreshed on idle, so each check first runs that refresh.
    frame->OnIdleUpdateCmdUI();
    EXPECT_EQ(frame->PaneText(kDimensionsPane), "");
    auto* doc = dynamic_cast<ZBasicDoc*>(
        app->context().imageTemplate->OpenDocumentFile(writeImageDocument("a.vt1", 40, 30)));
    ASSERT_NE(doc, nullptr);
    processFor(0);
    frame->OnIdleUpdateCmdUI();
    EXPECT_EQ(frame->PaneText(kDimensionsPane), "0");
    // Twelve dimensions of kind 0 in the current list give "12".
    for (int i = 0; i < 12; ++i)
        doc->AddDimension(CPoint(i, i), 0);
    frame->OnIdleUpdateCmdUI();
    EXPECT_EQ(frame->PaneText(kDimensionsPane), "12");
    // Another list is current: its count.
    ASSERT_TRUE(frame->SendCommand(ID_SWITCH_LIST));
    frame->OnIdleUpdateCmdUI();
    EXPECT_EQ(frame->PaneText(kDimensionsPane), "0");
    // Unmodified, the document closes without asking, and with no image window the pane is empty
    // again.
    doc->SetModifiedFlag(false);
    frame->OnCloseAll();
    processFor(0);
    frame->OnIdleUpdateCmdUI();
    EXPECT_EQ(frame->PaneText(kDimensionsPane), "");
}

// The status box shows the scale in force as soon as a command changes it, not only when the
// window is next activated.
TEST_F(ImageWindowTest, TheStatusBoxShowsANewScaleAtOnce) {
    ZBasicView* view = openImageWindow("a.vt1", 40, 30);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(frame->statusBox(), nullptr);
    ASSERT_TRUE(frame->statusBox()->IsOwner(view));
    ASSERT_EQ(frame->statusBox()->GetLine(6), "mag=1.000, 1.000");
    struct Step {
        unsigned command;
        std::function<void()> answer;
        const char* line6;
    };
    // Magnification 1.5 shows 1.500; pixel units show 1.000. Choosing user-defined units brings
    // 1.500 back, so the magnification set before was kept.
    const Step steps[] = {
        {ID_SETTINGS_MAGNIFICATION,
         [&] {
             script.answerDialog<CMagnificationDlg>([](CMagnificationDlg& d) {
                 d.m_xscale = d.m_yscale = 1.5;
                 d.m_name = "1.5 um";
             });
         },
         "mag=1.500, 1.500"},
        {ID_SETTINGS_UNITS,
         [&] { script.answerDialog<CUnitsDlg>([](CUnitsDlg& d) { d.m_choice = CUnitsDlg::pixels; }); },
         "mag=1.000, 1.000"},
        {ID_SETTINGS_UNITS,
         [&] {
             script.answerDialog<CUnitsDlg>([](CUnitsDlg& d) {
                 d.m_choice = CUnitsDlg::userDefined;
                 d.m_units = "um";
             });
         },
         "mag=1.500, 1.500"},
    };
    for (const Step& step : steps) {
        // The answer is queued before the command, because the command runs the dialog itself.
        step.answer();
        ASSERT_TRUE(frame->SendCommand(step.command));
        EXPECT_EQ(frame->statusBox()->GetLine(6), step.line6) << step.command;
    }
    view->GetDocument().SetModifiedFlag(false);
}

// The context menu ticks the measuring line and the second one when the selected dimension is it.
TEST_F(ImageWindowTest, TheContextMenuTicksTheMeasuringLines) {
    auto* doc = dynamic_cast<ZBasicDoc*>(
        app->context().imageTemplate->OpenDocumentFile(writeImageDocument("m.vt1", 40, 30)));
    ASSERT_NE(doc, nullptr);
    processFor(0);
    ASSERT_EQ(doc->views().size(), 1u);
    auto* view = dynamic_cast<ZBasicView*>(doc->views().front());
    ASSERT_NE(view, nullptr);
    // Two dimensions of kind 1, at index 0 and 1.
    doc->AddDimension(CPoint(1, 1), 1);
    doc->AddDimension(CPoint(5, 5), 1);
    // A command is ticked when its query reports a non-zero check state.
    const auto ticked = [&](unsigned id) { return frame->QueryCommand(id).m_nCheck != 0; };
    view->tools().currentDim = -1;
    EXPECT_FALSE(ticked(ID_MEASURING_LINE)) << "no selection is no line";
    EXPECT_FALSE(ticked(ID_SECOND_MEASURING_LINE));
    // Dimension 0 becomes the measuring line and dimension 1 the second one. Each tick then
    // follows whichever of them is current.
    view->tools().currentDim = 0;
    ASSERT_TRUE(frame->SendCommand(ID_MEASURING_LINE));
    view->tools().currentDim = 1;
    ASSERT_TRUE(frame->SendCommand(ID_SECOND_MEASURING_LINE));
    EXPECT_FALSE(ticked(ID_MEASURING_LINE));
    EXPECT_TRUE(ticked(ID_SECOND_MEASURING_LINE));
    view->tools().currentDim = 0;
    EXPECT_TRUE(ticked(ID_MEASURING_LINE));
    EXPECT_FALSE(ticked(ID_SECOND_MEASURING_LINE));
    doc->SetModifiedFlag(false);
}

// The grey-level profile and the histogram outlive the image window that filled them: once
// it closes neither counts it as its source any more (a window made later at the same
// address is no longer taken for it), both keep what they show, and the next window fills
// them afresh.
TEST_F(ImageWindowTest, ProfileAndHistogramForgetAClosedSourceWindow) {
    LiveChartDouble greyLevel, histogram;
    // The context points at the two doubles, so the commands fill them instead of real chart
    // windows.
    app->context().greyLevelChart = &greyLevel;
    app->context().histogramChart = &histogram;
    ZBasicView* view = openImageWindow("a.vt1", 40, 30);
    ASSERT_NE(view, nullptr);
    ZBasicDoc* first = &view->GetDocument();
    // A line from (2, 3) to (12, 3), made current, is the line the profile follows.
    const int32_t line = first->AddDimension(CPoint(2, 3), CDimList::line);
    const CPoint end(12, 3);
    first->AddDimensionPoint(line, &end);
    view->tools().currentDim = line;
    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_GREY_LEVEL));
    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_HISTOGRAM));
    ASSERT_EQ(greyLevel.sourceView(), static_cast<CView*>(view));
    ASSERT_EQ(histogram.sourceView(), static_cast<CView*>(view));
    ASSERT_NE(greyLevel.data, nullptr);
    // Ten values along the line. Value 4 is at x = 2 + 4 = 6, and 6 + 30 = 36.
    ASSERT_EQ(greyLevel.data->count, 10u);
    // Row 3 of the pattern is x + 30.
    EXPECT_EQ(greyLevel.data->getValue(4u), 36.0);
    ASSERT_NE(histogram.data, nullptr);
    // 36 at (36, 0), (26, 1), (16, 2), (6, 3), and 292 wraps to it four times lower down.
    EXPECT_EQ(histogram.data->getValue(36u), 8.0);

    first->SetModifiedFlag(false);
    // Closing the window clears both charts' source, but their data stays as it was.
    first->OnCloseDocument();
    processFor(0);
    EXPECT_EQ(greyLevel.sourceView(), nullptr);
    EXPECT_EQ(histogram.sourceView(), nullptr);
    EXPECT_EQ(greyLevel.data->getValue(4u), 36.0);
    EXPECT_EQ(histogram.data->getValue(36u), 8.0);

    // The next window fills the histogram with its own image when it comes forward; it has
    // no line, so the profile waits.
    ZBasicView* next = openImageWindow("b.vt1", 24, 16);
    ASSERT_NE(next, nullptr);
    ZBasicDoc* second = &next->GetDocument();
    // The repaint brings the new window forward, which fills the histogram from its 24 by 16
    // image.
    next->repaint();
    EXPECT_EQ(greyLevel.sourceView(), nullptr);
    EXPECT_EQ(greyLevel.data->getValue(4u), 36.0);
    EXPECT_EQ(histogram.sourceView(), static_cast<CView*>(next));
    EXPECT_EQ(histogram.name, second->GetTitle());
    EXPECT_EQ(histogram.data->getValue(36u), 2.0) << "(16, 2) and (6, 3)";
    second->SetModifiedFlag(false);
    second->OnCloseDocument();
    processFor(0);
    // The doubles end with this test, so the context must stop pointing at them.
    app->context().greyLevelChart = app->context().histogramChart = nullptr;
}

// An image opened from its file and only looked at, measured into a table, copied or
// printed has nothing to save: no "Save changes" at its close or at the exit. Commands
// that do change it still mark it.
TEST_F(ImageWindowTest, CommandsThatChangeNothingLeaveAnOpenedImageUnmodified) {
    // A results template built here, with its context set, holds the measurement tables the
    // commands make.
    CDocTemplate results{10023, LoadStringText(10023), RUNTIME_CLASS(CResultDoc)};
    app->context().resultsTemplate = &results;
    app->context().resultsTemplate->setContext(&app->context());
    const std::string pdf = dir.file("page.pdf");
    // The printer writes a PDF into the temporary directory, so printing leaves a file to check.
    imagePrinter().setOutputFormat(QPrinter::PdfFormat);
    imagePrinter().setOutputFileName(QString::fromStdString(pdf));

    const auto nothing = [](ZBasicDoc&) {};
    // Adds a line from (5, 5) to (30, 20) and makes it the view's current dimension.
    const auto withLine = [](ZBasicDoc& doc) {
        const int32_t i = doc.AddDimension(CPoint(5, 5), CDimList::line);
        const CPoint end(30, 20);
        doc.AddDimensionPoint(i, &end);
        // The view's current dimension: the one Copy takes.
        dynamic_cast<ZBasicView&>(*doc.views().front()).tools().currentDim = i;
    };
    struct Case {
        const char* what;
        unsigned command;
        // What the user drew before (not a change the command is asked about) and answered.
        std::function<void(ZBasicDoc&)> before;
        bool changes;
    };
    const Case cases[] = {
        {"a row of image measurements (=)", ID_AVERAGE_OF_SELECTION, nothing, false},
        {"the properties looked at and closed with OK", ID_EDIT_NOTES,
         [&](ZBasicDoc&) { script.acceptDialog<CImagePropertiesDlg>(); }, false},
        {"capillary widths of a list without lines", ID_FIND_CAPILLARY_WIDTH, nothing, false},
        {"nailfold loops of a list without lines", ID_MEASURE_LOOPS, nothing, false},
        {"a dimension copied", ID_EDIT_COPY, withLine, false},
        {"printed", ID_FILE_PRINT_DIRECT, withLine, false},
        {"notes edited in the properties", ID_EDIT_NOTES,
         [&](ZBasicDoc&) {
             script.answerDialog<CImagePropertiesDlg>([](CImagePropertiesDlg& d) { d.m_notes += "seen"; });
         },
         true},
        {"the nailfold loop of a line", ID_MEASURE_LOOPS, withLine, true},
    };
    // One file on disk, opened afresh for every case.
    const std::string path = writeImageDocument("seen.vt1", 40, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* doc = dynamic_cast<ZBasicDoc*>(app->context().imageTemplate->OpenDocumentFile(path));
        ASSERT_NE(doc, nullptr);
        processFor(0);
        ASSERT_EQ(frame->GetActiveDocument(), doc);
        ASSERT_FALSE(doc->IsModified());
        // Whatever the setup changed is cleared before the command, so the flag afterwards shows
        // only the command's change.
        c.before(*doc);
        doc->SetModifiedFlag(false);
        EXPECT_TRUE(frame->SendCommand(c.command));
        processFor(0);
        EXPECT_EQ(doc->IsModified(), c.changes);
        doc->SetModifiedFlag(false);
        doc->OnCloseDocument();
        processFor(0);
    }
    // These checks show the copy and the print really happened, although neither marked the image.
    EXPECT_FALSE(script.clipboard.empty()) << "the copy reached the clipboard";
    EXPECT_GT(QFileInfo(QString::fromStdString(pdf)).size(), 0) << "the print reached the printer";
    ASSERT_NE(app->context().imageResults, nullptr);
    // Only the "=" case adds a row to the image measurement table.
    EXPECT_EQ(app->context().imageResults->RowCount(), 1);
    // Each table that was made is marked unmodified and closed, so none asks to be saved.
    for (CResultDoc** table :
         {&app->context().imageResults, &app->context().diameterResults, &app->context().loopResults})
        if (*table != nullptr) {
            (*table)->SetModifiedFlag(false);
            (*table)->OnCloseDocument();
        }
    processFor(0);
    // Drops the printer whose output was pointed at this test's PDF file.
    forgetOwnPrinter();
    app->context().resultsTemplate = nullptr;
}
