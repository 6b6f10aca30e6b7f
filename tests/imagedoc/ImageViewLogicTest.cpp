// The image view's zoom ladder, fit and clamp, the client/image mapping with its
// truncation toward zero, scrolling, and the status-box texts.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "imagecore/ZZimage.h"
#include "imagedoc/ImageViewLogic.h"

namespace {

using Pair = std::pair<int32_t, int32_t>;

Pair zoomOf(const ImageViewLogic& v) {
    return {v.zoomNum(), v.zoomDen()};
}

// Every step of the ladder from the smallest to the largest.
std::vector<Pair> ladder() {
    ImageViewLogic v;
    while (v.ZoomOut()) {
    }
    std::vector<Pair> steps{zoomOf(v)};
    while (v.ZoomIn())
        steps.push_back(zoomOf(v));
    return steps;
}

} // namespace

TEST(ImageViewZoom, StepsFromOneToOneFollowTheLadder) {
    ImageViewLogic in, out;
    const std::vector<Pair> upward{{5, 4}, {25, 16}, {125, 64}, {625, 256}};
    const std::vector<Pair> downward{{3, 4}, {9, 16}, {27, 64}, {81, 256}};
    for (size_t i = 0; i < upward.size(); ++i) {
        ASSERT_TRUE(in.ZoomIn());
        ASSERT_TRUE(out.ZoomOut());
        EXPECT_EQ(zoomOf(in), upward[i]) << "step in " << i;
        EXPECT_EQ(zoomOf(out), downward[i]) << "step out " << i;
    }
    ImageViewLogic v;
    v.ZoomOut();
    v.ZoomIn();
    EXPECT_EQ(zoomOf(v), Pair(1, 1)) << "in from 3/4 gives back 1/1";
}

TEST(ImageViewZoom, RepeatedStepsStopAtTheEndsOfTheLadder) {
    // Without the clamp the pair overflowed going in and reached a zero
    // numerator going out, and every mapping then divided by zero.
    ImageViewLogic v;
    for (int i = 0; i < 200; ++i)
        v.ZoomIn();
    EXPECT_EQ(zoomOf(v), Pair(ImageViewLogic::kMaxZoomNum, ImageViewLogic::kMaxZoomDen));
    EXPECT_FALSE(v.ZoomIn());
    EXPECT_LT(v.zoom(), 13.0);
    for (int i = 0; i < 200; ++i)
        v.ZoomOut();
    EXPECT_EQ(zoomOf(v), Pair(ImageViewLogic::kMinZoomNum, ImageViewLogic::kMinZoomDen));
    EXPECT_FALSE(v.ZoomOut());
    // At 19683/262144 a client pixel is 13.318 image pixels: -7 is -93.2 and 1000 is
    // 13318.3, truncated toward zero.
    CPoint p{-7, 1000};
    v.ClientToImage(&p);
    EXPECT_EQ(p, CPoint(-93, 13318));

    // The ladder walks back exactly: 21 steps, one of them 1/1.
    const std::vector<Pair> steps = ladder();
    EXPECT_EQ(steps.size(), 21u);
    EXPECT_EQ(steps[9], Pair(1, 1));
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_LT(int64_t(steps[i - 1].first) * steps[i].second,
                  int64_t(steps[i].first) * steps[i - 1].second);
}

TEST(ImageViewZoom, FitTakesTheLargestStepNotAboveTheFit) {
    struct Case {
        int32_t cx, cy, w, h;
        Pair zoom;
    };
    const Case cases[] = {
        {1229, 922, 2048, 1536, {9, 16}},  // fit 0.6
        {2048, 1536, 2048, 1536, {3, 4}},  // an exact fit of 1 still steps out
        {1024, 2000, 512, 384, {125, 64}}, // fit 2.0, bound by the width
        {5000, 600, 200, 300, {125, 64}},  // fit 2.0, bound by the height
        {260, 1000, 200, 300, {5, 4}},     // fit 1.3
        {100000, 100000, 10, 10, {ImageViewLogic::kMaxZoomNum, ImageViewLogic::kMaxZoomDen}}, // clamp to 13
        {11, 11, 60000, 60000, {ImageViewLogic::kMinZoomNum, ImageViewLogic::kMinZoomDen}},   // clamp to 1/13
    };
    for (const Case& c : cases) {
        ImageViewLogic v;
        v.ZoomToFit(c.cx, c.cy, c.w, c.h);
        EXPECT_EQ(zoomOf(v), c.zoom) << c.cx << "x" << c.cy << " for " << c.w << "x" << c.h;
    }
}

TEST(ImageViewZoom, FitWithoutAFrameOrClientAreaKeepsTheZoom) {
    ImageViewLogic v;
    v.ZoomIn();
    v.ZoomToFit(800, 600, 640, 0); // a frame of no rows has no aspect ratio
    v.ZoomToFit(800, 600, 0, 480);
    v.ZoomToFit(0, 600, 640, 480);
    EXPECT_EQ(zoomOf(v), Pair(5, 4));
    EXPECT_FALSE(ImageViewLogic::resizeRefits(10, 200));
    EXPECT_TRUE(ImageViewLogic::resizeRefits(11, 11));
}

TEST(ImageViewMapping, TruncatesTowardZero) {
    ImageViewLogic v;
    v.ZoomOut(); // 3/4
    CPoint p{-1, -1};
    v.ClientToImage(&p);
    EXPECT_EQ(p, CPoint(-1, -1)) << "-4/3 truncates to -1, not -2";
    CPoint q{-3, 5};
    v.ImageToClient(&q);
    EXPECT_EQ(q, CPoint(-2, 3));
    v.ZoomIn();
    v.ZoomIn(); // 5/4: the product comes before the division
    CPoint r{7, -7};
    v.ClientToImage(&r);
    EXPECT_EQ(r, CPoint(5, -5));
}

TEST(ImageViewMapping, RoundTripsStayWithinOnePixelOfTheCoarserGrid) {
    // Client to image and back (zoom >= 1), or image to client and back (zoom <= 1),
    // never moves forward and falls back by at most one pixel of the coarser grid,
    // rounded up: two truncations toward zero. Scroll origins in image units give back themselves.
    const std::vector<Pair> steps = ladder();
    for (size_t step = 0; step < steps.size(); ++step) {
        const Pair z = steps[step];
        ImageViewLogic v;
        while (v.ZoomOut()) {
        }
        for (size_t i = 0; i < step; ++i)
            v.ZoomIn();
        ASSERT_EQ(zoomOf(v), z);
        v.SetScrollOrigin(z.second, 2 * z.second);
        CPoint s;
        v.GetScrollOrigin(&s);
        EXPECT_EQ(s, CPoint(z.second, 2 * z.second)) << z.first << "/" << z.second;
        const bool magnified = z.first >= z.second;
        const int64_t span = magnified ? (int64_t(z.first) + z.second - 1) / z.second
                                       : (int64_t(z.second) + z.first - 1) / z.first;
        for (int32_t x : {0, 1, 7, 333, 2047}) {
            CPoint p{x, x / 2 + 3};
            CPoint q = p;
            if (magnified) {
                v.ClientToImage(&q);
                v.ImageToClient(&q);
            } else {
                v.ImageToClient(&q);
                v.ClientToImage(&q);
            }
            EXPECT_LE(q.x, p.x) << z.first << "/" << z.second << " at " << x;
            EXPECT_GE(q.x + span, p.x) << z.first << "/" << z.second << " at " << x;
            EXPECT_LE(q.y, p.y);
            EXPECT_GE(q.y + span, p.y);
        }
    }
}

TEST(ImageViewMapping, RectanglesAndScrolling) {
    ImageViewLogic v;
    v.ZoomIn(); // 5/4
    v.SetScrollOrigin(100, 40);
    EXPECT_EQ(v.scrollOrigin(), CPoint(125, 50));
    CRect r(0, 0, 10, 20);
    v.ClientRectToImage(&r);
    EXPECT_EQ(r, CRect(100, 40, 108, 56));
    v.ImageRectToClient(&r);
    EXPECT_EQ(r, CRect(0, 0, 10, 20));
    v.ScrollImage(5, -5); // the contents move right and up: the origin left and down
    EXPECT_EQ(v.scrollOrigin(), CPoint(120, 55));
}

// A plain mapping: client pixels are image pixels, and no zoom or scroll moves them.
TEST(ImageViewMapping, APlainMappingStaysPixelForPixel) {
    ImageViewLogic v;
    v.ZoomIn();
    v.SetScrollOrigin(100, 40);
    v.SetPlain(true);
    EXPECT_FALSE(v.ZoomIn());
    EXPECT_FALSE(v.ZoomOut());
    EXPECT_FALSE(v.SetZoom(3, 4));
    v.ZoomToFit(200, 150, 2048, 1536); // would be 9/64
    v.ScrollImage(-30, 12);
    v.SetScrollOrigin(7, 9);
    EXPECT_EQ(v.zoomNum(), 1);
    EXPECT_EQ(v.zoomDen(), 1);
    EXPECT_EQ(v.scrollOrigin(), CPoint(0, 0));
    CPoint p(-3, 517);
    v.ClientToImage(&p);
    EXPECT_EQ(p, CPoint(-3, 517));

    // Back to the ordinary mapping, the zoom steps again.
    v.SetPlain(false);
    EXPECT_TRUE(v.ZoomIn());
    EXPECT_EQ(v.zoomNum(), 5);
    EXPECT_EQ(v.zoomDen(), 4);
}

TEST(ImageViewStatus, Texts) {
    ImageViewLogic v;
    EXPECT_EQ(v.zoomStatus(), "zoom= 100%");
    v.ZoomOut();
    EXPECT_EQ(v.zoomStatus(), "zoom=  75%");
    v.ZoomIn();
    v.ZoomIn();
    EXPECT_EQ(v.zoomStatus(), "zoom= 125%");

    EXPECT_EQ(positionStatus({15, 7}, {5, 10}, false, 2.0, 2.0), "pos=   10,   -3");
    EXPECT_EQ(positionStatus({15, 7}, {5, 10}, true, 0.5, 2.0), "pos=  5.0, -6.0");
    EXPECT_EQ(magnificationStatus(true, 0.25, 1.5), "mag=0.250, 1.500");
    EXPECT_EQ(magnificationStatus(false, 0.25, 1.5), "mag=1.000, 1.000");

    CZZimage image(4, 4, -1, 0, ZZ_GREY);
    image.setframepixel(2, 1, 17);
    EXPECT_EQ(pixelStatus(&image, {2, 1}), "pixel= 17");
    EXPECT_EQ(pixelStatus(&image, {9, 1}), "pixel= -1");
    EXPECT_EQ(pixelStatus(nullptr, {2, 1}), std::nullopt);
}

TEST(ImageViewStatus, DimensionLineChoosesByState) {
    struct Case {
        const char* name;
        DimensionStatusInput in;
        std::string text;
    };
    DimensionStatusInput base;
    base.hasImage = true;
    base.imageWidth = 640;
    base.frameHeight = 480;
    base.calibrated = true;
    base.magx = 0.5;
    base.magy = 0.25;
    std::vector<Case> cases;
    {
        DimensionStatusInput in = base;
        in.rubberBandKind = 2;
        in.rubberBand = CRect(10, 10, 40, 70); // client units at 3/4
        in.zoomNum = 3;
        in.zoomDen = 4;
        cases.push_back({"rubber band", in, "size= 20.0x 20.0"});
    }
    {
        DimensionStatusInput in = base;
        in.tool = MouseTool::roi;
        in.roi = CRect(0, 0, 100, 40);
        cases.push_back({"ROI tool", in, "size= 50.0x 10.0"});
    }
    {
        DimensionStatusInput in = base;
        in.currentDim = 2;
        in.length = 12.5;
        cases.push_back({"line in list 0", in, "line3= 12.5"});
        in.listIndex = 3;
        in.listName = "Nailfold";
        cases.push_back({"line in list 3", in, "Nailfold line3= 12.5"});
        in.area = 80.0;
        cases.push_back({"area first", in, "Nailfold line3= 80.0"});
    }
    {
        DimensionStatusInput in = base;
        in.listIndex = 5;
        in.listName = "Voronoi";
        cases.push_back({"other list", in, "dimlist5 Voronoi"});
    }
    cases.push_back({"image size", base, "size=320.0x120.0"});
    {
        DimensionStatusInput in;
        cases.push_back({"no image", in, ""});
    }
    for (const Case& c : cases)
        EXPECT_EQ(dimensionStatus(c.in), c.text) << c.name;
}
