// An editable list of SNMP communities: a community name with the access it grants, an
// edit list that keeps its first four rows and finds names without regard to case, and the
// dialog that edits one community.
#pragma once
#include "controls/editlist.h"
#include "platform/ui/framework/framework.h"

enum : WORD {
    COMMUNITY_NO_ACCESS = 0,
    COMMUNITY_READ_ONLY = 1,
    COMMUNITY_CLEAR_STATISTICS = 2,
    COMMUNITY_CONFIGURE = 3,
};

class CSNMPCommunityListEntry : public CListEntry {
    DECLARE_DYNAMIC(CSNMPCommunityListEntry)
public:
    // The second value is carried and compared, nothing more.
    CSNMPCommunityListEntry(WORD secondValue, const CString& name, WORD access)
        : m_Name(name), m_Access(access), m_SecondValue(secondValue)
    {
    }

    CListEntry* Clone() const override;
    // The name cut to 16 units with "...", a tab, the access text.
    CString GetListText(CDC* dc, UINT_PTR context) const override;
    CString GetText(UINT_PTR context) const override;
    CString GetDisplayText(UINT_PTR context, CDC* dc) const override;
    BOOL IsEqual(const CListEntry* other) const override;
    // Empty for an access value outside 0 to 3.
    virtual CString GetAccessText() const;

    CString GetName() const { return m_Name; }
    void SetName(const CString& name) { m_Name = name; }
    WORD GetAccess() const { return m_Access; }
    void SetAccess(WORD access) { m_Access = access; }
    WORD GetSecondValue() const { return m_SecondValue; }

private:
    CString m_Name;
    WORD m_Access;
    WORD m_SecondValue;
};

// Exact search on; a row's name is found whatever its letter case, so a second community
// of the same name is a duplicate. The first four rows cannot be removed.
class CSNMPCommunityEditList : public CEditList {
public:
    CSNMPCommunityEditList(CList* list, CListBox* listBox, int addId, int replaceId, int removeId);
    BOOL FindEntry(CListEntry* entry, int* row) override;
    void EnableRemoveButton(BOOL enable) override;

private:
    int m_RemoveButton;
};

class CSNMPCommunityEditDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    // The entry takes the name and access at OK; without an entry the fields start empty.
    CSNMPCommunityEditDialog(CSNMPCommunityListEntry* entry, CWnd* parent);

    CString m_Name;
    int m_Access = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    CSNMPCommunityListEntry* m_Entry;
};
