#pragma once
// The framework's collection classes, with their archive forms: WriteCount(n),
// then the n elements (objects with their class records, strings, or plain
// little-endian values).
//
// Collections of objects (CObArray, CObList and classes derived from them) do
// NOT own their objects: a back-reference in a file puts one object into
// several collections, so RemoveAll, RemoveAt and the destructor drop pointers
// without deleting. A holder that deletes the elements loads the collection
// with serializeOwned, which takes each element (an object placed twice, or one
// that another reader owns, is then refused as damage); Serialize only borrows.
// After a failed load a collection that someone holds keeps the elements read
// before the failure, for its holder, as after a good load (Archive.h has the
// whole rule, also for collections the archive created as objects).
//
// Indexes and sizes are intptr_t (signed), so loops over int compare without
// sign warnings. An index out of range throws std::out_of_range instead of
// reading wild memory.

#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/framework/Object.h"

// MFC's opaque iteration handle for lists (and maps).
struct CPositionTag;
using POSITION = CPositionTag*;
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(intptr_t(-1)))

// The array operations shared by the typed arrays (MFC's CObArray, CStringArray,
// CDWordArray ... all have the same members).
template <class T> class CArrayImpl : public CObject {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    intptr_t GetSize() const { return intptr_t(m_data.size()); }
    intptr_t GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_data.empty(); }
    intptr_t GetUpperBound() const { return GetSize() - 1; }
    // New elements are zero (null, empty); growBy is accepted for MFC's signature.
    void SetSize(intptr_t newSize, intptr_t growBy = -1) {
        (void)growBy;
        if (newSize < 0) throw std::out_of_range("array size");
        m_data.resize(size_t(newSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const T& GetAt(intptr_t i) const { return m_data[check(i)]; }
    void SetAt(intptr_t i, const T& v) { m_data[check(i)] = v; }
    T& ElementAt(intptr_t i) { return m_data[check(i)]; }
    const T& operator[](intptr_t i) const { return m_data[check(i)]; }
    T& operator[](intptr_t i) { return m_data[check(i)]; }
    const T* GetData() const { return m_data.data(); }
    T* GetData() { return m_data.data(); }

    void SetAtGrow(intptr_t i, const T& v) {
        if (i < 0) throw std::out_of_range("array index");
        if (i >= GetSize()) m_data.resize(size_t(i) + 1);
        m_data[size_t(i)] = v;
    }
    intptr_t Add(const T& v) {
        m_data.push_back(v);
        return GetSize() - 1;
    }
    intptr_t Add(T&& v) {
        m_data.push_back(std::move(v));
        return GetSize() - 1;
    }
    // Appends src; the index of its first element here.
    intptr_t Append(const CArrayImpl& src) {
        const intptr_t old = GetSize();
        if (&src == this) {
            std::vector<T> copy(src.m_data);
            m_data.insert(m_data.end(), copy.begin(), copy.end());
        } else {
            m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        }
        return old;
    }
    void Copy(const CArrayImpl& src) {
        if (&src != this) m_data = src.m_data;
    }
    // Inserts count copies of v before index i; an index past the end grows the array first (MFC).
    void InsertAt(intptr_t i, const T& v, intptr_t count = 1) {
        if (i < 0 || count < 0) throw std::out_of_range("array index");
        const T value = v; // v may live in this array
        if (i > GetSize()) m_data.resize(size_t(i));
        m_data.insert(m_data.begin() + i, size_t(count), value);
    }
    void InsertAt(intptr_t start, const CArrayImpl* src) {
        if (start < 0 || start > GetSize()) throw std::out_of_range("array index");
        if (!src || src->m_data.empty()) return;
        std::vector<T> copy(src->m_data);
        m_data.insert(m_data.begin() + start, copy.begin(), copy.end());
    }
    void RemoveAt(intptr_t i, intptr_t count = 1) {
        if (i < 0 || count < 0 || i + count > GetSize()) throw std::out_of_range("array index");
        m_data.erase(m_data.begin() + i, m_data.begin() + i + count);
    }

    iterator begin() { return m_data.begin(); }
    iterator end() { return m_data.end(); }
    const_iterator begin() const { return m_data.begin(); }
    const_iterator end() const { return m_data.end(); }

protected:
    size_t check(intptr_t i) const {
        if (i < 0 || i >= GetSize()) throw std::out_of_range("array index");
        return size_t(i);
    }
    std::vector<T> m_data;
};

// Object pointers: WriteCount(n), then n objects (null slots as the null tag).
// Loading replaces the content and accepts objects of any class.
class CObArray : public CArrayImpl<CObject*> {
    DECLARE_SERIAL(CObArray)
public:
    void Serialize(CArchive& ar) override;
    // As Serialize; loading takes every element for the holder (see the top of this
    // file) and accepts only elements of class expected (or derived; null: any).
    void serializeOwned(CArchive& ar, const CRuntimeClass* expected = nullptr);

private:
    void serializeElements(CArchive& ar, bool owning, const CRuntimeClass* expected);
};

// Texts (UTF-8 in memory): WriteCount(n), then n archive strings.
class CStringArray : public CArrayImpl<std::string> {
    DECLARE_SERIAL(CStringArray)
public:
    void Serialize(CArchive& ar) override;
};

// Plain values: WriteCount(n), then n little-endian values.
class CDWordArray : public CArrayImpl<uint32_t> {
    DECLARE_SERIAL(CDWordArray)
public:
    void Serialize(CArchive& ar) override;
};

class CWordArray : public CArrayImpl<uint16_t> {
    DECLARE_SERIAL(CWordArray)
public:
    void Serialize(CArchive& ar) override;
};

class CByteArray : public CArrayImpl<uint8_t> {
    DECLARE_SERIAL(CByteArray)
public:
    void Serialize(CArchive& ar) override;
};

// As in MFC, not a serial class (no class record of its own); its Serialize
// writes the count and 32-bit values, like CDWordArray, for code that calls it.
class CUIntArray : public CArrayImpl<unsigned> {
    DECLARE_DYNAMIC(CUIntArray)
public:
    void Serialize(CArchive& ar) override;
};

// A doubly linked list of object pointers with MFC's POSITION interface.
// Positions stay valid while other elements are added or removed.
// Loading appends the stored objects (as MFC does).
class CObList : public CObject {
    DECLARE_SERIAL(CObList)
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        CObject* data;
    };

public:
    explicit CObList(intptr_t nBlockSize = 10); // block size: MFC's allocation hint, unused
    ~CObList() override;
    CObList(const CObList&) = delete;
    CObList& operator=(const CObList&) = delete;

    intptr_t GetCount() const { return m_nCount; }
    intptr_t GetSize() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

    CObject*& GetHead();
    CObject* GetHead() const;
    CObject*& GetTail();
    CObject* GetTail() const;
    CObject* RemoveHead();
    CObject* RemoveTail();
    POSITION AddHead(CObject* obj);
    POSITION AddTail(CObject* obj);
    void AddHead(CObList* list); // the whole list, in its order, before the head
    void AddTail(CObList* list);
    void RemoveAll();

    POSITION GetHeadPosition() const { return toPos(m_pNodeHead); }
    POSITION GetTailPosition() const { return toPos(m_pNodeTail); }
    // The element at pos; pos moves to the next (previous) one, null past the end.
    CObject*& GetNext(POSITION& pos);
    CObject* GetNext(POSITION& pos) const;
    CObject*& GetPrev(POSITION& pos);
    CObject* GetPrev(POSITION& pos) const;
    CObject*& GetAt(POSITION pos);
    CObject* GetAt(POSITION pos) const;
    void SetAt(POSITION pos, CObject* obj);
    void RemoveAt(POSITION pos);
    POSITION InsertBefore(POSITION pos, CObject* obj); // null pos: at the head
    POSITION InsertAfter(POSITION pos, CObject* obj);  // null pos: at the tail
    // First position holding obj (after startAfter when given); null when none.
    POSITION Find(const CObject* obj, POSITION startAfter = nullptr) const;
    // Position of the index-th element (0 = head); null when out of range.
    POSITION FindIndex(intptr_t index) const;

    void Serialize(CArchive& ar) override;
    // As Serialize; loading takes every element for the holder (see the top of this
    // file) and accepts only elements of class expected (or derived; null: any).
    void serializeOwned(CArchive& ar, const CRuntimeClass* expected = nullptr);

    template <class Ref, class NodePtr> class basic_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CObject*;
        using difference_type = std::ptrdiff_t;
        using pointer = value_type*;
        using reference = Ref;
        basic_iterator() = default;
        explicit basic_iterator(NodePtr n) : m_node(n) {}
        Ref operator*() const { return m_node->data; }
        basic_iterator& operator++() {
            m_node = m_node->pNext;
            return *this;
        }
        basic_iterator operator++(int) {
            basic_iterator old = *this;
            m_node = m_node->pNext;
            return old;
        }
        bool operator==(const basic_iterator& o) const { return m_node == o.m_node; }
        bool operator!=(const basic_iterator& o) const { return m_node != o.m_node; }

    private:
        NodePtr m_node = nullptr;
    };
    using iterator = basic_iterator<CObject*&, CNode*>;
    using const_iterator = basic_iterator<CObject* const&, const CNode*>;
    iterator begin() { return iterator(m_pNodeHead); }
    iterator end() { return iterator(nullptr); }
    const_iterator begin() const { return const_iterator(m_pNodeHead); }
    const_iterator end() const { return const_iterator(nullptr); }

private:
    static POSITION toPos(const CNode* n) { return reinterpret_cast<POSITION>(const_cast<CNode*>(n)); }
    static CNode* toNode(POSITION pos);
    CNode* newNode(CNode* prev, CNode* next, CObject* obj);
    void unlink(CNode* n);
    void serializeElements(CArchive& ar, bool owning, const CRuntimeClass* expected);

    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    intptr_t m_nCount = 0;
};
