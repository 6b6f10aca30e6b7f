#pragma once
// Dialog 8047 "Magnification": the scale set of one image (x and y scale, name, date) and
// the magnification table beside it, from which the user picks a set, to which the image's
// set is added, and whose entries become the default or are removed. The Qt dialog shows
// these fields and calls the handlers; OK hands the fields to the caller, which calibrates
// the image with them.

#include <optional>
#include <string>
#include <vector>

#include "platform/framework/Ui.h"

class CMagnificationDlg : public DialogData {
public:
    enum { IDD = 8047 };

    // The image's scale set: edits 4426, 4434, 4238 and static 4103.
    double m_xscale = 1.0;
    double m_yscale = 1.0;
    std::string m_name;
    unsigned m_date = 0; // seconds since 1970
    std::string m_dateText;
    // The image's user units, shown after each scale (statics 4431, 4439).
    std::string m_xunits;
    std::string m_yunits;

    // List 4237: one row per table entry, in table order; the selected row or -1.
    std::vector<std::string> m_rows;
    int m_selected = -1;
    // Static 4092: the row of the current default.
    std::string m_defaultRow;

    // Fills the list and the current-default row; the date text from m_date.
    bool OnInitDialog();
    // The x scale was edited: a new scale set, made now.
    void OnChangeXScale();
    // Adds the image's scale set, dated now, to the table.
    void OnAdd();
    // Takes the selected entry into the image's fields.
    void OnSelect();
    // Makes the selected entry the default.
    void OnSetDefault();
    void OnRemove();

    std::optional<std::string> validate() const override;

    // "%8.3f %8.3f %-25s %s", the date in the locale's long date and time.
    static std::string Row(double x, double y, const std::string& name, unsigned date);
    static std::string DateText(unsigned date);

private:
    void FillList();
    void ShowDefault();
    void SetDate(unsigned date);
};
