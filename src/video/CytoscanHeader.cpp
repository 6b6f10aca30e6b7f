/*
 * Reads a Cytoscan header file as bounded text, builds listings for the open dialogs' preview, and
 * parses and checks the frame size, count and magnification. readCytoscanHeaderText and
 * cytoscanHeaderPreview pass raw bytes through headerText. The listing from XmlFlatten is what
 * parseCytoscanHeader reads. checkRawFrameCount and cytoscanRawProblem test a header against the
 * size of its raw file before anything is sized from it. All functions report problems as
 * sentences for the user, not exceptions.
 */
#include "video/CytoscanHeader.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

#include "imagecore/Movie.h"
#include "imagecore/XmlHeader.h"
#include "platform/base/RegularFile.h"

namespace {

// Text mode on the device's system ends at the first 0xFF and drops CR of CR LF; line
// feeds become blanks.
std::string headerText(std::string text) {
    // Example: "A\r\nB\xffC" is cut to "A\r\nB", the CR before LF is dropped and the LF becomes a
    // blank, giving "A B". A lone CR is kept.
    if (const size_t end = text.find('\xff'); end != std::string::npos) text.resize(end);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\n' ? ' ' : text[i];
    }
    return out;
}

} // namespace

std::optional<std::string> readCytoscanHeaderText(const std::string& path, std::string* why) {
    std::string bytes;
    // The cap keeps an oversized file from being read at all; tooLarge is told apart from other
    // failures below.
    const FileReadResult read = readRegularFile(path, bytes, kMaxCytoscanHeaderBytes);
    if (read.ok()) return headerText(std::move(bytes));
    if (why != nullptr)
        *why = read.status == FileReadResult::Status::tooLarge
                   ? "The file " + path + " is larger than " + std::to_string(kMaxCytoscanHeaderBytes >> 20) +
                         " MB: no Cytoscan header is that large, it is not read."
                   : "The Cytoscan header " + path + " cannot be read: " + read.reason() + ".";
    return std::nullopt;
}

std::string cytoscanPreviewListing(std::string head) {
    for (char& c : head)
        if (c == '\n') c = ' ';
    std::string flat;
    // Line feeds become blanks here too because the head passed in may not have gone through
    // headerText.
    XmlFlatten(head, &flat);
    return flat;
}

std::optional<std::string> cytoscanHeaderPreview(const std::string& path) {
    // Only the head: a large file picked by mistake must not stall the dialog.
    std::string head;
    if (!readRegularFileHead(path, head, kCytoscanPreviewBytes).ok()) return std::nullopt;
    return cytoscanPreviewListing(headerText(std::move(head)));
}

std::optional<std::string> parseCytoscanHeader(const std::string& listing, CytoscanHeader* out,
                                               const CytoscanLimits& limits) {
    // Starts from the struct defaults (640 x 480, 0 frames, no magnification).
    CytoscanHeader h;
    XmlGetInt(listing, "WIDTH", &h.width);
    XmlGetInt(listing, "HEIGHT", &h.height);
    XmlGetInt(listing, "NUMBER_OF_FRAMES", &h.frames);
    if (h.width < 1 || h.width > limits.maxSide || h.height < 1 || h.height > limits.maxSide)
        return "The Cytoscan header gives a frame of " + std::to_string(h.width) + " x " +
               std::to_string(h.height) + " pixels: no recording has that size.";
    // A frame count below 1 is not refused: it means the raw file decides the count.
    if (h.frames > limits.maxFrames)
        return "The Cytoscan header gives " + std::to_string(h.frames) +
               " frames: more than any recording holds.";
    double m = 0.0;
    if (XmlGetDouble(listing, "MAGNIFICATION", &m)) {
        // A scale of zero or less would divide every measurement by nothing.
        if (!std::isfinite(m) || m <= 0.0)
            return "The Cytoscan header gives a magnification that is no number above 0.";
        h.magnification = m;
    }
    // out is written only when every check passed.
    if (out != nullptr) *out = h;
    return std::nullopt;
}

std::optional<std::string> checkRawFrameCount(const CytoscanHeader& header, uint64_t rawBytes,
                                              const CytoscanLimits& limits) {
    // Only a header without a count is checked, and only with a usable frame size, so the division
    // below never divides by zero.
    if (header.frames >= 1 || header.width < 1 || header.height < 1) return std::nullopt;
    // Two bytes per pixel: a 640 x 480 frame takes 614400 bytes, so 6144000 raw bytes hold 10
    // frames.
    const uint64_t held = rawBytes / 2 / (uint64_t(header.width) * uint64_t(header.height));
    if (held <= uint64_t(limits.maxFrames)) return std::nullopt;
    return "The Cytoscan raw file holds " + std::to_string(held) + " frames of " +
           std::to_string(header.width) + " x " + std::to_string(header.height) +
           " pixels: more than any recording holds.";
}

std::optional<std::string> cytoscanRawProblem(const std::string& headerText, uint64_t rawBytes) {
    std::string listing;
    XmlFlatten(headerText, &listing);
    CytoscanHeader header;
    // A header that does not parse gives no raw-file problem; that is left to the import. Only
    // default limits apply here.
    if (parseCytoscanHeader(listing, &header)) return std::nullopt;
    return rawFileProblem(rawBytes, header.width, header.height, header.frames);
}

std::string cytoscanStem(const std::string& headerPath) {
    std::filesystem::path p(headerPath);
    // A name with no extension comes back unchanged. "dir/rec.hdr" gives "dir/rec", and
    // "dir/rec.x.hdr" gives "dir/rec.x".
    if (!p.has_extension()) return headerPath;
    return p.replace_extension().string();
}
