// The Select Devices dialog: other windows choose their target devices from the shown rows
// of the device list.
#pragma once
#include <cstdint>
#include <vector>

#include "app/shared/ids.h"
#include "devicelist/element.h"
#include "platform/ui/framework/framework.h"

class CKTWDeviceListView;

class CSelectDevicesDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CSelectDevicesDialog(std::uint32_t familyMask, std::uint16_t statusMask, LPCSTR caption, CWnd* parent,
                         BOOL severalDevices);
    const std::vector<DeviceElement*>& GetSelectedDevices() const { return chosen_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelChange();
    void OnDoubleClick() { OnOK(); }

private:
    HWND List() const { return ::GetDlgItem(m_hWnd, IDC_SELECT_LIST); }

    BOOL several_;
    std::uint32_t familyMask_;
    std::uint16_t statusMask_;
    CString caption_;
    std::vector<DeviceElement*> chosen_;
    CKTWDeviceListView* view_;
};
