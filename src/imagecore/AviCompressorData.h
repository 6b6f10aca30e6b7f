#pragma once
// The encoder choice of an AVI export: which of the usable encoders, and the quality,
// key-frame and data-rate settings handed to it.

#include <optional>
#include <string>
#include <vector>

#include "imagecore/AviFile.h"
#include "platform/framework/Ui.h"

class AviCompressorData : public DialogData {
public:
    // The usable encoders, uncompressed first; the first is chosen.
    AviCompressorData() : encoders(AviEncoders()) {}

    std::vector<AviEncoderInfo> encoders;
    int chosen = 0;   // index into encoders
    int quality = -1; // 0..100; -1: the encoder's default
    int keyframe = 0; // a key frame every n frames; 0: the encoder's default
    int datarate = 0; // kilobits per second; 0: the encoder's default

    bool uncompressed() const { return encoder() == kAviUncompressed; }
    std::string encoder() const { return encoderAt(chosen); }
    // The name of encoder i; uncompressed when there is no such encoder.
    std::string encoderAt(int i) const {
        return i >= 0 && size_t(i) < encoders.size() ? encoders[size_t(i)].name : kAviUncompressed;
    }
    CAviWriter::Settings settings() const { return {encoder(), quality, keyframe, datarate}; }

    std::optional<std::string> validate() const override {
        if (chosen < 0 || size_t(chosen) >= encoders.size()) return "Choose a compressor.";
        if (quality < -1 || quality > 100) return "The quality must lie between 0 and 100.";
        if (keyframe < 0) return "The key-frame interval cannot be negative.";
        if (datarate < 0) return "The data rate cannot be negative.";
        return std::nullopt;
    }
};
