// The commands only a still image has: Bin, whose undo gives back the calibration and the
// dimensions with the full-size pixels, and Import.

#include "imagedoc/StillImageCommands.h"

#include <cstdint>
#include <memory>

#include "imagedoc/ProcessingSteps.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/Ui.h"
#include "shell/DisplaySettings.h"
#include "shell/res/commands.h"

using namespace pixelsteps;

BEGIN_MESSAGE_MAP(StillImageCommands, CCmdTarget)
ON_COMMAND(ID_EDIT_BIN, OnEditBin)
ON_COMMAND(ID_FILE_IMPORT, OnFileImport)
END_MESSAGE_MAP()

void StillImageCommands::OnEditBin() {
    CZZimage* image = pixelsOf(m_doc);
    if (image == nullptr) return;
    CWaitCursor wait;
    m_doc.KeepUndoCopy();
    if (!m_doc.m_undoImage || !m_doc.m_undoImage->hasPixels()) return;
    // Undo must give back the calibration and the dimensions with the full-size pixels.
    m_doc.m_undoOverlays.held = true;
    m_doc.m_undoOverlays.magx = m_doc.magx;
    m_doc.m_undoOverlays.magy = m_doc.magy;
    m_doc.m_undoOverlays.lists = storeLists(m_doc);
    image->binfrom(m_doc.m_undoImage.get());
    image->setpalette(-1, displayOf(m_doc).displayContrast);
    m_doc.m_notes += "binned\r\n";
    m_doc.magx *= 2;
    m_doc.magy *= 2;
    for (int32_t i = 0; i < ZBasicDoc::kListCount; ++i)
        m_doc.List(i).ScaleAll(1, 2);
    m_doc.m_imageNeedsWriting = 1;
    m_doc.SetModifiedFlag();
    m_doc.UpdateAllViews(nullptr);
}

void StillImageCommands::OnFileImport() {
    m_doc.OnFileImport();
}
