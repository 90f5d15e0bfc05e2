// The second-generation configuration frame.
#include "devices/config/qd2/qd2configframe.h"

#include "app/shared/ids.h"
#include "devices/config/qd/pagestate.h"
#include "devices/config/qd2/qd2generalview.h"
#include "devices/config/qd2/qd2ipxview.h"
#include "devices/core/devicedoc.h"

IMPLEMENT_DYNCREATE(CQD2ConfigFrame, CPagedMDIChildWnd)

BEGIN_MESSAGE_MAP(CQD2ConfigFrame, CPagedMDIChildWnd)
    ON_MESSAGE(WM_IPSTATE, OnIPState)
    ON_MESSAGE(WM_IPXSTATE, OnIPXState)
    ON_MESSAGE(WM_NETBEUISTATE, OnNetBEUIState)
    ON_MESSAGE(WM_LLCSTATE, OnLLCState)
    ON_MESSAGE(WM_DIALINSTATE, OnDialInState)
END_MESSAGE_MAP()

CQD2ConfigFrame::CQD2ConfigFrame()
{
    m_BarTemplateId = IDD_QD2_CONFIG_BAR;
    m_CaptionId = IDC_CONFIG_CAPTION; // the bar has no such control: the caption does not show
}

BOOL CQD2ConfigFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    CView* general = CreateView(RUNTIME_CLASS(CQD2GeneralView), context, AFX_IDW_PANE_FIRST);
    if (!general)
        return FALSE;
    AddPage(general, context, "General");
    if (auto* doc = dynamic_cast<CDeviceDocument*>(general->GetDocument()))
        SetCaption(doc->GetDeviceName());
    // The Ports, TCP/IP, Bridging and SNMP pages join in this order with their own issue:
    // Ports and TCP/IP before NetWare, Bridging and SNMP after it.
    AddPage(RUNTIME_CLASS(CQD2IPXView), context, "NetWare");
    SetActivePage(0, TRUE);
    return TRUE;
}

LRESULT CQD2ConfigFrame::OnPageState(UINT message, WPARAM state)
{
    SendMessageToDescendants(message, state, 0, FALSE);
    return 0;
}

LRESULT CQD2ConfigFrame::OnIPState(WPARAM state, LPARAM) { return OnPageState(WM_IPSTATE, state); }
LRESULT CQD2ConfigFrame::OnIPXState(WPARAM state, LPARAM) { return OnPageState(WM_IPXSTATE, state); }
LRESULT CQD2ConfigFrame::OnNetBEUIState(WPARAM state, LPARAM) { return OnPageState(WM_NETBEUISTATE, state); }
LRESULT CQD2ConfigFrame::OnLLCState(WPARAM state, LPARAM) { return OnPageState(WM_LLCSTATE, state); }
LRESULT CQD2ConfigFrame::OnDialInState(WPARAM state, LPARAM) { return OnPageState(WM_DIALINSTATE, state); }
