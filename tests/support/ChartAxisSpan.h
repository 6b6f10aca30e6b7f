#pragma once
// A chart window's time axis against its data as the window opens, grows and is maximised.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <QMdiSubWindow>

#include "charts/ChartViewLogic.h"
#include "support/QtEventLoop.h"

// The chart's time axis spans 0 .. span seconds as it was opened, resized to 1600 x 1000 and
// maximised: not what the first width gave at one scale for them all.
inline void expectTimeAxisSpansAsTheWindowGrows(const ChartViewLogic& l, QMdiSubWindow& window, double span) {
    for (const std::string shown : {"opened", "resized", "maximised"}) {
        if (shown == "resized") window.resize(1600, 1000);
        if (shown == "maximised") window.showMaximized();
        processFor(0);
        const double x0 = l.scrollOrigin * l.secondsPerPixel;
        const double x1 = (double(l.scrollOrigin) + l.chartWidth()) * l.secondsPerPixel;
        std::printf("%-9s x %.3f .. %.3f s for rows over %.3f s\n", shown.c_str(), x0, x1, span);
        EXPECT_NEAR(x0, 0.0, l.secondsPerPixel) << shown;
        EXPECT_NEAR(x1, span, l.secondsPerPixel) << shown;
    }
}
