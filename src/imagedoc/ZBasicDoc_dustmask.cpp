// The dust mask of the image document: list 8 and its file, the program-wide filter switch,
// the repair of one spot through the ROI, and loading and saving the mask file. The file
// and the repairs are DustMaskLogic's; the document keeps the undo copy, notes and redraws.

#include "imagedoc/ZBasicDoc.h"

#include "imagecore/ZZimage.h"
#include "imagedoc/DustMaskLogic.h"
#include "imagedoc/ZBasicDocSettings.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/UserSettings.h"

namespace {

constexpr unsigned IDS_REMOVE_DUST = 11100;

DustMaskLogic storedMask() {
    DustMaskSettings settings;
    loadSettings(dustMaskSettingsTable(), settings);
    return DustMaskLogic(settings);
}

// The mask file dialogs start in the data folder, at the stored mask's name.
FileDialogSpec maskFileSpec(const CDocument& doc, bool saving) {
    const ICurrentExamination* exam = currentExaminationOf(doc);
    return storedMask().fileDialog(exam != nullptr ? exam->dataFolderPath() : std::string(), saving);
}

void storeMaskPath(const std::string& path) {
    DustMaskSettings values;
    values.filename = path;
    saveSettings(dustMaskSettingsTable(), values);
}

} // namespace

void ZBasicDoc::LoadDustMask() {
    CDimList& mask = List(kDustMaskList);
    if (!mask.IsEmpty()) return;
    if (storedMask().load(mask)) mask.hidden = true;
}

bool ZBasicDoc::SaveDustMaskFile() {
    const DustMaskLogic mask = storedMask();
    const std::optional<std::string> error = mask.save(List(kDustMaskList));
    if (!error) return true;
    if (!m_quiet)
        ui().MessageBox("The dust mask could not be saved to " + mask.path() + ":\n" + *error + ".");
    return false;
}

void ZBasicDoc::ApplyDustMask() {
    CZZimage* image = GetImage();
    if (image == nullptr || !image->hasPixels()) return;
    DustMaskLogic::apply(List(kDustMaskList), *image);
}

void ZBasicDoc::NoteRemoveDust() {
    m_notes += LoadStringText(IDS_REMOVE_DUST);
    EndNoteLine();
    SetModifiedFlag();
}

void ZBasicDoc::RemoveDustMarks() {
    CZZimage* image = GetImage();
    // Without pixels there is nothing to repair and nothing to note.
    if (image != nullptr && image->hasPixels()) {
        CWaitCursor wait;
        KeepUndoCopy();
        ApplyDustMask();
        NoteRemoveDust();
        m_imageNeedsWriting = 1;
    }
    List(kDustMaskList).hidden = true;
    UpdateAllViews(nullptr);
}

void ZBasicDoc::EditDustMask() {
    LoadDustMask();
    List(kDustMaskList).hidden = false;
    SetCurrentListIndex(kDustMaskList);
}

void ZBasicDoc::OnUseDustMask() {
    CZZimage* image = GetImage();
    if (image == nullptr || !image->hasPixels()) return;
    int& useDustMask = userSettingsOf(*this).useDustMask;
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
    saveSettings(dustFilterSwitchTable(), DustFilterSwitch{useDustMask});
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
    cmd->SetCheck(userSettingsOf(*this).useDustMask != 0 ? 1 : 0);
}

void ZBasicDoc::OnRemoveSingleDust() {
    CZZimage* image = GetImage();
    if (image == nullptr || !image->hasPixels()) return;
    CWaitCursor wait;
    KeepUndoCopy();
    DustMaskLogic::repairSpot(*image, m_roi);
    NoteRemoveDust();
    m_imageNeedsWriting = 1;
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnLoadDustMask() {
    const std::optional<std::string> chosen = ui().OpenFile(maskFileSpec(*this, false));
    if (!chosen) return;
    storeMaskPath(*chosen);
    // The user's own choice is read even when the same file was refused before.
    DustMaskLogic::forgetRefusal();
    // Switched on again from off: the mask is loaded into an empty list 8 and applied.
    userSettingsOf(*this).useDustMask = 0;
    OnUseDustMask();
}

void ZBasicDoc::OnSaveDustMask() {
    const std::optional<std::string> chosen = ui().SaveFile(maskFileSpec(*this, true));
    if (!chosen) return;
    // Always the full path: a bare name would be looked for in the working folder, not
    // in the data folder the user chose.
    storeMaskPath(*chosen);
    SaveDustMaskFile();
}
