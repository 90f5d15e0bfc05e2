// The configuration window of a second-generation router: a paged frame whose bar (dialog
// 2009: "Configure:", the page combo and the icon) chooses the General or the NetWare page,
// and which passes the General page's protocol and Dial-In announcements to its children.
#pragma once
#include "controls/pagedframe.h"

class CQD2ConfigFrame : public CPagedMDIChildWnd {
    DECLARE_DYNCREATE(CQD2ConfigFrame)
    DECLARE_MESSAGE_MAP()
public:
    CQD2ConfigFrame();

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    // Each page-state message goes on to the frame's direct children: the page and the bar.
    LRESULT OnPageState(UINT message, WPARAM state);
    LRESULT OnIPState(WPARAM state, LPARAM);
    LRESULT OnIPXState(WPARAM state, LPARAM);
    LRESULT OnNetBEUIState(WPARAM state, LPARAM);
    LRESULT OnLLCState(WPARAM state, LPARAM);
    LRESULT OnDialInState(WPARAM state, LPARAM);
};
