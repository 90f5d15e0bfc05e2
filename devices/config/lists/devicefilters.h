// AppleTalk device (NBP) filters: one filter that shows or hides the devices of an NBP type
// and name on a port, with its record of a user-list transfer; the filters of one port or
// one dial-in user; and the ordered edit list whose rows move up and down.
#pragma once
#include "controls/editlist.h"
#include "platform/ui/framework/framework.h"
#include "devices/config/lists/zonefilters.h"
#include "msglib/documents.h"

class CPortAliasList;

class CDeviceFilterEntry : public CListEntry {
    DECLARE_DYNAMIC(CDeviceFilterEntry)
public:
    enum : WORD { kPortFilter = 0, kUserFilter = 1 };

    // A port's filter of the devices on otherPort.
    CDeviceFilterEntry(WORD ownPort, WORD otherPort, WORD hide, WORD allTypes, const CString& type, WORD allNames,
                       const CString& name);
    // A dial-in user's filter (all ports, no owning port).
    CDeviceFilterEntry(WORD hide, WORD allTypes, const CString& type, WORD allNames, const CString& name);
    CDeviceFilterEntry(const CDeviceFilterEntry& other);
    // A received record; a NULL record gives an empty filter of that kind.
    CDeviceFilterEntry(WORD kind, const CPortAliasList* aliases, const NBP_FILTER_RECORD* record);

    CListEntry* Clone() const override;
    // Type (15 units) and name (20 units), each cut with "...", status and, for a port's
    // filter, the port it concerns, separated by tabs.
    CString GetListText(CDC* dc, UINT_PTR context) const override;
    CString GetText(UINT_PTR context) const override;
    CString GetDisplayText(UINT_PTR context, CDC* dc) const override;
    BOOL IsEqual(const CListEntry* other) const override;

    CString GetTypeText() const;
    CString GetNameText() const;
    CString GetStatusText() const;
    BOOL IsShowAll() const { return m_AllTypes && m_AllNames && !m_Hide; }
    BOOL IsHideAll() const { return m_AllTypes && m_AllNames && m_Hide; }
    // The record cleared, then index 0, the ports' names, show, the name and type ("=" for
    // all), each text at most 32 characters.
    void GetRecord(NBP_FILTER_RECORD* record, const CPortAliasList* aliases) const;

    WORD GetKind() const { return m_Kind; }
    WORD GetOtherPort() const { return m_OtherPort; }
    WORD GetOwnPort() const { return m_OwnPort; }
    WORD GetHide() const { return m_Hide; }

private:
    WORD m_Kind = kUserFilter;
    WORD m_OtherPort = 0;
    WORD m_OwnPort = 0;
    WORD m_Hide = 0;
    WORD m_AllTypes = 0;
    CString m_Type;
    WORD m_AllNames = 0;
    CString m_Name;
};

// The device filters of one port or one user, in the order they are sent.
class CPortDeviceFiltersEntry : public CPortFiltersEntry {
    DECLARE_DYNAMIC(CPortDeviceFiltersEntry)
public:
    explicit CPortDeviceFiltersEntry(WORD portNumber, CList* filters = nullptr) : CPortFiltersEntry(portNumber, filters) {}
    explicit CPortDeviceFiltersEntry(const CString& portName, CList* filters = nullptr)
        : CPortFiltersEntry(portName, filters)
    {
    }
    CListEntry* Clone() const override;
    // The same port number and equal filters.
    BOOL IsEqual(const CListEntry* other) const override;
    CString GetFilterDescription() const override;
};

// An edit list whose rows keep their order; Move Up and Move Down move the selected row.
class CDeviceFilterEditList : public CEditList {
    DECLARE_DYNAMIC(CDeviceFilterEditList)
public:
    using CEditList::CEditList;

    // -1: no such button.
    void SetMoveButtons(int upId, int downId);
    void Move(BOOL up);
    void MoveUp();
    void MoveDown();
    // The first row whose filter IsEqual the entry.
    BOOL FindEntry(CListEntry* entry, int* row) override;
    void UpdateButtons(BOOL enable) override;

private:
    int m_UpId = -1;
    int m_DownId = -1;
};
