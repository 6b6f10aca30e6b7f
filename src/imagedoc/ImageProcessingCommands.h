#pragma once
// The pixel commands every image document has, a command family of the document (the video
// document's too, on the frame on screen). Each filter keeps an undo copy, lets ImageProcessing
// work on the ROI (the whole image without one) and logs itself in the notes; the minima and 8
// regions open their picture in a new window. Undo and Redo are one swap of the image with the
// undo image (and of what the step changed beside the pixels). The steps a video document runs
// over its frames instead are PixelStepCommands.

#include "platform/framework/CmdTarget.h"

class ZBasicDoc;

class ImageProcessingCommands : public CCmdTarget {
public:
    explicit ImageProcessingCommands(ZBasicDoc& doc) : m_doc(doc) {}
    ImageProcessingCommands(const ImageProcessingCommands&) = delete;
    ImageProcessingCommands& operator=(const ImageProcessingCommands&) = delete;

    void OnFilterLaplacian();
    void OnFilterCustom();
    void OnFilterBlur();
    // Enabled while the picture on screen is a Bayer mosaic; the command itself is a pixel step
    // (or a sequence's, which runs it over every frame).
    void OnUpdateEditConvertToGrey(CCmdUI* cmd);
    void OnFilterSumModifiedLaplacian();
    void OnEditUndo();
    void OnUpdateEditUndo(CCmdUI* cmd);
    void OnFind8Regions();
    void OnWalkToMinima();
    void OnFindMinimaWindow();
    void OnFindMinimaTolerance();
    DECLARE_MESSAGE_MAP()

private:
    ZBasicDoc& m_doc;
};
