#include "devices/dialogs/devicedialogs.h"

// The dialogs' windows come with the administration dialogs; until then each is answered
// as cancelled and changes nothing.

CSetAdminPasswordDialog::CSetAdminPasswordDialog(CWnd* parent, CKorvaDevice* device, int tries, BOOL keepCase)
    : CDialog(static_cast<LPCSTR>(nullptr), parent), device_(device), tries_(tries), keepCase_(keepCase)
{
}

INT_PTR CSetAdminPasswordDialog::DoModal() { return IDCANCEL; }

CSetTimeDialog::CSetTimeDialog(CWnd* parent, CKorvaDevice* device, BOOL several)
    : CDialog(static_cast<LPCSTR>(nullptr), parent), device_(device), several_(several)
{
}

INT_PTR CSetTimeDialog::DoModal() { return IDCANCEL; }
