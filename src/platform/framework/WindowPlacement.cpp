#include "platform/framework/WindowPlacement.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/framework/Document.h"
#include "platform/framework/Frame.h"
#include "platform/profile/ProfileIni.h"

namespace {

struct Key {
    const char* name;
    int WindowPlacement::*field;
};
constexpr Key kKeys[] = {
    {"showcmd", &WindowPlacement::showcmd}, {"minx", &WindowPlacement::minx},
    {"miny", &WindowPlacement::miny},       {"maxx", &WindowPlacement::maxx},
    {"maxy", &WindowPlacement::maxy},       {"left", &WindowPlacement::left},
    {"top", &WindowPlacement::top},         {"right", &WindowPlacement::right},
    {"bottom", &WindowPlacement::bottom},
};

// No text a user could have written: tells a missing key from any stored value.
constexpr const char* kMissing = "\x01";

} // namespace

std::optional<WindowPlacement> WindowPlacement::load(const std::string& section,
                                                     const WindowPlacement& defaults) {
    WindowPlacement wp = defaults;
    bool any = false;
    for (const Key& k : kKeys) {
        if (theProfile.GetString(section.c_str(), k.name, kMissing) == kMissing) continue;
        any = true;
        wp.*k.field = theProfile.GetInt(section.c_str(), k.name, defaults.*k.field);
    }
    if (!any) return std::nullopt;
    return wp;
}

std::optional<WindowPlacement> WindowPlacement::load(const std::string& section) {
    return load(section, WindowPlacement());
}

bool WindowPlacement::save(const std::string& section) const {
    // The store logs a failure; the keys after it would fail alike and only repeat the line.
    for (const Key& k : kKeys)
        if (!theProfile.WriteInt(section.c_str(), k.name, this->*k.field)) return false;
    return true;
}

CPoint cascadePosition(CPoint wanted, CSize size, std::span<const CPoint> taken, CSize area, int step) {
    if (step <= 0) return wanted;
    const auto free = [&](CPoint at) {
        return std::none_of(taken.begin(), taken.end(), [&](CPoint t) {
            return std::abs(int64_t(t.x) - at.x) < step && std::abs(int64_t(t.y) - at.y) < step;
        });
    };
    // As far as the edges stay in the area; a window too large for that still goes half
    // the way to the far edge (at least a step), its title bar and left edge in sight.
    const auto last = [step](int32_t from, int32_t length, int32_t extent) {
        const int64_t fits = int64_t(extent) - length;
        const int64_t halfway = (int64_t(extent) - from) / 2;
        return std::max<int64_t>(fits, int64_t(from) + std::max<int64_t>(step, halfway));
    };
    const int64_t lastX = last(wanted.x, size.cx, area.cx);
    const int64_t lastY = last(wanted.y, size.cy, area.cy);
    for (int64_t x = wanted.x, y = wanted.y; x <= lastX && y <= lastY; x += step, y += step) {
        const CPoint at{int32_t(x), int32_t(y)};
        if (free(at)) return at;
    }
    return wanted;
}

CRect fitInside(const CRect& r, CSize area) {
    const auto fit = [](int32_t from, int32_t length, int32_t extent) {
        const int64_t size = std::clamp<int64_t>(length, 0, std::max<int32_t>(extent, 0));
        const int64_t at = std::clamp<int64_t>(from, 0, int64_t(std::max<int32_t>(extent, 0)) - size);
        return std::pair<int32_t, int32_t>(int32_t(at), int32_t(size));
    };
    const auto [x, w] = fit(r.left, r.Width(), area.cx);
    const auto [y, h] = fit(r.top, r.Height(), area.cy);
    return CRect(CPoint(x, y), CSize(w, h));
}

CRect placeInArea(const CRect& r, std::span<const CPoint> taken, CSize area, int step) {
    const CRect in = fitInside(r, area);
    const CPoint at = cascadePosition(in.TopLeft(), in.Size(), taken, area, step);
    const CSize left(area.cx - at.x, area.cy - at.y);
    // An area too small to cascade in leaves the window where it fits.
    if (left.cx < std::min(in.Width(), step) || left.cy < std::min(in.Height(), step)) return in;
    return CRect(at, CSize(std::min(in.Width(), left.cx), std::min(in.Height(), left.cy)));
}

void bringForward(CDocument& doc) {
    if (doc.views().empty()) return;
    if (CFrameWnd* frame = doc.views().front()->GetParentFrame())
        frame->ActivateFrame(WindowPlacement::SW_SHOWNORMAL);
}
