#pragma once
// The dust mask: rectangles in frame coordinates (list 8 of an image document) kept in a
// file of their own, the list's archive, and the repair of the pixels under them. The
// document decides when, keeps the undo copy, notes, flags and redraws.

#include <optional>
#include <string>

#include "imagedoc/ZBasicDocSettings.h"
#include "platform/framework/Geometry.h"
#include "platform/framework/Ui.h"

class CDimList;
class CZZimage;

class DustMaskLogic {
public:
    explicit DustMaskLogic(DustMaskSettings settings) : m_settings(std::move(settings)) {}

    // The mask file as a local path (a bare name lies in the working folder).
    std::string path() const;
    // Reads the file into mask; false, with a log line and mask left empty, when the file
    // is missing, not a regular file, too large or damaged. A file refused once is not
    // read again (nor logged) until it changes: a picture loads on every video frame.
    bool load(CDimList& mask) const;
    // The next load reads the file whatever became of it before (the user chose it).
    static void forgetRefusal();
    // Writes mask to the file, which is replaced only once the new one is complete; the
    // reason, logged, when it cannot be written.
    std::optional<std::string> save(CDimList& mask) const;
    // The mask file dialogs start in dataFolder, at the stored file's name.
    FileDialogSpec fileDialog(const std::string& dataFolder, bool saving) const;

    // Repairs the inside of every rectangle of mask, the part of it that lies on the image.
    static void apply(const CDimList& mask, CZZimage& image);
    // Repairs one spot: rect of image (the whole image when empty) from its border.
    static void repairSpot(CZZimage& image, CRect rect);

private:
    DustMaskSettings m_settings;
};
