// The device list document: the always-open document behind the device list window. It
// runs the device commands on the selected rows, polls the network from the idle pass and
// refreshes the device list on request.
#pragma once
#include "app/shared/ids.h"
#include "msglib/mltypes.h"
#include "platform/ui/framework/framework.h"

class CKTWDeviceListView;
class CKorvaDevice;
class CDownloadContext;
class CSetTimeDialog;
class CSetAdminPasswordDialog;
struct DeviceElement;

class CKTWDeviceListDoc : public CDocument {
    DECLARE_DYNCREATE(CKTWDeviceListDoc)
    DECLARE_MESSAGE_MAP()
public:
    CKTWDeviceListDoc();
    ~CKTWDeviceListDoc() override;
    void SetView(CKTWDeviceListView* view) { view_ = view; }
    CKTWDeviceListView* GetView() const { return view_; }
    // The idle pass: the client is given control, then each table services up to 5 packets.
    BOOL PollNetwork(BOOL more = TRUE);
    // The application's verdict on the free system resources (app/shared/resourcecheck.h).
    BOOL CheckResources(BOOL refresh);
    // The enable rule of the device commands for the selected rows.
    BOOL IsCommandEnabled(UINT id);
    // Runs a device command on every selected row in turn.
    void DoDeviceCommand(UINT id);
    // TRUE when nobody is connected to the device or the user goes on with the download.
    BOOL ConfirmUsersConnected(CKorvaDevice* device);
    // TRUE while a device command runs (its message dispatch may re-enter the program).
    BOOL CommandRunning() const { return running_; }
    void Serialize(CArchive&) override {}

    static CKTWDeviceListDoc* Current();
    static void SetCurrent(CKTWDeviceListDoc* doc);

    // What the commands call for a download and the dialogs they run; tests replace them.
    static u32 (*Download)(CDownloadContext* context, BOOL clear, LPCSTR file, DeviceElement* element);
    static CSetTimeDialog* (*MakeSetTimeDialog)(CKorvaDevice* device, BOOL several);
    static CSetAdminPasswordDialog* (*MakeSetAdminPasswordDialog)(CKorvaDevice* device);

protected:
    void OnDeviceCommand(UINT id) { DoDeviceCommand(id); }
    void OnUpdateDeviceCommand(CCmdUI* ui) { ui->Enable(IsCommandEnabled(ui->m_nID)); }
    void OnRefreshDeviceList();
    void OnUpdateRefreshDeviceList(CCmdUI* ui);
    void OnSelectAll();
    void OnUpdateSelectAll(CCmdUI* ui);
    void OnUpdateAlwaysOff(CCmdUI* ui) { ui->Enable(FALSE); }

private:
    // One device's action of the command, after its login; answers whether it was done.
    // declined is set when the user turned down the question that covers all devices.
    bool RunAction(UINT id, CKorvaDevice* device, DeviceElement* element, bool first, bool several,
                   LPCSTR file, CDownloadContext* context, CSetTimeDialog*& timeDialog, bool& declined);

    CKTWDeviceListView* view_ = nullptr;
    BOOL running_ = FALSE;
};
