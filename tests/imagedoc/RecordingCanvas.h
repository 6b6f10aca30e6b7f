#pragma once
// A canvas that writes down every drawing call as a line of text, for tests that
// compare what dimensions draw with a hand-written list.

#include <cstdio>
#include <string>
#include <vector>

#include "imagedoc/DimCanvas.h"

class RecordingCanvas : public CDimCanvas {
public:
    void SetPen(COLORREF colour, PenStyle style) override {
        add("pen %06x %s", unsigned(colour), style == dotted ? "dotted" : "solid");
    }
    void MoveTo(CPoint p) override { add("move %d,%d", p.x, p.y); }
    void LineTo(CPoint p) override { add("line %d,%d", p.x, p.y); }
    void Ellipse(const CRect& r) override { add("ellipse %d,%d,%d,%d", r.left, r.top, r.right, r.bottom); }
    void Rectangle(const CRect& r) override { add("rect %d,%d,%d,%d", r.left, r.top, r.right, r.bottom); }
    void TextAt(CPoint p, const std::string& text, COLORREF colour) override {
        std::string shown;
        for (char c : text)
            shown += c == '\n' ? std::string("|") : std::string(1, c);
        add("text %d,%d %s %06x", p.x, p.y, shown.c_str(), unsigned(colour));
    }

    std::vector<std::string> calls;

private:
    template <class... A> void add(const char* format, A... args) {
        char buf[256];
        std::snprintf(buf, sizeof buf, format, args...);
        calls.emplace_back(buf);
    }
};
