#pragma once
// The image document's display commands, a command family of the document: the ten palettes,
// grey level 0 as black, the program-wide automatic contrast with its dark and bright levels,
// and the colour weights that imports of colour files use. The pixels never change here.

#include "platform/framework/CmdTarget.h"

class ZBasicDoc;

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
