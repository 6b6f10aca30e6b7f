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
    if (collectionVersion < 2) return;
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
        emptyTraces += "trace " + std::to_string(slot) + (t->name.empty() ? "" : " \"" + t->name + "\"");
    }
}
