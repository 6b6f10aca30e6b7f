// Loads an archive from the fuzzer's bytes: a stream of one-byte opcodes, each
// followed by what the opcode reads (strings, counts, plain values, objects of
// a few test classes, object arrays and lists, string and value arrays), some
// as an owner takes them and some borrowed. Every failure must be a
// CArchiveException. Clean-up is what documents do: every owner deletes what
// it holds, slot by slot, without looking for duplicates; what nobody took is
// what the archive created and no reader owns. Nothing may leak
// (LeakSanitizer) or be deleted twice (AddressSanitizer).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzBackReferences.h"
#include "platform/framework/Archive.h"
#include "platform/framework/Collections.h"

namespace fuzzarchive {

class FzBase : public CObject {
    DECLARE_DYNAMIC(FzBase)
};

class FzLeaf : public FzBase {
    DECLARE_SERIAL(FzLeaf)
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << value << scale << text << where;
        else
            ar >> value >> scale >> text >> where;
    }
    int32_t value = 0;
    double scale = 0;
    std::string text;
    CRect where;
};

// Reads older versions (schema 0: name only; 1: child and kids; 2: arrays;
// 3: parts). Owns its child and its parts, borrows its kids.
class FzNode : public FzBase {
    DECLARE_SERIAL(FzNode)
public:
    FzNode() = default;
    FzNode(const FzNode&) = delete;
    FzNode& operator=(const FzNode&) = delete;
    ~FzNode() override {
        delete child;
        for (CObject* p : parts)
            delete p;
    }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << name << child;
            ar.WriteCount(uint32_t(kids.size()));
            for (FzBase* k : kids)
                ar << k;
            values.Serialize(ar);
            tags.Serialize(ar);
            parts.Serialize(ar);
            return;
        }
        const unsigned schema = ar.GetObjectSchema();
        ar >> name;
        if (schema >= 1) {
            child = static_cast<FzBase*>(ar.readOwned(RUNTIME_CLASS(FzBase)));
            const uint32_t n = ar.ReadCount();
            ar.require(uint64_t(n) * 2);
            for (uint32_t i = 0; i < n; ++i) {
                kids.push_back(static_cast<FzBase*>(ar.ReadObject(RUNTIME_CLASS(FzBase))));
            }
        }
        if (schema >= 2) {
            values.Serialize(ar);
            tags.Serialize(ar);
        }
        if (schema >= 3) parts.serializeOwned(ar);
    }
    std::string name;
    FzBase* child = nullptr;   // owned
    std::vector<FzBase*> kids; // borrowed
    CDWordArray values;
    CStringArray tags;
    CObArray parts; // owned
};

IMPLEMENT_DYNAMIC(FzBase, CObject)
IMPLEMENT_SERIAL(FzLeaf, FzBase, 1)
IMPLEMENT_SERIAL(FzNode, FzBase, VERSIONABLE_SCHEMA | 3)

// What the harness holds, as a document would: owned objects and collections
// whose elements it owns, and borrowed collections.
struct Holder {
    std::vector<CObject*> owned;
    std::vector<std::unique_ptr<CObArray>> ownedArrays, borrowedArrays;
    std::vector<std::unique_ptr<CObList>> ownedLists;

    ~Holder() {
        for (CObject* obj : owned)
            delete obj;
        for (const auto& a : ownedArrays)
            for (CObject* obj : *a)
                delete obj;
        for (const auto& l : ownedLists)
            for (CObject* obj : *l)
                delete obj;
    }
};

void readAll(CArchive& ar, Holder& h) {
    while (ar.remaining() > 0) {
        uint8_t op;
        ar >> op;
        switch (op % 15) {
        case 0: {
            std::string s;
            ar >> s;
            break;
        }
        case 1:
            (void)ar.ReadCount();
            break;
        case 2: {
            int32_t i;
            double d;
            CRect r;
            ar >> i >> d >> r;
            break;
        }
        case 3:
            h.owned.push_back(ar.readOwned(nullptr));
            break;
        case 4:
            h.owned.push_back(ar.readOwned(RUNTIME_CLASS(FzBase)));
            break;
        case 5: {
            FzNode* node = nullptr;
            ar >> owned(node);
            h.owned.push_back(node);
            break;
        }
        case 6:
            h.ownedArrays.push_back(std::make_unique<CObArray>());
            h.ownedArrays.back()->serializeOwned(ar);
            break;
        case 7:
            h.ownedLists.push_back(std::make_unique<CObList>());
            h.ownedLists.back()->serializeOwned(ar);
            break;
        case 8: {
            CStringArray sa;
            sa.Serialize(ar);
            break;
        }
        case 9: {
            CDWordArray dw;
            CWordArray w;
            CByteArray b;
            dw.Serialize(ar);
            w.Serialize(ar);
            b.Serialize(ar);
            break;
        }
        case 10: {
            uint32_t schema = 0;
            (void)ar.ReadClass(nullptr, &schema);
            break;
        }
        case 11:
            (void)ar.ReadObject(RUNTIME_CLASS(CStringArray));
            break;
        case 12:
            (void)ar.ReadObject(nullptr);
            break;
        case 13:
            h.borrowedArrays.push_back(std::make_unique<CObArray>());
            h.borrowedArrays.back()->Serialize(ar);
            break;
        default:
            // An owner that does not keep what it took.
            if (!h.owned.empty()) {
                ar.dropOwned(h.owned.back());
                h.owned.pop_back();
            }
            break;
        }
    }
}

} // namespace fuzzarchive

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzzarchive;
    CMemStream stream(std::vector<uint8_t>(data, data + size));
    Holder holder;
    std::vector<CObject*> untaken;
    {
        CArchive ar(stream, CArchive::load);
        try {
            readAll(ar, holder);
        } catch (const CArchiveException&) {
            // Damaged input: expected. Anything else escapes and is a finding.
        }
        untaken = ar.unownedObjects();
    }
    for (CObject* obj : untaken)
        delete obj;
    return 0;
}
