#include "charts/DopplerEstimators.h"

#include <algorithm>
#include <cmath>

#include "charts/ChartArithmetic.h"
#include "signal/DopplerSettings.h"
#include "signal/SpectrumCleanup.h"

namespace {

constexpr int kNoiseBins = 16;

} // namespace

bool DopplerEstimator::SetFftSize(int n, int windowType) {
    bool fftOk = true;
    if (fft == nullptr || fft->n != n) {
        fft = std::make_unique<CFft>();
        fftOk = fft->Init(n);
        // An FFT that refused the size is not kept half set up.
        if (!fftOk) fft.reset();
    }
    fftPoints = n;
    const bool windowOk = window.Set(windowType, 2 * n);
    return fftOk && windowOk;
}

bool DopplerEstimator::ComputeSpectrum(double* block) {
    if (fft == nullptr || fft->n != fftPoints || window.n != 2 * fftPoints) return false;
    window.Apply(block);
    return fft->RealPowerSpectrum(block, block);
}

double DopplerEstimator::EstimateVelocity(const DopplerSettings& s, double* p, int n) {
    // A level past the int range (a huge percentage, a wild spectrum) is held at its edge.
    if (s.autonoise) threshold = chartmath::clampedTrunc(NoiseThreshold(s, p, n));
    switch (s.cbvMethod) {
    case 0:
    case 1:
        return VelocityByMaxFrequency(s, p, n);
    case 2:
        return VelocityByPercentPower(s, p, n);
    case 3:
        return VelocityByMeanFrequency(p, n);
    case 4:
        return VelocityAutomatic(s, p, n);
    default:
        return 0.0;
    }
}

double DopplerEstimator::VelocityByMaxFrequency(const DopplerSettings& s, double* p, int n) {
    const double t = threshold;
    // A setting below 1 would take any bin for the top of the band.
    const int need = std::max(1, s.nOverThresh);
    int run = 0, k = 0;
    for (int i = n - 1; i >= 1 && run < need; --i) {
        if (p[i] > t) {
            if (run++ == 0) k = i;
        } else {
            run = 0;
        }
    }
    if (run < need) k = 0;
    if (s.cbvMethod == 1 && k > 0) {
        // The highest of the largest bins between the top and half of it.
        double best = 0.0;
        int at = 0;
        for (int j = k; j > k / 2; --j) {
            if (p[j] > best) {
                best = p[j];
                at = j;
            }
        }
        k = at;
    }
    if (s.cutDopTop) std::fill(p + std::min(k + 1, n), p + n, 0.0);
    return k;
}

double DopplerEstimator::VelocityByPercentPower(const DopplerSettings& s, double* p, int n) {
    if (n < 2) return 0.0;
    double total = 0.0;
    for (int i = 1; i < n; ++i)
        total += p[i];
    if (total / (n - 1) <= s.minThreshold) return 0.0;
    const double target = threshold * total * 0.01;
    double sum = 0.0;
    for (int k = 1; k < n; ++k) {
        sum += p[k];
        if (sum > target) return k + 0.5;
    }
    return 0.0;
}

double DopplerEstimator::VelocityByMeanFrequency(double* p, int n) {
    double sum = 0.0, weighted = 0.0;
    for (int i = 1; i < n; ++i) {
        sum += p[i];
        weighted += i * p[i];
    }
    // A spectrum without power has no mean frequency.
    if (n < 1 || !(sum > 0.0)) return 0.0;
    return sum / n > threshold ? weighted / sum : 0.0;
}

double DopplerEstimator::VelocityAutomatic(const DopplerSettings& s, double* p, int n) {
    if (n < 1) return 0.0;
    double* work = p;
    if (s.keepDop) {
        if (m_scratch.size() < size_t(n)) m_scratch.resize(size_t(n));
        std::copy(p, p + n, m_scratch.begin());
        work = m_scratch.data();
    }
    const int cut = CutSpectrumPedestal(work, n, threshold, pedestalParams(s));
    int k = 0;
    double m = threshold;
    // The cut counts the kept bins: its last bin is cut - 1 when the band reaches the top.
    const int last = std::min(cut, n - 1);
    for (int i = 1; i <= last; ++i) {
        if (work[i] > m) {
            m = work[i];
            k = i;
        }
    }
    if (s.cutDopTop) {
        std::fill(p + std::min(k + 1, n), p + std::max(std::min(cut, n), k + 1), 0.0);
        if (s.keepDop) std::fill(p + std::min(cut, n), p + n, 0.0);
    }
    return k;
}

double DopplerEstimator::NoiseThreshold(const DopplerSettings& s, const double* p, int n) {
    // A spectrum shorter than the 16 noise bins gives what it has.
    const int m = std::min(n, kNoiseBins);
    if (m < 1) return noiseLevel;
    const double* top = p + (n - m);
    double sum = 0.0;
    for (int i = 0; i < m; ++i)
        sum += top[i];
    const double mean = sum / m;
    double squares = 0.0;
    for (int i = 0; i < m; ++i)
        squares += (top[i] - mean) * (top[i] - mean);
    const double sd = m > 1 ? std::sqrt(squares / (m - 1)) : 0.0;
    // A smoothing divisor below 1 would divide by zero or push the level away: 1 takes the
    // new level at once.
    const int rc = std::max(1, s.noisefloorRC);
    const double level = noiseLevel + (s.threshOfAv2 * sd * 0.01 + mean - noiseLevel) / rc;
    // Bins holding no number, or so large that their spread overflows, tell nothing of the
    // noise; taking them would leave every later level not a number.
    if (std::isfinite(level)) noiseLevel = level;
    return noiseLevel;
}
