#pragma once
// The calibration check on an image of a bar pattern: the dark bars along one row, the span
// from the first to the last and the contrast of the bars, as a line of "autocal.csv". The
// document marks the span, notes the line and shows it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class CZZimage;

// One row of a bar pattern, scanned for its dark bars.
struct BarScan {
    int32_t average = 0; // integer mean grey level
    int32_t minimum = 255;
    int32_t threshold = 0;          // (average - minimum) x 0.5, truncated
    int32_t bars = 0;               // dark bars found, at most 256
    int32_t left = 0;               // just after the pixel that began the first bar; 0 without a bar
    int32_t right = 0;              // the same for the last bar
    double smallestPercent = 100.0; // darkest bar against the bright run before it
    double largestPercent = 0.0;
};
BarScan scanBars(const uint8_t* row, int32_t width);

// What a check is filed under.
struct CalibrationCheckParameters {
    std::string logFolder; // the recording folder; the log is in the working folder while none is set
    std::string imagePath;
    std::string source;      // the capture source
    int32_t captureTime = 0; // seconds since 1970
};

class CalibrationCheck {
public:
    explicit CalibrationCheck(CalibrationCheckParameters parameters) : m_parameters(std::move(parameters)) {}

    std::string logPath() const;
    // The bars along row y of image; nullopt, logged, for a row outside the image.
    std::optional<BarScan> scan(const CZZimage& image, int32_t y) const;
    // The log's line for the scan of row y, made at now (seconds since 1970).
    std::string logLine(const BarScan& scan, int32_t y, int64_t now) const;
    // Appends line to the log, after the header when the file is new; false, logged, when
    // it cannot be written.
    bool appendToLog(const std::string& line) const;

private:
    CalibrationCheckParameters m_parameters;
};
