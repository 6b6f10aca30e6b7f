#include "charts/ChartContent.h"

#include "platform/base/Log.h"
#include "platform/framework/Archive.h"
#include "signal/ZZTrace.h"

CChartContent::~CChartContent() {
    DeleteTraces();
}

ZZTrace* CChartContent::TraceAt(intptr_t slot) const {
    if (slot < 0 || slot >= traces.GetSize()) return nullptr;
    return static_cast<ZZTrace*>(traces[slot]);
}

ZZTrace* CChartContent::GetFirstTrace() const {
    for (CObject* obj : traces)
        if (obj) return static_cast<ZZTrace*>(obj);
    return nullptr;
}

void CChartContent::DeleteTraces() {
    for (intptr_t i = traces.GetSize() - 1; i >= 0; --i) {
        CObject* trace = traces[i];
        traces[i] = nullptr;
        delete trace;
    }
    traces.RemoveAll();
}

void CChartContent::readTraces(CArchive& ar) {
    try {
        traces.serializeOwned(ar, RUNTIME_CLASS(ZZTrace));
    } catch (const CArchiveException& e) {
        if (e.m_cause != CArchiveException::badClass) {
            // Kept as far as read; the document tells the user and guards the file.
            partialReason = std::string("the trace array: ") + e.what();
            LogPrintf("chart file: traces read only in part (%s)\n", e.what());
            return;
        }
        // Older charts stored their traces in an object list.
        CObList older;
        try {
            older.serializeOwned(ar, RUNTIME_CLASS(ZZTrace));
        } catch (const CArchiveException&) {
            for (CObject* obj : older)
                delete obj;
            older.RemoveAll();
            DeleteTraces();
            markers.DeleteAll();
            // Not an older chart either: what the first read met (an unknown trace class,
            // say) is the cause, not what the second made of the bytes after it.
            throw e;
        }
        for (CObject* obj : older)
            traces.Add(obj);
        older.RemoveAll();
    }
}

void CChartContent::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << kMagic << kFileVersion;
        traces.Serialize(ar);
        ar << kCollectionVersion << velocityPerHz;
        markers.Serialize(ar);
        return;
    }

    partialReason.clear();
    emptyTraces.clear();
    markersRead = false;
    uint32_t magic;
    ar >> magic;
    if (magic == kMagic) {
        uint16_t version; // not looked at
        ar >> version;
    } else if (!ar.GetFile()->seek(-4, CArchiveStream::current)) {
        // A header-less older chart starts with its trace array.
        throw CArchiveException(CArchiveException::generic, "chart file: cannot go back to the traces");
    }

    readTraces(ar);
    noteTracesWithoutData();

    // A file that ends right after its traces is an older chart; one that ends inside the
    // fields after them was cut short, and its markers with it.
    const uint64_t left = ar.remaining();
    if (left > 0 && left < kFieldsAfterTraces && partialReason.empty()) {
        partialReason = "the file ends at byte " + std::to_string(ar.GetFile()->position() + left) +
                        ", inside the fields after the traces; no markers were read";
        LogPrintf("chart file: %s\n", partialReason.c_str());
        return;
    }

    int32_t collectionVersion = 1;
    try {
        int32_t version;
        double scale;
        ar >> version >> scale;
        collectionVersion = version;
        velocityPerHz = scale;
    } catch (const CArchiveException&) {
        return; // the file ends after the traces
    }
    if (collectionVersion < 1) {
        partialReason = "the collection version before byte " + std::to_string(ar.GetFile()->position()) +
                        " is " + std::to_string(collectionVersion) + "; no markers were read";
        LogPrintf("chart file: %s\n", partialReason.c_str());
        return;
    }
    // An older chart ends here; what follows is not read.
    if (collectionVersion < 2) return;
    markersRead = true;
    if (partialReason.empty()) {
        markers.Serialize(ar);
        return;
    }
    // After traces read in part the markers are read from wherever the traces stopped: a
    // failure there comes of the same damage, and the traces' cause is the one to tell.
    try {
        markers.Serialize(ar);
    } catch (const CArchiveException& e) {
        LogPrintf("chart file: markers not read after the traces (%s)\n", e.what());
        markers.DeleteAll();
    }
}

void CChartContent::noteTracesWithoutData() {
    emptyTraces.clear();
    for (intptr_t slot = 0; slot < traces.GetSize(); ++slot) {
        const ZZTrace* t = TraceAt(slot);
        if (!t || t->data) continue;
        if (!emptyTraces.empty()) emptyTraces += ", ";
        emptyTraces +=
            "trace " + std::to_string(slot) + (t->name.empty() ? "" : " \"" + EscapedText(t->name) + "\"");
    }
}

void CChartContent::noteBytesLeft(CArchive& ar) {
    const uint64_t left = ar.remaining();
    if (left == 0 || !markersRead || !partialReason.empty()) return;
    // Bytes the reading did not reach: a count read short, say. Saving over the file would
    // drop them, so it is told as a read in part.
    partialReason = std::to_string(left) + " bytes after byte " + std::to_string(ar.GetFile()->position()) +
                    " were not read";
    LogPrintf("chart file: %s\n", partialReason.c_str());
}
