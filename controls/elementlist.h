// The console's intrusive doubly linked list: elements carry their own links, so a list
// never allocates. A list with a compare callback keeps its elements in that order
// (bisecting for the insertion point); without one it keeps arrival order.
#pragma once

class CElementList;

class CElement {
public:
    CElement() = default;
    // Deleting through a CElement pointer frees the derived object. The list must have
    // let go of the element first: the destructor does not unlink it.
    virtual ~CElement() = default;
    CElement(const CElement&) = delete;
    CElement& operator=(const CElement&) = delete;

    CElement* GetNext() const { return m_pNext; }
    CElement* GetPrev() const { return m_pPrev; }

private:
    friend class CElementList;
    CElement* m_pPrev = nullptr;
    CElement* m_pNext = nullptr;
};

// (existing element, new element): above 0 when the existing element sorts after the new
// one, 0 when they are equal, below 0 when it sorts before.
using ELEMENTCOMPARE = short (*)(const CElement* existing, const CElement* added);

class CElementList {
public:
    explicit CElementList(ELEMENTCOMPARE compare = nullptr) : m_pCompare(compare) {}
    virtual ~CElementList();
    CElementList(const CElementList&) = delete;
    CElementList& operator=(const CElementList&) = delete;

    // Deletes every element through its virtual destructor; the list is then empty.
    virtual void DeleteAll();

    // Links the element in its place (see InsertSorted) and answers the list, for chaining.
    CElementList& Add(CElement* element);
    CElement* InsertSorted(CElement* element);
    // In front of the position element; appended when the position is NULL.
    CElement* InsertBefore(CElement* position, CElement* element);

    // Unlinks an element of this list and answers the one that followed it. NULL gives
    // NULL; an element of no list or of another list is left alone and answered itself.
    // The element is not deleted.
    CElement* Remove(CElement* element);
    CElementList& Unlink(CElement* element);

    CElement* GetHead() const { return m_pFirst; }
    CElement* GetTail() const { return m_pLast; }
    int GetCount() const;
    // 0-based; n of 0 or less gives the first element, a position past the end NULL.
    CElement* GetAt(int n) const;

private:
    void InsertAfter(CElement* position, CElement* element);
    bool Holds(const CElement* element) const;

    ELEMENTCOMPARE m_pCompare;
    CElement* m_pFirst = nullptr;
    CElement* m_pLast = nullptr;
};
