// Frame offsets: the origins in the frame records that movement correction finds and
// every reader of a frame applies.

#include <algorithm>
#include <clocale>
#include <cstdio>

#include "imagecore/Amc.h"
#include "imagecore/Movie.h"
#include "platform/base/CLocale.h"
#include "platform/base/Log.h"

namespace {

int32_t saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void shiftRecord(MovieFrameRecord* r, int dx, int dy) {
    r->originx = saturate(int64_t(r->originx) + dx);
    r->originy = saturate(int64_t(r->originy) + dy);
}

} // namespace

// A memory store made empty has records nobody filled; such a record takes the frame as it
// reads, so that an origin written into it is applied from then on.
MovieFrameRecord* knownFrameRecord(CZZMovie* movie, int32_t i) {
    MovieFrameRecord* r = movie->frameRecord(i);
    if (r == nullptr || r->fieldnumber != -1) return r;
    // Reading the frame in hand again would drop an origin just given to it.
    const CZZimage* image = i == movie->currentFrame() ? movie->currentImage() : movie->setCurrentFrame(i);
    r = movie->frameRecord(i);
    if (r != nullptr && r->fieldnumber == -1)
        *r = {2 * movie->frameSlot(i), image->interlace(), image->originX(), image->frameoriginy()};
    return r;
}

void CZZMovie::setOffsets(int x, int y, int from, int to) {
    clampRange(&from, &to);
    const int current = m_currentframe;
    for (int i = from; i < to; ++i)
        if (MovieFrameRecord* r = knownFrameRecord(this, i)) {
            r->originx = x;
            r->originy = y;
        }
    setCurrentFrame(current);
}

void CZZMovie::moveCurrent(int dx, int dy) {
    m_current.setOrigin(saturate(int64_t(m_current.originX()) + dx),
                        saturate(int64_t(m_current.originY()) + dy));
    if (MovieFrameRecord* r = knownFrameRecord(this, m_currentframe)) {
        r->originx = m_current.originX();
        r->originy = m_current.frameoriginy();
    }
}

void CZZMovie::offsetAll(int dx, int dy) {
    for (int i = 0; i < m_framecount; ++i)
        if (MovieFrameRecord* r = knownFrameRecord(this, i)) shiftRecord(r, dx, dy);
    // The current image was read before its record moved; an edit of it written back
    // later must not undo the shift.
    if (const MovieFrameRecord* r = frameRecord(m_currentframe); r && r->fieldnumber != -1) {
        m_current.setOrigin(r->originx, m_current.originY());
        m_current.setframeoriginy(r->originy);
    }
}

void CZZMovie::offsetFollowing(int dx, int dy, int to) {
    const int current = m_currentframe;
    int from = current + 1;
    clampRange(&from, &to);
    // A record not read yet would take the frame's own origin as it is read, dropping the shift.
    for (int i = from; i < to; ++i)
        if (MovieFrameRecord* r = knownFrameRecord(this, i)) shiftRecord(r, dx, dy);
    if (m_currentframe != current) setCurrentFrame(current);
}

std::string CZZMovie::offsetsText(int from, int to, double scaleX, double scaleY) {
    const CLocaleScope cLocaleNumbers;
    clampRange(&from, &to);
    std::string text = "file=" + m_path + "\n" + "image, offsetx, offsety\n";
    char line[96];
    for (int i = from + 1; i < to; ++i)
        if (const MovieFrameRecord* r = knownFrameRecord(this, i)) {
            std::snprintf(line, sizeof line, "%05i, %12.3g, %12.3g\n", i, r->originx * scaleX,
                          r->originy * scaleY);
            text += line;
        }
    return text;
}

void CZZMovie::exportOffsets(const char* path, int from, int to, double scaleX, double scaleY) {
    if (path == nullptr) return;
    FILE* f = std::fopen(path, "a");
    if (f == nullptr) {
        LogPrintf("exportOffsets: cannot open %s\n", path);
        return;
    }
    const std::string text = offsetsText(from, to, scaleX, scaleY);
    std::fwrite(text.data(), 1, text.size(), f);
    if (std::fclose(f) != 0) LogPrintf("exportOffsets: writing %s failed\n", path);
}

// The smallest and largest origins over the range; false when the range has no record.
static bool originExtremes(CZZMovie* movie, int from, int to, int* minX, int* minY, int* maxX, int* maxY) {
    movie->clampRange(&from, &to);
    bool any = false;
    for (int i = from; i < to; ++i) {
        const MovieFrameRecord* r = knownFrameRecord(movie, i);
        if (r == nullptr) continue;
        if (!any) {
            *minX = *maxX = r->originx;
            *minY = *maxY = r->originy;
            any = true;
            continue;
        }
        *minX = std::min(*minX, r->originx);
        *maxX = std::max(*maxX, r->originx);
        *minY = std::min(*minY, r->originy);
        *maxY = std::max(*maxY, r->originy);
    }
    return any;
}

bool CZZMovie::offsetBounds(int* width, int* height, int* minX, int* minY, int from, int to) {
    int lx = 0, ly = 0, hx = 0, hy = 0;
    originExtremes(this, from, to, &lx, &ly, &hx, &hy);
    if (width) *width = saturate(int64_t(m_current.width()) + (int64_t(hx) - lx));
    if (height) *height = saturate(int64_t(m_current.frameheight()) + (int64_t(hy) - ly));
    if (minX) *minX = lx;
    if (minY) *minY = ly;
    return lx != 0 || ly != 0 || hx != 0 || hy != 0;
}

bool CZZMovie::overlapBounds(int* width, int* height, int* maxX, int* maxY, int from, int to) {
    int lx = 0, ly = 0, hx = 0, hy = 0;
    originExtremes(this, from, to, &lx, &ly, &hx, &hy);
    // Frames that move further than their size have nothing in common: an empty area,
    // never a negative size for a caller to allocate.
    if (width) *width = saturate(std::max<int64_t>(int64_t(m_current.width()) - (int64_t(hx) - lx), 0));
    if (height)
        *height = saturate(std::max<int64_t>(int64_t(m_current.frameheight()) - (int64_t(hy) - ly), 0));
    if (maxX) *maxX = hx;
    if (maxY) *maxY = hy;
    return lx != 0 || ly != 0 || hx != 0 || hy != 0;
}
