/*
 * Runs the Level dialog for the simple threshold, and applies the chosen level to an image's ROI
 * through ImageProcessing::threshold.
 */
#include "imagedoc/SimpleThreshold.h"

#include <utility>

#include "imagecore/ZZimage.h"
#include "imagedoc/ImageProcessing.h"
#include "imagedoc/ProcessDlgs.h"
#include "platform/framework/Ui.h"

std::optional<SimpleThresholdParameters> askSimpleThreshold(CZZimage& shown, const DisplayContrast& contrast,
                                                            const SimpleThresholdParameters& params,
                                                            int32_t palette, std::function<void()> redraw) {
    CLevelDlg dlg;
    dlg.m_level = params.level;
    // The slider's range matches the 0-255 grey levels a level may take.
    dlg.m_maximum = 255;
    dlg.m_image = &shown;
    dlg.m_contrast = contrast;
    dlg.m_redraw = std::move(redraw);
    dlg.Init();
    const bool accepted = ui().DoModal(dlg) == IDOK;
    // A palette index the image already has would change nothing: rebuild the colours then.
    if (shown.paletteIndex() != palette)
        shown.setpalette(palette, contrast);
    else
        shown.setpalette(-1, contrast);
    // The palette is restored before this check, so Cancel also ends the preview.
    if (!accepted) return std::nullopt;
    // Built from params, so the caller gets a complete set carrying the new level.
    SimpleThresholdParameters chosen = params;
    chosen.level = dlg.m_level;
    return chosen;
}

void applySimpleThreshold(ImageProcessing& pixels, const SimpleThresholdParameters& params) {
    pixels.threshold(params.level);
}
