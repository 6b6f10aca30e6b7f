// The image document's display commands: the ten palettes, grey level 0 as black, the
// program-wide automatic contrast with its dark and bright display levels, and the colour
// weights that imports of colour files use. The pixels never change here.

#include <array>

#include "imagecore/DisplayPalettes.h"
#include "imagecore/ImageSettings.h"
#include "imagedoc/RgbWeightingDlg.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/Ui.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"

namespace {

// The menu's palette commands, in palette order.
constexpr std::array<unsigned, kDisplayPalettes> kPaletteCommands = {
    ID_PALETTE_GREYLEVEL, ID_PALETTE_COLOUR,      ID_PALETTE_RED,      ID_PALETTE_GREEN,
    ID_PALETTE_BLUE,      ID_PALETTE_MULTICOLOUR, ID_PALETTE_CONTOUR2, ID_PALETTE_CONTOUR4,
    ID_PALETTE_CONTOUR8,  ID_PALETTE_CONTOUR16};

int32_t paletteOf(unsigned id) {
    for (size_t i = 0; i < kPaletteCommands.size(); ++i)
        if (kPaletteCommands[i] == id) return int32_t(i);
    return -1;
}

// The stretch keeps 1 <= dark, dark + 10 <= bright and bright <= 255; each step moves one
// level by 1 and does nothing where it would break that. True when a level moved.
bool stepDisplayLevel(unsigned id, int& dark, int& bright) {
    switch (id) {
    case ID_DISPLAY_BRIGHTNESS_UP:
        if (bright >= 255) return false;
        ++bright;
        return true;
    case ID_DISPLAY_BRIGHTNESS_DOWN:
        if (bright <= dark + 10) return false;
        --bright;
        return true;
    case ID_DISPLAY_DARKNESS_UP:
        if (bright <= dark + 10) return false;
        ++dark;
        return true;
    case ID_DISPLAY_DARKNESS_DOWN:
        if (dark <= 1) return false;
        --dark;
        return true;
    default:
        return false;
    }
}

} // namespace

void ZBasicDoc::SetPalette(int32_t index) {
    // The image takes -1 for "as it is", so the step below palette 0 wraps here.
    if (index < 0) index = kDisplayPalettes - 1;
    if (index >= kDisplayPalettes) index = 0;
    if (CZZimage* image = GetImage()) m_paletteIndex = image->setpalette(index);
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnPaletteCommand(unsigned id) {
    const int32_t index = paletteOf(id);
    if (index >= 0) SetPalette(index);
}

void ZBasicDoc::OnUpdatePalette(CCmdUI* cmd) {
    cmd->SetCheck(paletteOf(cmd->m_nID) == m_paletteIndex ? 1 : 0);
}

void ZBasicDoc::OnNextPalette() {
    if (CZZimage* image = GetImage()) SetPalette(image->paletteIndex() + 1);
}

void ZBasicDoc::OnPreviousPalette() {
    if (CZZimage* image = GetImage()) SetPalette(image->paletteIndex() - 1);
}

void ZBasicDoc::OnZeroAsBlack() {
    m_zeroAsBlack = m_zeroAsBlack ? 0 : 1;
    if (CZZimage* image = GetImage()) image->setzeroblack(m_zeroAsBlack);
    SetModifiedFlag();
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnUpdateZeroAsBlack(CCmdUI* cmd) {
    cmd->SetCheck(m_zeroAsBlack ? 1 : 0);
}

void ZBasicDoc::OnAutoAdjustDisplay() {
    CZZimage* image = GetImage();
    if (image == nullptr) return;
    AutoContrastOn = AutoContrastOn ? 0 : 1;
    image->refreshlut();
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnUpdateAutoAdjustDisplay(CCmdUI* cmd) {
    if (GetImage() != nullptr) cmd->SetCheck(AutoContrastOn ? 1 : 0);
}

void ZBasicDoc::OnDisplayLevel(unsigned id) {
    CZZimage* image = GetImage();
    if (image == nullptr) return;
    if (!stepDisplayLevel(id, adjustpaldark, adjustpallight)) return;
    image->refreshlut();
    UpdateAllViews(nullptr);
}

void ZBasicDoc::OnUpdateDisplayLevel(CCmdUI* cmd) {
    // The levels act only where the stretch is shown: grey pixels through palette 0.
    const CZZimage* image = GetImage();
    cmd->Enable(image != nullptr && AutoContrastOn && image->colourMode() == ZZ_GREY &&
                image->paletteIndex() == 0);
}

void ZBasicDoc::OnColourWeighting() {
    CVantrelApp* app = vantrelApp();
    if (app) app->LoadColourWeights();
    CRgbWeightingDlg dlg;
    dlg.m_red = theColourWeights.red;
    dlg.m_green = theColourWeights.green;
    dlg.m_blue = theColourWeights.blue;
    if (ui().DoModal(dlg) != IDOK) return;
    theColourWeights = ColourWeights{dlg.m_red, dlg.m_green, dlg.m_blue};
    if (app) app->SaveColourWeights();
}
