/*
 * Checks the artifact filter one sample at a time. Each ArtifactFilterSample call takes the
 * settings, the last valid value and a rejection count by pointer, may replace the sample, and
 * returns 1 or 0. Tables of steps record, for every call, the return value, the sample as left and
 * the last valid value, so a failure names the first step where any of them drifts.
 * ArtifactFilterRun must match the free function over random settings. The dialog must copy edits
 * back only on OK, and its validation must refuse unknown actions and crossed absolute limits.
 */
#include "signal/ArtifactFilter.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/ScriptedUi.h"

namespace {

class ArtifactFilter : public ::testing::Test {};

// One expected call: the sample fed in, the return value, the sample as the filter leaves it, and
// the last valid value afterwards.
struct Step {
    double in;
    int result;
    double out;
    double lastAfter;
};

// One run of the filter over the steps; returns its count of rejections.
int32_t run(const ArtifactFilterSettings* s, double last, const std::vector<Step>& steps, const char* what) {
    // The count carries across the steps, so a test can check what a whole sequence adds up to.
    int32_t rejects = 0;
    for (size_t k = 0; k < steps.size(); ++k) {
        // A fresh copy per step, since the filter may overwrite the sample it is given.
        double value = steps[k].in;
        EXPECT_EQ(ArtifactFilterSample(s, &last, &value, &rejects), steps[k].result) << what << " step " << k;
        EXPECT_EQ(value, steps[k].out) << what << " step " << k;
        EXPECT_EQ(last, steps[k].lastAfter) << what << " step " << k;
    }
    return rejects;
}

} // namespace

TEST_F(ArtifactFilter, DefaultsUseEverySampleButTheInvalidMarker) {
    const ArtifactFilterSettings defaults;
    // 1e6 passes although the default high limit is 300. Each -1 returns 0 and leaves last at the
    // value before it.
    run(&defaults, 0.0,
        {{5, 1, 5, 5}, {-1, 0, -1, 5}, {1e6, 1, 1e6, 1e6}, {-1, 0, -1, 1e6}, {-1, 0, -1, 1e6}}, "defaults");
    // Without settings the sample passes unchanged, and last is not updated even by the marker.
    run(nullptr, 3.0, {{-1, 1, -1, 3}}, "no settings");
}

TEST_F(ArtifactFilter, PercentLowLimitRepeatsTheLastValidValueUntilTheThirdInARow) {
    ArtifactFilterSettings s;
    s.lowAction = 1, s.lowLimit = 50, s.lowPercent = 1, s.invalidAction = 2;
    // 50 percent of last 10 is 5, so 4 is replaced by 10. The third 4 in a row is taken and
    // becomes last, and then 3 clears 50 percent of 4.
    run(&s, 10.0, {{4, 1, 10, 10}, {4, 1, 10, 10}, {4, 1, 4, 4}, {3, 1, 3, 3}}, "percent low");
}

TEST_F(ArtifactFilter, WithAnAbsoluteLowLimitEverySampleAboveTheHighLimitIsSkipped) {
    ArtifactFilterSettings s;
    // Action 0 returns 0 and writes the invalid marker -1 into the sample, leaving last at 50.
    s.highAction = 0, s.highLimit = 100, s.highPercent = 0, s.invalidAction = 2;
    // The low limit is not a percentage, so the count restarts on every call: no third
    // rejection in a row is let through.
    EXPECT_EQ(run(&s, 50.0, {{200, 0, -1, 50}, {200, 0, -1, 50}, {200, 0, -1, 50}, {200, 0, -1, 50}},
                  "absolute high"),
              1);
}

TEST_F(ArtifactFilter, HighPercentOfTheLastValidValue) {
    ArtifactFilterSettings s;
    s.lowAction = 2, s.highAction = 1, s.highLimit = 300, s.highPercent = 1, s.lowPercent = 1,
    s.invalidAction = 2;
    // 300 percent of 10 is 30: 31 is repeated as 10, and 30 passes because it is not above the
    // limit. Then 89 stays under 90, 300 percent of the new last.
    run(&s, 10.0, {{31, 1, 10, 10}, {30, 1, 30, 30}, {89, 1, 89, 89}}, "high percent");
}

TEST_F(ArtifactFilter, InvalidMarkerRepeatedThenTakenAsValidAtTheThird) {
    ArtifactFilterSettings s;
    s.lowPercent = 1, s.invalidAction = 1;
    // The marker is replaced by last twice, then taken and stored as last itself.
    run(&s, 7.0, {{-1, 1, 7, 7}, {-1, 1, 7, 7}, {-1, 1, -1, -1}, {2, 1, 2, 2}}, "invalid repeat");
}

TEST_F(ArtifactFilter, AFreshRecordHoldsTheChartDefaults) {
    const ArtifactFilterSettings fresh;
    EXPECT_EQ(fresh.lowAction, 2);
    EXPECT_EQ(fresh.lowLimit, 1e-5f);
    EXPECT_EQ(fresh.highLimit, 300.0f);
    EXPECT_EQ(fresh.highPercent, 1);
    EXPECT_EQ(fresh.invalidValue, -1.0);
}

// The run decides passing samples itself: every sample, passing or not, must
// come out as the full filter has it, state included, whatever the settings.
TEST_F(ArtifactFilter, ARunAgreesWithTheFullFilterSampleForSample) {
    std::mt19937 gen(3);
    // One default record, then 200 random ones covering action values 0 to 2, both limit kinds and
    // two marker values.
    std::vector<ArtifactFilterSettings> settings(1);
    for (int k = 0; k < 200; ++k) {
        ArtifactFilterSettings s;
        s.lowAction = int32_t(gen() % 3), s.highAction = int32_t(gen() % 3),
        s.invalidAction = int32_t(gen() % 3);
        s.lowPercent = int32_t(gen() % 2), s.highPercent = int32_t(gen() % 2);
        s.lowLimit = float(gen() % 60), s.highLimit = float(40 + gen() % 300);
        s.invalidValue = gen() % 2 ? -1.0 : 7.0;
        settings.push_back(s);
    }
    for (const ArtifactFilterSettings& s : settings) {
        ArtifactFilterRun ours(&s);
        double last = 20.0;
        int32_t rejects = 0;
        // Both sides start from the same last value so their state can be compared after every
        // sample.
        ours.last = last;
        for (int i = 0; i < 300; ++i) {
            const uint32_t u = gen();
            // About one sample in five is the marker and some are 0, so repeats and third-in-a-row
            // acceptance come up often.
            double value = u % 5 == 0 ? s.invalidValue : u % 7 == 0 ? 0.0 : double(u % 400) - 20;
            double mine = value;
            const int expect = ArtifactFilterSample(&s, &last, &value, &rejects);
            ASSERT_EQ(ours.sample(&mine), expect) << i;
            ASSERT_EQ(mine, value) << i;
            ASSERT_EQ(ours.last, last) << i;
            ASSERT_EQ(ours.rejectCount, rejects) << i;
        }
    }
    ArtifactFilterRun none(nullptr);
    double v = -1.0;
    EXPECT_EQ(none.sample(&v), 1);
    EXPECT_EQ(v, -1.0);
}

TEST_F(ArtifactFilter, TheDialogEditsTheRecordOnlyOnOk) {
    ScriptedUi user;
    ScopedUi installed(user);
    // Scripted answers are used in order: the first dialog is cancelled, the second is confirmed
    // after the edits.
    user.cancelDialog<CArtifactFilterDlgData>();
    user.answerDialog<CArtifactFilterDlgData>([](CArtifactFilterDlgData& d) {
        // The dialog opens holding the record's values, here the default high limit.
        EXPECT_EQ(d.settings.highLimit, 300.0f);
        d.settings.lowAction = 0;
        d.settings.lowLimit = 20;
    });
    ArtifactFilterSettings record;
    EXPECT_FALSE(EditArtifactFilter(record));
    EXPECT_EQ(record.lowAction, 2);
    EXPECT_TRUE(EditArtifactFilter(record));
    EXPECT_EQ(record.lowAction, 0);
    EXPECT_EQ(record.lowLimit, 20.0f);
}

TEST_F(ArtifactFilter, TheDialogRefusesUnknownActionsAndCrossedLimits) {
    struct Case {
        int32_t low, high;
        float lowLimit, highLimit;
        int32_t lowPercent, highPercent;
        bool ok;
    };
    const Case cases[] = {
        {2, 2, 1e-5f, 300, 0, 1, true}, {3, 2, 0, 300, 0, 1, false}, {0, 0, 50, 10, 0, 0, false},
        {0, 0, 50, 10, 1, 0, true},     {2, 0, 50, 10, 0, 0, true},  {1, -1, 0, 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        CArtifactFilterDlgData d;
        d.settings.lowAction = c.low, d.settings.highAction = c.high;
        d.settings.lowLimit = c.lowLimit, d.settings.highLimit = c.highLimit;
        d.settings.lowPercent = c.lowPercent, d.settings.highPercent = c.highPercent;
        // validate returns a value only when it refuses. Actions 3 and -1 are refused. Limits of
        // 50 over 10 fail with both actions 0 and both limits absolute, but pass once the low
        // limit is a percentage or the low action is 2.
        EXPECT_EQ(!d.validate().has_value(), c.ok) << c.low << " " << c.high << " " << c.lowLimit;
    }
}
