// The dialog that edits the device filters of one port or one dial-in user: the ordered
// list of filters, and the fields of a new one (show or hide, the port it concerns, an NBP
// type or all types, an NBP name or all names).
#pragma once
#include "platform/ui/framework/framework.h"

class CList;
class CPortDeviceFiltersEntry;
class CDeviceFilterEditList;

class CDeviceFilterDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    // The caller passes a copy of the entry and keeps it after IDOK.
    CDeviceFilterDialog(CPortDeviceFiltersEntry* entry, int serialPorts, CWnd* parent);
    ~CDeviceFilterDialog() override;

    int m_Status = 0; // 0 show, 1 hide
    WORD m_OtherPort = 2;
    CString m_Name;
    CString m_Type;
    int m_AllTypes = 1;
    int m_AllNames = 1;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnAdd();
    void OnNameRadio();
    void OnTypeRadio();
    void OnMoveUp();
    void OnMoveDown();
    void OnRemove();
    void OnFilterSelChange();

private:
    // Whether the port combo leaves the own port out (it lists only real ports).
    BOOL SkipsOwnPort() const;

    CListBox m_FilterList;
    CComboBox m_StatusCombo;
    CComboBox m_PortCombo;
    CComboBox m_TypeCombo;
    BOOL m_ByName = FALSE;
    WORD m_OwnPort = 1;
    int m_SerialPorts;
    CString m_PortName;
    CPortDeviceFiltersEntry* m_Entry;
    CList* m_Filters = nullptr;
    CDeviceFilterEditList* m_EditList = nullptr;
};
