// List entries: the comparison family built on Compare, and the text and indexed kinds.
#include "app/shared/listentry.h"

// The six relational tests are all worked out from the virtual Compare, so a new kind gets them by
// overriding that one method. IsLess and IsGreater test for exactly -1 and 1, which makes those
// two values and 0 the only answers Compare may give. Row text falls through from GetDisplayText
// to GetListText to GetText, and a kind may step in at whichever level it needs. CIndexedListEntry
// leaves Clone and GetText pure, so only classes derived from it can be created.
IMPLEMENT_DYNAMIC(CListEntry, CObject)
IMPLEMENT_DYNAMIC(CStringListEntry, CListEntry)
IMPLEMENT_DYNAMIC(CIndexedListEntry, CListEntry)

short CListEntry::Compare(const CListEntry*) const
{
    ASSERT(FALSE); // every entry kind compares itself
    return -1;
}

CString CListEntry::GetListText(CDC*, UINT_PTR context) const
{
    return GetText(context);
}

CString CListEntry::GetDisplayText(UINT_PTR context, CDC* dc) const
{
    return GetListText(dc, context);
}

BOOL CListEntry::Validate(BOOL)
{
    return TRUE;
}

BOOL CListEntry::IsEqual(const CListEntry* other) const { return Compare(other) == 0; }
BOOL CListEntry::IsNotEqual(const CListEntry* other) const { return !IsEqual(other); }
BOOL CListEntry::IsLess(const CListEntry* other) const { return Compare(other) == -1; }
BOOL CListEntry::IsLessOrEqual(const CListEntry* other) const
{
    short r = Compare(other);
    return r == 0 || r == -1;
}
BOOL CListEntry::IsGreater(const CListEntry* other) const { return Compare(other) == 1; }
BOOL CListEntry::IsGreaterOrEqual(const CListEntry* other) const
{
    short r = Compare(other);
    return r == 0 || r == 1;
}

short CStringListEntry::Compare(const CListEntry* other) const
{
    // The kind is tested before the static_cast below, which checks nothing itself. IsKindOf also
    // accepts classes derived from CStringListEntry.
    if (!other || !other->IsKindOf(RUNTIME_CLASS(CStringListEntry))) {
        TRACE("CStringListEntry::Compare - attempt to compare with non-CStringListEntry object\n");
        ASSERT(FALSE);
        return -1;
    }
    int r = m_Text.Compare(static_cast<const CStringListEntry*>(other)->m_Text);
    // CString::Compare promises only a sign, so the result is cut down to the three values the
    // relational tests look for: 5 becomes 1, for instance.
    return static_cast<short>(r < 0 ? -1 : r > 0 ? 1 : 0);
}

CListEntry* CStringListEntry::Clone() const
{
    return new CStringListEntry(m_Text);
}

CString CStringListEntry::GetText(UINT_PTR) const
{
    return m_Text;
}

short CIndexedListEntry::Compare(const CListEntry* other) const
{
    if (!other || !other->IsKindOf(RUNTIME_CLASS(CIndexedListEntry))) {
        TRACE("CIndexedListEntry::Compare - attempt to compare with non-CIndexedListEntry object\n");
        ASSERT(FALSE);
        return -1;
    }
    WORD theirs = static_cast<const CIndexedListEntry*>(other)->m_Index;
    // The indices are compared rather than subtracted: 40000 against 1 gives 1, while the
    // difference 39999 would not fit a short. The use count plays no part in the order.
    return static_cast<short>(m_Index == theirs ? 0 : m_Index > theirs ? 1 : -1);
}
