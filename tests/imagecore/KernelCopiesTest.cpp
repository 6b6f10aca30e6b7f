// The image kernels' two copies: the AVX2 one runs where the processor has it, and both
// give the same bits (the tests of each kernel check the copy the processor runs against
// a direct form).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "KernelTestSupport.h"
#include "imagecore/RawSamples.h"
#include "imagecore/ZZimage.h"
#include "platform/base/KernelDispatch.h"

namespace {

// Each name must appear in KernelNames() and report the variant the processor supports best.
const char* const kImageKernels[] = {"gaussian",    "window mean", "minimum 3x3",  "squared differences",
                                     "apex filter", "raw samples", "bayer to grey"};

// A result of one kernel as numbers, computed from inputs of its own.
struct Case {
    const char* name;
    // Each run builds its own inputs from fixed seeds, so both copies see identical data.
    std::function<std::vector<double>()> run;
};

std::vector<double> asNumbers(const CZZimage& image) {
    const std::vector<uint8_t> p = pixelsOf(image);
    // Bytes become doubles, so image results and numeric results compare the same way.
    return {p.begin(), p.end()};
}

// Odd sizes, so that every loop has a vector part and a tail.
std::function<std::vector<double>()> onRandomImage(std::function<void(CZZimage&)> op) {
    // The image is rebuilt on every call (263x151, seed 17), so a run never sees the other copy's
    // output.
    return [op] {
        CZZimage image;
        randomGrey(image, 263, 151, 17);
        op(image);
        return asNumbers(image);
    };
}

// Each case is run once per copy and its numbers compared bit for bit.
const Case kCases[] = {
    {"blur sigma 1", onRandomImage([](CZZimage& im) { im.blur(1.0f); })},
    {"blur sigma 2.5", onRandomImage([](CZZimage& im) { im.blur(2.5f); })},
    // More taps than the one-pass sums have: tap by tap.
    {"blur sigma 6", onRandomImage([](CZZimage& im) { im.blur(6.0f); })},
    {"window mean 7", onRandomImage([](CZZimage& im) { im.windowfilter(false, &im, CRect(), 7); })},
    {"window high-pass 31", onRandomImage([](CZZimage& im) { im.windowfilter(true, &im, CRect(), 31); })},
    {"minimum 3x3", onRandomImage([](CZZimage& im) { im.min3x3(); })},
    {"bayer to grey", onRandomImage([](CZZimage& im) {
         im.colourset(ZZ_BAYER);
         im.bayertogrey();
     })},
    {"correlation map", onRandomImage([](CZZimage& im) {
         CZZimage other;
         randomGrey(other, 263, 151, 19);
         im.correlationmap(&im, &other);
     })},
    {"apex filter", onRandomImage([](CZZimage& im) {
         std::vector<int32_t> kernel(29 * 29);
         for (size_t i = 0; i < kernel.size(); ++i)
             kernel[i] = int32_t((i * 37) % 19) - 9;
         im.apexfilter(29, kernel.data(), 1.0 / 64, 128);
     })},
    {"squared differences",
     [] {
         CZZimage a, b;
         randomGrey(a, 263, 151, 21);
         randomGrey(b, 263, 151, 23);
         std::vector<double> sums;
         // The offsets tried are (0, 0), (3, 1) and (17, 8).
         for (int32_t x : {0, 3, 17})
             sums.push_back(a.ssdROI(&b, CRect(20, 5, 250, 140), x, x / 2, nullptr));
         return sums;
     }},
    {"raw samples",
     [] {
         // There are two samples for each output byte: 2006 samples in, 1003 bytes out.
         std::vector<uint8_t> samples(2 * 1003);
         for (size_t i = 0; i < samples.size(); ++i)
             samples[i] = uint8_t(i * 131 + 7);
         std::vector<uint8_t> bytes(1003);
         RawSamplesToBytes(samples.data(), bytes.data(), bytes.size());
         return std::vector<double>(bytes.begin(), bytes.end());
     }},
    {"block match",
     [] {
         CZZimage base, image;
         // With 16 levels the grey values are multiples of 16.
         randomGrey(base, 300, 40, 25, 16);
         randomGrey(image, 300, 40, 27, 16);
         image.blockmatch(&base, 0.5, 0.49, 1, 3, 1);
         // The match's result is the origin it leaves on `image`.
         return std::vector<double>{double(image.originX()), double(image.originY())};
     }},
};

} // namespace

TEST(ImageKernelCopies, EveryImageKernelRunsTheAvx2CopyWhereTheProcessorHasAvx2) {
    const std::vector<std::string> names = KernelNames();
    // "avx2" is expected only where the processor reports it; otherwise "default".
    const std::string best = ProcessorHasAvx2() ? "avx2" : "default";
    for (const char* name : kImageKernels) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " is not known";
        EXPECT_EQ(KernelVariant(name), best) << name;
    }
}

TEST(ImageKernelCopies, BothCopiesGiveTheSameBits) {
    for (const Case& c : kCases) {
        // The plain copy runs first, then the Avx2 limit is set, and each run recomputes from
        // scratch.
        LimitKernelCopies(KernelCopy::Default);
        const std::vector<double> plain = c.run();
        LimitKernelCopies(KernelCopy::Avx2);
        const std::vector<double> best = c.run();
        // An empty result would match trivially, so an empty result fails the test.
        ASSERT_FALSE(plain.empty()) << c.name;
        ASSERT_EQ(plain.size(), best.size()) << c.name;
        // The first differing index is reported, to locate the disagreeing element.
        const auto diff = std::mismatch(plain.begin(), plain.end(), best.begin());
        EXPECT_TRUE(diff.first == plain.end())
            << c.name << ": first difference at " << (diff.first - plain.begin()) << " of " << plain.size();
    }
}
