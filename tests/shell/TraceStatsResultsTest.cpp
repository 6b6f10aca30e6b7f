/*
 * Checks that a trace selection's statistics are appended after the values a result record already
 * holds, and that such records become rows of a result document. It covers one scaled trace
 * filtered as a chart view filters it, and the rows of a two-dimensional trace.
 */
#include "shell/TraceStatsResults.h"

#include <vector>

#include <gtest/gtest.h>

#include "signal/ArtifactFilter.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"

namespace {

// The artifact filter as a chart view starts it.
const ArtifactFilterSettings kDefaultFilter;

} // namespace

TEST(TraceStatsResults, ValuesTwoToSixFilledAndTheCallersKept) {
    ZZTrace t(SAMPLE_DOUBLE, 4);
    const std::vector<double> v = {1, 2, 3, -1};
    for (uint32_t i = 0; i < 4; ++i)
        t.data->set(i, v[i]);
    t.setScale(2);
    t.setOffset(1);
    CResultRecord rec;
    rec.m_text1 = "a.chart";
    rec.m_values = {0.5, 1.5};
    // Scaled, the samples are 3, 5, 7 and -1. The expected 5, 7, 3 and 75 match the mean, largest
    // and smallest of the first three, with three of four samples used, so the default filter
    // drops the -1. The caller's 0.5 and 1.5 stay in front.
    TraceSelectionStats(&kDefaultFilter, &t, 0, 0, &rec);
    EXPECT_EQ(rec.m_values, (std::vector<double>{0.5, 1.5, 5, 7, 3, 75, 13}));

    CResultDoc doc;
    ASSERT_TRUE(AddTraceStatsRow(doc, rec));
    ASSERT_TRUE(AddTraceStatsRow(doc, rec));
    EXPECT_EQ(doc.ColumnCount(), 9);
    EXPECT_EQ(doc.RowCount(), 2);
    EXPECT_EQ(doc.Column(7)->m_title, "% used");
    EXPECT_EQ(doc.CellText(0, 0), "a.chart");
}

TEST(TraceStatsResults, RowsOfATwoDimensionalTraceIgnoreTheFilter) {
    C2DTrace t(SAMPLE_2D_DOUBLE, 2, 3);
    for (uint32_t c = 0; c < 3; ++c) {
        static_cast<double*>(t.data->getAddress(0))[c] = -1.0;
        static_cast<double*>(t.data->getAddress(1))[c] = 4.0;
    }
    CResultRecord rec;
    // Rows 0 to 2 take both rows. The mean is 1.5 over three -1s and three 4s, and 100% of samples
    // count as used although -1s are present.
    TraceSelectionStats(&kDefaultFilter, &t, 0, 2, &rec);
    EXPECT_EQ(rec.m_values, (std::vector<double>{0, 0, 1.5, 4, -1, 100, 6}));
}
