#pragma once
// Dialog 8025 "Edit Marker": one modeless editor in the program for the label,
// text and box of one marker at a time, kept in the context's modeless windows
// (markerEditorIn), which a chart view reaches. This is the dialog's data and
// behaviour; its window (ui/MarkerEditDlgQt) is made through the factory the
// ui library installs. Without one (model tests) the dialog works on its
// fields alone.

#include <functional>
#include <string>

#include "shell/ModelessWindows.h"
#include "shell/res/commands.h"

class CMarker;
class IMarkerView;
class CEditMarkerDlg;

// The window of the dialog: its controls and its life.
class IEditMarkerWindow {
public:
    virtual ~IEditMarkerWindow() = default;
    // The dialog's fields into the controls; the focus goes to the label with the caret at its end.
    virtual void ShowFields() = 0;
    // The controls into the dialog's fields.
    virtual void TakeFields() = 0;
    // Destroys the window; the dialog forgets it before this returns.
    virtual void DestroyWindow() = 0;
};

class CEditMarkerDlg : public ModelessWindow {
public:
    static constexpr unsigned kDialogId = IDD_EDIT_MARKER;
    enum : int { IDC_LABEL = 4122, IDC_TEXT = 4133, IDC_WIDTH = 4136, IDC_HEIGHT = 4137, IDC_POLE = 4138 };
    static constexpr int kUpdateButton = IDC_MARKER_UPDATE;

    // Makes the window for a new dialog; parent is the view, or null for the main window.
    using WindowFactory = std::function<IEditMarkerWindow*(CEditMarkerDlg& dlg, IMarkerView* parent)>;
    static void SetWindowFactory(WindowFactory factory);

    // The dialog windows hold, or a new one with its window, held there.
    static CEditMarkerDlg& Open(ModelessWindows& windows, IMarkerView* parent);

    CEditMarkerDlg(const CEditMarkerDlg&) = delete;
    CEditMarkerDlg& operator=(const CEditMarkerDlg&) = delete;

    // Attaches marker and view and shows the marker's fields.
    void Load(CMarker* marker, IMarkerView* view);
    // Update (also Enter): takes the controls, applies them to the marker, tells the view.
    void OnUpdate();
    // Escape: the fields back into the controls, the focus to the view; stays open.
    void OnCancel();
    // WM_CLOSE: the Update work, the view told once more, then the window and the
    // dialog go. The dialog object is deleted before this returns.
    void OnClose();
    // The edited marker is being destroyed: forget it and close (nothing applied).
    void MarkerDestroyed(const CMarker* marker);
    // An item of view is being destroyed: forget the view and close.
    void ViewItemDestroyed(const IMarkerView* view);
    // The window went by itself (its owner window was destroyed): the dialog goes too.
    void WindowDestroyed();

    CMarker* m_marker = nullptr;
    IMarkerView* m_view = nullptr;
    std::string m_label;
    std::string m_text;
    int m_height = 0;
    int m_width = 0;
    int m_pole = 0;

private:
    CEditMarkerDlg() = default;
    ~CEditMarkerDlg() override;
    void update();
    // The marker the fields are for; it knows the dialog that edits it.
    void attach(CMarker* marker);

    IEditMarkerWindow* m_window = nullptr;
    bool m_closing = false;
};

// The one Edit Marker dialog of windows, or null.
inline CEditMarkerDlg* markerEditorIn(const ModelessWindows* windows) {
    return modelessWindowIn<CEditMarkerDlg>(windows, ModelessSlot::EditMarker);
}
