// The device list view: the form of the device list window with the device-type filter, the
// network filter and the list of devices heard through SAP, each list under a header.
#pragma once
#include <memory>

#include "devicelist/devicetable.h"
#include "platform/ui/framework/framework.h"

constexpr UINT IDD_DEVICE_LIST = 116;
// Posted by a device object whose last document closed (wParam: force, lParam: the device).
constexpr UINT WM_DELETEDEVICE = WM_USER + 200;
constexpr int IDC_TYPE_FILTER = 137, IDC_TYPE_LIST = 138, IDC_NETWORK_LIST = 139, IDC_DEVICE_LIST = 140,
              IDC_NETWORK_FILTER = 141, IDC_DEVICE_HEADER = 163, IDC_NETWORK_HEADER = 164;

class CKTWDeviceListView : public CFormView {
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

    CDeviceTypeList* Types() const { return types_.get(); }
    CNetworkList* Networks() const { return networks_.get(); }
    CDeviceElementList* Devices() const { return devices_.get(); }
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
    void OnDeviceSelection() {}
    void OnDeviceDoubleClick();
    LRESULT OnDeleteDevice(WPARAM force, LPARAM device);
    void OnSize(UINT type, int cx, int cy) override;

private:
    HWND Item(int id) const;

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
