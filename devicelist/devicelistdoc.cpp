#include "devicelist/devicelistdoc.h"

#include "devicelist/devicelistview.h"
#include "platform/ipx/ipx.h"

namespace {
CKTWDeviceListDoc* g_deviceListDoc = nullptr;
}

IMPLEMENT_DYNCREATE(CKTWDeviceListDoc, CDocument)
BEGIN_MESSAGE_MAP(CKTWDeviceListDoc, CDocument)
    ON_COMMAND(ID_OPTIONS_REFRESH, OnRefreshDeviceList)
    ON_UPDATE_COMMAND_UI(ID_OPTIONS_REFRESH, OnUpdateRefreshDeviceList)
    ON_UPDATE_COMMAND_UI(ID_FILE_CLOSE, OnUpdateFileClose)
END_MESSAGE_MAP()

CKTWDeviceListDoc::CKTWDeviceListDoc() { g_deviceListDoc = this; }

CKTWDeviceListDoc::~CKTWDeviceListDoc()
{
    if (g_deviceListDoc == this)
        g_deviceListDoc = nullptr;
}

CKTWDeviceListDoc* CKTWDeviceListDoc::Current() { return g_deviceListDoc; }

void CKTWDeviceListDoc::PollNetwork()
{
    if (!view_ || !view_->Devices())
        return;
    IPXRelinquishControl();
    view_->Devices()->Poll(5);
    view_->Networks()->Poll(5);
}

void CKTWDeviceListDoc::OnUpdateRefreshDeviceList(CCmdUI* ui) { ui->Enable(view_ && view_->NetworkRunning()); }

void CKTWDeviceListDoc::OnRefreshDeviceList()
{
    if (!view_ || !view_->Devices())
        return;
    CNetworkList* nets = view_->Networks();
    CDeviceElementList* devices = view_->Devices();
    nets->Reload(1);
    devices->Reload(1);
    // The local network is handed over only when it is known.
    if (nets->LocalNetwork() != 0)
        nets->ShowNetwork(nets->LocalNetwork());
}
