/*
 * Implements chart markers, image markers and the list that owns them. A marker keeps its box in
 * character and line units and draws a grey box (white when printing) with a pole hanging from its
 * right edge; the Edit Marker dialog links itself through m_editor, and ApplyEditor copies its
 * fields back. An image marker posts a freeze-save message when made and an auto-load message when
 * activated, both through one program-wide poster that keeps only the last text sent. The list
 * deletes its markers, leaves out null objects on load, stores clones of a time range, and merges
 * by moving markers that have no equal.
 */
#include "charts/ChartMarker.h"

#include <algorithm>
#include <memory>
#include <new>

#include "charts/ChartMarkerEditor.h"
#include "charts/ChartMarkerItem.h"
#include "platform/base/Log.h"
#include "platform/framework/Archive.h"
#include "platform/ipc/AtomMessagePoster.h"

IMPLEMENT_SERIAL(CMarker, CObject, 1)
IMPLEMENT_SERIAL(CImageMarker, CMarker, 1)
IMPLEMENT_SERIAL(CMarkerList, CObList, 1)

namespace {

// The Windows program keeps one global atom for the receiver: the text of the
// last post. The poster remembers every text it sent; only the last is kept.
CAtomMessagePoster& atomSlot() {
    // A function-local static, made on first use and shared by every image marker.
    static CAtomMessagePoster slot;
    return slot;
}

// Posts the message with path to the main window; false when the window is not
// there or the path cannot be sent. The slot then holds this path alone.
bool postWithAtom(const char* message, const std::string& path) {
    CAtomMessagePoster& slot = atomSlot();
    // Counts the held texts before posting; a successful post that adds one removes the older
    // entries at the front. Example: 1 held, the post makes 2, RemoveAt(0, 1) leaves only the new
    // text. A failed post leaves the slot unchanged.
    const intptr_t before = slot.GetSize();
    if (!slot.Post(markermsg::kMainWindowClass, message, path.c_str(), 0)) return false;
    if (slot.GetSize() > before) slot.RemoveAt(0, before);
    return true;
}

} // namespace

const CAtomMessagePoster& markermsg::heldAtoms() {
    return atomSlot();
}

void markermsg::releaseHeldAtoms() {
    atomSlot().RemoveAll();
}

// ---------------------------------------------------------------------------
// CMarker

CMarker::~CMarker() {
    if (m_editor) m_editor->MarkerDestroyed(this);
}

void CMarker::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Storing narrows kind, width, height and pole to 16 bits, so values outside 0..65535 do
        // not survive a round trip: a width of 70000 reads back as 4464, and -1 reads back as
        // 65535.
        ar << kRecordVersion << uint16_t(kind) << x << uint16_t(width) << uint16_t(height) << uint16_t(pole)
           << label << text;
    } else {
        uint16_t version, k, w, h, p;
        // The version read here is not checked.
        ar >> version >> k >> x >> w >> h >> p >> label >> text;
        kind = k;
        width = w;
        height = h;
        pole = p;
    }
}

// m_editor is not copied, so a clone or copy is not linked to any dialog.
void CMarker::copyFields(const CMarker& from) {
    x = from.x;
    width = from.width;
    height = from.height;
    pole = from.pole;
    kind = from.kind;
    text = from.text;
    label = from.label;
}

CMarker* CMarker::Clone() const {
    auto* copy = new CMarker;
    copy->copyFields(*this);
    return copy;
}

CMarkerItem* CMarker::MakeItem(IMarkerView* view) {
    return new CMarkerItem(this, view);
}

void CMarker::SetLabel(const std::string& newLabel) {
    try {
        // On a failed allocation the width is not touched either.
        label = newLabel;
    } catch (const std::bad_alloc&) {
        return; // the label keeps what it had
    }
    // An empty label leaves the width as it was. Example: "aé" is three bytes, but the second byte
    // of é is a continuation byte, so the width becomes 2.
    if (!label.empty()) {
        // Characters, not bytes: every byte that does not continue a UTF-8 sequence.
        width = int32_t(std::count_if(label.begin(), label.end(),
                                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    }
}

void CMarker::CopyFrom(const CMarker& other) {
    copyFields(other);
}

bool CMarker::IsEqual(const CMarker& other) const {
    return x == other.x && width == other.width && height == other.height && pole == other.pole &&
           kind == other.kind && text == other.text && label == other.label;
}

void CMarker::Draw(CMarkerCanvas& dc, int32_t left, int32_t top) const {
    const CSize metrics = dc.TextMetrics();
    const bool printing = dc.IsPrinting();
    // The box is width + 1 characters wide and height lines tall, computed in 64 bits before
    // narrowing. Example: left 10, width 2, character width 8 gives right = 10 + 3 * 8 = 34.
    const CRect box(left, top, int32_t(int64_t(left) + int64_t(width + 1) * metrics.cx),
                    int32_t(int64_t(top) + int64_t(height) * metrics.cy));
    // The pole starts two pixels above the box at its right edge and runs pole lines down: top 50,
    // pole 3, line height 16 draws from 48 to 96.
    const int32_t poleTop = top - 2;
    dc.Line(CPoint(box.right, poleTop),
            CPoint(box.right, int32_t(int64_t(poleTop) + int64_t(pole) * metrics.cy)));
    constexpr COLORREF kLightGrey = 0xC0C0C0, kWhite = 0xFFFFFF;
    dc.FilledBox(box, printing ? kWhite : kLightGrey);
    // The first width characters of the label (UTF-8 characters, not bytes).
    size_t end = 0;
    // Each step takes one lead byte and its continuation bytes, so a label longer than width
    // characters is cut without splitting a character.
    for (int32_t n = 0; end < label.size() && n < width; ++n) {
        ++end;
        while (end < label.size() && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80)
            ++end;
    }
    const std::string shown = label.substr(0, end);
    dc.Text(CPoint(left + 1, top), shown, printing ? nullptr : &box);
}

bool CMarker::Edit(IMarkerView* view) {
    // A null view, or one with no modeless windows, opens nothing.
    ModelessWindows* windows = view != nullptr ? view->modelessWindows() : nullptr;
    if (!windows) return false;
    CEditMarkerDlg::Open(*windows, view).Load(this, view);
    return true;
}

bool CMarker::ApplyEditor() {
    if (!m_editor) return false;
    const CEditMarkerDlg& dlg = *m_editor;
    const int32_t oldWidth = width, oldHeight = height;
    // SetLabel may change the width, and the dialog's width wins only when it differs from the
    // width before that. Example: old width 2, new label "abcde" sets 5; a dialog width of 2 keeps
    // 5, a dialog width of 7 gives 7.
    if (dlg.m_label != label) SetLabel(dlg.m_label);
    text = dlg.m_text;
    if (dlg.m_width != oldWidth) width = dlg.m_width;
    if (dlg.m_height != oldHeight) height = dlg.m_height;
    pole = dlg.m_pole;
    return true;
}

// ---------------------------------------------------------------------------
// CImageMarker

CImageMarker::CImageMarker(const std::string& path) {
    // When the post fails, the marker keeps an empty name and text and the failure is only logged.
    if (!postWithAtom(markermsg::kFreezeSave, path)) {
        LogPrintf("image marker: no main window took %s for %s\n", markermsg::kFreezeSave, path.c_str());
        return;
    }
    name = path;
    text = "filename=" + path + "\r\n";
}

CImageMarker::~CImageMarker() {
    // This empties the shared slot, including a text posted by another image marker.
    markermsg::releaseHeldAtoms();
}

void CImageMarker::Serialize(CArchive& ar) {
    CMarker::Serialize(ar);
    if (ar.IsStoring()) {
        // Loading reads this version without checking it.
        ar << uint16_t(1) << name;
    } else {
        uint16_t version;
        ar >> version >> name;
    }
}

CMarker* CImageMarker::Clone() const {
    auto* copy = new CImageMarker;
    copy->copyFields(*this);
    // The clone is made with the default constructor, so cloning posts nothing.
    copy->name = name;
    return copy;
}

CMarkerItem* CImageMarker::MakeItem(IMarkerView* view) {
    return new CMarkerItem(this, view);
}

void CImageMarker::Activate() {
    if (!postWithAtom(markermsg::kAutoLoad, name))
        LogPrintf("image marker: no main window took %s for %s\n", markermsg::kAutoLoad, name.c_str());
}

// ---------------------------------------------------------------------------
// CMarkerList

CMarkerList::~CMarkerList() {
    DeleteAll();
}

void CMarkerList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        serializeOwned(ar, RUNTIME_CLASS(CMarker));
        return;
    }
    // A null object in a file is no marker: the list never holds one.
    try {
        serializeOwned(ar, RUNTIME_CLASS(CMarker));
    } catch (...) {
        dropNulls();
        throw;
    }
    dropNulls();
}

void CMarkerList::dropNulls() {
    POSITION pos = GetHeadPosition();
    while (pos) {
        // The position is saved before GetNext advances pos, so the node removed is the one just
        // read.
        const POSITION at = pos;
        if (!GetNext(pos)) RemoveAt(at);
    }
}

void CMarkerList::DeleteAll() {
    while (!IsEmpty())
        delete static_cast<CMarker*>(RemoveHead());
}

void CMarkerList::ShiftPositions(double dx) {
    // Every element is taken to be a CMarker.
    for (CObject* obj : *this)
        static_cast<CMarker*>(obj)->x += dx;
}

void CMarkerList::SerializeRange(CArchive& ar, double from, double to, bool rebase) const {
    // The local list owns the clones and deletes them when it goes out of scope, after they are
    // stored.
    CMarkerList range;
    for (CObject* obj : *this) {
        const auto* marker = static_cast<const CMarker*>(obj);
        if (!(from <= marker->x && marker->x < to)) continue;
        // The unique_ptr owns the clone until AddTail succeeds, so a throwing AddTail frees it.
        // Example: from 10, to 20 with rebase stores a marker at 12.5 as 2.5, and one at 20 is
        // left out.
        std::unique_ptr<CMarker> copy(marker->Clone());
        if (rebase) copy->x -= from;
        range.AddTail(copy.get());
        copy.release();
    }
    range.Serialize(ar);
}

bool CMarkerList::Merge(CMarkerList& other) {
    bool moved = false;
    POSITION pos = other.GetHeadPosition();
    while (pos) {
        const POSITION at = pos;
        auto* marker = static_cast<CMarker*>(other.GetNext(pos));
        // Equals are searched in this list as it grows, so of two equal markers in other the first
        // moves and the second then finds it here and stays.
        const bool hasEqual = std::any_of(begin(), end(), [marker](CObject* mine) {
            return static_cast<CMarker*>(mine)->IsEqual(*marker);
        });
        if (hasEqual) continue;
        // Ownership passes to this list; the node is removed from other at its saved position.
        AddTail(marker);
        other.RemoveAt(at);
        moved = true;
    }
    return moved;
}
