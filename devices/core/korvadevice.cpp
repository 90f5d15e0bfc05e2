/*
 * Stands for one router: it holds the address and login, sends requests with them, and keeps at
 * most one open document of each kind. Requests take the address from GetAddress, which has the
 * owner rebuild it first, except in ResetPort and SetDateTime, which use the stored one.
 * OpenDocument makes a template once, and the template binds the new document to this device. A
 * closing document reports back through OnCloseDocument; after the last one the login is wiped and
 * the owner is asked, by a posted message, to delete the device. Authenticate must succeed before
 * requests that need the administrator's login.
 */
#include "devices/core/korvadevice.h"

#include <cctype>
#include <cstring>
#include <string>

#include "app/shared/ids.h"
#include "app/shared/mlrequest.h"
#include "app/shared/strings.h"
#include "devices/core/adminpassword.h"
#include "devices/core/devicedoc.h"
#include "devices/core/deviceowner.h"
#include "devices/core/deviceregister.h"
#include "devices/core/devicetemplate.h"
#include "devices/core/devicewindows.h"
#include "msglib/mlapi.h"
#include "msglib/records.h"
#include "msglib/md4.h"
#include "platform/win/cp1252.h"

namespace {

unsigned g_liveDevices = 0;

// One re-entry flag per kind of window, for every device: an open of a kind that pumps
// messages (its request's status dialog) must not start a second one.
BOOL g_opening[CKorvaDevice::DOC_KINDS] = {};

// The words the traces of the open operations use for each kind.
const char* const kKindNames[CKorvaDevice::DOC_KINDS] = {"configuration", "get info", "routing table",
                                                         "activity log table", "user list"};

// Reaching the end of a list is a normal finish, so SendRequest and Authenticate show no error for
// it.
bool IsSuccess(u32 result) { return result == ML_OK || result == ML_END_OF_LIST; }

} // namespace

IMPLEMENT_DYNAMIC(CKorvaDevice, CCmdTarget)

CKorvaDevice::CKorvaDevice(CWnd* owner, LPCSTR name, const ML_ADDRESS* address, std::uint16_t kind)
    : owner_(owner), kind_(kind)
{
    std::strncpy(name_, name ? name : "", sizeof name_ - 1);
    if (address) {
        address_ = *address;
        // The route is copied into the object and the pointer turned to that copy, so the device
        // does not depend on how long the caller's route lives.
        if (address->route) {
            route_ = *address->route;
            address_.route = &route_;
        }
    }
    // Gives a new device the default community and no password, so requests can go out before
    // anyone has logged in.
    ForgetCredentials();
    ++g_liveDevices;
    if (CDeviceRegister* r = CDeviceRegister::Get())
        r->AddDevice(this);
    TRACE("CKorvaDevice created - %p - #%u\n", static_cast<void*>(this), g_liveDevices);
}

CKorvaDevice::~CKorvaDevice()
{
    // OnCloseDocument returns early without an owner, so no deletion message is posted for an
    // object that is already being deleted.
    owner_ = nullptr; // the closing documents must not ask for this device's deletion
    for (CDocument*& d : documents_) {
        if (d) {
            CDocument* doc = d;
            // The slot is emptied before the close, because the document's destructor calls back
            // into OnCloseDocument, which walks these same slots.
            d = nullptr;
            doc->OnCloseDocument();
        }
    }
    // The documents have gone; their templates follow.
    for (CDeviceTemplate*& t : templates_) {
        delete t;
        t = nullptr;
    }
    delete versionBlock_;
    versionBlock_ = nullptr;
    --g_liveDevices;
    if (CDeviceRegister* r = CDeviceRegister::Get())
        r->RemoveDevice(this);
    TRACE("CKorvaDevice destroyed - %p\n", static_cast<void*>(this));
}

unsigned CKorvaDevice::LiveCount() { return g_liveDevices; }

BOOL CKorvaDevice::IsCommandAllowed(UINT id, std::uint16_t status, std::uint16_t statuses)
{
    // Most commands need a device that is up. Restart and the downloads are refused only when it
    // is down, so a status of 0 or 2 still allows them.
    const std::uint16_t up = 1, down = 4;
    switch (id) {
    case ID_GET_CONFIGURATION:
    case ID_DISCONNECT_USER:
    case ID_GET_INFO:
    case ID_ROUTING_TABLE:
    case ID_ACTIVITY_LOG:
    case ID_GET_USER_LIST:
    case ID_SET_ADMIN_PASSWORD:
    case ID_CLEAR_USER_LIST:
    case ID_RESET_PORTS:
        return status == up;
    case ID_DOWNLOAD:
    case ID_CLEAR_AND_DOWNLOAD:
        // All selected devices in one state: at most one status bit set.
        return status != down && (statuses & (statuses - 1)) == 0;
    case ID_RESTART:
        return status != down;
    default:
        return FALSE;
    }
}

// Null for both means the default community, a zeroed digest and an empty password.
void CKorvaDevice::ForgetCredentials() { SetCredentials(nullptr, nullptr); }

u32 CKorvaDevice::ClearConfiguration(BOOL, BOOL) { return 0; }

u32 CKorvaDevice::ClearActivityLog(BOOL, BOOL) { return 0; }

BOOL CKorvaDevice::Confirm(const CString& text) { return AfxMessageBox(text, MB_OKCANCEL) == IDOK; }

// The question for several devices names none of them; the one for a single device carries its
// shown name.
CString CKorvaDevice::ClearUserListQuestion(BOOL several)
{
    CString question;
    if (several)
        question = Str(IDP_CLEAR_USER_LIST_ALL);
    else
        AfxFormatString1(question, IDP_CLEAR_USER_LIST_ONE, GetShownName());
    return question;
}

u32 CKorvaDevice::ClearUserList(BOOL ask, BOOL several)
{
    // 2 tells the caller that the user declined, as in Restart and ClearUserListCommand.
    if (ask && !Confirm(ClearUserListQuestion(several)))
        return 2;
    return SendRequest(nullptr, ML_REQ_SET, GetUserListCode(), nullptr, nullptr, nullptr);
}

void CKorvaDevice::RefreshAddress()
{
    // An owner that is null or does not implement CDeviceOwner leaves the stored address in use.
    if (auto* owner = dynamic_cast<CDeviceOwner*>(owner_))
        owner->RefreshDeviceAddress(name_, &address_, &route_);
    // The route, when there is one, is always this device's own copy.
    if (address_.route && address_.route != &route_) {
        route_ = *address_.route;
        address_.route = &route_;
    }
}

// The copied address still points to route_ inside this object, so the caller may use it only
// while the device lives, and a later refresh changes the route it sees.
void CKorvaDevice::GetAddress(ML_ADDRESS* destination)
{
    RefreshAddress();
    *destination = address_;
}

// Builds the request itself, for callers that need a key or their own retry count. One buffer
// serves as both result and second buffer. A failure is only returned; unlike SendRequest, this
// shows no message.
u32 CKorvaDevice::RunRequest(u8 type, u8 atom, void* buffer, const void* key, u16 retries)
{
    ML_ADDRESS address;
    GetAddress(&address);
    ML_REQUEST r{};
    r.requestType = type;
    r.atom = atom;
    r.community = GetCredentials();
    r.resultBuffer = buffer;
    r.secondBuffer = buffer;
    r.key = key;
    r.address = &address;
    r.retries = retries;
    BeginWaitCursor();
    u32 result = MLRequest(&r);
    EndWaitCursor();
    return result;
}

u32 CKorvaDevice::SendRequest(CDocument* transfer, u8 type, u8 atom, void* first, void* second,
                              ML_RECORD_CALLBACK callback)
{
    // A null transfer, or a document that is not a CDeviceDocument, leaves the transfer slot
    // alone, and the records go to whatever document is already set.
    auto* transferDocument = dynamic_cast<CDeviceDocument*>(transfer);
    if (transferDocument)
        CDeviceDocument::SetTransferDocument(transferDocument);
    ML_ADDRESS address;
    GetAddress(&address);
    u32 result = PerformDeviceRequest(type, atom, &address, GetCredentials(), reinterpret_cast<std::uintptr_t>(first),
                                      reinterpret_cast<std::uintptr_t>(second),
                                      reinterpret_cast<std::uintptr_t>(callback));
    if (!IsSuccess(result))
        ReportError(result);
    // The document may have been destroyed while the request ran, and its destructor then emptied
    // the slot already.
    if (transferDocument && CDeviceDocument::GetTransferDocument())
        CDeviceDocument::SetTransferDocument(nullptr);
    return result;
}

// Compares digests here instead of sending a password: the login already stored is tried first,
// then the caller's text, then the user's answer. The buffer must hold 17 bytes. A failed attempt
// leaves the tried password stored in the device object.
BOOL CKorvaDevice::Authenticate(LPCSTR, char* password, BOOL prompt)
{
    ML_ADDRESS address;
    GetAddress(&address);
    if (address.socket == 0x829D)
        return TRUE; // the native protocol needs no login
    AdminDigestRecord record{};
    u32 result = PerformDeviceRequest(ML_REQ_GET, ATOM_ADMIN_DIGEST, &address, GetCredentials(),
                                      reinterpret_cast<std::uintptr_t>(&record),
                                      reinterpret_cast<std::uintptr_t>(&record), 0);
    if (!IsSuccess(result)) {
        ReportError(result);
        return FALSE;
    }
    static const std::uint8_t none[16] = {};
    if (std::memcmp(record.digest, none, 16) == 0)
        return TRUE; // no password set on the device
    if (std::memcmp(record.digest, GetPasswordDigest(), 16) == 0)
        return TRUE;
    SetPassword(password);
    if (std::memcmp(record.digest, GetPasswordDigest(), 16) == 0)
        return TRUE;
    if (!prompt)
        return FALSE;
    CGetAdminPasswordDialog dialog(nullptr, this);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    // The cast picks the overload that sets only password and digest. The CString overload would
    // replace the community as well.
    SetPassword(static_cast<LPCSTR>(dialog.m_Password));
    if (std::memcmp(record.digest, GetPasswordDigest(), 16) == 0) {
        // Handed back so that the caller can try the same text on the next device, as
        // SendToSelectedDevices does. It is written only after the digest matched.
        std::strncpy(password, dialog.m_Password, 16);
        password[16] = '\0';
        return TRUE;
    }
    AfxMessageBox(IDP_BAD_ADMIN_PASSWORD, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

CString CKorvaDevice::GetDefaultCommunity() { return Str(IDS_DEFAULT_COMMUNITY); }

CString CKorvaDevice::GetDefaultUser() { return Str(IDS_DEFAULT_USER); }

// Chosen from the stored socket, without a refresh: 0x4000 gives the port table, 0x4001 to 0x829C
// the port status. 0x829D lies just past that range and gives ATOM_NONE.
u8 CKorvaDevice::GetInfoCode()
{
    u16 socket = address_.socket;
    if (socket == 0x4000)
        return ATOM_PORT_TABLE;
    if (socket >= 0x4001 && socket <= 0x829C)
        return ATOM_PORT_STATUS;
    return ATOM_NONE;
}

u8 CKorvaDevice::GetPortRecordsCode()
{
    // The server type is tested first and wins over the socket, so such a device gets the
    // alternative atom even at socket 0x4000.
    if (address_.serverType == 0x01CB)
        return ATOM_PORT_USERS_ALT;
    u16 socket = address_.socket;
    if (socket == 0x4000)
        return ATOM_LEGACY_PORT_ROWS;
    if (socket >= 0x4001 && socket <= 0x829C)
        return ATOM_PORT_ROWS;
    return ATOM_NONE;
}

BOOL CKorvaDevice::IsPortInUse(const PortStatusRecord* record)
{
    if (!record)
        return FALSE;
    // States 1 to 4 count as in use. State 0, which ResetPort writes, and 5 or higher do not.
    return record->state >= 1 && record->state <= 4;
}

// Returns 2 when the user declines, 1 when CanRestart refuses, otherwise the library's result,
// where 0 is success.
u32 CKorvaDevice::Restart(BOOL ask, BOOL several)
{
    if (ask) {
        CString question;
        if (several) {
            question = Str(IDP_RESTART_ALL);
        } else {
            CString restart;
            AfxFormatString1(restart, IDP_RESTART_ONE, GetShownName());
            // The warning needs a request to the device, so it is built only for the question
            // about a single one. It is empty when no user is connected or the count fails.
            question = ConnectedUsersWarning() + restart;
        }
        if (!Confirm(question))
            return 2;
    }
    if (!CanRestart())
        return 1;
    ML_ADDRESS address;
    GetAddress(&address);
    // The request holds pointers to this variable and to the address, so both have to stay in
    // scope until MLCallSet returns.
    u32 mode = 4;
    MLSetArgs args{};
    args.atom = ATOM_OPMODE;
    args.community = GetCredentials();
    args.resultBuffer = &mode;
    args.secondBuffer = &mode;
    args.address = &address;
    args.retries = 3;
    u32 result = MLCallSet(args);
    if (result != 0)
        ReportError(result);
    return result;
}

CString CKorvaDevice::ConnectedUsersWarning()
{
    char user[33] = {};
    int users = CountConnectedUsers(user, -1);
    CString warning;
    // The Str temporary lives until the end of this whole statement, so its pointer is still valid
    // inside the call. It stands in when the one connected user has no name.
    if (users == 1)
        AfxFormatString2(warning, IDS_RESTART_ONE_USER, user[0] ? user : static_cast<LPCSTR>(Str(IDS_A_USER)), GetShownName());
    else if (users > 1)
        AfxFormatString2(warning, IDS_RESTART_USERS, std::to_string(users).c_str(), GetShownName());
    return warning;
}

// Clears the old login first, so null, empty text or text with a space leaves no password at all.
// The text must therefore not point into password_, which is wiped before it is read.
void CKorvaDevice::SetPassword(LPCSTR text)
{
    std::memset(digest_, 0, sizeof digest_);
    std::memset(password_, 0, sizeof password_);
    if (!text || !*text || std::strchr(text, ' '))
        return;
    // The device compares the MD4 digest of the lower-cased text.
    std::size_t n = std::strlen(text);
    if (n >= sizeof password_)
        n = sizeof password_ - 1;
    // The digest is made from the lower-cased text, while password_ keeps the case as typed:
    // "Admin" hashes five bytes "admin" and stores "Admin". Both use the same shortened length.
    std::uint8_t block[64] = {};
    for (std::size_t i = 0; i < n; ++i)
        block[i] = static_cast<std::uint8_t>(std::tolower(static_cast<unsigned char>(text[i])));
    Md4Block(block, static_cast<u16>(n));
    // Md4Block leaves its result in the block it was given, so the first 16 bytes are the digest.
    std::memcpy(digest_, block, 16);
    std::memcpy(password_, text, n);
}

void CKorvaDevice::SetCommunity(const CString& text) { SetCommunity(nullptr, text); }

void CKorvaDevice::SetPassword(const CString& text) { SetCredentials(nullptr, text); }

void CKorvaDevice::SetCommunity(LPCSTR, LPCSTR password)
{
    // Null chooses the default community, but an empty string is taken as it is. The user argument
    // has no effect here.
    CString text = password ? CString(password) : GetDefaultCommunity();
    std::memset(community_, 0, sizeof community_);
    std::strncpy(community_, text, sizeof community_ - 1);
}

// The community is the password text as well, so both are set together; one changed alone would
// leave requests and digest checks with different logins.
void CKorvaDevice::SetCredentials(LPCSTR user, LPCSTR password)
{
    SetCommunity(user, password);
    SetPassword(password);
}

u32 CKorvaDevice::StorePasswordInDevice(LPCSTR) { return 0; }

u32 CKorvaDevice::ResetPort(int port)
{
    // The port's state 0 in the first record, the port number in the block's count; the
    // stored address, as the port dialog read the ports with it.
    alignas(DeviceStatusBlock) std::uint8_t buffer[808] = {};
    auto* block = reinterpret_cast<DeviceStatusBlock*>(buffer);
    block->portCount = static_cast<u32>(port);
    block->ports[0].state = 0;
    ML_ADDRESS address = address_;
    // The result is only returned. The caller has to report a failure.
    return PerformDeviceRequest(ML_REQ_SET, ATOM_PORT_TABLE, &address, GetCredentials(),
                                reinterpret_cast<std::uintptr_t>(block), reinterpret_cast<std::uintptr_t>(block), 0);
}

u32 CKorvaDevice::GetDateTime(void* buffer)
{
    // SendRequest shows a failure itself, so the caller needs no message of its own.
    return SendRequest(nullptr, ML_REQ_GET, ATOM_DATE_TIME, buffer, buffer, nullptr);
}

u32 CKorvaDevice::SetDateTime(std::int32_t seconds, std::int32_t gmtOffset)
{
    DeviceTimeRecord record{};
    record.deviceTime = static_cast<u32>(seconds);
    record.gmtOffset = gmtOffset;
    // The stored address, as the clock dialog read the time with it.
    ML_ADDRESS address = address_;
    u32 result = PerformDeviceRequest(ML_REQ_SET, ATOM_DATE_TIME, &address, GetCredentials(),
                                      reinterpret_cast<std::uintptr_t>(&record),
                                      reinterpret_cast<std::uintptr_t>(&record), 0);
    if (result != 0)
        ReportError(result);
    return result;
}

// With port -1 it returns the number of ports in use and the name of the first user; with a port
// number it returns 1 or 0 and that port's user. The name buffer must hold a whole userName field
// and stays untouched when no user is found.
int CKorvaDevice::CountConnectedUsers(char* userName, int port)
{
    u8 atom = GetPortStatusCode();
    if (atom == 255)
        return 0;
    // The block is read into 808 zeroed bytes; its layout is the library's status block.
    alignas(DeviceStatusBlock) std::uint8_t buffer[808] = {};
    auto* block = reinterpret_cast<DeviceStatusBlock*>(buffer);
    ML_ADDRESS address;
    GetAddress(&address);
    u32 result = PerformDeviceRequest(ML_REQ_GET, atom, &address, GetCredentials(),
                                      reinterpret_cast<std::uintptr_t>(block),
                                      reinterpret_cast<std::uintptr_t>(block), 0);
    // Another result counts as no users and shows no message, so a restart question still appears
    // when the device does not answer.
    if (result != ML_MORE_DATA && result != ML_END_OF_LIST)
        return 0;
    // Only the low 16 bits are the count: 0x10008 gives 8.
    unsigned count = block->portCount & 0xFFFF;
    if (count > ML_STATUS_PORTS)
        count = ML_STATUS_PORTS; // a device claiming more ports than the block holds
    auto takeName = [&](const PortStatusRecord& r) {
        if (userName) {
            std::memcpy(userName, r.userName, sizeof r.userName);
            // The last byte is given up for the terminator, in case the device filled the whole
            // field.
            userName[sizeof r.userName - 1] = '\0';
        }
    };
    if (port == -1) {
        int users = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (IsPortInUse(&block->ports[i])) {
                if (users == 0)
                    takeName(block->ports[i]);
                ++users;
            }
        }
        return users;
    }
    // Ports count from 1 and the array from 0, so port 3 is read from ports[2]. A port beyond the
    // reported count gives 0.
    if (port < 1 || static_cast<unsigned>(port) > count || !IsPortInUse(&block->ports[port - 1]))
        return 0;
    takeName(block->ports[port - 1]);
    return 1;
}

u32 CKorvaDevice::ClearUserListCommand(BOOL ask, BOOL several)
{
    // The question comes first: a declined clear leaves an open user list as it is.
    if (ask && !Confirm(ClearUserListQuestion(several)))
        return 2;
    if (CDocument* list = documents_[DOC_USERLIST]) {
        // The framework's close, which asks about unsent changes; its Cancel stops the clear.
        // Closing the last window forgets the login, which the clear still needs.
        CString password = GetPassword();
        CFrameWnd* frame = ActivateDocumentFrame(list);
        // A list with a frame is asked through CanCloseFrame, so its page can store edits first;
        // without one, only SaveModified can ask about changes.
        if (frame ? !list->CanCloseFrame(frame) : !list->SaveModified())
            return 2;
        list->OnCloseDocument();
        SetPassword(password);
    }
    // Already confirmed above, so ClearUserList must not ask again.
    return ClearUserList(FALSE, several);
}

// The port dialogs come with their own windows; until then nothing is shown.
void CKorvaDevice::OpenPortDialog(int) {}

// A subclass that opens configuration windows has to override this. Where ASSERT is compiled out,
// the null makes OpenDocument give up without a window.
CDeviceTemplate* CKorvaDevice::CreateConfigTemplate()
{
    TRACE("CreateConfigTemplate is the responsibility of the subclasses of CKorvaDevice\n");
    ASSERT(FALSE);
    return nullptr;
}

CDeviceTemplate* CKorvaDevice::CreateUserTemplate()
{
    TRACE("CreateUserTemplate is the responsibility of the subclasses of CKorvaDevice\n");
    ASSERT(FALSE);
    return nullptr;
}

CDeviceTemplate* CKorvaDevice::MakeTableTemplate(DocumentKind kind, UINT templateId)
{
    // Made once and kept for later openings; the device's destructor deletes it. Null means no
    // window classes were registered for this template and device class.
    if (!templates_[kind]) {
        const DeviceWindowClasses* classes = FindDeviceWindowClasses(templateId, this);
        if (!classes)
            return nullptr;
        templates_[kind] = new CDeviceTemplate(templateId, classes->document, classes->frame, classes->view, this, kind_);
    }
    return templates_[kind];
}

CDeviceTemplate* CKorvaDevice::CreateGetInfoTemplate() { return MakeTableTemplate(DOC_GETINFO, IDR_GET_INFO); }

CDeviceTemplate* CKorvaDevice::CreateRoutingTemplate() { return MakeTableTemplate(DOC_ROUTING, IDR_ROUTING_TABLE); }

CDeviceTemplate* CKorvaDevice::CreateActivityLogTemplate()
{
    return MakeTableTemplate(DOC_ACTIVITYLOG, IDR_ACTIVITY_LOG);
}

CFrameWnd* CKorvaDevice::OpenDocument(DocumentKind kind)
{
    // Tested before the slot, which stays empty until OpenNewDocument returns. A second command
    // during that time would otherwise open another window of the same kind.
    if (g_opening[kind])
        return nullptr;
    if (documents_[kind])
        return ActivateDocumentFrame(documents_[kind]);
    g_opening[kind] = TRUE;
    if (!templates_[kind]) {
        // Indexed by DocumentKind, so the order has to follow that enumeration, as in kKindNames;
        // a new kind needs an entry in both.
        CDeviceTemplate* (CKorvaDevice::*const create[DOC_KINDS])() = {
            &CKorvaDevice::CreateConfigTemplate, &CKorvaDevice::CreateGetInfoTemplate,
            &CKorvaDevice::CreateRoutingTemplate, &CKorvaDevice::CreateActivityLogTemplate,
            &CKorvaDevice::CreateUserTemplate};
        templates_[kind] = (this->*create[kind])();
        if (!templates_[kind]) {
            TRACE("Could not create template for %s\n", kKindNames[kind]);
            ASSERT(FALSE);
            g_opening[kind] = FALSE;
            return nullptr;
        }
    }
    // OpenNewDocument reads from the device before it returns. If that fails, the destroyed
    // document calls OnCloseDocument, which can post this device's deletion when nothing else is
    // open.
    documents_[kind] = templates_[kind]->OpenNewDocument(TRUE);
    if (!documents_[kind])
        TRACE("Could not create document for %s\n", kKindNames[kind]);
    // Each way out after the flag was set has to reset it, or no device could open this kind of
    // window again.
    g_opening[kind] = FALSE;
    auto* deviceDocument = dynamic_cast<CDeviceDocument*>(documents_[kind]);
    return deviceDocument ? deviceDocument->GetFrame() : nullptr;
}

CFrameWnd* CKorvaDevice::OpenConfigDocument() { return OpenDocument(DOC_CONFIG); }
CFrameWnd* CKorvaDevice::OpenGetInfoDocument() { return OpenDocument(DOC_GETINFO); }
CFrameWnd* CKorvaDevice::OpenRoutingDocument() { return OpenDocument(DOC_ROUTING); }
CFrameWnd* CKorvaDevice::OpenActivityLogDocument() { return OpenDocument(DOC_ACTIVITYLOG); }
CFrameWnd* CKorvaDevice::OpenUserListDocument() { return OpenDocument(DOC_USERLIST); }

void CKorvaDevice::OnCloseDocument(CDocument* document)
{
    for (CDocument*& d : documents_)
        if (d == document)
            d = nullptr;
    TRACE("CKorvaDevice::OnCloseDocument\n");
    // Open documents or holds keep the device. Without an owner, as during destruction, there is
    // no window to post to.
    if (HasOpenDocuments() || !owner_)
        return;
    // Posted and not sent, because the closing document and its callers may still be using this
    // object; it is deleted once the owner handles the message.
    TRACE("Posting delete message for %p\n", static_cast<void*>(this));
    ::PostMessage(owner_->m_hWnd, WM_DELETEDEVICE, 0, reinterpret_cast<LPARAM>(this));
    ForgetCredentials();
}

void CKorvaDevice::ReportError(u32 result) { ReportMessageLibraryError(GetShownName(), result); }

CString CKorvaDevice::GetShownName() const { return CString(ktw::ShownText1252(name_)); }

BOOL CKorvaDevice::HasOpenDocuments() const
{
    for (CDocument* d : documents_)
        if (d)
            return TRUE;
    // These two counters keep the device alive and logged in even when all five document slots are
    // empty.
    return openDocuments_ != 0 || holds_ != 0;
}

CFrameWnd* ActivateDocumentFrame(CDocument* document)
{
    if (!document)
        return nullptr;
    POSITION pos = document->GetFirstViewPosition();
    CView* view = pos ? document->GetNextView(pos) : nullptr;
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    if (!frame)
        return nullptr;
    // BringWindowToTop does not restore a minimized window, so that is done first.
    if (::IsIconic(frame->m_hWnd))
        frame->ShowWindow(SW_RESTORE);
    ::BringWindowToTop(frame->m_hWnd);
    return frame;
}

CString BuildRestartPrompt(UINT messageId, CKorvaDevice* device)
{
    CString sent;
    AfxFormatString1(sent, messageId, device->GetShownName());
    CString question;
    question.LoadString(IDS_RESTART_NOW);
    // Joined as what was sent, who is connected, then the question. The middle part asks the
    // device, so building this text can take a request, and it is empty when no one is connected.
    return sent + device->ConnectedUsersWarning() + question;
}
