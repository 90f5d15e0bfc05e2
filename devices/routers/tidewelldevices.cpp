#include "devices/routers/tidewelldevices.h"

#include <cstring>

#include "app/shared/ids.h"
#include "app/shared/mlrequest.h"
#include "app/shared/strings.h"
#include "msglib/mlapi.h"
#include "msglib/records.h"

namespace {

// The question of a clear: the one for all selected devices, or the one naming this device.
CString ClearQuestion(BOOL several, UINT allId, UINT oneId, const CString& name)
{
    if (several)
        return Str(allId);
    CString text;
    CString format = Str(oneId);
    if (format.Find("%1") >= 0)
        AfxFormatString1(text, oneId, name);
    else
        text.Format(static_cast<LPCSTR>(format), static_cast<LPCSTR>(name));
    return text;
}

} // namespace

IMPLEMENT_DYNAMIC(CTidewell2Device, CKorvaDevice)
IMPLEMENT_DYNAMIC(CTidewellPlusDevice, CTidewell2Device)

CTidewell2Device::CTidewell2Device(CWnd* owner, LPCSTR name, const ML_ADDRESS* address, std::uint16_t kind)
    : CKorvaDevice(owner, name, address, kind)
{
    tableFlags_ |= 0x6;
    capabilities_ = 0x167 | (kind == 1 ? 0x8u : 0u) | (kind == 2 ? 0x10u : 0u);
    features_ |= 0xB;
    ForgetCredentials(); // the base's constructor could not reach this class's block yet
    std::uint16_t type = address ? address->serverType : 0;
    standardServerType_ = type == 0x056A || type == 0x056B || type == 0x0751 || type == 0x0752;
}

CTidewellPlusDevice::CTidewellPlusDevice(CWnd* owner, LPCSTR name, const ML_ADDRESS* address, std::uint16_t kind)
    : CTidewell2Device(owner, name, address, kind)
{
}

BOOL CTidewell2Device::IsCommandAllowed(UINT id, std::uint16_t status, std::uint16_t statuses)
{
    switch (id) {
    case ID_CLEAR_CONFIGURATION:
    case ID_ROUTING_TABLE:
    case ID_SET_DATE_TIME:
    case ID_CLEAR_USER_LIST:
    case ID_CLEAR_ACTIVITY_LOG:
        return status == 1;
    default:
        return CKorvaDevice::IsCommandAllowed(id, status, statuses);
    }
}

u32 CTidewell2Device::SendControl(std::uint16_t selector)
{
    ControlRecord control{};
    control.selector = selector;
    control.value = 2;
    control.index = 0;
    return SendRequest(nullptr, ML_REQ_SET, ATOM_CONTROL, nullptr, &control, nullptr);
}

u32 CTidewell2Device::ClearConfiguration(BOOL ask, BOOL several)
{
    if (ask &&
        !Confirm(ClearQuestion(several, IDP_CLEAR_CONFIGURATION_ALL, IDP_CLEAR_CONFIGURATION_ONE, GetShownName())))
        return ML_ERR_CANCELLED;
    u32 result = SendControl(4);
    if (result == 0)
        ForgetCredentials(); // the cleared configuration no longer holds the password
    return result;
}

u32 CTidewell2Device::ClearUserList(BOOL ask, BOOL several)
{
    if (ask && !Confirm(ClearQuestion(several, IDP_CLEAR_USER_LIST_ALL, IDP_CLEAR_USER_LIST_ONE, GetShownName())))
        return 2;
    return SendControl(5);
}

u32 CTidewell2Device::ClearActivityLog(BOOL ask, BOOL several)
{
    if (ask && !Confirm(ClearQuestion(several, IDP_CLEAR_ACTIVITY_LOG_ALL, IDP_CLEAR_ACTIVITY_LOG_ONE, GetShownName())))
        return ML_ERR_CANCELLED;
    static const u32 key = 0;
    u32 result = RunRequest(ML_REQ_DELETE_ENTRY, ATOM_ACTIVITY_LOG, nullptr, &key, 1);
    if (result != 0)
        ReportError(result);
    return result;
}

BOOL CTidewell2Device::Authenticate(LPCSTR user, char* password, BOOL prompt)
{
    ML_ADDRESS address;
    GetAddress(&address);
    if (address.socket == 0x829D || address.socket == 0x829E)
        return TRUE; // the native protocol and the file transfer need no login
    bool retried = false;
    for (;;) {
        IdentityRecord identity{}; // only the answer counts
        u32 result = RunRequest(ML_REQ_GET, ATOM_IDENTITY, &identity, nullptr, 3);
        if (result == 0)
            return TRUE;
        if (result != ML_ERR_SNMP_AUTH) {
            ReportError(result);
            return FALSE;
        }
        if (!retried) {
            // Refused: once more with the caller's login.
            retried = true;
            SetCredentials(user, password);
            continue;
        }
        // The Enter Administrator Password dialog belongs to the password dialogs; until
        // they exist a prompt is taken as cancelled: no login, and no message.
        (void)prompt;
        return FALSE;
    }
}

BOOL CTidewell2Device::IsPortInUse(const PortStatusRecord* record) { return record && record->state > 3; }

void CTidewell2Device::SetPassword(LPCSTR text)
{
    // The password record is the scrambled text form the device stores (VERSION_3).
    std::memset(digest_, 0, sizeof digest_);
    std::memset(password_, 0, sizeof password_);
    std::strncpy(password_, text ? text : "", sizeof password_ - 1);
    PasswordEncode(VERSION_3, password_, digest_);
}

void CTidewell2Device::SetCommunity(LPCSTR user, LPCSTR password)
{
    CString u = user ? CString(user) : GetDefaultUser();
    CString p = password ? CString(password) : GetDefaultPassword();
    MLBuildCredentials(&credentials_, u, p);
}
