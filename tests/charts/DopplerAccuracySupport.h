#pragma once
// The synthetic Doppler signal taken through the sound-card capture and a document's windowed
// FFT, and what each velocity method should find in it: a band of flat power from 0 to the
// top frequency over white noise. Shared by the estimator accuracy tests and the Doppler
// document tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "charts/DopplerEstimators.h"
#include "platform/sound/Ctav1.h"
#include "platform/sound/SyntheticDoppler.h"
#include "signal/DopplerSettings.h"

namespace doppler_accuracy {

constexpr int kN = 256;           // spectrum bins
constexpr int kBandwidth = 6250;  // the monitor's first bandwidth: every 8th frame of 96 kHz
constexpr double kLevel = 3000.0; // rms of the band signal, counts
constexpr double kSeconds = 3.0;
constexpr double kPeakTop = 3420.0; // the source's top frequency at the peak of a beat, Hz

struct Block {
    double topLow = 0.0; // lowest and highest top frequency while the block was captured, Hz
    double topHigh = 0.0;
    std::vector<double> power; // kN bins
};

struct Capture {
    double binHz = 0.0;
    double nyquist = 0.0;
    std::vector<Block> blocks;
};

// kSeconds of the source through Ctav1 and est's windowed FFT (set up here for kN bins).
inline Capture capture(const sound::SyntheticDopplerSettings& settings, DopplerEstimator& est) {
    using sound::Ctav1;
    double now = 0.0;
    sound::SyntheticAudioDevice device(settings, [&now] { return now; });
    Ctav1 tav(device);
    EXPECT_TRUE(tav.init(1));
    const double rate = tav.setsamplerate(2.0 * kBandwidth);
    EXPECT_TRUE(est.SetFftSize(kN, DopplerSettings{}.FFTwindow)); // the default window
    const sound::SyntheticDoppler truth(settings, tav.deviceRate());
    Capture run;
    run.binHz = rate / (2.0 * kN);
    run.nyquist = rate / 2.0;
    tav.Start();
    std::vector<int16_t> samples(Ctav1::kBlockSize);
    const double bufferSeconds = double(Ctav1::kFramesPerBuffer) / tav.deviceRate();
    for (int b = 0; b < int(kSeconds / bufferSeconds); ++b) {
        // Half a frame past the buffer's end, clear of rounding.
        now = ((b + 1) * double(Ctav1::kFramesPerBuffer) + 0.5) / tav.deviceRate();
        EXPECT_EQ(tav.IsDataReady(0), 1);
        tav.getalldata(samples.data(), 0);
        Block block;
        block.topLow = 1e300;
        for (int j = 0; j <= 32; ++j) {
            const double f = truth.maxFrequencyAt(b * bufferSeconds + j * bufferSeconds / 32);
            block.topLow = std::min(block.topLow, f);
            block.topHigh = std::max(block.topHigh, f);
        }
        block.power.assign(samples.begin(), samples.end());
        EXPECT_TRUE(est.ComputeSpectrum(block.power.data()));
        block.power.resize(kN);
        run.blocks.push_back(std::move(block));
    }
    tav.stop();
    return run;
}

inline Capture capture(const sound::SyntheticDopplerSettings& settings) {
    DopplerEstimator est;
    return capture(settings, est);
}

inline double noiseRms(double snrDb) {
    return kLevel * std::pow(10.0, -snrDb / 20.0);
}

// Mean bin power of white noise of that rms through the same capture.
inline double noisePower(double rms) {
    sound::SyntheticDopplerSettings quiet;
    quiet.level = 1e-6;
    quiet.snr = 20.0 * std::log10(1e-6 / rms);
    const Capture run = capture(quiet);
    double sum = 0.0;
    int count = 0;
    for (const Block& b : run.blocks)
        for (int k = 1; k < kN; ++k, ++count)
            sum += b.power[k];
    return sum / count;
}

// Distance of x from the interval [low, high].
inline double outside(double x, double low, double high) {
    return x < low ? x - low : (x > high ? x - high : 0.0);
}

// What one method is measured against in one block, and the interval its result (Hz) must
// fall in.
struct Expected {
    const char* against;
    double reference;
    double low, high;
};

// The signal of one run: the band's and the noise's power (counts squared) and how far
// below the band's top the maximum-frequency method may stop (shortfall, Hz).
struct Signal {
    double snr;
    double shortfallHz;
    double bandPower() const { return kLevel * kLevel; }
    double noiseOnlyPower() const { return noiseRms(snr) * noiseRms(snr); }
};

// The thresholds each method runs with, from the mean noise power of a bin: eight times it
// for the methods that look for the top (a bin of noise passes once in e^8 times), three
// times for the mean, 50 % for the percent of power (and three times the noise as its
// minimum mean power, minThreshold).
inline int methodThreshold(int method, double noise) {
    switch (method) {
    case 2:
        return 50;
    case 3:
        return int(3.0 * noise);
    default:
        return int(8.0 * noise);
    }
}

inline Expected expectedFor(int method, const Block& b, const Capture& run, const Signal& sig) {
    const double top = 0.5 * (b.topLow + b.topHigh);
    const double S = sig.bandPower(), N = sig.noiseOnlyPower();
    const double leakage = 4 * run.binHz;
    switch (method) {
    case 0:
        // The band's top, between its lowest and highest value in the block, to within 4
        // bins of edge leakage above and the shortfall below.
        return {"the top", top, b.topLow - sig.shortfallHz, b.topHigh + leakage};
    case 2: {
        // The median frequency of band and noise together; one block's bins are one draw of
        // noise-like power, so it scatters by up to 15 % of the highest top.
        const double median = 0.5 * (S + N) / (S / top + N / run.nyquist);
        return {"the median", median, median - 0.15 * kPeakTop, median + 0.15 * kPeakTop};
    }
    case 3: {
        // The first moment of band and noise together, scattering the same way.
        const double moment = (S * top / 2 + N * run.nyquist / 2) / (S + N);
        return {"the mean", moment, moment - 0.15 * kPeakTop, moment + 0.15 * kPeakTop};
    }
    default:
        // Peak (1) and automatic (4): some bin of the flat band between half the top found
        // and the top (the automatic ramps favour the band's third quarter).
        return {"the top", top, 0.5 * (b.topLow - sig.shortfallHz), b.topHigh + leakage};
    }
}

// The two runs: how far below the top the maximum-frequency method may stop. A bin of the band
// is a draw of noise-like power, and the method needs nOverThresh (4) of them in a row above
// the threshold. At 20 dB a band bin is some 70 times the noise and passes 8 times the noise
// nine times in ten; at 10 dB only two times in three, so the run can start well below the top.
inline const Signal kSignals[] = {{20.0, 4 * 6000.0 / kN}, {10.0, 30 * 6000.0 / kN}};

} // namespace doppler_accuracy
