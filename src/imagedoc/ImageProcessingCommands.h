#pragma once
// The image document's pixel commands, a command family of the document. Each keeps an undo
// copy, lets ImageProcessing work on the ROI (the whole image without one) and logs itself in
// the notes; the minima and 8 regions open their picture in a new window. Undo and Redo are
// one swap of the image with the undo image (and of what the step changed beside the pixels).

#include "platform/framework/CmdTarget.h"

class ZBasicDoc;

class ImageProcessingCommands : public CCmdTarget {
public:
    explicit ImageProcessingCommands(ZBasicDoc& doc) : m_doc(doc) {}
    ImageProcessingCommands(const ImageProcessingCommands&) = delete;
    ImageProcessingCommands& operator=(const ImageProcessingCommands&) = delete;

    void OnEditEqualise();
    void OnFilterLowPass();
    void OnFilterHighPass();
    void OnEditNegative();
    void OnFilterLaplacian();
    void OnFilterCustom();
    void OnFilterBlur();
    void OnFilterModifiedLaplacian();
    void OnFilterSumModifiedLaplacian();
    void OnFilterL3();
    void OnFilterU3();
    void OnFilterMlulu();
    void OnFilterMin3x3();
    void OnEditSimpleThreshold();
    void OnEditAdjustBrightness();
    void OnEditConvertToGrey();
    void OnUpdateEditConvertToGrey(CCmdUI* cmd);
    void OnEditSubtractImage();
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
