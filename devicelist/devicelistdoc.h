// The device list document: the always-open document behind the device list window. It polls
// the network from the idle pass and refreshes the device list on request.
#pragma once
#include "platform/ui/framework/framework.h"

class CKTWDeviceListView;

constexpr UINT ID_OPTIONS_REFRESH = 32772;

class CKTWDeviceListDoc : public CDocument {
    DECLARE_DYNCREATE(CKTWDeviceListDoc)
    DECLARE_MESSAGE_MAP()
public:
    CKTWDeviceListDoc();
    ~CKTWDeviceListDoc() override;
    void SetView(CKTWDeviceListView* view) { view_ = view; }
    CKTWDeviceListView* GetView() const { return view_; }
    // The idle pass: the client is given control, then each table services up to 5 packets.
    void PollNetwork();
    void Serialize(CArchive&) override {}

    static CKTWDeviceListDoc* Current();

protected:
    void OnRefreshDeviceList();
    void OnUpdateRefreshDeviceList(CCmdUI* ui);
    void OnUpdateFileClose(CCmdUI* ui) { ui->Enable(FALSE); }

private:
    CKTWDeviceListView* view_ = nullptr;
};
