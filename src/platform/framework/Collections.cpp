/*
 * Implements serialization for the array classes and for CObList, plus the list's node handling.
 * Before allocating, loading checks each count read from the archive against the bytes the archive
 * must still hold, and it caps the space reserved up front. Object arrays and lists share one
 * element path, which reads either through readOwned with an expected class or through plain
 * ReadObject and labels any archive error with the element's place. Numeric arrays go through
 * serializePlain as fixed-width little-endian bytes. The list keeps head, tail and count in step
 * in newNode and unlink, and a POSITION is a node pointer.
 */
#include "platform/framework/Collections.h"

#include <algorithm>
#include <string>

#include "platform/framework/Archive.h"

// Runtime classes as MFC registers them: the names (and schema 0) appear in
// files, e.g. rows stored as objects of class "CStringArray".
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_SERIAL(CObList, CObject, 0)

namespace {

// Reserve no more than this up front: counts come from files.
constexpr size_t kReserveLimit = 4096;

// Every object takes at least its 2-byte tag: a count beyond that is damage, told as such.
void requireObjects(CArchive& ar, uint32_t n, const CRuntimeClass* expected) {
    const std::string what = expected ? std::string(" ") + expected->m_lpszClassName : std::string();
    // The product is taken in 64 bits so a count near 2^32 cannot wrap: n 1000 demands at least
    // 2000 remaining bytes.
    ar.require(uint64_t(n) * 2, "a count of " + std::to_string(n) + what + " objects");
}

// One element; a failure inside it says which element it was.
CObject* readElement(CArchive& ar, bool owning, const CRuntimeClass* expected, uint32_t i, uint32_t n) {
    try {
        // owning selects readOwned with the expected class; otherwise ReadObject is called with no
        // expected class.
        return owning ? ar.readOwned(expected) : ar.ReadObject(nullptr);
    } catch (const CArchiveException& e) {
        // The cause and error code are kept, and only the message gains the place, counted from
        // one: the first of three elements gets "element 1 of 3: " before the original text.
        throw CArchiveException(
            e.m_cause, "element " + std::to_string(i + 1) + " of " + std::to_string(n) + ": " + e.what(),
            e.m_error);
    }
}

template <class T> void serializePlain(CArchive& ar, std::vector<T>& data) {
    if (ar.IsStoring()) {
        ar.WriteCount(uint32_t(data.size()));
        // Each value is written as sizeof(T) bytes, least significant first, whatever the host
        // order: a 16-bit 0x1234 becomes 0x34 then 0x12.
        std::vector<uint8_t> raw(data.size() * sizeof(T));
        for (size_t i = 0; i < data.size(); ++i) {
            for (size_t b = 0; b < sizeof(T); ++b)
                raw[i * sizeof(T) + b] = uint8_t(uint64_t(data[i]) >> (8 * b));
        }
        ar.Write(raw.data(), raw.size());
    } else {
        const uint32_t n = ar.ReadCount();
        // The bytes must be present before the buffer is sized from a count that came from the
        // file.
        ar.require(uint64_t(n) * sizeof(T));
        std::vector<uint8_t> raw(size_t(n) * sizeof(T));
        ar.Read(raw.data(), raw.size());
        std::vector<T> values(n);
        for (size_t i = 0; i < values.size(); ++i) {
            uint64_t v = 0;
            for (size_t b = 0; b < sizeof(T); ++b)
                v |= uint64_t(raw[i * sizeof(T) + b]) << (8 * b);
            // Bytes are reassembled in the same low-to-high order, and T(v) narrows the value back
            // to the element width.
            values[i] = T(v);
        }
        // data is replaced only after every value has been decoded, so it keeps its old contents
        // until then.
        data.swap(values);
    }
}

} // namespace

void CObArray::Serialize(CArchive& ar) {
    serializeElements(ar, false, nullptr);
}

void CObArray::serializeOwned(CArchive& ar, const CRuntimeClass* expected) {
    serializeElements(ar, true, expected);
}

void CObArray::serializeElements(CArchive& ar, bool owning, const CRuntimeClass* expected) {
    if (ar.IsStoring()) {
        ar.WriteCount(uint32_t(m_data.size()));
        for (CObject* obj : m_data)
            ar.WriteObject(obj);
    } else {
        const uint32_t n = ar.ReadCount();
        requireObjects(ar, n, expected);
        // Loading replaces the array's contents rather than appending to them.
        m_data.clear();
        // A count of 1,000,000 that passed the byte check still reserves only 4096 slots;
        // push_back grows the rest as elements actually arrive.
        m_data.reserve(std::min<size_t>(n, kReserveLimit));
        for (uint32_t i = 0; i < n; ++i)
            m_data.push_back(readElement(ar, owning, expected, i, n));
    }
}

void CStringArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(uint32_t(m_data.size()));
        for (const std::string& s : m_data)
            ar << s;
    } else {
        const uint32_t n = ar.ReadCount();
        ar.require(n); // every string takes at least its 1-byte length
        m_data.clear();
        m_data.reserve(std::min<size_t>(n, kReserveLimit));
        for (uint32_t i = 0; i < n; ++i) {
            std::string s;
            ar >> s;
            m_data.push_back(std::move(s));
        }
    }
}

void CDWordArray::Serialize(CArchive& ar) {
    serializePlain(ar, m_data);
}
void CWordArray::Serialize(CArchive& ar) {
    serializePlain(ar, m_data);
}
void CByteArray::Serialize(CArchive& ar) {
    serializePlain(ar, m_data);
}
void CUIntArray::Serialize(CArchive& ar) {
    serializePlain(ar, m_data);
}

// ---------------------------------------------------------------------------
// CObList

CObList::CObList(intptr_t nBlockSize) {
    (void)nBlockSize;
}

CObList::~CObList() {
    RemoveAll();
}

CObList::CNode* CObList::toNode(POSITION pos) {
    // Null and BEFORE_START_POSITION are both rejected with out_of_range before the cast, so every
    // accessor taking a POSITION throws on them instead of dereferencing.
    if (!pos || pos == BEFORE_START_POSITION) throw std::out_of_range("list position");
    return reinterpret_cast<CNode*>(pos);
}

CObList::CNode* CObList::newNode(CNode* prev, CNode* next, CObject* obj) {
    CNode* n = new CNode{next, prev, obj};
    // A null neighbour makes the new node the head or tail; with the count increment this keeps
    // head, tail and count consistent for every insertion.
    if (prev)
        prev->pNext = n;
    else
        m_pNodeHead = n;
    if (next)
        next->pPrev = n;
    else
        m_pNodeTail = n;
    ++m_nCount;
    return n;
}

void CObList::unlink(CNode* n) {
    // Mirror of newNode: the neighbours are joined, the head or tail moves when the node was at an
    // end, and the node is freed but not the object it holds.
    if (n->pPrev)
        n->pPrev->pNext = n->pNext;
    else
        m_pNodeHead = n->pNext;
    if (n->pNext)
        n->pNext->pPrev = n->pPrev;
    else
        m_pNodeTail = n->pPrev;
    --m_nCount;
    delete n;
}

CObject*& CObList::GetHead() {
    if (!m_pNodeHead) throw std::out_of_range("empty list");
    return m_pNodeHead->data;
}

CObject* CObList::GetHead() const {
    if (!m_pNodeHead) throw std::out_of_range("empty list");
    return m_pNodeHead->data;
}

CObject*& CObList::GetTail() {
    if (!m_pNodeTail) throw std::out_of_range("empty list");
    return m_pNodeTail->data;
}

CObject* CObList::GetTail() const {
    if (!m_pNodeTail) throw std::out_of_range("empty list");
    return m_pNodeTail->data;
}

CObject* CObList::RemoveHead() {
    // GetHead throws on an empty list before unlink can touch a null head; RemoveTail relies on
    // GetTail the same way.
    CObject* obj = GetHead();
    unlink(m_pNodeHead);
    return obj;
}

CObject* CObList::RemoveTail() {
    CObject* obj = GetTail();
    unlink(m_pNodeTail);
    return obj;
}

POSITION CObList::AddHead(CObject* obj) {
    return toPos(newNode(nullptr, m_pNodeHead, obj));
}

POSITION CObList::AddTail(CObject* obj) {
    return toPos(newNode(m_pNodeTail, nullptr, obj));
}

void CObList::AddHead(CObList* list) {
    if (!list) return;
    // Walk backwards so the block keeps its order; safe when list == this.
    const intptr_t n = list->m_nCount;
    CNode* node = list->m_pNodeTail;
    for (intptr_t i = 0; i < n; ++i, node = node->pPrev)
        AddHead(node->data);
}

void CObList::AddTail(CObList* list) {
    if (!list) return;
    // The count is taken before the loop, so appending a list to itself copies exactly its
    // original nodes and then stops.
    const intptr_t n = list->m_nCount;
    CNode* node = list->m_pNodeHead;
    for (intptr_t i = 0; i < n; ++i, node = node->pNext)
        AddTail(node->data);
}

void CObList::RemoveAll() {
    CNode* n = m_pNodeHead;
    while (n) {
        CNode* next = n->pNext;
        // Only nodes are deleted; the CObject pointers they held are left to whoever owns them.
        delete n;
        n = next;
    }
    m_pNodeHead = m_pNodeTail = nullptr;
    m_nCount = 0;
}

CObject*& CObList::GetNext(POSITION& pos) {
    CNode* n = toNode(pos);
    // pos becomes null after the last node, which ends a forward walk.
    pos = toPos(n->pNext);
    return n->data;
}

CObject* CObList::GetNext(POSITION& pos) const {
    CNode* n = toNode(pos);
    pos = toPos(n->pNext);
    return n->data;
}

CObject*& CObList::GetPrev(POSITION& pos) {
    CNode* n = toNode(pos);
    pos = toPos(n->pPrev);
    return n->data;
}

CObject* CObList::GetPrev(POSITION& pos) const {
    CNode* n = toNode(pos);
    pos = toPos(n->pPrev);
    return n->data;
}

CObject*& CObList::GetAt(POSITION pos) {
    return toNode(pos)->data;
}

CObject* CObList::GetAt(POSITION pos) const {
    return toNode(pos)->data;
}

void CObList::SetAt(POSITION pos, CObject* obj) {
    toNode(pos)->data = obj;
}

void CObList::RemoveAt(POSITION pos) {
    unlink(toNode(pos));
}

POSITION CObList::InsertBefore(POSITION pos, CObject* obj) {
    // A null position inserts at the head, just as a null position in InsertAfter inserts at the
    // tail.
    if (!pos) return AddHead(obj);
    CNode* n = toNode(pos);
    return toPos(newNode(n->pPrev, n, obj));
}

POSITION CObList::InsertAfter(POSITION pos, CObject* obj) {
    if (!pos) return AddTail(obj);
    CNode* n = toNode(pos);
    return toPos(newNode(n, n->pNext, obj));
}

POSITION CObList::Find(const CObject* obj, POSITION startAfter) const {
    // The search resumes after startAfter, so passing back a found position finds the next
    // occurrence; pointers are compared by identity, not by content.
    const CNode* n = startAfter ? toNode(startAfter)->pNext : m_pNodeHead;
    for (; n; n = n->pNext) {
        if (n->data == obj) return toPos(n);
    }
    return nullptr;
}

POSITION CObList::FindIndex(intptr_t index) const {
    // The walk starts from the head: index 2 in a five-node list steps twice and returns the third
    // node, and an out-of-range index gives null.
    if (index < 0 || index >= m_nCount) return nullptr;
    const CNode* n = m_pNodeHead;
    while (index--)
        n = n->pNext;
    return toPos(n);
}

void CObList::Serialize(CArchive& ar) {
    serializeElements(ar, false, nullptr);
}

void CObList::serializeOwned(CArchive& ar, const CRuntimeClass* expected) {
    serializeElements(ar, true, expected);
}

void CObList::serializeElements(CArchive& ar, bool owning, const CRuntimeClass* expected) {
    if (ar.IsStoring()) {
        ar.WriteCount(uint32_t(m_nCount));
        for (const CNode* n = m_pNodeHead; n; n = n->pNext)
            ar.WriteObject(n->data);
    } else {
        const uint32_t n = ar.ReadCount();
        requireObjects(ar, n, expected);
        // Loaded elements go through AddTail, after any nodes the list already holds.
        for (uint32_t i = 0; i < n; ++i)
            AddTail(readElement(ar, owning, expected, i, n));
    }
}
