#pragma once
// Command families of the image document: member targets whose tables stand in the
// document's own (ON_COMMAND_FAMILY). The handlers work on the document they are given and
// leave the logic to the units they call.

#include "platform/framework/CmdTarget.h"

class ZBasicDoc;

// The pixel commands (ZBasicDoc_processing.cpp). Each keeps an undo copy, lets
// ImageProcessing work on the ROI (the whole image without one) and logs itself in the
// notes; the minima and 8 regions open their picture in a new window. Undo and Redo are one
// swap of the image with the undo image (and of what the step changed beside the pixels).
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

// The display commands (ZBasicDoc_display.cpp): the ten palettes, grey level 0 as black, the
// program-wide automatic contrast with its dark and bright levels, and the colour weights
// that imports of colour files use. The pixels never change here.
class ImageDisplayCommands : public CCmdTarget {
public:
    explicit ImageDisplayCommands(ZBasicDoc& doc) : m_doc(doc) {}
    ImageDisplayCommands(const ImageDisplayCommands&) = delete;
    ImageDisplayCommands& operator=(const ImageDisplayCommands&) = delete;

    void OnPaletteCommand(unsigned id);
    void OnUpdatePalette(CCmdUI* cmd);
    void OnNextPalette();
    void OnPreviousPalette();
    void OnZeroAsBlack();
    void OnUpdateZeroAsBlack(CCmdUI* cmd);
    void OnAutoAdjustDisplay();
    void OnUpdateAutoAdjustDisplay(CCmdUI* cmd);
    void OnDisplayLevel(unsigned id);
    void OnUpdateDisplayLevel(CCmdUI* cmd);
    void OnColourWeighting();
    DECLARE_MESSAGE_MAP()

private:
    ZBasicDoc& m_doc;
};

// The commands only a still image has: Bin halves the image, which the frames of a movie
// cannot follow, and Import reads a picture file into it. A document whose image is a frame
// of a movie or of the camera makes none, so they are not on its route: it shows them
// greyed, or routes them to its own.
class StillImageCommands : public CCmdTarget {
public:
    explicit StillImageCommands(ZBasicDoc& doc) : m_doc(doc) {}
    StillImageCommands(const StillImageCommands&) = delete;
    StillImageCommands& operator=(const StillImageCommands&) = delete;

    void OnEditBin();
    void OnFileImport();
    DECLARE_MESSAGE_MAP()

private:
    ZBasicDoc& m_doc;
};
