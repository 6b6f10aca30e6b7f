/*
 * Holds the single Edit Marker dialog's state and links it to one marker, one view and, when a
 * factory is installed, one window. Open returns the dialog already held in the modeless windows,
 * or makes one that takes the slot and gets its window from the factory. Load attaches a marker
 * and copies its fields; update reads the controls back, applies them to the marker and tells the
 * view. The marker and the dialog point at each other through attach, so the destruction of either
 * can reach the other. OnClose and WindowDestroyed are where the dialog deletes itself.
 */
#include "charts/ChartMarkerEditor.h"

#include "charts/ChartMarker.h"
#include "charts/ChartMarkerItem.h"

namespace {
CEditMarkerDlg::WindowFactory& windowFactory() {
    // A function-local static, so the factory exists from the first call on, whichever caller
    // comes first.
    static CEditMarkerDlg::WindowFactory factory;
    return factory;
}
} // namespace

void CEditMarkerDlg::SetWindowFactory(WindowFactory factory) {
    windowFactory() = std::move(factory);
}

CEditMarkerDlg& CEditMarkerDlg::Open(ModelessWindows& windows, IMarkerView* parent) {
    if (CEditMarkerDlg* open = markerEditorIn(&windows)) return *open;
    auto* dlg = new CEditMarkerDlg;
    dlg->holdSlot(windows, ModelessSlot::EditMarker);
    // Without an installed factory m_window stays null and the dialog works on its fields alone;
    // every window call below checks for that.
    if (windowFactory()) dlg->m_window = windowFactory()(*dlg, parent);
    return *dlg;
}

CEditMarkerDlg::~CEditMarkerDlg() {
    attach(nullptr);
}

void CEditMarkerDlg::attach(CMarker* marker) {
    // The old marker's back pointer is cleared only while it still names this dialog, so a marker
    // already re-linked elsewhere keeps its link.
    if (m_marker != nullptr && m_marker->m_editor == this) m_marker->m_editor = nullptr;
    m_marker = marker;
    if (marker != nullptr) marker->m_editor = this;
}

void CEditMarkerDlg::Load(CMarker* marker, IMarkerView* view) {
    attach(marker);
    m_view = view;
    m_label = marker->label;
    m_text = marker->text;
    m_width = marker->width;
    m_height = marker->height;
    m_pole = marker->pole;
    if (m_window) m_window->ShowFields();
}

void CEditMarkerDlg::update() {
    if (m_window) m_window->TakeFields();
    if (m_marker) m_marker->ApplyEditor();
    if (m_view) {
        m_view->OnMarkerChanged();
        m_view->FocusView();
    }
}

void CEditMarkerDlg::OnUpdate() {
    update();
}

void CEditMarkerDlg::OnCancel() {
    if (m_window) m_window->ShowFields();
    if (m_view) m_view->FocusView();
}

void CEditMarkerDlg::OnClose() {
    // Guards against re-entry: DestroyWindow below may call back into WindowDestroyed, which must
    // then not delete the dialog a second time.
    if (m_closing) return;
    m_closing = true;
    update();
    if (m_view) m_view->OnMarkerChanged();
    if (IEditMarkerWindow* window = m_window) {
        m_window = nullptr;
        window->DestroyWindow();
    }
    // Nothing may touch a member after this, and no caller may use the dialog once OnClose
    // returns.
    delete this;
}

void CEditMarkerDlg::MarkerDestroyed(const CMarker* marker) {
    if (m_marker != marker) return;
    // Cleared before OnClose so its update() applies nothing to the marker that is going.
    m_marker = nullptr;
    OnClose();
}

void CEditMarkerDlg::ViewItemDestroyed(const IMarkerView* view) {
    if (!view || m_view != view) return;
    m_view = nullptr;
    OnClose();
}

void CEditMarkerDlg::WindowDestroyed() {
    m_window = nullptr;
    if (!m_closing) delete this;
}
