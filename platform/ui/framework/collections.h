// The framework's collections: CObArray (indexed, growing), CObList and CPtrList (lists
// walked by POSITION). They hold pointers and own nothing.
#pragma once
#include "platform/ui/framework/object.h"

#include <algorithm>
#include <vector>

// Stores bare pointers in two shapes: an array that fills gaps with null, and a doubly linked list
// whose nodes are handed out as opaque POSITION values. The array's methods check their index,
// whereas the list's methods trust the POSITION they get, so callers must pass a live, non-null
// one. List changes go through Insert and Unlink, which keep head, tail and count in step.
// Removing an entry frees at most its node, not the object it points to.
struct __POSITION;
using POSITION = __POSITION*;

class CObArray : public CObject {
public:
    int GetSize() const { return static_cast<int>(v_.size()); }
    // Gives -1 for an empty array, so a loop running up to this bound does nothing.
    int GetUpperBound() const { return GetSize() - 1; }
    // A negative size counts as 0, new slots are null, and the second argument is ignored.
    void SetSize(int n, int = -1) { v_.resize(static_cast<std::size_t>(n < 0 ? 0 : n), nullptr); }
    // Null means either an index out of range or a stored null; compare with GetSize to tell them
    // apart.
    CObject* GetAt(int i) const { return InRange(i) ? v_[static_cast<std::size_t>(i)] : nullptr; }
    void SetAt(int i, CObject* p);
    void SetAtGrow(int i, CObject* p);
    int Add(CObject* p)
    {
        v_.push_back(p);
        return GetUpperBound();
    }
    void InsertAt(int i, CObject* p);
    void RemoveAt(int i, int count = 1);
    void RemoveAll() { v_.clear(); }
    CObject* operator[](int i) const { return GetAt(i); }

private:
    bool InRange(int i) const { return i >= 0 && i < GetSize(); }
    std::vector<CObject*> v_;
};

// A list of pointers of one kind; a POSITION is a node of the list, NULL past the end, and
// stays valid until that node is removed.
template <typename T>
class CTypedList : public CObject {
public:
    explicit CTypedList(int = 10) {}
    ~CTypedList() override { RemoveAll(); }
    // A copy would share the nodes, and both destructors would then delete them.
    CTypedList(const CTypedList&) = delete;
    CTypedList& operator=(const CTypedList&) = delete;

    int GetCount() const { return count_; }
    BOOL IsEmpty() const { return count_ == 0; }
    POSITION AddTail(T p) { return Insert(tail_, nullptr, p); }
    POSITION AddHead(T p) { return Insert(nullptr, head_, p); }
    T GetHead() const { return head_ ? head_->data : nullptr; }
    T GetTail() const { return tail_ ? tail_->data : nullptr; }
    T RemoveHead()
    {
        // The data is taken before Unlink deletes the node; an empty list gives null.
        T p = GetHead();
        if (head_) {
            Unlink(head_);
        }
        return p;
    }
    T RemoveTail()
    {
        T p = GetTail();
        if (tail_) {
            Unlink(tail_);
        }
        return p;
    }
    POSITION GetHeadPosition() const { return Pos(head_); }
    POSITION GetTailPosition() const { return Pos(tail_); }
    // Returns the data at pos and moves pos to the following node, or to null after the last one.
    // As pos has already moved on, a caller that saved the old POSITION may remove that node and
    // continue the walk.
    T GetNext(POSITION& pos) const
    {
        Node* n = N(pos);
        pos = Pos(n->next);
        return n->data;
    }
    T GetPrev(POSITION& pos) const
    {
        Node* n = N(pos);
        pos = Pos(n->prev);
        return n->data;
    }
    T GetAt(POSITION pos) const { return N(pos)->data; }
    void SetAt(POSITION pos, T p) { N(pos)->data = p; }
    void RemoveAt(POSITION pos) { Unlink(N(pos)); }
    // After the last node, next is null, so Insert makes the new node the tail.
    POSITION InsertAfter(POSITION pos, T p) { return Insert(N(pos), N(pos)->next, p); }
    POSITION InsertBefore(POSITION pos, T p) { return Insert(N(pos)->prev, N(pos), p); }
    void RemoveAll()
    {
        while (head_) {
            Unlink(head_);
        }
    }
    // Compares pointers, not the objects' contents, and gives the first match from the head.
    POSITION Find(T p) const
    {
        for (Node* n = head_; n; n = n->next) {
            if (n->data == p) {
                return Pos(n);
            }
        }
        return nullptr;
    }

private:
    struct Node {
        Node* prev;
        Node* next;
        T data;
    };
    static POSITION Pos(Node* n) { return reinterpret_cast<POSITION>(n); }
    static Node* N(POSITION p) { return reinterpret_cast<Node*>(p); }
    // Links a node between two neighbours; a null after makes it the head and a null before makes
    // it the tail. In an empty list both are null, so it becomes both.
    POSITION Insert(Node* after, Node* before, T p)
    {
        Node* n = new Node { after, before, p };
        (after ? after->next : head_) = n;
        (before ? before->prev : tail_) = n;
        ++count_;
        return Pos(n);
    }
    // The neighbours, or head_ and tail_ at the ends, are joined around the node before it is
    // deleted. Any POSITION still naming it is invalid afterwards.
    void Unlink(Node* n)
    {
        (n->prev ? n->prev->next : head_) = n->next;
        (n->next ? n->next->prev : tail_) = n->prev;
        delete n;
        --count_;
    }
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    int count_ = 0;
};

class CObList : public CTypedList<CObject*> {
public:
    using CTypedList::CTypedList;
};
class CPtrList : public CTypedList<void*> {
public:
    using CTypedList::CTypedList;
};

// Does not grow the array: a bad index trips the assertion and is otherwise ignored.
inline void CObArray::SetAt(int i, CObject* p)
{
    ASSERT(InRange(i));
    if (InRange(i)) {
        v_[static_cast<std::size_t>(i)] = p;
    }
}

inline void CObArray::SetAtGrow(int i, CObject* p)
{
    if (i < 0) {
        return;
    }
    // With 2 elements, SetAtGrow(5, p) resizes to 6, leaves slots 2 to 4 null and puts p in slot
    // 5.
    if (i >= GetSize()) {
        v_.resize(static_cast<std::size_t>(i) + 1, nullptr);
    }
    v_[static_cast<std::size_t>(i)] = p;
}

inline void CObArray::InsertAt(int i, CObject* p)
{
    if (i < 0) {
        return;
    }
    // Past the end, the gap is filled first so that the insert position exists: with 2 elements,
    // InsertAt(4, p) resizes to 4 and then inserts, giving 5. An index equal to the size simply
    // appends.
    if (i > GetSize()) {
        v_.resize(static_cast<std::size_t>(i), nullptr);
    }
    v_.insert(v_.begin() + i, p);
}

inline void CObArray::RemoveAt(int i, int count)
{
    if (!InRange(i) || count <= 0) {
        return;
    }
    // The count is cut to what remains: with 5 elements, RemoveAt(3, 10) erases min(10, 2) = 2.
    int n = std::min(count, GetSize() - i);
    v_.erase(v_.begin() + i, v_.begin() + i + n);
}
