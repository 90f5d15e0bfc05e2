/*
 * Turns the device list's commands for second-generation and PLUS routers into requests of the
 * message library. The version information, read once, sets newerSoftware_, and that flag picks
 * the records the second generation uses for the port count and some information pages. The login
 * lives in credentials_; Authenticate replaces it after a refusal, and clearing the configuration
 * forgets it. SetPassword has to run before StorePasswordInDevice, which writes the digest_ it
 * left. The PLUS class inherits this and differs in its port count, one extra page and its
 * template ids.
 */
#include "devices/routers/tidewelldevices.h"

#include <cstring>
#include <memory>

#include "app/shared/ids.h"
#include "app/shared/mlrequest.h"
#include "app/shared/strings.h"
#include "devices/config/qd2/qd2configdoc.h"
#include "devices/config/qd2/qd2configframe.h"
#include "devices/config/qd2/qd2generalview.h"
#include "devices/core/adminpassword.h"
#include "devices/core/devicetemplate.h"
#include "msglib/documents.h"
#include "msglib/mlapi.h"
#include "msglib/records.h"
#include "userlist/userlistdoc.h"
#include "userlist/userlistwnd.h"

namespace {

// The question of a clear: the one for all selected devices, or the one naming this device.
CString ClearQuestion(BOOL several, UINT allId, UINT oneId, const CString& name)
{
    if (several)
        return Str(allId);
    CString text;
    CString format = Str(oneId);
    // A text with %1 goes to AfxFormatString1, which loads the string again by its id, so format
    // serves only for the test. Other texts are used as a printf format with the name as argument.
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
    // Kind 1 adds bit 0x8 and gives 0x16F, kind 2 adds 0x10 and gives 0x177, and other kinds keep
    // 0x167.
    capabilities_ = 0x167 | (kind == 1 ? 0x8u : 0u) | (kind == 2 ? 0x10u : 0u);
    // 0xB includes bit 0x2, the dial-out feature, so dialling out counts as supported until
    // GetVersionInfo finds older standard software.
    features_ |= 0xB;
    ForgetCredentials(); // the base's constructor could not reach this class's block yet
    std::uint16_t type = address ? address->serverType : 0;
    standardServerType_ = type == 0x056A || type == 0x056B || type == 0x0751 || type == 0x0752;
}

CTidewellPlusDevice::CTidewellPlusDevice(CWnd* owner, LPCSTR name, const ML_ADDRESS* address, std::uint16_t kind)
    : CTidewell2Device(owner, name, address, kind)
{
}

// These five commands need a status of exactly 1, and statuses has no say in them. Other commands
// follow the base class's rule.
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

// Shared by two clears that differ only in the selector: ClearConfiguration sends 4 and
// ClearUserList sends 5.
u32 CTidewell2Device::SendControl(std::uint16_t selector)
{
    ControlRecord control{};
    control.selector = selector;
    control.value = 2;
    control.index = 0;
    return SendRequest(nullptr, ML_REQ_SET, ATOM_CONTROL, nullptr, &control, nullptr);
}

// A declined question returns before anything is sent. A failed request comes back as its code
// without being reported here, and the stored login is kept.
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
    if (ask && !Confirm(ClearUserListQuestion(several)))
        return 2;
    return SendControl(5);
}

// Deletes through the activity-log atom instead of the control record, and reports a failure
// itself as well as returning it.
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

// Probes with an identity request under the present login. The first refusal switches to the
// caller's user and password, the second and later ones to what the dialog returns, so without
// prompt there are at most two probes. The password buffer must hold at least 17 bytes, because an
// accepted dialog password is copied back into it.
BOOL CTidewell2Device::Authenticate(LPCSTR user, char* password, BOOL prompt)
{
    ML_ADDRESS address;
    GetAddress(&address);
    if (address.socket == 0x829D || address.socket == 0x829E)
        return TRUE; // the native protocol and the file transfer need no login
    bool retried = false;
    std::unique_ptr<CGetAdminPasswordDialog> dialog; // made once, shown after each refusal
    for (;;) {
        IdentityRecord identity{}; // only the answer counts
        u32 result = RunRequest(ML_REQ_GET, ATOM_IDENTITY, &identity, nullptr, 3);
        if (result == 0) {
            if (dialog) {
                // strncpy adds no terminator when the text has 16 characters or more, so index 16
                // is set by hand.
                std::strncpy(password, dialog->m_Password, 16);
                password[16] = '\0';
            }
            return TRUE;
        }
        // Only a login refusal is worth another password; a different error is reported and ends
        // the loop.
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
        if (!prompt)
            return FALSE;
        if (!dialog)
            dialog = std::make_unique<CGetAdminPasswordDialog>(nullptr, this);
        if (dialog->DoModal() != IDOK)
            return FALSE;
        SetCredentials(dialog->m_UserName, dialog->m_Password);
    }
}

BOOL CTidewell2Device::IsPortInUse(const PortStatusRecord* record) { return record && record->state > 3; }

void CTidewell2Device::SetPassword(LPCSTR text)
{
    // The password record is the scrambled text form the device stores (VERSION_3).
    std::memset(digest_, 0, sizeof digest_);
    // Clearing first and copying one byte less than the size keeps password_ terminated. The plain
    // text stays there because StorePasswordInDevice builds the new login from it.
    std::memset(password_, 0, sizeof password_);
    std::strncpy(password_, text ? text : "", sizeof password_ - 1);
    PasswordEncode(VERSION_3, password_, digest_);
}

void CTidewell2Device::SetCommunity(LPCSTR user, LPCSTR password)
{
    // User and password fall back to their defaults separately, so a null user can go with a given
    // password.
    CString u = user ? CString(user) : GetDefaultUser();
    CString p = password ? CString(password) : GetDefaultPassword();
    MLBuildCredentials(&credentials_, u, p);
}

u32 CTidewell2Device::ResetPort(int port)
{
    alignas(DeviceStatusBlock) std::uint8_t buffer[808] = {};
    auto* block = reinterpret_cast<DeviceStatusBlock*>(buffer);
    // In this set request portCount carries the number of the port to reset, and the new state
    // goes in the first port slot.
    block->portCount = static_cast<u32>(port);
    block->ports[0].state = 2; // init
    u32 result = RunRequest(ML_REQ_SET, ATOM_PORT_STATUS, block, nullptr, 1);
    if (result != 0)
        ReportError(result);
    return result;
}

// The block is kept only after a successful read; on failure the unique_ptr frees it and
// versionBlock_ stays null. SupportsDialOut reflects the device's software only after this has
// succeeded.
const VersionBlock* CTidewell2Device::GetVersionInfo()
{
    if (versionBlock_)
        return versionBlock_;
    auto block = std::make_unique<VersionBlock>();
    std::memset(block.get(), 0, sizeof *block);
    if (SendRequest(nullptr, ML_REQ_GET, ATOM_VERSION_INFO, block.get(), block.get(), nullptr) != 0)
        return nullptr; // the next call tries again
    // For a standard server type anything above 1.0.0 is newer, so 1.0.1 counts. For the others
    // the third number is ignored: 2.0.5 is still older and 2.1.0 is newer.
    const SoftwareVersion& v = block->version[0];
    if (standardServerType_)
        newerSoftware_ = v.major > 1 || (v.major == 1 && (v.minor > 0 || v.third > 0));
    else
        newerSoftware_ = v.major > 2 || (v.major == 2 && v.minor > 0);
    if (standardServerType_ && !newerSoftware_)
        features_ &= ~0x2u; // older standard software cannot dial out
    versionBlock_ = block.release();
    return versionBlock_;
}

// Zero stands for not yet read, so a failed call returns 0 and the next one asks again. The
// version must come first, because newerSoftware_ chooses the record.
u8 CTidewell2Device::GetPortCount()
{
    if (portCount_ != 0)
        return portCount_;
    if (!GetVersionInfo())
        return 0;
    u32 count = 0;
    if (newerSoftware_) {
        PortCountRecord record{};
        if (SendRequest(nullptr, ML_REQ_GET, ATOM_PORT_COUNT, &record, &record, nullptr) != 0)
            return 0;
        count = record.count2;
    } else {
        Rs232PortRecord record{};
        if (SendRequest(nullptr, ML_REQ_GET, ATOM_RS232, &record, &record, nullptr) != 0)
            return 0;
        count = record.portCount;
    }
    portCount_ = static_cast<u8>(count);
    return portCount_;
}

u8 CTidewell2Device::GetInfoRecordCode(int page)
{
    // Without version information even page 13, which does not depend on the software's age, gets
    // ATOM_NONE.
    if (!GetVersionInfo())
        return ATOM_NONE;
    switch (page) {
    case 13: return ATOM_INFO_PAGE_13;
    case 14: return newerSoftware_ ? ATOM_INFO_PAGE_14_NEW : ATOM_INFO_PAGE_14;
    case 15: return newerSoftware_ ? ATOM_INFO_PAGE_15_NEW : ATOM_INFO_PAGE_15;
    default: return ATOM_NONE;
    }
}

// The argument is ignored: what gets written is digest_, as SetPassword left it.
u32 CTidewell2Device::StorePasswordInDevice(LPCSTR)
{
    u8 atom = GetConfigurationCode();
    CfgRecord record;
    u32 result = SendRequest(nullptr, ML_REQ_GET, atom, &record, nullptr, nullptr);
    if (result != 0 && result != ML_END_OF_LIST)
        return result;
    // Only the password differs from the baseline, so only the password is written.
    CfgRecord baseline = record;
    CfgSetText(record.data.adminPassword, sizeof record.data.adminPassword, reinterpret_cast<const char*>(digest_));
    result = SendRequest(nullptr, ML_REQ_SET, atom, &baseline, &record, nullptr);
    if (result == 0) {
        // Open windows go on talking to the device, so they need a login with the new password.
        // With none open the login is simply forgotten.
        if (HasOpenDocuments())
            SetCredentials(nullptr, password_);
        else
            ForgetCredentials();
    }
    return result;
}

// Builds the template on the first call and returns the same one afterwards, so the ids matter
// only once. Kind 2 takes the first id: CreateConfigTemplate then uses IDR_K490_001_CONFIG, and
// for any other kind IDR_K490_002_CONFIG.
CDeviceTemplate* CTidewell2Device::MakeConfigTemplate(UINT tokenRingId, UINT ethernetId)
{
    if (!templates_[DOC_CONFIG])
        templates_[DOC_CONFIG] =
            new CDeviceTemplate(kind_ == 2 ? tokenRingId : ethernetId, RUNTIME_CLASS(CQD2ConfigDocument),
                                RUNTIME_CLASS(CQD2ConfigFrame), RUNTIME_CLASS(CQD2GeneralView), this, kind_);
    return templates_[DOC_CONFIG];
}

CDeviceTemplate* CTidewell2Device::CreateConfigTemplate()
{
    return MakeConfigTemplate(IDR_K490_001_CONFIG, IDR_K490_002_CONFIG);
}

CDeviceTemplate* CTidewell2Device::CreateUserTemplate()
{
    if (!templates_[DOC_USERLIST])
        templates_[DOC_USERLIST] = new CDeviceTemplate(IDR_USERLIST, RUNTIME_CLASS(CKTWUserListDoc),
                                                       RUNTIME_CLASS(CUserListFrame), RUNTIME_CLASS(CKTWUserListView),
                                                       this, kind_);
    return templates_[DOC_USERLIST];
}

// Skips the version read of the second generation, since the same record serves whatever the
// software is.
u8 CTidewellPlusDevice::GetPortCount()
{
    if (portCount_ != 0)
        return portCount_;
    PortCountRecord record{};
    if (SendRequest(nullptr, ML_REQ_GET, ATOM_PORT_COUNT, &record, &record, nullptr) != 0)
        return 0;
    portCount_ = static_cast<u8>(record.count1);
    return portCount_;
}

u8 CTidewellPlusDevice::GetInfoRecordCode(int page)
{
    // Page 16 is answered without contacting the device; the other pages go through the base class
    // and may read the version first.
    if (page == 16)
        return ATOM_INFO_PAGE_16;
    return CTidewell2Device::GetInfoRecordCode(page);
}

// The PLUS routers' own configuration classes come with their pages; until then their
// templates carry the second generation's.
CDeviceTemplate* CTidewellPlusDevice::CreateConfigTemplate()
{
    return MakeConfigTemplate(IDR_K490_011_CONFIG, IDR_K490_012_CONFIG);
}
