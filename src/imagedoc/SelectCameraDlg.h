/*
 * Holds the camera dialog's state. m_type is the index of the chosen radio button into kTypes,
 * whose order is the button order. validate refuses any index outside that list.
 */
#pragma once
// Dialog 8064 "Select Camera": the camera type as one radio group. The driver accepts
// the choice and keeps the camera it has.

#include <iterator>
#include <optional>
#include <string>

#include "platform/framework/Ui.h"

class CSelectCameraDlg : public DialogData {
public:
    enum { IDD = 8064 };
    static constexpr const char* kTypes[] = {"RS-170  (640x480)",
                                             "RS-170 (512x480) (RS170n.dcf)",
                                             "CCIR (768x576)",
                                             "NTSC VCR (vcr_ntsc.dcf)",
                                             "PAL VCR (vcr_pal.dcf)",
                                             "user defined (user.dcf)",
                                             "CCIR (640x480)",
                                             "PAL composite",
                                             "NTSC composite",
                                             "PAL YC (S video)",
                                             "NTSC YC (S video)",
                                             "USB Mono",
                                             "USB Colour"};
    // Derived from the table, so adding a type widens the accepted range; with 13 types, indices 0
    // through 12 pass.
    static constexpr int kTypeCount = int(std::size(kTypes));
    static constexpr const char* kNote = "Some frame grabbers may require Vantrel to be closed down, then "
                                         "restarted for this to work properly.";

    int m_type = 0; // radio group from 4057

    std::optional<std::string> validate() const override {
        // A negative index, or one equal to kTypeCount such as 13, is refused with this message.
        if (m_type < 0 || m_type >= kTypeCount) return "Choose one of the camera types.";
        return std::nullopt;
    }
};
