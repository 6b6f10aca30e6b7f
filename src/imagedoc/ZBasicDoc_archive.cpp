// The document's archive: what an image document file holds, version by version.

#include "imagedoc/ZBasicDoc.h"
#include "platform/base/Log.h"
#include "platform/framework/Archive.h"

void ZBasicDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Fields are written in exactly the order the load branch reads them. A new field needs
        // kArchiveVersion raised and a version test on its read.
        ar << kArchiveVersion << m_target << m_showTarget << magx << magy << calibrated << userunits;
        ar << m_origin << m_roi << m_circularRoi << m_imagePath;
        ar << m_captureTime << m_notes;
        ar << gridstyle << gridunits << gridshow << m_gridSpacing << uint32_t(m_gridColour);
        ar << m_gridUserFile;
        ar << int32_t(kListCount);
        // Zero-as-black is stored as -1 or 0; the load branch turns any non-zero value into 1.
        ar << m_paletteIndex << int32_t(m_zeroAsBlack ? -1 : 0);
        ar << magname << magdate;
        ar << m_captureSource;
        const CZZimage* image = GetImage();
        // Without an image the origin is written as 0,0.
        ar << int32_t(image ? image->originX() : 0) << int32_t(image ? image->frameoriginy() : 0);
        serializeLists(ar, kArchiveVersion);
        CdbDocument::Serialize(ar);
        return;
    }

    uint32_t version = 0;
    ar >> version;
    // Version 0 and any version above kArchiveVersion are refused. Below 256 the file is taken to
    // be a newer image; from 256 upward it is taken to be some other file.
    if (version == 0 || version > kArchiveVersion) {
        LogPrintf("image document version %u refused\n", version);
        // The number means nothing to the user; what the file is (or is not) does.
        throw CArchiveException(CArchiveException::generic,
                                version > kArchiveVersion && version < 256
                                    ? "This image was saved by a newer version of the program, which this "
                                      "version cannot read."
                                    : "This file is not an image of this program: it may be a results "
                                      "table, a chart or a file of another program under an image's name.");
    }
    ar >> m_target >> m_showTarget >> magx >> magy >> calibrated >> userunits;
    ar >> m_origin >> m_roi >> m_circularRoi >> m_imagePath;
    if (version > 1) ar >> m_captureTime >> m_notes;
    if (version > 2) {
        uint32_t colour = 0;
        ar >> gridstyle >> gridunits >> gridshow >> m_gridSpacing >> colour;
        m_gridColour = colour;
    }
    if (version > 3) ar >> m_gridUserFile;
    // This runs after the grid fields so the picture follows the loaded style and user file. Files
    // before version 3 keep the document's own grid values.
    LoadChalkleyGrid();
    // Files up to version 5 have no count; their lists are read by a fixed pattern in
    // serializeLists.
    int32_t lists = kListCount;
    if (version > 5) {
        ar >> lists;
        // A larger count would read the rest of the file as lists and link block.
        if (lists < 0 || lists > kListCount) {
            LogPrintf("image document with %i dimension lists refused\n", lists);
            throw CArchiveException(CArchiveException::generic,
                                    "The file holds " + std::to_string(lists) +
                                        " dimension lists; an image document has at most 9.");
        }
    }
    if (version > 6) {
        int32_t zeroBlack = 0;
        ar >> m_paletteIndex >> zeroBlack;
        m_zeroAsBlack = zeroBlack != 0 ? 1 : 0;
    }
    if (version > 7) ar >> magname >> magdate;
    if (version > 9) {
        std::string note;
        ar >> note;
        // What was read replaces m_captureSource only when that is empty; otherwise it is dropped.
        if (m_captureSource.empty()) m_captureSource = note;
    } else {
        m_captureSource = "version <=9";
    }
    // The image origin is reset so files before version 11 load with 0,0.
    m_imageOrigin = CPoint(0, 0);
    if (version > 10) ar >> m_imageOrigin.x >> m_imageOrigin.y;
    // This must be set before serializeLists, which reads exactly this many lists.
    m_storedListCount = lists;
    serializeLists(ar, version);
    // Files up to version 8 end after the lists and hold no CdbDocument block.
    if (version > 8) CdbDocument::Serialize(ar);
}

void ZBasicDoc::serializeLists(CArchive& ar, uint32_t version) {
    if (ar.IsStoring()) {
        // Storing writes every list, which matches the kListCount written earlier in the same
        // archive.
        for (CDimList& list : m_dimLists)
            list.Serialize(ar);
    } else if (version > 5) {
        for (int32_t i = 0; i < m_storedListCount; ++i)
            List(i).Serialize(ar);
    } else {
        // Up to version 5 a file holds list 0, plus list 2 at version 5 only. The early return
        // leaves the hidden flags of lists 7 and 8 as they were.
        List(0).Serialize(ar);
        if (version == 5) List(2).Serialize(ar);
        return;
    }
    // The movement-correction regions and the dust mask are never shown at first.
    List(7).hidden = true;
    List(8).hidden = true;
}
