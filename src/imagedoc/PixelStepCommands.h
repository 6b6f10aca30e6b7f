#pragma once
// The pixel steps on the one picture an image document shows, a command family of the
// document: the point operations and filters, the simple threshold, brightness and contrast,
// Convert to grey, Subtract image, Remove single dust mark and Duplicate image. A video document
// runs each of them over every frame of its selected range with its own family
// (SequenceCommands) and makes none of these, so no table order decides which runs there.
// Whether Convert to grey is enabled is the shared family's rule (ImageProcessingCommands):
// it asks the picture on screen, the still image or the current frame alike.

#include "platform/framework/CmdTarget.h"

class ZBasicDoc;

class PixelStepCommands : public CCmdTarget {
public:
    explicit PixelStepCommands(ZBasicDoc& doc) : m_doc(doc) {}
    PixelStepCommands(const PixelStepCommands&) = delete;
    PixelStepCommands& operator=(const PixelStepCommands&) = delete;

    void OnEditEqualise();
    void OnFilterLowPass();
    void OnFilterHighPass();
    void OnEditNegative();
    void OnFilterModifiedLaplacian();
    void OnFilterL3();
    void OnFilterU3();
    void OnFilterMlulu();
    void OnFilterMin3x3();
    void OnEditSimpleThreshold();
    void OnEditAdjustBrightness();
    void OnEditConvertToGrey();
    void OnEditSubtractImage();
    void OnRemoveSingleDust();
    void OnEditDuplicateImage();
    DECLARE_MESSAGE_MAP()

private:
    ZBasicDoc& m_doc;
};
