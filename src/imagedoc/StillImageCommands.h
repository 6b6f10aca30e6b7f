#pragma once
// The commands only a still image has, a command family of the image document: Bin halves the
// image, which the frames of a movie cannot follow, and Import reads a picture file into it. A
// document whose image is a frame of a movie or of the camera makes none, so they are not on
// its route: it shows them greyed, or routes them to its own.

#include "platform/framework/CmdTarget.h"

class ZBasicDoc;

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
