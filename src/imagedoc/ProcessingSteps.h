#pragma once
// What the image document's pixel commands share: the pixels a step may change, the step
// around an operation on the ROI (undo copy, note, flags, views), the stored parameters a
// command asks for again, and the dimension lists Undo keeps beside the pixels.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imagedoc/ImageProcessing.h"
#include "imagedoc/ProcessDlgs.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/framework/Ui.h"

namespace pixelsteps {

using P = ProcessingSettings;
using Neighbourhood = ImageProcessing::Neighbourhood;

// The pixels a command may change; null, and the command does nothing, without them.
CZZimage* pixelsOf(ZBasicDoc& doc);

// The processing parameters as the settings hold them.
ProcessingSettings storedSettings();

// The end of every pixel step: the note with the ROI text, the flags, the views.
void finishStep(ZBasicDoc& doc, const std::string& note);

// The processing step around an operation on the pixels of the ROI.
template <class Op> void processingStep(ZBasicDoc& doc, const std::string& note, Op op) {
    CZZimage* image = pixelsOf(doc);
    if (image == nullptr) return;
    CWaitCursor wait;
    doc.KeepUndoCopy();
    ImageProcessing pixels(*image, doc.m_roi);
    op(pixels);
    finishStep(doc, note);
}

// A 3x3 neighbourhood filter as a processing step, noted by its name.
void neighbourhoodStep(ZBasicDoc& doc, const char* note, Neighbourhood kind);

// A refusal of what the user asked for is shown; true when there was one.
bool refused(const std::optional<std::string>& problem);

// The stored window size, asked for unless a batch runs, and written back; nullopt on Cancel.
std::optional<int32_t> askWindowSize(int P::*member);

// The window filters log themselves with the same words.
void windowFilterStep(ZBasicDoc& doc, bool highPass, int P::*sizeMember);

// A prompt preset with the stored text; whichever button closes it, the text is kept.
std::string promptStored(const char* prompt, std::string P::*member);

// The same, read as the whole number it starts with.
int32_t promptStoredInt(const char* prompt, std::string P::*member);

// The nine dimension lists as their archive holds them, and back (Bin's undo).
std::vector<uint8_t> storeLists(ZBasicDoc& doc);
void loadLists(ZBasicDoc& doc, std::vector<uint8_t> bytes);

} // namespace pixelsteps
