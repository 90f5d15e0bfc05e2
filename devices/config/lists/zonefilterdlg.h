// The dialog that edits one zone filter: its mode and, for the listed-zones modes, the zones
// it lists, typed or chosen from the router's zone table.
#pragma once
#include "controls/editlist.h"
#include "platform/ui/framework/framework.h"

class CPortZonesFilterEntry;
class CZoneNameList;

class CZoneFilterDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    // The caller passes a copy of the filter and keeps it after IDOK. Zone names added while
    // the dialog is open go into the zone-name list at once. The zone table is any list of
    // CATZoneTableEntry, or NULL.
    CZoneFilterDialog(CPortZonesFilterEntry* entry, CZoneNameList* zoneNames, const CList* zoneTable, CWnd* parent);
    ~CZoneFilterDialog() override;

    void EnableZoneControls(BOOL enable);
    // Adds the zone of that name to the filter, making a new zone name when there is none.
    void AddZoneByName(const CString& name);

    int m_Mode = 0;
    CString m_ZoneName;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnModeChange();
    void OnAdd();
    void OnZoneList();
    void OnRemove();
    void OnZoneNameChange();
    void OnZoneSelChange();

private:
    BOOL ListsZones() const;

    CListBox m_ZoneList;
    CPortZonesFilterEntry* m_Entry;
    WORD m_PortNumber = 1;
    CList* m_Filters = nullptr;
    CZoneNameList* m_ZoneNames;
    const CList* m_ZoneTable;
    CEditList* m_EditList = nullptr;
};
