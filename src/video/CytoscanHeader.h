#pragma once
// A Cytoscan recording: a header file of XML text and, beside it under the same stem, a
// ".raw" file of 16-bit little-endian frames. Here the header's text is read, listed and
// its frame size, count and magnification taken and checked before any memory is sized
// or any division made.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct CytoscanHeader {
    int width = 640;
    int height = 480;
    int frames = 0; // below 1: as many as the raw file holds
    std::optional<double> magnification;
};

// What a header may ask for; the defaults are far beyond any Cytoscan camera.
struct CytoscanLimits {
    int maxSide = 16384;
    int maxFrames = 10000000;
};

// What a header file may hold: its XML is a few kilobytes. A larger file is no header and
// is not read.
constexpr size_t kMaxCytoscanHeaderBytes = size_t(1) << 20;

// The header file as text: up to its end or its first byte 0xFF, line feeds as blanks.
// None when it cannot be read, with a sentence for the user in *why. Only a regular file of
// at most kMaxCytoscanHeaderBytes is read: a named pipe or a device is never waited for.
std::optional<std::string> readCytoscanHeaderText(const std::string& path, std::string* why = nullptr);

// What the open dialogs preview of a header: its first bytes, line feeds as blanks, listed.
constexpr size_t kCytoscanPreviewBytes = 4095;
std::string cytoscanPreviewListing(std::string head);
// The preview of a header file on disk; none when it cannot be read.
std::optional<std::string> cytoscanHeaderPreview(const std::string& path);

// The values of a header's listing (defaults for keys it lacks); a text for the user when
// the frame size or count cannot be a recording's.
std::optional<std::string> parseCytoscanHeader(const std::string& listing, CytoscanHeader* out,
                                               const CytoscanLimits& limits = {});

// A header without a frame count takes as many frames as its raw file of rawBytes holds; a
// text for the user when that is more than the limits allow, before any memory is sized.
std::optional<std::string> checkRawFrameCount(const CytoscanHeader& header, uint64_t rawBytes,
                                              const CytoscanLimits& limits = {});

// Why a raw file of rawBytes cannot be the whole of the recording whose header file holds
// headerText (as readCytoscanHeaderText gives it): fewer frames than the header gives, or,
// without a count, a frame cut off at its end; as the end of a sentence for the user. None
// when it can be, or when the header is no recording's (the import says why then).
std::optional<std::string> cytoscanRawProblem(const std::string& headerText, uint64_t rawBytes);

// The header path without its extension (the text before the last "." of the file name).
std::string cytoscanStem(const std::string& headerPath);
