// Capillary finding as the user runs it: Edit/Find Capillaries on a synthetic camera frame
// (the copy, the enhancement, the search and the circles), the same search beside an
// OpenCV pipeline of the same steps, the apex filter beside cv::filter2D, and the Voronoi
// analysis of 1 000 capillary centres through the qvoronoi program. File/Process Results is
// bench_processresults.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef VANTREL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "BenchFolder.h"
#include "DidWork.h"
#include "PairedTiming.h"
#include "imagecore/Kernels_CapillaryFind.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/CapillaryFinder.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/process/Process.h"
#include "platform/profile/ProfileIni.h"
#include "shell/UserSettings.h"
#include "support/InContext.h"
#include "support/SyntheticFrame.h"

namespace {

const BenchFolder& folder() {
    static BenchFolder f("bench_capillaries");
    // The working folder (cappts.txt and voronoi.txt) is the run's folder too.
    static const bool working = theProfile.WriteString("settings", "directory", (f.path + "/").c_str());
    (void)working;
    return f;
}

// Edit/Find Capillaries on a frame with no circles yet: the whole search each time.
void BM_FindCapillaries(benchmark::State& state) {
    folder();
    const int width = int(state.range(0)), height = width * 3 / 4;
    InContext<ZBasicDoc> doc;
    doc.m_image = syntheticCameraImage(width, height);
    userSettingsOf(doc).capillaryFind = capillaryFindDocumentDefaults();
    int64_t found = 0;
    for (auto _ : state) {
        doc.CurrentList().RemoveAll();
        doc.RunFindCapillaries();
        found = doc.CurrentList().GetCount();
    }
    state.counters["capillaries"] = double(found);
    didWork(state, found > 0, "capillaries found");
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}
BENCHMARK(BM_FindCapillaries)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef VANTREL_BENCH_OPENCV

cv::Mat matOf(const CZZimage& image) {
    cv::Mat m(image.height(), image.width(), CV_8U);
    for (int y = 0; y < image.height(); ++y)
        std::copy(image.row(y), image.row(y) + image.width(), m.ptr<uint8_t>(y));
    return m;
}

// The default settings' kernel scaled as the filter scales it, for cv::filter2D.
struct ApexKernel {
    int32_t n = 0;
    std::vector<int32_t> weights;
    cv::Mat scaled;
    ApexFilterSettings settings;

    ApexKernel() {
        weights = apexKernel(settings, &n);
        int64_t sum = 0;
        for (int32_t w : weights)
            sum += w;
        cv::Mat k(n, n, CV_32S, weights.data());
        k.convertTo(scaled, CV_32F, settings.apexfactor / double(sum));
    }
    // Truncated as ours is, rather than rounded.
    double delta() const { return settings.apexoffset - 0.5; }
};

// The stretch of the grey levels to 0 ... 255, by the same table as ours.
void cvEqualise(cv::Mat& m) {
    double lo = 0, hi = 0;
    cv::minMaxLoc(m, &lo, &hi);
    if ((lo == 0 && hi == 255) || hi == 0) return;
    cv::Mat table(1, 256, CV_8U, cv::Scalar(0));
    if (hi > lo) {
        const double gain = 255.0 / (hi - lo);
        for (int v = 0; v < 256; ++v)
            table.at<uint8_t>(v) = uint8_t(std::clamp(v * gain - lo * gain, 0.0, 255.0));
    }
    cv::LUT(m, table, m);
}

// A window mean (negative size) or the difference from it plus 128 (positive size).
void cvPreprocess(cv::Mat& m, const CapillaryFindArgs& a) {
    for (int32_t size : {a.uw1, a.uw2, a.w3, a.w4}) {
        if (size == 0) continue;
        const int n = 2 * (std::abs(size) / 2) + 1;
        if (size < 0) {
            cv::blur(m, m, cv::Size(n, n));
            continue;
        }
        cv::Mat mean;
        cv::blur(m, mean, cv::Size(n, n));
        cv::addWeighted(m, 1.0, mean, -1.0, 128.0, m);
    }
}

// The iterated-means level of the histogram, as ours.
int intermeansLevel(const cv::Mat& m) {
    std::array<int64_t, 256> hist{};
    int64_t sum = 0;
    for (int y = 0; y < m.rows; ++y) {
        const uint8_t* p = m.ptr<uint8_t>(y);
        for (int x = 0; x < m.cols; ++x)
            ++hist[p[x]], sum += p[x];
    }
    const int mean = int(sum / (int64_t(m.rows) * m.cols));
    int level = mean;
    for (int it = 0; it < 40; ++it) {
        int64_t c1 = 0, s1 = 0, c2 = 0, s2 = 0;
        for (int v = 0; v < 256; ++v)
            (v <= level ? c1 : c2) += hist[size_t(v)], (v <= level ? s1 : s2) += v * hist[size_t(v)];
        if (c1 == 0 || c2 == 0) return level;
        const int next = int(s1 / (2 * c1) + s2 / (2 * c2));
        if (next == level) return level;
        level = next;
    }
    return mean;
}

// The search in OpenCV: stretch, preprocess, stretch, apex filter, stretch, preprocess,
// threshold, 4-connected dark blobs within the area bounds with their holes filled. m ends
// as ours does, the capillaries black on white; the count is returned.
int cvFindCapillaries(cv::Mat& m, const ApexKernel& apex, const CapillaryFindArgs& a) {
    cvEqualise(m);
    cvPreprocess(m, a);
    cvEqualise(m);
    cv::filter2D(m, m, CV_8U, apex.scaled, cv::Point(-1, -1), apex.delta());
    cvEqualise(m);
    cvPreprocess(m, a);
    const int level = intermeansLevel(m);
    cv::Mat dark = m < level, labels, stats, centroids;
    const int labelCount = cv::connectedComponentsWithStats(dark, labels, stats, centroids, 4, CV_32S);
    m.setTo(255);
    int count = 0;
    for (int i = 1; i < labelCount; ++i) {
        const int area = stats.at<int>(i, cv::CC_STAT_AREA);
        if (area < a.umin || area > a.umax) continue;
        ++count;
        // Holes: what the fill from a margin round the blob's box does not reach.
        const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                           stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        cv::Mat blob(box.height + 2, box.width + 2, CV_8U, cv::Scalar(255));
        cv::Mat inner = blob(cv::Rect(1, 1, box.width, box.height));
        inner.setTo(0, labels(box) == i);
        cv::floodFill(blob, cv::Point(0, 0), cv::Scalar(128), nullptr, 0, 0, 4);
        m(box).setTo(0, inner != 128);
    }
    return count;
}

// Edit/Find Capillaries on a camera frame (the command's copy of the image, the search and
// the circles) beside the OpenCV pipeline on a copy of the same frame. Before the time the
// two results are compared once: the capillaries each finds and the share of pixels that
// differ in the final image away from the edges (where the window filters clip their windows
// and OpenCV reflects the image).
void BM_FindCapillariesVsOpenCv(benchmark::State& state) {
    folder();
    const int width = int(state.range(0)), height = width * 3 / 4;
    const CapillaryFindArgs args = capillaryFindDocumentDefaults();
    const ApexKernel apex;
    InContext<ZBasicDoc> doc;
    doc.m_image = syntheticCameraImage(width, height);
    const cv::Mat frame = matOf(*doc.m_image);

    CZZimage ours;
    ours.copy(doc.m_image.get());
    CapillarySearchParameters parameters;
    parameters.find = args;
    const auto found = CapillaryFinder(doc, parameters).find(ours, CRect());
    cv::Mat theirs = frame.clone();
    const int theirCount = cvFindCapillaries(theirs, apex, args);
    const int margin = 64;
    int64_t differing = 0, compared = 0;
    for (int y = margin; y < height - margin; ++y)
        for (int x = margin; x < width - margin; ++x, ++compared)
            differing += ours.row(y)[x] != theirs.at<uint8_t>(y, x);
    state.counters["ours_capillaries"] = found ? found->count : -1;
    state.counters["opencv_capillaries"] = theirCount;
    state.counters["pixels_differing"] = double(differing) / double(compared);

    paired::time(
        state, "opencv",
        [&] {
            doc.CurrentList().RemoveAll();
            doc.RunFindCapillaries();
        },
        [&] {
            cv::Mat m = frame.clone();
            benchmark::DoNotOptimize(cvFindCapillaries(m, apex, args));
        });
}
BENCHMARK(BM_FindCapillariesVsOpenCv)->Arg(2048)->Unit(benchmark::kMillisecond)->UseManualTime();

// The apex filter of the default settings on a frame as the search hands it over (stretched
// and preprocessed), beside cv::filter2D with the same kernel. Checked once away from the
// edges, where ours normalises by the weights inside the image: the largest difference,
// which float sums rounded differently may make 1.
void BM_ApexFilterVsFilter2D(benchmark::State& state) {
    const int width = int(state.range(0)), height = width * 3 / 4;
    const ApexKernel apex;
    const std::unique_ptr<CZZimage> input = syntheticCameraImage(width, height);
    input->equalise(CRect());
    input->capillarypreprocess(CRect(), capillaryFindDocumentDefaults());
    input->equalise(CRect());
    const cv::Mat source = matOf(*input);
    CZZimage ours;
    ours.copy(input.get());
    cv::Mat theirs;
    const auto restore = [&] {
        for (int y = 0; y < height; ++y)
            std::copy(input->row(y), input->row(y) + width, ours.row(y));
    };
    const auto filterOurs = [&] { ours.apexfilter(apex.n, apex.weights.data(), 0.5, 128); };
    const auto filterTheirs = [&] {
        cv::filter2D(source, theirs, CV_8U, apex.scaled, cv::Point(-1, -1), apex.delta(),
                     cv::BORDER_CONSTANT);
    };
    filterOurs();
    filterTheirs();
    int largest = 0;
    for (int y = apex.n / 2; y < height - apex.n / 2; ++y)
        for (int x = apex.n / 2; x < width - apex.n / 2; ++x)
            largest = std::max(largest, std::abs(int(ours.row(y)[x]) - int(theirs.at<uint8_t>(y, x))));
    state.counters["largest_difference"] = largest;
    paired::time(state, "filter2D", filterOurs, filterTheirs, 1, restore);
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}
BENCHMARK(BM_ApexFilterVsFilter2D)->Arg(2048)->Arg(1024)->Unit(benchmark::kMillisecond)->UseManualTime();

#endif

// 1 000 capillary centres on a jittered grid, through cappts.txt, qvoronoi and voronoi.txt
// into the three lists and the row.
void BM_Voronoi(benchmark::State& state) {
    folder();
    if (!process::findProgram("qvoronoi", "")) {
        state.SkipWithError("qvoronoi is not installed (qhull-bin)");
        return;
    }
    InContext<ZBasicDoc> doc;
    doc.m_image = std::make_unique<CZZimage>(2048, 1536, -1, 0, ZZ_GREY);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> jitter(-15.0, 15.0);
    for (int j = 0; j < 25; ++j)
        for (int i = 0; i < 40; ++i)
            doc.AddDimension(CPoint(int32_t(40 + i * 50 + jitter(rng)), int32_t(40 + j * 58 + jitter(rng))),
                             CDimList::countingPoint);
    int64_t regions = 0;
    for (auto _ : state) {
        doc.OnVoronoi();
        regions = doc.List(5).GetCount();
    }
    state.counters["regions"] = double(regions);
    didWork(state, regions > 0, "Voronoi regions made");
}
BENCHMARK(BM_Voronoi)->Unit(benchmark::kMillisecond);

} // namespace
