/*
 * NoteDoc files hold a tag, the text and an end tag. Storing writes them in that order, and
 * throwWhileStoring makes it throw before the end tag. Loading rejects a wrong tag or a missing
 * end tag with badSchema. noteFileBytes builds the same bytes separately, so tests can prepare or
 * compare files.
 */
#include "TestDocuments.h"

IMPLEMENT_DYNCREATE(NoteDoc, CDocument)
IMPLEMENT_DYNCREATE(OtherNoteDoc, NoteDoc)

int OwningFrame::liveFrames = 0;

void NoteDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << kTag << text;
        if (throwWhileStoring) throw CArchiveException(CArchiveException::generic, "the disk went away");
        ar << kEnd;
        return;
    }
    uint32_t tag = 0;
    ar >> tag;
    if (tag != kTag) throw CArchiveException(CArchiveException::badSchema, "not a note");
    ar >> text;
    uint32_t end = 0;
    ar >> end;
    if (end != kEnd) throw CArchiveException(CArchiveException::badSchema, "note without its end");
}

std::string noteFileBytes(const std::string& text) {
    // Written by hand from the archive rules: DWORD tag, BYTE length + characters, DWORD end.
    std::string bytes;
    auto dword = [&](uint32_t v) {
        // The lowest byte goes first: i = 0 takes bits 0–7 and i = 3 takes bits 24–31.
        for (int i = 0; i < 4; ++i)
            bytes += char((v >> (8 * i)) & 0xFF);
    };
    dword(NoteDoc::kTag);
    // The length takes one byte, so the text "hi" makes 4 + 1 + 2 + 4 = 11 bytes.
    bytes += char(text.size());
    bytes += text;
    dword(NoteDoc::kEnd);
    return bytes;
}
