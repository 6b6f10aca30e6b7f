// The image document's side of the image view's Set region: the pixels along the
// profile's line become white, and the step can be undone and is noted like any other.

#include "imagecore/Kernels_PixelOffsetList.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/framework/Ui.h"

bool ZBasicDoc::SetRegion(const CPixelOffsetList& pixels) {
    CZZimage* image = GetImage();
    if (image == nullptr || !image->hasPixels() || pixels.count <= 0 || pixels.offsets == nullptr)
        return false;
    CWaitCursor wait;
    KeepUndoCopy();
    image->setpixels(&pixels, 255);
    // The line, not the ROI, is what changed: no ROI text.
    m_notes += "set region to 255\r\n";
    m_imageNeedsWriting = 1;
    SetModifiedFlag();
    UpdateAllViews(nullptr);
    return true;
}
