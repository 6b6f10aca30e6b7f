#pragma once
// Chart markers: labelled time marks kept by a chart document beside its traces
// and stored in its file. An image marker is bound to an image file: making one
// asks the program's main window to freeze and save the live image under that
// name, selecting it later asks the main window to load that image. Both go out
// as the window messages "WM_FREEZE_SAVE" and "WM_AUTO_LOAD" to "VANTREL".

#include <cstdint>
#include <string>

#include "platform/framework/Collections.h"
#include "platform/framework/Geometry.h"

class CArchive;
class CAtomMessagePoster;
class CEditMarkerDlg;
class CMarkerCanvas;
class CMarkerItem;
class IMarkerView;

class CMarker : public CObject {
    DECLARE_SERIAL(CMarker)
public:
    static constexpr uint16_t kRecordVersion = 1;

    CMarker() = default;
    // Tells the marker editor when it is editing this marker.
    ~CMarker() override;
    CMarker(const CMarker&) = delete;
    CMarker& operator=(const CMarker&) = delete;

    // u16 version, u16 kind, f64 x, u16 width, u16 height, u16 pole, label, text.
    void Serialize(CArchive& ar) override;

    // A new marker of the same class with every field copied; posts nothing.
    virtual CMarker* Clone() const;
    // A new, unselected item for this marker in that view.
    virtual CMarkerItem* MakeItem(IMarkerView* view);
    // Nothing for a plain marker.
    virtual void Activate() {}

    // label := text; a label that is not empty sets the width to its length in characters.
    void SetLabel(const std::string& text);
    // x, width, height, pole, kind, text and label.
    void CopyFrom(const CMarker& other);
    // Exactly equal x, equal width, height, pole and kind, texts equal case-sensitively.
    bool IsEqual(const CMarker& other) const;
    // The box with its top-left corner at (x, y), its pole below and the label in it.
    void Draw(CMarkerCanvas& dc, int32_t x, int32_t y) const;
    // Loads this marker into the Edit Marker dialog of the view's program, making the
    // dialog when there is none; false (nothing opened) for a view of no program.
    bool Edit(IMarkerView* view);
    // The fields of the dialog that edits this marker into it; false when none does.
    bool ApplyEditor();

    // ---- fields, in order
    int32_t kind = 0; // stored as 16 bits
    std::string text;
    std::string label;
    double x = -1.0;    // seconds on the chart's time axis
    int32_t width = 2;  // box width in characters, stored as u16
    int32_t height = 1; // box height in lines, stored as u16
    int32_t pole = 3;   // pole length in lines, stored as u16

protected:
    void copyFields(const CMarker& from);

private:
    friend class CEditMarkerDlg;
    // The Edit Marker dialog while it edits this marker: the dialog sets and clears it.
    CEditMarkerDlg* m_editor = nullptr;
};

class CImageMarker : public CMarker {
    DECLARE_SERIAL(CImageMarker)
public:
    CImageMarker() = default;
    // Asks the main window to freeze and save the live image under path; when
    // the window is there the marker takes the name and the text
    // "filename=" + path + "\r\n", otherwise both stay empty.
    explicit CImageMarker(const std::string& path);
    // Releases the message text held for the receiver.
    ~CImageMarker() override;

    // The marker record, then u16 version 1 and the name.
    void Serialize(CArchive& ar) override;
    CMarker* Clone() const override;
    CMarkerItem* MakeItem(IMarkerView* view) override;
    // Asks the main window to load the image.
    void Activate() override;

    std::string name; // path of the image
};

class CMarkerList : public CObList {
    DECLARE_SERIAL(CMarkerList)
public:
    CMarkerList() : CObList(10) {}
    // Deletes its markers.
    ~CMarkerList() override;

    // Stored as the object-list form; loading takes the markers (CMarker or derived),
    // refuses any other class and leaves out null objects. The list owns them.
    void Serialize(CArchive& ar) override;

    CMarker* MarkerAt(POSITION pos) const { return static_cast<CMarker*>(GetAt(pos)); }
    void DeleteAll();
    void ShiftPositions(double dx);
    // Clones of the markers with from <= x < to, in list order, stored in the
    // list form (count, then the markers); with rebase the clones are shifted by -from first.
    void SerializeRange(CArchive& ar, double from, double to, bool rebase) const;
    // Moves every marker of other that has no equal one here to this list's end;
    // the others stay in other. True when at least one moved.
    bool Merge(CMarkerList& other);

private:
    void dropNulls();
};

// The window messages of image markers and the one text they hold for the receiver.
namespace markermsg {
inline constexpr const char* kMainWindowClass = "VANTREL";
inline constexpr const char* kFreezeSave = "WM_FREEZE_SAVE";
inline constexpr const char* kAutoLoad = "WM_AUTO_LOAD";
// The program-wide slot of the text an image marker posted last (the Windows
// program's one global atom); empty when none is held.
const CAtomMessagePoster& heldAtoms();
// Empties the slot, as at start.
void releaseHeldAtoms();
} // namespace markermsg
