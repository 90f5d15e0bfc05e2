// The device list view: the form of the device list window with the device-type filter, the
// network filter and the list of devices heard through SAP, each list under a header.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "app/shared/ids.h"
#include "devicelist/devicelistbox.h"
#include "devicelist/devicetable.h"
#include "devices/core/deviceowner.h"
#include "platform/ui/framework/framework.h"

// The owner of the device objects it makes: it answers their address and deletes them when
// they ask (WM_DELETEDEVICE).
class CKTWDeviceListView : public CFormView, public CDeviceOwner {
    DECLARE_DYNCREATE(CKTWDeviceListView)
    DECLARE_MESSAGE_MAP()
public:
    CKTWDeviceListView();
    ~CKTWDeviceListView() override;

    void OnInitialUpdate() override;
    void ReadLookups();
    // Fills a list box with the shown rows that match the masks; answers how many.
    int FillDeviceListBox(HWND listBox, std::uint32_t familyMask, std::uint16_t statusMask);
    void BuildDeviceAddress(ML_ADDRESS* address, IPX_ROUTE* route, DeviceElement* element);
    void RefreshDeviceAddress(LPCSTR name, ML_ADDRESS* address, IPX_ROUTE* route) override;
    // The device object of a row of a known maker family, of the class the family table
    // names for it (devices/core/devicefactory.h).
    CKorvaDevice* CreateDeviceObject(DeviceElement* element);
    // Tests make their own device objects here; empty: the family table's classes.
    static std::function<CKorvaDevice*(CKTWDeviceListView* owner, DeviceElement* element, const ML_ADDRESS& address)>
        DeviceFactory;
    // Every selected row of a known maker family without a device object gets one.
    void CreateSelectedDeviceObjects();
    // The seven controls off while a command dispatches messages, and on again.
    void EnableControls(BOOL enable);
    // Deletions asked for while the controls were off.
    void DeletePendingDevices();

    CDeviceTypeList* Types() const { return types_.get(); }
    CNetworkList* Networks() const { return networks_.get(); }
    CDeviceElementList* Devices() const { return devices_.get(); }
    HWND DeviceListBox() const { return deviceList_.m_hWnd; }
    CDeviceListBox& DeviceList() { return deviceList_; }
    CDeviceListBox& NetworkList() { return networkList_; }
    HWND NetworkFilter() const { return Item(IDC_NETWORK_FILTER); }
    BOOL NetworkRunning() const { return networkRunning_; }
    BOOL FiltersActive() const { return filtersActive_; }
    int FocusedList() const { return focused_; }

    // The INI file and whether the network runs, as the application gives them.
    static void SetSettings(const char* iniPath, BOOL networkRunning);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnTypeFilter();
    void OnNetworkFilter();
    void OnTypeSelection();
    void OnNetworkSelection();
    void OnDeviceSelection() { CreateSelectedDeviceObjects(); }
    void OnDeviceDoubleClick();
    LRESULT OnDeleteDevice(WPARAM force, LPARAM device);
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
    void OnTypeListFocus() { focused_ = IDC_TYPE_LIST; }
    void OnNetworkListFocus() { focused_ = IDC_NETWORK_LIST; }
    void OnDeviceListFocus() { focused_ = IDC_DEVICE_LIST; }
    void OnListFocusLost() { focused_ = 0; }
    void OnDeviceHeaderFocus() { ::SetFocus(Item(IDC_DEVICE_LIST)); }
    void OnNetworkHeaderFocus() { ::SetFocus(Item(IDC_NETWORK_LIST)); }

private:
    HWND Item(int id) const;
    // The deletion of a device object that WM_DELETEDEVICE asks for.
    void DeleteDevice(CKorvaDevice* device, BOOL force);

    CComboBox typeFilterBox_;
    CListBox typeList_;
    CComboBox networkFilterBox_;
    CDeviceListBox networkList_;
    CListBox networkHeader_;
    CDeviceListBox deviceList_;
    CListBox deviceHeader_;
    std::vector<std::pair<CKorvaDevice*, BOOL>> pendingDeletes_;
    std::vector<BOOL> enabledBefore_;

    int typeFilter_ = 1;
    int networkFilter_ = 1;
    std::unique_ptr<CDeviceTypeList> types_;
    std::unique_ptr<CNetworkList> networks_;
    std::unique_ptr<CDeviceElementList> devices_;
    int focused_ = 0;
    BOOL initialUpdateDone_ = FALSE;
    BOOL networkRunning_ = FALSE;
    std::uint16_t deviceLookup_ = 2;
    BOOL filtersActive_ = FALSE;
    BOOL specificNetworks_ = FALSE;
};
