// Entries of the typed lists: comparable, clonable objects that present themselves as a
// list-box row. Two ready-made kinds: one text, and a numbered entry with a use count.
#pragma once
#include "platform/ui/framework/text.h"

class CDC;

class CListEntry : public CObject {
    DECLARE_DYNAMIC(CListEntry)
public:
    CListEntry() = default;
    ~CListEntry() override = default;

    // -1 when this entry sorts before the other, 0 when equal, 1 when after.
    virtual short Compare(const CListEntry* other) const;
    virtual CListEntry* Clone() const = 0;
    // The context value is the owning edit list's, passed through unchanged; it is wide
    // enough for a pointer (the zone filters pass their zone-name list).
    virtual CString GetListText(CDC* dc, UINT_PTR context) const;
    virtual CString GetText(UINT_PTR context) const = 0;
    virtual CString GetDisplayText(UINT_PTR context, CDC* dc) const;
    virtual BOOL Validate(BOOL reportErrors);
    virtual BOOL IsEqual(const CListEntry* other) const;
    virtual BOOL IsNotEqual(const CListEntry* other) const;
    virtual BOOL IsLess(const CListEntry* other) const;
    virtual BOOL IsLessOrEqual(const CListEntry* other) const;
    virtual BOOL IsGreater(const CListEntry* other) const;
    virtual BOOL IsGreaterOrEqual(const CListEntry* other) const;
};

class CStringListEntry : public CListEntry {
    DECLARE_DYNAMIC(CStringListEntry)
public:
    explicit CStringListEntry(const CString& text = CString()) : m_Text(text) {}
    short Compare(const CListEntry* other) const override;
    CListEntry* Clone() const override;
    CString GetText(UINT_PTR context) const override;
    CString GetString() const { return m_Text; }

private:
    CString m_Text;
};

// Indices compare as unsigned 16-bit values.
class CIndexedListEntry : public CListEntry {
    DECLARE_DYNAMIC(CIndexedListEntry)
public:
    explicit CIndexedListEntry(WORD index = 0) : m_Index(index) {}
    short Compare(const CListEntry* other) const override;

    WORD GetIndex() const { return m_Index; }
    void SetIndex(WORD index) { m_Index = index; }
    short GetUseCount() const { return m_UseCount; }
    void IncrementUseCount() { ++m_UseCount; }
    void DecrementUseCount() { --m_UseCount; }
    void ClearUseCount() { m_UseCount = 0; }

private:
    WORD m_Index;
    short m_UseCount = 0;
};
