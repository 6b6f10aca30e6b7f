#pragma once
// What every Doppler document needs to turn a block of instrument samples into a velocity:
// the windowed power spectrum, the detection threshold and the five velocity estimators, of
// which the setting cbvMethod picks one. The estimators see a power spectrum p[0..n-1] (bin 0
// at 0 Hz) and return a bin index, 0 for no flow; the caller multiplies it by the bin width.
// The calculation parameters ("TAVcalcs") come with each call: the documents and commands
// pass the program's settings, a test or a contour run a copy of its own.

#include <memory>
#include <vector>

#include "signal/Fft.h"
#include "signal/WindowFunc.h"

struct DopplerSettings;

class DopplerEstimator {
public:
    // N, the spectrum's bins; a block holds 2N samples, windowed by windowType (the setting
    // FFTwindow). False when the FFT refuses the size (a power of 4 from 4 to 4096) or the
    // window cannot be built; the FFT is then unset and ComputeSpectrum does nothing.
    bool SetFftSize(int n, int windowType);
    // In place: the window over the 2N samples, then their N power bins into block[0..N-1].
    // False without a usable FFT.
    bool ComputeSpectrum(double* block);

    // By s.cbvMethod; with s.autonoise on, the threshold becomes the noise level first
    // (truncated, and held within the int range).
    double EstimateVelocity(const DopplerSettings& s, double* power, int n);
    // Methods 0 (maximum frequency) and 1 (peak below it).
    double VelocityByMaxFrequency(const DopplerSettings& s, double* power, int n);
    double VelocityByPercentPower(const DopplerSettings& s, double* power, int n);
    double VelocityByMeanFrequency(double* power, int n);
    double VelocityAutomatic(const DopplerSettings& s, double* power, int n);
    // Updates and returns noiseLevel from the top 16 bins (all bins of a shorter spectrum);
    // bins that give no finite level leave it as it was.
    double NoiseThreshold(const DopplerSettings& s, const double* power, int n);

    int threshold = 200; // spectrum power units
    // The smoothed noise level of the automatic threshold; each document smooths its own.
    double noiseLevel = 0.0;
    CWindowFunc window;
    int fftPoints = 256;
    std::unique_ptr<CFft> fft;

private:
    std::vector<double> m_scratch; // the automatic estimator's copy; only grows
};
