/*
 * Keeps one image's scale set (x and y scale, name, date and the date's text) and mirrors the
 * magnification table as display rows, with the default entry shown as a separate row.
 * OnInitDialog builds the date text, the list and the default row. Adding or removing an entry
 * rebuilds the list and clears the selection to -1, so the handlers that need a selection do
 * nothing until it is set again. SetDate keeps m_date and m_dateText in step.
 */
#include "imagedoc/MagnificationDlg.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "imagedoc/ImagePrint.h"
#include "imagedoc/MagTable.h"
#include "platform/base/CLocale.h"

namespace {

// Current time in whole seconds, used to stamp a set when it is edited or added.
unsigned now() {
    return unsigned(std::time(nullptr));
}

} // namespace

std::string CMagnificationDlg::DateText(unsigned date) {
    // The long form of date and time, as the notes and the printed header write it.
    return printDateTime(std::time_t(date));
}

std::string CMagnificationDlg::Row(double x, double y, const std::string& name, unsigned date) {
    // The date is formatted before the locale scope opens, so only the numbers are written inside
    // it.
    const std::string when = DateText(date);
    const CLocaleScope cLocaleNumbers;
    // The first call, with a null buffer, only measures. The second writes into a string of
    // exactly that length, e.g. "   1.500    2.000 " followed by the name padded to 25 and then
    // the date.
    const int n = std::snprintf(nullptr, 0, "%8.3f %8.3f %-25s %s", x, y, name.c_str(), when.c_str());
    // A negative count from a formatting error gives an empty row instead of a huge allocation.
    std::string row(std::size_t(std::max(n, 0)), '\0');
    std::snprintf(row.data(), row.size() + 1, "%8.3f %8.3f %-25s %s", x, y, name.c_str(), when.c_str());
    return row;
}

void CMagnificationDlg::SetDate(unsigned date) {
    m_date = date;
    m_dateText = DateText(date);
}

void CMagnificationDlg::FillList() {
    m_rows.clear();
    for (const MagEntry& e : GetMags())
        m_rows.push_back(Row(e.magx, e.magy, e.magname, e.magdate));
    // The old index may no longer name the same entry, or any entry.
    m_selected = -1;
}

void CMagnificationDlg::ShowDefault() {
    DefaultMag d;
    LoadDefaultMag(&d.magx, &d.magy, &d.magname, &d.magdate);
    m_defaultRow = Row(d.magx, d.magy, d.magname, d.magdate);
}

bool CMagnificationDlg::OnInitDialog() {
    m_dateText = DateText(m_date);
    FillList();
    ShowDefault();
    return true;
}

// Editing the x scale restamps the date with the current time.
void CMagnificationDlg::OnChangeXScale() {
    SetDate(now());
}

void CMagnificationDlg::OnAdd() {
    // A scale set that no image could use must not enter the table.
    if (std::optional<std::string> problem = validate()) {
        ui().MessageBox(*problem, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The date is stamped first, so the stored entry and the dialog's fields carry the same time.
    SetDate(now());
    AddMag(m_xscale, m_yscale, m_name, m_date);
    FillList();
}

void CMagnificationDlg::OnSelect() {
    if (m_selected < 0) return;
    // The date goes through a local, so m_date and m_dateText change only when GetMag succeeds.
    unsigned date = m_date;
    if (GetMag(m_selected, &m_xscale, &m_yscale, &m_name, &date)) SetDate(date);
}

void CMagnificationDlg::OnSetDefault() {
    if (m_selected < 0) return;
    MagEntry e;
    if (GetMag(m_selected, &e.magx, &e.magy, &e.magname, &e.magdate))
        SaveDefaultMag(e.magx, e.magy, e.magname, e.magdate);
    // The default row is reread even when GetMag failed.
    ShowDefault();
}

void CMagnificationDlg::OnRemove() {
    if (m_selected < 0) return;
    RemoveMag(m_selected);
    FillList();
}

std::optional<std::string> CMagnificationDlg::validate() const {
    // isfinite is needed because every comparison with NaN is false, so NaN would slip past the
    // "<= 0" tests.
    if (!std::isfinite(m_xscale) || !std::isfinite(m_yscale) || m_xscale <= 0 || m_yscale <= 0)
        return "The x and y scales must be numbers above 0.";
    return std::nullopt;
}
