/*
 * Shared helpers for the image document's pixel commands. pixelsOf gates the steps here on an
 * image that has pixels. processingStep keeps an undo copy, runs an operation on the ROI and ends
 * in finishStep. The prompt helpers read one parameter from the stored processing settings, let
 * the user change it and save only that row back. storeLists and loadLists carry the dimension
 * lists through a byte archive so Undo can restore them.
 */
#include "imagedoc/ProcessingSteps.h"

#include <utility>

#include "imagedoc/Formatted.h"
#include "platform/base/Log.h"
#include "platform/framework/Archive.h"
#include "platform/framework/StringTable.h"
#include "shell/InputDlg.h"
#include "shell/VantrelApp.h"

namespace pixelsteps {

namespace {

// String-table id of the window filters' note format, which receives the window size twice.
constexpr unsigned IDS_WINDOW_FILTER_NOTE = 11034;

} // namespace

CZZimage* pixelsOf(ZBasicDoc& doc) {
    CZZimage* image = doc.GetImage();
    return image != nullptr && image->hasPixels() ? image : nullptr;
}

ProcessingSettings storedSettings() {
    ProcessingSettings s;
    loadSettings(processingSettingsTable(), s);
    return s;
}

// The note is appended and its line ended, the pixels are marked for writing and the document is
// marked modified, then every view redraws from the changed image.
void finishStep(ZBasicDoc& doc, const std::string& note) {
    doc.m_notes += note;
    doc.EndNoteLine();
    doc.m_imageNeedsWriting = 1;
    doc.SetModifiedFlag();
    doc.UpdateAllViews(nullptr);
}

void neighbourhoodStep(ZBasicDoc& doc, const char* note, Neighbourhood kind) {
    processingStep(doc, note, [kind](ImageProcessing& pixels) { pixels.filter(kind); });
}

bool refused(const std::optional<std::string>& problem) {
    if (!problem) return false;
    ui().MessageBox(*problem, MB_OK | MB_ICONEXCLAMATION);
    return true;
}

std::optional<int32_t> askWindowSize(int P::*member) {
    ProcessingSettings s = storedSettings();
    int32_t size = s.*member;
    // In a batch no dialog opens; the stored size is used and saved back unchanged.
    if (!theBatchMode) {
        CFilterWindowDlg dlg;
        dlg.m_size = size;
        // Cancel returns before anything is saved, so the stored size stays as it was.
        if (ui().DoModal(dlg) != IDOK) return std::nullopt;
        size = dlg.m_size;
    }
    s.*member = size;
    saveSettingRows(processingSettingsTable(), s, {member});
    return size;
}

void windowFilterStep(ZBasicDoc& doc, bool highPass, int P::*sizeMember) {
    // Checked before asking, so a document without pixels opens no dialog.
    if (pixelsOf(doc) == nullptr) return;
    const std::optional<int32_t> size = askWindowSize(sizeMember);
    if (!size) return;
    // processingStep keeps the undo copy before the lambda runs, so m_undoImage holds the
    // unfiltered pixels when windowFilter receives it.
    processingStep(
        doc, formatted(LoadStringText(IDS_WINDOW_FILTER_NOTE).c_str(), *size, *size),
        [&](ImageProcessing& pixels) { pixels.windowFilter(highPass, *size, doc.m_undoImage.get()); });
}

std::string promptStored(const char* prompt, std::string P::*member) {
    ProcessingSettings s = storedSettings();
    CInputDlg dlg;
    dlg.m_prompt = prompt;
    dlg.m_value = s.*member;
    dlg.DoModal();
    s.*member = dlg.m_value;
    saveSettingRows(processingSettingsTable(), s, {member});
    return dlg.m_value;
}

int32_t promptStoredInt(const char* prompt, std::string P::*member) {
    return ImageProcessing::leadingInt(promptStored(prompt, member));
}

std::vector<uint8_t> storeLists(ZBasicDoc& doc) {
    CMemStream bytes;
    CArchive ar(bytes, CArchive::store);
    for (int32_t i = 0; i < ZBasicDoc::kListCount; ++i)
        doc.List(i).Serialize(ar);
    // The archive is closed before takeBytes so that everything it buffered is in the stream.
    ar.Close();
    return bytes.takeBytes();
}

void loadLists(ZBasicDoc& doc, std::vector<uint8_t> bytes) {
    CMemStream in(std::move(bytes));
    CArchive ar(in, CArchive::load);
    try {
        // The lists are read in the same index order storeLists wrote them. A failure stops the
        // loop and is only logged.
        for (int32_t i = 0; i < ZBasicDoc::kListCount; ++i)
            doc.List(i).Serialize(ar);
    } catch (const CArchiveException& e) {
        // The bytes are the document's own; a failure here is a fault worth a log line.
        LogPrintf("undo of the dimension lists failed: %s\n", e.what());
    }
}

} // namespace pixelsteps
