// Opens the fuzzer's bytes as a results table (".rst") through the document, as
// File > Open does, then draws, selects, exports and closes it. A damaged file is
// refused with a message; nothing may crash, leak or be deleted twice (one
// object in two slots would be deleted twice by the table's clean-up). A table
// that loads stores and loads back to the same table.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "FuzzBackReferences.h"
#include "FuzzContext.h"
#include "FuzzTempFolder.h"
#include "platform/framework/Archive.h"
#include "shell/ResultDoc.h"

namespace {

class Cells : public ResultCanvas {
public:
    void DrawCellText(const CRect& cell, const std::string& text, bool) override {
        if (cell.left > cell.right) __builtin_trap();
        m_chars += text.size();
    }
    size_t m_chars = 0;
};

std::vector<uint8_t> store(CResultDoc& doc) {
    CMemStream out;
    CArchive ar(out, CArchive::store);
    doc.Serialize(ar);
    ar.Close();
    return out.bytes();
}

void exercise(CResultDoc& doc) {
    doc.UpdateTextMetrics(7, 13);
    const CSize extent = doc.GetExtent();
    if (extent.cx < 0 || doc.ColumnLeft(doc.ColumnCount()) < 0) __builtin_trap();
    CRect cell;
    doc.HitTest(INT32_MAX - 1, 40, &cell);
    doc.HitTest(-5, -5, &cell);
    Cells canvas;
    doc.Draw(canvas, nullptr, 0, 0, 200);
    ResultPrintPage page;
    page.drawRect = CRect(10, 10, 1000, 400);
    doc.Draw(canvas, &page);
    doc.SetSelection(0, 0, 40, 40);
    doc.SelectionText();
    doc.PageCount(400);

    // Every cell is exported twice below: only tables of a reasonable size.
    if (int64_t(doc.RowCount()) * doc.ColumnCount() > (1 << 20)) return;
    const std::string text = doc.ExportText();
    CMemStream in(store(doc));
    CResultDoc again;
    CArchive ar(in, CArchive::load);
    again.Serialize(ar);
    if (again.ExportText() != text) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzTempFolder("fuzz_results").file("in.rst");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    auto* doc = newFuzzDoc<CResultDoc>(); // deletes itself on close
    if (doc->OnOpenDocument(path)) {
        exercise(*doc);
    } else if (doc->ColumnCount() != 0 || doc->RowCount() != 0) {
        __builtin_trap(); // a refused file leaves nothing behind
    }
    doc->OnCloseDocument();
    unlink(path.c_str());
    return 0;
}
