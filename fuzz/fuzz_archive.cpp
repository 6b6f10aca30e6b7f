// Loads an archive from the fuzzer's bytes: a stream of one-byte opcodes, each
// followed by what the opcode reads (strings, counts, plain values, objects of
// a few test classes, object arrays and lists, string and value arrays).
// Every failure must be a CArchiveException, and after cleaning up what was
// read nothing may leak (LeakSanitizer) or be deleted twice (AddressSanitizer).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/framework/Archive.h"
#include "platform/framework/Collections.h"

namespace fuzzarchive {

// Every live test object. Test objects never own each other (files may make
// any graph of references), so whatever survives a load is deleted from here.
std::unordered_set<CObject*>& liveObjects() {
    static std::unordered_set<CObject*> objects;
    return objects;
}

class FzBase : public CObject {
    DECLARE_DYNAMIC(FzBase)
public:
    FzBase() { liveObjects().insert(this); }
    FzBase(const FzBase&) = delete;
    FzBase& operator=(const FzBase&) = delete;
    ~FzBase() override { liveObjects().erase(this); }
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

// Reads older versions (schema 0: name only; 1: child and kids; 2: arrays).
class FzNode : public FzBase {
    DECLARE_SERIAL(FzNode)
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << name << child;
            ar.WriteCount(uint32_t(kids.size()));
            for (FzBase* k : kids)
                ar << k;
            values.Serialize(ar);
            tags.Serialize(ar);
            return;
        }
        const unsigned schema = ar.GetObjectSchema();
        ar >> name;
        if (schema >= 1) {
            child = static_cast<FzBase*>(ar.ReadObject(RUNTIME_CLASS(FzBase)));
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
    }
    std::string name;
    FzBase* child = nullptr;   // not owned
    std::vector<FzBase*> kids; // not owned
    CDWordArray values;
    CStringArray tags;
};

IMPLEMENT_DYNAMIC(FzBase, CObject)
IMPLEMENT_SERIAL(FzLeaf, FzBase, 1)
IMPLEMENT_SERIAL(FzNode, FzBase, VERSIONABLE_SCHEMA | 2)

// Arrays and lists the harness holds keep what they read even after a failure;
// the collection objects the archive created (any registered collection class
// may be named by a file) are found through them and deleted, once each.
void cleanUp(const std::vector<CObject*>& singles, const std::vector<std::unique_ptr<CObArray>>& arrays,
             const std::vector<std::unique_ptr<CObList>>& lists) {
    std::vector<CObject*> todo(singles.begin(), singles.end());
    for (const auto& a : arrays)
        todo.insert(todo.end(), a->begin(), a->end());
    for (const auto& l : lists)
        todo.insert(todo.end(), l->begin(), l->end());
    std::unordered_set<CObject*> others;
    while (!todo.empty()) {
        CObject* obj = todo.back();
        todo.pop_back();
        if (!obj || liveObjects().count(obj) || !others.insert(obj).second) continue;
        if (auto* arr = dynamic_cast<CObArray*>(obj))
            todo.insert(todo.end(), arr->begin(), arr->end());
        else if (auto* list = dynamic_cast<CObList*>(obj))
            todo.insert(todo.end(), list->begin(), list->end());
    }
    for (CObject* obj : others)
        delete obj;
    const std::vector<CObject*> tests(liveObjects().begin(), liveObjects().end());
    for (CObject* obj : tests)
        delete obj;
}

void readAll(CArchive& ar, std::vector<CObject*>& singles, std::vector<std::unique_ptr<CObArray>>& arrays,
             std::vector<std::unique_ptr<CObList>>& lists) {
    while (ar.remaining() > 0) {
        uint8_t op;
        ar >> op;
        switch (op % 12) {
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
            singles.push_back(ar.ReadObject(nullptr));
            break;
        case 4:
            singles.push_back(ar.ReadObject(RUNTIME_CLASS(FzBase)));
            break;
        case 5: {
            FzNode* node = nullptr;
            ar >> node;
            singles.push_back(node);
            break;
        }
        case 6:
            arrays.push_back(std::make_unique<CObArray>());
            arrays.back()->Serialize(ar);
            break;
        case 7:
            lists.push_back(std::make_unique<CObList>());
            lists.back()->Serialize(ar);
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
        default:
            singles.push_back(ar.ReadObject(RUNTIME_CLASS(CStringArray)));
            break;
        }
    }
}

} // namespace fuzzarchive

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzzarchive;
    CMemStream stream(std::vector<uint8_t>(data, data + size));
    std::vector<CObject*> singles;
    std::vector<std::unique_ptr<CObArray>> arrays;
    std::vector<std::unique_ptr<CObList>> lists;
    {
        CArchive ar(stream, CArchive::load);
        try {
            readAll(ar, singles, arrays, lists);
        } catch (const CArchiveException&) {
            // Damaged input: expected. Anything else escapes and is a finding.
        }
    }
    cleanUp(singles, arrays, lists);
    return 0;
}
