// The intrusive element list: linking, unlinking and the bisecting sorted insertion.
#include "controls/elementlist.h"

// Keeps elements in a doubly linked chain and destroys those still linked when it goes. Both
// insertion routes end in InsertBefore, which keeps head, tail and neighbour links in step;
// InsertSorted only chooses the place. Remove hands ownership back to the caller.
CElementList::~CElementList()
{
    CElementList::DeleteAll();
}

void CElementList::DeleteAll()
{
    CElement* e = m_pFirst;
    while (e) {
        // Read the successor first, since the element is gone after the delete.
        CElement* next = e->m_pNext;
        e->m_pPrev = e->m_pNext = nullptr;
        delete e;
        e = next;
    }
    m_pFirst = m_pLast = nullptr;
}

CElementList& CElementList::Add(CElement* element)
{
    InsertSorted(element);
    return *this;
}

CElement* CElementList::InsertBefore(CElement* position, CElement* element)
{
    if (!element) {
        return nullptr;
    }
    // Appending also serves an empty list: without a last element the new one becomes the head
    // too.
    if (!position) {
        element->m_pPrev = m_pLast;
        element->m_pNext = nullptr;
        if (m_pLast) {
            m_pLast->m_pNext = element;
        } else {
            m_pFirst = element;
        }
        m_pLast = element;
        return element;
    }
    element->m_pNext = position;
    element->m_pPrev = position->m_pPrev;
    if (position->m_pPrev) {
        position->m_pPrev->m_pNext = element;
    } else {
        m_pFirst = element;
    }
    position->m_pPrev = element;
    return element;
}

void CElementList::InsertAfter(CElement* position, CElement* element)
{
    // A NULL successor makes InsertBefore append, so inserting behind the tail updates m_pLast.
    InsertBefore(position->m_pNext, element);
}

CElement* CElementList::InsertSorted(CElement* element)
{
    if (!element) {
        return nullptr;
    }
    if (!m_pFirst || !m_pCompare) {
        return InsertBefore(nullptr, element);
    }
    if (m_pCompare(m_pLast, element) <= 0) {
        return InsertBefore(nullptr, element); // behind the last, also when equal to it
    }
    if (m_pCompare(m_pFirst, element) >= 0) {
        return InsertBefore(m_pFirst, element); // in front of the first
    }
    // first < new < last: bisect between lo and hi, which always bracket the new element.
    CElement* lo = m_pFirst;
    CElement* hi = m_pLast;
    // Each pass walks a and b towards each other to find the middle. Adding 25 to 10, 20, 30, 40:
    // middle 20 raises lo, middle 30 lowers hi, then the middle is lo itself, which ends the
    // search, and 25 goes behind 20. An equal middle ends it at once.
    while (lo != hi) {
        CElement* a = lo;
        CElement* b = hi;
        while (a != b) {
            if (a->m_pNext != b) {
                a = a->m_pNext;
            }
            if (a != b) {
                b = b->m_pPrev;
            }
        }
        CElement* middle = a;
        short r = m_pCompare(middle, element);
        if (r > 0 && middle != hi) {
            hi = middle;
        } else if (r < 0 && middle != lo) {
            lo = middle;
        } else {
            lo = hi = middle;
        }
    }
    InsertAfter(lo, element);
    return element;
}

// Walks back to the start of the element's chain. An unlinked element is its own start, so it
// fails the comparison unless it is this list's head.
bool CElementList::Holds(const CElement* element) const
{
    const CElement* e = element;
    while (e->m_pPrev) {
        e = e->m_pPrev;
    }
    return e == m_pFirst;
}

CElement* CElementList::Remove(CElement* element)
{
    if (!element) {
        return nullptr;
    }
    // Without this test, unlinking a foreign element would overwrite this list's head or tail.
    if (!m_pFirst || !Holds(element)) {
        return element;
    }
    CElement* next = element->m_pNext;
    if (element->m_pPrev) {
        element->m_pPrev->m_pNext = next;
    } else {
        m_pFirst = next;
    }
    if (next) {
        next->m_pPrev = element->m_pPrev;
    } else {
        m_pLast = element->m_pPrev;
    }
    element->m_pPrev = element->m_pNext = nullptr;
    return next;
}

CElementList& CElementList::Unlink(CElement* element)
{
    Remove(element);
    return *this;
}

int CElementList::GetCount() const
{
    int n = 0;
    for (const CElement* e = m_pFirst; e; e = e->m_pNext) {
        ++n;
    }
    return n;
}

CElement* CElementList::GetAt(int n) const
{
    CElement* e = m_pFirst;
    for (int i = 0; e && i < n; ++i) {
        e = e->m_pNext;
    }
    return e;
}
