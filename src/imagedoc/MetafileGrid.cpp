/*
 * Turns the bytes of a standard Windows metafile into the shapes of a grid picture. Read checks
 * the header's type, header length and total size. It then walks the records, each a 32-bit size
 * in 16-bit words followed by a 16-bit function, and passes their parameters to a Player. The
 * Player keeps drawing state: an object table sized by the header, the selected pen and brush, the
 * window origin and extent, and the current position. Each drawing record becomes a MetafileShape
 * carrying the pen and brush selected at that moment. finish then sets the frame, and Map scales
 * frame points into a target such as TargetSquare.
 */
#include "imagedoc/MetafileGrid.h"

#include <algorithm>
#include <climits>

#include "platform/base/RegularFile.h"

namespace {

// Record functions of the metafile format.
enum : uint16_t {
    kEof = 0x0000,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kSetPixel = 0x041F,
    kPolyPolygon = 0x0538,
    kSelectObject = 0x012D,
    kDeleteObject = 0x01F0,
    kCreatePenIndirect = 0x02FA,
    kCreateBrushIndirect = 0x02FC,
    // These take a slot of the object table too, but draw nothing of a grid.
    kCreatePalette = 0x00F7,
    kDibCreatePatternBrush = 0x0142,
    kCreatePatternBrush = 0x01F9,
    kCreateFontIndirect = 0x02FB,
    kCreateRegion = 0x06FF,
};

// Style values of a pen (PS_NULL) and a brush (BS_NULL) that draw nothing.
constexpr uint16_t kNullPen = 5;
constexpr uint16_t kNullBrush = 1;
// Value of the first four bytes of a placeable file's extra header.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

uint16_t u16(const uint8_t* p) {
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    return uint16_t(p[0] | p[1] << 8);
}
int16_t s16(const uint8_t* p) {
    // The same bits read as signed, so 0xFF, 0xFF gives -1.
    return int16_t(u16(p));
}
uint32_t u32(const uint8_t* p) {
    // Low word first, as u16 reads it.
    return uint32_t(u16(p)) | uint32_t(u16(p + 2)) << 16;
}

// One object-table slot. A free slot takes the next create; visible is false for a null pen or
// brush; colour holds the low 24 bits of the record's colour.
struct Object {
    enum Kind { free, pen, brush, other } kind = free;
    bool visible = true;
    COLORREF colour = 0;
};

class Player {
public:
    explicit Player(size_t objects) : m_objects(objects) {}

    // One record's parameters; false when they are shorter than the record needs or name
    // an object the table cannot hold.
    bool play(uint16_t function, const uint8_t* p, size_t n) {
        // These records store y first. The bytes 10,0,20,0 give CPoint(20, 10).
        auto point = [&](size_t at) { return CPoint(s16(p + at + 2), s16(p + at)); }; // y before x
        switch (function) {
        case kSetWindowOrg:
            if (n < 4) return false;
            m_org = point(0);
            return true;
        case kSetWindowExt:
            if (n < 4) return false;
            m_ext = point(0);
            return true;
        case kMoveTo:
            if (n < 4) return false;
            m_position = point(0);
            return true;
        case kLineTo: {
            if (n < 4) return false;
            const CPoint to = point(0);
            // A LineTo is a two-point polyline from the current position, which then moves to its
            // end.
            add(MetafileShape::polyline, {m_position, to});
            m_position = to;
            return true;
        }
        case kRectangle:
        case kEllipse:
            // Both records take 8 bytes. The first corner is read from bytes 6 and 4, the second
            // from bytes 2 and 0.
            if (n < 8) return false;
            // bottom, right, top, left
            add(function == kRectangle ? MetafileShape::rectangle : MetafileShape::ellipse,
                {CPoint(s16(p + 6), s16(p + 4)), CPoint(s16(p + 2), s16(p))});
            return true;
        case kSetPixel: {
            if (n < 8) return false;
            MetafileShape s;
            s.kind = MetafileShape::pixel;
            s.points = {point(4)};
            // A pixel carries its own colour and skips add, so it is kept whatever pen is
            // selected.
            s.pen = u32(p) & 0xFFFFFF;
            m_shapes.push_back(std::move(s));
            return true;
        }
        case kPolyline:
        case kPolygon: {
            if (n < 2) return false;
            const int16_t count = s16(p);
            // count is signed in the record, so a negative one is refused. Each point takes 4
            // bytes after the count: with n = 10, count 2 needs 8 and fits, count 3 needs 12 and
            // fails.
            if (count < 0 || size_t(count) * 4 > n - 2) return false;
            add(function == kPolygon ? MetafileShape::polygon : MetafileShape::polyline,
                points(p + 2, count));
            return true;
        }
        case kPolyPolygon: {
            if (n < 2) return false;
            const size_t polygons = u16(p);
            // The record holds the polygon count, then one point count per polygon, then all the
            // points. The counts must fit before the first point is read.
            if (polygons * 2 > n - 2) return false;
            size_t at = 2 + polygons * 2;
            for (size_t i = 0; i < polygons; ++i) {
                const size_t count = u16(p + 2 + 2 * i);
                // at never passes n: it starts at most n by the check above, and each step adds
                // only bytes that fit. For 2 polygons of 3 and 4 points, at = 6, then 18, then 34,
                // so n must be at least 34.
                if (count * 4 > n - at) return false;
                add(MetafileShape::polygon, points(p + at, count));
                at += count * 4;
            }
            return true;
        }
        case kCreatePenIndirect:
            if (n < 10) return false;
            // The pen's style sits at byte 0 and its colour at byte 6; a brush's style at 0 and
            // colour at 2.
            create({Object::pen, u16(p) != kNullPen, u32(p + 6) & 0xFFFFFF});
            return true;
        case kCreateBrushIndirect:
            if (n < 6) return false;
            create({Object::brush, u16(p) != kNullBrush, u32(p + 2) & 0xFFFFFF});
            return true;
        case kCreatePalette:
        case kDibCreatePatternBrush:
        case kCreatePatternBrush:
        case kCreateFontIndirect:
        case kCreateRegion:
            // These records draw nothing but still take a slot, so later object indices match the
            // table the file was written for. Their parameters are not read, so they are not
            // checked.
            create({Object::other, false, 0});
            return true;
        case kSelectObject:
        case kDeleteObject: {
            if (n < 2) return false;
            const size_t i = u16(p);
            if (i >= m_objects.size()) return false;
            if (function == kDeleteObject) {
                // A deleted slot is free for the next create. The selected pen or brush is a copy,
                // so it keeps drawing after its slot is deleted.
                m_objects[i] = Object();
            } else if (m_objects[i].kind == Object::pen) {
                m_pen = m_objects[i];
            } else if (m_objects[i].kind == Object::brush) {
                m_brush = m_objects[i];
            }
            return true;
        }
        default:
            // Unknown records are skipped and do not fail the read.
            return true; // nothing a grid needs
        }
    }

    std::optional<MetafileGrid> finish(std::string* why) {
        MetafileGrid grid;
        grid.shapes = std::move(m_shapes);
        if (grid.shapes.empty()) {
            *why = "it draws nothing";
            return std::nullopt;
        }
        // The window frames the picture only when both extents are nonzero.
        if (m_ext.x != 0 && m_ext.y != 0) {
            grid.frame = CRect(m_org.x, m_org.y, m_org.x + m_ext.x, m_org.y + m_ext.y);
        } else {
            // Without a window the picture is as large as what it draws.
            CRect b(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
            // The bounds start inverted so the first point sets them. Adding 1 makes the right and
            // bottom edges exclusive, so the lone point (5,7) gives (5,7,6,8) and the frame is
            // never zero wide or high.
            for (const MetafileShape& s : grid.shapes)
                for (const CPoint& q : s.points)
                    b = CRect(std::min(b.left, q.x), std::min(b.top, q.y), std::max(b.right, q.x + 1),
                              std::max(b.bottom, q.y + 1));
            grid.frame = b;
        }
        return grid;
    }

private:
    static std::vector<CPoint> points(const uint8_t* p, size_t count) {
        std::vector<CPoint> out(count);
        // Unlike point(), these points are stored x first.
        for (size_t i = 0; i < count; ++i)
            out[i] = CPoint(s16(p + 4 * i), s16(p + 4 * i + 2)); // x before y here
        return out;
    }

    void add(MetafileShape::Kind kind, std::vector<CPoint> pts) {
        // A shape with no points is dropped.
        if (pts.empty()) return;
        MetafileShape s;
        s.kind = kind;
        s.points = std::move(pts);
        s.outlined = m_pen.visible;
        s.pen = m_pen.colour;
        // A polyline is never filled. Below, a shape that neither pen nor brush would show is
        // dropped.
        s.filled = kind != MetafileShape::polyline && m_brush.visible;
        s.brush = m_brush.colour;
        if (s.outlined || s.filled) m_shapes.push_back(std::move(s));
    }

    // Into the first free slot; a full table creates nothing, as the system's player does.
    void create(Object o) {
        // Linear search for the first free slot, which is what lets a deleted index be reused.
        for (Object& slot : m_objects)
            if (slot.kind == Object::free) {
                slot = o;
                return;
            }
    }

    std::vector<Object> m_objects;
    Object m_pen{Object::pen, true, 0x000000};     // the system's default black pen
    Object m_brush{Object::brush, true, 0xFFFFFF}; // and white brush
    CPoint m_org, m_ext, m_position;
    std::vector<MetafileShape> m_shapes;
};

} // namespace

std::optional<MetafileGrid> MetafileGrid::Read(const uint8_t* data, size_t size, std::string* why) {
    std::string ignored;
    // A null why is allowed; the reason then goes to a local.
    if (why == nullptr) why = &ignored;
    if (size < kHeaderBytes) {
        *why = "it is shorter than a metafile header";
        return std::nullopt;
    }
    // A placeable file is caught before the type test, since its first bytes are not a standard
    // header.
    if (u32(data) == kPlaceableKey) {
        *why = "placeable metafiles are not read";
        return std::nullopt;
    }
    const uint16_t type = u16(data), headerWords = u16(data + 2);
    if ((type != 1 && type != 2) || headerWords != kHeaderBytes / 2) {
        *why = "it is not a metafile";
        return std::nullopt;
    }
    // The size field counts 16-bit words. The 64-bit product cannot overflow: field 100 gives 200
    // bytes.
    const uint64_t total = uint64_t(u32(data + 6)) * 2;
    if (total < kHeaderBytes || total > size) {
        *why =
            "its size field says " + std::to_string(total) + " bytes, the file holds " + std::to_string(size);
        return std::nullopt;
    }
    Player player(u16(data + 10));
    size_t at = kHeaderBytes;
    // A record needs 6 bytes for its size and function. Shorter trailing bytes are ignored, and a
    // file that reaches its total without an EOF record still finishes.
    while (at + 6 <= total) {
        const uint64_t bytes = uint64_t(u32(data + at)) * 2;
        const uint16_t function = u16(data + at + 4);
        // A size under 6 would leave at where it is or underflow the parameter length. A size past
        // the total would read beyond the checked bytes.
        if (bytes < 6 || bytes > total - at) {
            *why = "a record at byte " + std::to_string(at) + " has a size of " + std::to_string(bytes);
            return std::nullopt;
        }
        if (function == kEof) break;
        // The parameters are the record's bytes after its 6-byte head.
        if (!player.play(function, data + at + 6, size_t(bytes) - 6)) {
            *why = "a record at byte " + std::to_string(at) + " is damaged";
            return std::nullopt;
        }
        at += size_t(bytes);
    }
    return player.finish(why);
}

std::optional<MetafileGrid> MetafileGrid::Load(const std::string& path, std::string* why) {
    std::string ignored;
    if (why == nullptr) why = &ignored;
    std::string bytes;
    // The read is capped at kMaxBytes.
    const FileReadResult read = readRegularFile(path, bytes, kMaxBytes);
    if (!read.ok()) {
        *why = read.reason();
        return std::nullopt;
    }
    return Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), why);
}

CRect MetafileGrid::TargetSquare(int32_t w, int32_t h) {
    // For 640 x 480 this gives (80, 0, 560, 480); for 300 x 400 it gives (0, 50, 300, 350).
    if (w <= h) return CRect(0, (h - w) / 2, w, (h - w) / 2 + w);
    return CRect((w - h) / 2, 0, (w - h) / 2 + h, h);
}

// A linear map from frame to target. With frame (0,0,100,100) and target (80,0,560,480), the point
// (50,25) maps to x = 80 + 50 x 4.8 = 320 and y = 25 x 4.8 = 120.
void MetafileGrid::Map(CPoint p, const CRect& target, double* x, double* y) const {
    *x = target.left + double(p.x - frame.left) * target.Width() / frame.Width();
    *y = target.top + double(p.y - frame.top) * target.Height() / frame.Height();
}
