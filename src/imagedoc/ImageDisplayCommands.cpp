// The image document's display commands: the ten palettes, grey level 0 as black, the
// program-wide automatic contrast with its dark and bright display levels, and the colour
// weights that imports of colour files use. The pixels never change here.

#include "imagedoc/ImageDisplayCommands.h"

#include <array>

#include "imagecore/DisplayPalettes.h"
#include "imagedoc/RgbWeightingDlg.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/Ui.h"
#include "shell/DisplaySettings.h"
#include "shell/Neighbours.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"

namespace {

// The menu's palette commands, in palette order.
constexpr std::array<unsigned, kDisplayPalettes> kPaletteCommands = {
    ID_PALETTE_GREYLEVEL, ID_PALETTE_COLOUR,      ID_PALETTE_RED,      ID_PALETTE_GREEN,
    ID_PALETTE_BLUE,      ID_PALETTE_MULTICOLOUR, ID_PALETTE_CONTOUR2, ID_PALETTE_CONTOUR4,
    ID_PALETTE_CONTOUR8,  ID_PALETTE_CONTOUR16};

// Finds the palette index of a command by its position in kPaletteCommands, so
// ID_PALETTE_CONTOUR4, the eighth entry, gives 7; any id not in the table gives -1, which callers
// take as no palette.
int32_t paletteOf(unsigned id) {
    for (size_t i = 0; i < kPaletteCommands.size(); ++i)
        if (kPaletteCommands[i] == id) return int32_t(i);
    return -1;
}

// The stretch keeps 1 <= dark, dark + 10 <= bright and bright <= 255; each step moves one
// level by 1 and does nothing where it would break that. True when a level moved.
bool stepDisplayLevel(unsigned id, int& dark, int& bright) {
    // With dark 20 and bright 30 the gap is exactly 10, so brightness down and darkness up both
    // refuse; brightness up to 31 then makes room for one step of either.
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

// Each palette gets a range of one id so that all ten share OnPaletteCommand, which receives the
// id and looks up its index. Next and Previous palette have no update handler here, so nothing
// greys or checks them. Any id inside the display-level range other than the four level commands
// falls to the default of stepDisplayLevel and changes nothing.
BEGIN_MESSAGE_MAP(ImageDisplayCommands, CCmdTarget)
ON_COMMAND_RANGE(ID_PALETTE_GREYLEVEL, ID_PALETTE_GREYLEVEL, OnPaletteCommand)
ON_UPDATE_COMMAND_UI(ID_PALETTE_GREYLEVEL, OnUpdatePalette)
ON_COMMAND_RANGE(ID_PALETTE_COLOUR, ID_PALETTE_COLOUR, OnPaletteCommand)
ON_UPDATE_COMMAND_UI(ID_PALETTE_COLOUR, OnUpdatePalette)
ON_COMMAND_RANGE(ID_PALETTE_RED, ID_PALETTE_RED, OnPaletteCommand)
ON_UPDATE_COMMAND_UI(ID_PALETTE_RED, OnUpdatePalette)
ON_COMMAND_RANGE(ID_PALETTE_GREEN, ID_PALETTE_GREEN, OnPaletteCommand)
ON_UPDATE_COMMAND_UI(ID_PALETTE_GREEN, OnUpdatePalette)
ON_COMMAND_RANGE(ID_PALETTE_BLUE, ID_PALETTE_BLUE, OnPaletteCommand)
ON_UPDATE_COMMAND_UI(ID_PALETTE_BLUE, OnUpdatePalette)
ON_COMMAND_RANGE(ID_PALETTE_MULTICOLOUR, ID_PALETTE_MULTICOLOUR, OnPaletteCommand)
ON_UPDATE_COMMAND_UI(ID_PALETTE_MULTICOLOUR, OnUpdatePalette)
ON_COMMAND_RANGE(ID_PALETTE_CONTOUR2, ID_PALETTE_CONTOUR2, OnPaletteCommand)
ON_UPDATE_COMMAND_UI(ID_PALETTE_CONTOUR2, OnUpdatePalette)
ON_COMMAND_RANGE(ID_PALETTE_CONTOUR4, ID_PALETTE_CONTOUR4, OnPaletteCommand)
ON_UPDATE_COMMAND_UI(ID_PALETTE_CONTOUR4, OnUpdatePalette)
ON_COMMAND_RANGE(ID_PALETTE_CONTOUR8, ID_PALETTE_CONTOUR8, OnPaletteCommand)
ON_UPDATE_COMMAND_UI(ID_PALETTE_CONTOUR8, OnUpdatePalette)
ON_COMMAND_RANGE(ID_PALETTE_CONTOUR16, ID_PALETTE_CONTOUR16, OnPaletteCommand)
ON_UPDATE_COMMAND_UI(ID_PALETTE_CONTOUR16, OnUpdatePalette)
ON_COMMAND(ID_NEXT_PALETTE, OnNextPalette)
ON_COMMAND(ID_PREVIOUS_PALETTE, OnPreviousPalette)
ON_COMMAND(ID_PALETTE_ZERO_BLACK, OnZeroAsBlack)
ON_UPDATE_COMMAND_UI(ID_PALETTE_ZERO_BLACK, OnUpdateZeroAsBlack)
ON_COMMAND(ID_VIEW_AUTO_ADJUST, OnAutoAdjustDisplay)
ON_UPDATE_COMMAND_UI(ID_VIEW_AUTO_ADJUST, OnUpdateAutoAdjustDisplay)
ON_COMMAND_RANGE(ID_DISPLAY_BRIGHTNESS_UP, ID_DISPLAY_DARKNESS_DOWN, OnDisplayLevel)
ON_UPDATE_COMMAND_UI_RANGE(ID_DISPLAY_BRIGHTNESS_UP, ID_DISPLAY_DARKNESS_DOWN, OnUpdateDisplayLevel)
ON_COMMAND(ID_SETTINGS_COLOUR_WEIGHTING, OnColourWeighting)
END_MESSAGE_MAP()

void ImageDisplayCommands::OnPaletteCommand(unsigned id) {
    // An unknown id is dropped here rather than passed on as palette -1.
    const int32_t index = paletteOf(id);
    if (index >= 0) m_doc.SetPalette(index);
}

void ImageDisplayCommands::OnUpdatePalette(CCmdUI* cmd) {
    // The check follows the document's m_paletteIndex, while Next and Previous step from the
    // image's own paletteIndex().
    cmd->SetCheck(paletteOf(cmd->m_nID) == m_doc.m_paletteIndex ? 1 : 0);
}

void ImageDisplayCommands::OnNextPalette() {
    // No wrap or bound is applied here: from palette 9 this asks SetPalette for 10, and Previous
    // from 0 asks for -1, so the range is left to SetPalette.
    if (CZZimage* image = m_doc.GetImage()) m_doc.SetPalette(image->paletteIndex() + 1);
}

void ImageDisplayCommands::OnPreviousPalette() {
    if (CZZimage* image = m_doc.GetImage()) m_doc.SetPalette(image->paletteIndex() - 1);
}

void ImageDisplayCommands::OnZeroAsBlack() {
    // The flag flips and the document is marked modified even without an image; only the image's
    // display colours need one.
    m_doc.m_zeroAsBlack = m_doc.m_zeroAsBlack ? 0 : 1;
    if (CZZimage* image = m_doc.GetImage())
        image->setzeroblack(m_doc.m_zeroAsBlack, displayOf(m_doc).displayContrast);
    m_doc.SetModifiedFlag();
    m_doc.UpdateAllViews(nullptr);
}

void ImageDisplayCommands::OnUpdateZeroAsBlack(CCmdUI* cmd) {
    cmd->SetCheck(m_doc.m_zeroAsBlack ? 1 : 0);
}

void ImageDisplayCommands::OnAutoAdjustDisplay() {
    CZZimage* image = m_doc.GetImage();
    // Without an image the switch is not flipped at all, unlike zero as black, and the document is
    // not marked modified.
    if (image == nullptr) return;
    DisplayContrast& contrast = displayOf(m_doc).displayContrast;
    contrast.autoContrast = !contrast.autoContrast;
    // The switch lives in the display settings rather than in the document, but only this
    // document's lookup table is rebuilt and only its views are redrawn.
    image->refreshlut(contrast);
    m_doc.UpdateAllViews(nullptr);
}

void ImageDisplayCommands::OnUpdateAutoAdjustDisplay(CCmdUI* cmd) {
    // Without an image the check state is left as it was, not cleared.
    if (m_doc.GetImage() != nullptr) cmd->SetCheck(displayOf(m_doc).displayContrast.autoContrast ? 1 : 0);
}

void ImageDisplayCommands::OnDisplayLevel(unsigned id) {
    CZZimage* image = m_doc.GetImage();
    if (image == nullptr) return;
    DisplayContrast& contrast = displayOf(m_doc).displayContrast;
    // The levels are edited in place in the display settings. When a step is refused at a limit,
    // the table is not rebuilt and nothing is redrawn.
    if (!stepDisplayLevel(id, contrast.limits.adjustpaldark, contrast.limits.adjustpallight)) return;
    image->refreshlut(contrast);
    m_doc.UpdateAllViews(nullptr);
}

void ImageDisplayCommands::OnUpdateDisplayLevel(CCmdUI* cmd) {
    // The levels act only where the stretch is shown: grey pixels through palette 0.
    const CZZimage* image = m_doc.GetImage();
    // The item stays enabled at a limit: a step that would break the stretch's rule is refused
    // only in OnDisplayLevel.
    cmd->Enable(image != nullptr && displayOf(m_doc).displayContrast.autoContrast &&
                image->colourMode() == ZZ_GREY && image->paletteIndex() == 0);
}

void ImageDisplayCommands::OnColourWeighting() {
    DisplaySettings& display = displayOf(m_doc);
    ISettingsStore* settings = settingsStoreOf(m_doc);
    ColourWeights& weights = display.colourWeights;
    // The stored weights are loaded before the dialog opens, so it starts from them, and they stay
    // in the display settings even if the user cancels. Without a store the in-memory weights are
    // shown and kept in memory only.
    if (settings != nullptr) settings->LoadColourWeights(weights);
    CRgbWeightingDlg dlg;
    dlg.m_red = weights.red;
    dlg.m_green = weights.green;
    dlg.m_blue = weights.blue;
    if (ui().DoModal(dlg) != IDOK) return;
    // The weights change only on OK and are written back only when a store exists.
    weights = ColourWeights{dlg.m_red, dlg.m_green, dlg.m_blue};
    if (settings != nullptr) settings->SaveColourWeights(weights);
}
