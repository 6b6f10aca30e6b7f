#pragma once
// Command families of the image document: member targets whose tables stand in the
// document's own (ON_COMMAND_FAMILY). The handlers work on the document they are given and
// leave the logic to the units they call.

#include "platform/framework/CmdTarget.h"

class ZBasicDoc;

// The commands only a still image has: Bin halves the image, which the frames of a movie
// cannot follow. A document whose image is a movie's frame makes none, so they are not on
// its route and show greyed there.
class StillImageCommands : public CCmdTarget {
public:
    explicit StillImageCommands(ZBasicDoc& doc) : m_doc(doc) {}
    StillImageCommands(const StillImageCommands&) = delete;
    StillImageCommands& operator=(const StillImageCommands&) = delete;

    void OnEditBin();
    DECLARE_MESSAGE_MAP()

private:
    ZBasicDoc& m_doc;
};
