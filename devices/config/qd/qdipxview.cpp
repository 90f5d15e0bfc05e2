// The first-generation NetWare page: its template choice and field limits.
#include "devices/config/qd/qdipxview.h"

#include "app/shared/ids.h"
#include "devices/core/devicedoc.h"
#include "devices/core/korvadevice.h"

IMPLEMENT_DYNCREATE(CQDIPXView, CPageFormView)

CQDIPXView::CQDIPXView() : CPageFormView(IDD_QD_IPX_ETHERNET) {}

UINT CQDIPXView::GetDialogID() { return IDD_QD_IPX_ETHERNET + (m_TokenRingPage ? 1 : 0); }

BOOL CQDIPXView::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        CCreateContext* context)
{
    auto* doc = context ? dynamic_cast<CDeviceDocument*>(context->m_pCurrentDoc) : nullptr;
    if (doc && doc->GetDevice())
        m_TokenRingPage = !doc->GetDevice()->IsEthernet();
    else
        m_TokenRingPage = doc && doc->GetKind() == 2;
    m_TemplateId = GetDialogID();
    m_lpszTemplateName = MAKEINTRESOURCE(m_TemplateId);
    m_nIDHelp = m_TemplateId;
    return CPageFormView::Create(className, title, style, rect, parent, id, context);
}

void CQDIPXView::OnInitialUpdate()
{
    LimitControlText(IDC_IPX_DEFAULT_NET, 8);
    LimitControlText(IDC_IPX_DIALIN_NET, 8);
    LimitControlText(IDC_IPX_SERVER, 47);
    CPageFormView::OnInitialUpdate();
}

// The first-generation document comes with that generation's configuration window; until
// then the page has no document of its own to exchange with.
BOOL CQDIPXView::ExchangeWithDocument(BOOL) { return TRUE; }
