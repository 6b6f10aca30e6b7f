// The dust-mask commands of the image document: the program-wide filter switch, the
// repair of one spot through the ROI, and loading and saving the mask file.

#include "imagedoc/ZBasicDoc.h"

#include "imagecore/ZZchildimage.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/base/PathHelpers.h"
#include "platform/base/RegularFile.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/Ui.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/VantrelApp.h"

namespace {

constexpr const char* kMaskFilter = "Dustmask (*.dm)|*.dm||";

// The mask file dialogs start in the data folder, at the stored mask's name.
FileDialogSpec maskFileSpec(bool saving) {
    DustMaskSettings stored;
    loadSettings(dustMaskSettingsTable(), stored);
    std::string name;
    GetNameAfterLast(LocalPathFrom(stored.filename), name);
    std::string root;
    if (const CVantrelApp* app = vantrelApp()) root = app->dataFolder;
    if (!root.empty() && root.back() != '/') root += '/';
    FileDialogSpec spec;
    spec.filter = kMaskFilter;
    spec.defaultExt = "dm";
    spec.initialPath = root + name;
    spec.overwritePrompt = saving;
    return spec;
}

void storeMaskPath(const std::string& path) {
    DustMaskSettings values;
    values.filename = path;
    saveSettings(dustMaskSettingsTable(), values);
}

} // namespace

void ZBasicDoc::OnUseDustMask() {
    CZZimage* image = GetImage();
    if (image == nullptr || !image->hasPixels()) return;
    const bool switchingOff = useDustMask != 0;
    // Without the filter the pixels come again from the image file, which drops every
    // change made to them since: the user decides.
    const bool reload = switchingOff && !m_imagePath.empty();
    if (reload && m_imageNeedsWriting != 0 &&
        ui().MessageBox("Switching the dust filter off loads the image again from its file: the changes "
                        "made to the pixels since it was saved are lost.\nSwitch the filter off?",
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    useDustMask = switchingOff ? 0 : 1;
    saveSettings(dustFilterSwitchTable(), DustFilterSwitch{int(useDustMask)});
    if (!switchingOff) {
        LoadDustMask();
        ApplyDustMask();
    } else if (reload) {
        std::string file = m_imagePath;
        for (const std::string& c : ImageCandidates(GetPathName()))
            if (IsRegularFile(c)) {
                file = c;
                break;
            }
        LoadImage(file, nullptr);
    }
    List(kDustMaskList).hidden = true;
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnUpdateUseDustMask(CCmdUI* cmd) {
    cmd->SetCheck(useDustMask != 0 ? 1 : 0);
}

void ZBasicDoc::OnRemoveSingleDust() {
    CZZimage* image = GetImage();
    if (image == nullptr || !image->hasPixels()) return;
    CWaitCursor wait;
    KeepUndoCopy();
    // An empty ROI gives the whole image, repaired from its border rows and columns.
    image->childROI(m_roi)->removedust(CRect());
    NoteRemoveDust();
    m_imageNeedsWriting = 1;
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnLoadDustMask() {
    const std::optional<std::string> chosen = ui().OpenFile(maskFileSpec(false));
    if (!chosen) return;
    storeMaskPath(*chosen);
    // Switched on again from off: the mask is loaded into an empty list 8 and applied.
    useDustMask = 0;
    OnUseDustMask();
}

void ZBasicDoc::OnSaveDustMask() {
    const std::optional<std::string> chosen = ui().SaveFile(maskFileSpec(true));
    if (!chosen) return;
    // Always the full path: a bare name would be looked for in the working folder, not
    // in the data folder the user chose.
    storeMaskPath(*chosen);
    SaveDustMaskFile();
}
