#pragma once
// File/Import, a command family of the video document: a movie file becomes the document's
// movie. A document whose movie the camera fills makes none, so Import is not on its route
// and shows greyed there.

#include "platform/framework/CmdTarget.h"

class CDynaCapDoc;

class MovieImportCommands : public CCmdTarget {
public:
    explicit MovieImportCommands(CDynaCapDoc& doc) : m_doc(doc) {}
    MovieImportCommands(const MovieImportCommands&) = delete;
    MovieImportCommands& operator=(const MovieImportCommands&) = delete;

    void OnImportMve();
    DECLARE_MESSAGE_MAP()

private:
    CDynaCapDoc& m_doc;
};
