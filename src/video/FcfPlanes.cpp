/*
 * Keeps the four row-major double planes of an FCF document (FLUX, CONC, MASK and FCF) and does
 * their arithmetic: allocation, the FCF map, region maxima and statistics, the raw planes file,
 * and the block plan of a flow run. allocate must run first, because every reader checks that the
 * planes match width x height and does nothing when they do not. computeFcf fills fcf from the
 * other three planes, and fcfStatistics then reads all four through forRegion. writeRawPlanes and
 * readRawPlanes keep the same FLUX, CONC, MASK order on disk.
 */
#include "video/FcfPlanes.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include <unistd.h>

#include "platform/base/FileReplacement.h"
#include "platform/base/Log.h"
#include "platform/base/PathHelpers.h"
#include "platform/base/RegularFile.h"

static_assert(std::endian::native == std::endian::little, "the raw planes are little-endian doubles");

bool FcfPlanes::allocate(int32_t w, int32_t h) {
    // Releasing first means a failed allocation leaves size 0 and no planes, never stale ones;
    // width and height are set only after all four assignments have succeeded.
    release();
    if (w <= 0 || h <= 0) return false;
    const size_t n = size_t(w) * size_t(h);
    try {
        flux.assign(n, 0.0);
        conc.assign(n, 0.0);
        mask.assign(n, 0.0);
        fcf.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        LogPrintf("fcf planes: no memory for 4 x %i x %i values\n", w, h);
        release();
        return false;
    }
    width = w;
    height = h;
    return true;
}

void FcfPlanes::release() {
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    for (std::vector<double>* p : {&flux, &conc, &mask, &fcf})
        std::vector<double>().swap(*p);
    width = height = 0;
}

bool FcfPlanes::complete() const {
    const size_t n = elements();
    return n > 0 && flux.size() == n && conc.size() == n && mask.size() == n && fcf.size() == n;
}

std::vector<double>* FcfPlanes::plane(int32_t which) {
    // Calls the const overload so there is only one switch; the const_cast is sound because *this
    // is not const here.
    return const_cast<std::vector<double>*>(std::as_const(*this).plane(which));
}

const std::vector<double>* FcfPlanes::plane(int32_t which) const {
    const std::vector<double>* p = nullptr;
    switch (which) {
    case kPlaneFcf:
        p = &fcf;
        break;
    case kPlaneFlux:
        p = &flux;
        break;
    case kPlaneConc:
        p = &conc;
        break;
    case kPlaneMask:
        p = &mask;
        break;
    default:
        return nullptr;
    }
    // A plane whose size differs from width x height, or an empty one, counts as missing.
    return p->size() == elements() && !p->empty() ? p : nullptr;
}

void FcfPlanes::zero() {
    for (std::vector<double>* p : {&flux, &conc, &mask, &fcf})
        std::fill(p->begin(), p->end(), 0.0);
}

void computeFcf(FcfPlanes& planes, bool useConc, double threshold) {
    // complete() guarantees a non-empty threshold plane of the right size, so dereferencing
    // plane() cannot meet null.
    if (!planes.complete()) return;
    const std::vector<double>& t = *planes.plane(thresholdPlane(useConc));
    for (size_t i = 0; i < planes.elements(); ++i)
        planes.fcf[i] = t[i] < threshold ? 0.0 : planes.flux[i] / planes.conc[i];
}

namespace {

// The region's elements, row by row; nothing for a region outside the planes.
template <class F> void forRegion(int32_t width, size_t size, CRect r, F f) {
    // Rejects regions that are empty, inverted or outside the planes; size / width is the number
    // of whole rows. For example, width 4 and size 12 give 3 rows, so bottom 3 passes and bottom 4
    // is refused.
    if (width <= 0 || r.left < 0 || r.top < 0 || r.right > width || r.left >= r.right || r.top >= r.bottom ||
        size_t(r.bottom) > size / size_t(width))
        return;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const size_t row = size_t(y) * size_t(width);
        for (int32_t x = r.left; x < r.right; ++x)
            f(row + size_t(x));
    }
}

struct FiniteMean {
    double sum = 0.0;
    size_t count = 0;
    void add(double v) {
        // Skipping non-finite values keeps one inf or nan from spoiling the mean.
        if (!std::isfinite(v)) return;
        sum += v;
        ++count;
    }
    double mean() const { return count > 0 ? sum / double(count) : 0.0; }
};

} // namespace

double planeMaximum(const std::vector<double>& plane, int32_t width, CRect region) {
    // Starting at 0.0 means a region with no positive finite value gives 0.
    double m = 0.0;
    forRegion(width, plane.size(), region, [&](size_t i) {
        if (std::isfinite(plane[i]) && plane[i] > m) m = plane[i];
    });
    return m;
}

double autoGainFor(double maximum, double keep) {
    // !(maximum > 0.0) also catches NaN, and the isfinite test catches a maximum so small that 255
    // / maximum overflows. A maximum of 51 gives a gain of 5.
    if (!(maximum > 0.0) || !std::isfinite(255.0 / maximum)) return keep;
    return 255.0 / maximum;
}

double autoThresholdFrom(int32_t mode, int32_t dark, double gain) {
    // For example, mode 40, dark 10 and gain 5 give (80 - 10) / 5 = 14.
    return (2.0 * mode - dark) / gain;
}

std::vector<double> FcfStatistics::values() const {
    return {width,    height,   area,      meanFcf,  fcdPercent,
            meanFlux, meanConc, threshold, meanMask, rmsAreaPercent};
}

FcfStatistics fcfStatistics(const FcfPlanes& planes, const FcfStatisticsParameters& p) {
    FcfStatistics s;
    s.threshold = p.threshold;
    // The region's calibrated size is filled in even when the planes are incomplete.
    if (p.region.left < p.region.right && p.region.top < p.region.bottom) {
        s.width = double(p.region.Width()) * p.sx;
        s.height = double(p.region.Height()) * p.sy;
        s.area = s.width * s.height;
    }
    if (!planes.complete()) return s;
    FiniteMean fcf, flux, conc, mask;
    size_t elements = 0, flowing = 0, moving = 0;
    forRegion(planes.width, planes.elements(), p.region, [&](size_t i) {
        ++elements;
        fcf.add(planes.fcf[i]);
        flux.add(planes.flux[i]);
        conc.add(planes.conc[i]);
        mask.add(planes.mask[i]);
        if (planes.fcf[i] > 0.0) ++flowing;
        if (planes.mask[i] > p.threshold) ++moving;
    });
    // The means leave out non-finite values, but both percentages divide by every element of the
    // region, non-finite ones included; NaN is never > 0, so it never counts as flowing.
    if (elements == 0) return s;
    s.meanFcf = fcf.mean();
    s.meanFlux = flux.mean();
    s.meanConc = conc.mean();
    s.meanMask = mask.mean();
    s.fcdPercent = 100.0 * double(flowing) / double(elements);
    s.rmsAreaPercent = 100.0 * double(moving) / double(elements);
    return s;
}

std::string rawPlanesPath(const std::string& documentPath) {
    return PathWithoutExtension(documentPath) + ".zzrawfcf";
}

bool writeRawPlanes(FileReplacement& file, const FcfPlanes& planes) {
    // FCF is not written; the order FLUX, CONC, MASK must match readRawPlanes.
    for (const std::vector<double>* p : {&planes.flux, &planes.conc, &planes.mask})
        if (!file.write(p->data(), p->size() * sizeof(double))) return false;
    return true;
}

bool readRawPlanes(const std::string& path, FcfPlanes& planes, bool maskOptional) {
    // A named pipe under the planes' name would hold the open for good.
    FileReadResult refused;
    const int fd = openRegularFile(path, &refused);
    FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (f == nullptr) {
        LogPrintf("fcf raw planes %s: %s\n", path.c_str(),
                  fd >= 0 ? std::strerror(errno) : refused.reason().c_str());
        // fdopen failed, so the descriptor is still ours to close.
        if (fd >= 0) ::close(fd);
        return false;
    }
    std::vector<double>* order[] = {&planes.flux, &planes.conc, &planes.mask};
    bool whole = true;
    for (std::vector<double>* p : order) {
        // A plane not sized to width x height is left as it is and reads nothing.
        if (p->size() != planes.elements()) continue;
        // Once one plane has come up short, the later ones are not read at all (got is 0), so they
        // are zeroed too.
        const size_t got = whole ? std::fread(p->data(), sizeof(double), p->size(), f) : 0;
        if (got == p->size()) continue;
        // A plane cut short is no plane: zeros rather than half a picture.
        std::fill(p->begin(), p->end(), 0.0);
        // A MASK that read nothing at all, with maskOptional set, still counts as whole; a MASK
        // cut part way through does not.
        if (p != &planes.mask || !maskOptional || got != 0) whole = false;
    }
    std::fclose(f);
    if (!whole)
        LogPrintf("fcf raw planes %s: shorter than %ix%i planes\n", path.c_str(), planes.width,
                  planes.height);
    // A short file is only logged; the result is false only when the file did not open.
    return true;
}

std::optional<int32_t> parseFlowBlockSize(const std::string& text) {
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t')
        ++s;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    // Spaces and tabs may come before and after the number: " 25 " gives 25, while "3x" or ""
    // gives nothing.
    if (end == s || errno == ERANGE) return std::nullopt;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0') return std::nullopt;
    if (v == -1) return -1;
    // This rejects 0, values below -1 and values too large for int32_t.
    if (v < 1 || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return int32_t(v);
}

FcfBlockPlan planFlowBlocks(int32_t selFirst, int32_t selLast, int32_t frameCount, int32_t n) {
    FcfBlockPlan plan;
    // For example, selFirst 10, selLast -1, frameCount 100 and n 25 give last 100, first 10, 90
    // frames and 3 blocks; the last 15 frames make no whole block.
    plan.last = selLast < 0 || selLast > frameCount ? std::max(frameCount, 0) : selLast;
    plan.first = std::clamp(selFirst, 0, plan.last);
    const int32_t frames = plan.last - plan.first;
    plan.makeMovie = n > 0;
    // With n = -1 the single block spans all 90 frames; an empty range still gets n = 1, so blocks
    // advance, with blockCount 0.
    plan.n = n > 0 ? n : std::max(frames, 1);
    plan.blockCount = frames / plan.n;
    return plan;
}

int32_t flowBlockEnd(const FcfBlockPlan& plan, int32_t current) {
    // Works in 64 bits so that current + n cannot overflow: current 85, n 25 and last 100 give
    // 100.
    return int32_t(std::min(int64_t(current) + plan.n, int64_t(plan.last)));
}
