// The device document base: binding to the device, the record's receive and send, the
// transfer document, the send to chosen devices, file names and error reports.
#include "devices/core/devicedoc.h"

#include <cstring>

#include "app/shared/ids.h"
#include "app/shared/mlrequest.h"
#include "app/shared/strings.h"
#include "controls/pagedframe.h"
#include "devices/core/devicelistlink.h"
#include "devices/core/korvadevice.h"
#include "devices/core/userpassword.h"
#include "msglib/mlapi.h"

namespace {

// Receives the list records of the request under way. The library's callbacks are handed no
// document, so the static callbacks look here.
CDeviceDocument* g_transferDocument = nullptr;

std::vector<DeviceElement*>& ChosenDevices()
{
    static std::vector<DeviceElement*> chosen;
    return chosen;
}

// Filled together by RefreshDeviceElementAddress and overwritten by the next refresh, so
// ChosenDeviceAddress has to be read before another row is refreshed.
ML_ADDRESS g_scratchAddress{};
IPX_ROUTE g_scratchRoute{};

bool IsSuccess(u32 result) { return result == ML_OK || result == ML_END_OF_LIST; }

} // namespace

IMPLEMENT_DYNAMIC(CDeviceDocument, CDocument)

CDeviceDocument::CDeviceDocument() = default;

CDeviceDocument::~CDeviceDocument()
{
    // A record callback arriving after this point would otherwise call into a deleted document.
    if (g_transferDocument == this)
        g_transferDocument = nullptr;
    // Empties this document's slot in the device. The device may then ask for its own deletion,
    // but by a posted message, so device_ stays valid during this call.
    if (device_)
        device_->OnCloseDocument(this);
}

CString CDeviceDocument::GetDeviceName() { return deviceName_; }

u8 CDeviceDocument::GetPortCount() { return portCount_; }

CFrameWnd* CDeviceDocument::GetFrame() const
{
    POSITION pos = GetFirstViewPosition();
    CView* view = pos ? GetNextView(pos) : nullptr;
    return view ? view->GetParentFrame() : nullptr;
}

const std::vector<DeviceElement*>& CDeviceDocument::ChooseDevices(std::uint32_t familyMask, std::uint16_t statusMask,
                                                                  LPCSTR caption, BOOL multiple)
{
    std::vector<DeviceElement*>& chosen = ChosenDevices();
    // Cleared first, so a closed device list gives an empty choice and not the previous one.
    chosen.clear();
    if (CDeviceListLink* list = GetDeviceListView())
        chosen = list->SelectDevices(familyMask, statusMask, caption, GetFrame(), multiple);
    return chosen;
}

void CDeviceDocument::SetDevice(CKorvaDevice* device, BOOL deletePrevious)
{
    // Binding the same device again must not delete it. With deletePrevious FALSE the old pointer
    // is not followed, which SendToSelectedDevices needs: it may already have deleted that device.
    if (device_ && deletePrevious && device_ != device)
        delete device_;
    device_ = device;
    // Unbinding with null keeps the kind and port count of the last device.
    if (device_) {
        kind_ = device_->GetKind();
        portCount_ = device_->GetPortCount();
    }
}

BOOL CDeviceDocument::NewDocumentForDevice(BOOL forDevice)
{
    openedForDevice_ = forDevice ? 1 : 0;
    return OnNewDocument();
}

// A bound document is filled by reading its record from the device, an unbound one by the
// framework's reset and SetDefaults. CDeviceTemplate therefore binds the device before it calls
// NewDocumentForDevice, and a FALSE from here makes it destroy the new window.
BOOL CDeviceDocument::OnNewDocument()
{
    if (device_) {
        BOOL received = ReceiveFromDevice();
        SetModifiedFlag(FALSE);
        changeLevel_ = 0;
        return received;
    }
    return CDocument::OnNewDocument() && SetDefaults();
}

u32 CDeviceDocument::SendRequest(CDeviceDocument* transfer, u8 type, u8 atom, LPCSTR fileName, void* first,
                                 void* second, ML_RECORD_CALLBACK callback)
{
    if (transfer)
        SetTransferDocument(transfer);
    u32 result = PerformDeviceRequest(type, atom, nullptr, fileName, reinterpret_cast<std::uintptr_t>(first),
                                      reinterpret_cast<std::uintptr_t>(second),
                                      reinterpret_cast<std::uintptr_t>(callback));
    if (!IsSuccess(result))
        ReportRequestError(result, fileName);
    // The slot can already be empty if the document was destroyed during the request. Once it is
    // cleared, a late callback returns 1 and stops.
    if (transfer && g_transferDocument)
        SetTransferDocument(nullptr);
    return result;
}

void CDeviceDocument::ClearChangeLevel() { changeLevel_ = 0; }

// With no atom and null data, ReceiveFromDevice and SendToDevice skip the transfer and still
// return TRUE.
void CDeviceDocument::GetAtomTypeAndBuffers(u8* atom, void** data, void** backup, u16* size)
{
    TRACE("GetAtomTypeAndBuffers MUST be overridden by the subclasses.\n");
    if (atom)
        *atom = ATOM_NONE;
    if (data)
        *data = nullptr;
    if (backup)
        *backup = nullptr;
    if (size)
        *size = 0;
}

BOOL CDeviceDocument::ReceiveFromDevice()
{
    BeginWaitCursor();
    u8 atom = ATOM_NONE;
    void* data = nullptr;
    void* backup = nullptr;
    u16 size = 0;
    GetAtomTypeAndBuffers(&atom, &data, &backup, &size);
    BOOL answer = TRUE;
    if (device_ && data && atom != ATOM_NONE) {
        ML_ADDRESS address;
        device_->GetAddress(&address);
        u32 result = PerformDeviceRequest(ML_REQ_GET, atom, &address, device_->GetCredentials(),
                                          reinterpret_cast<std::uintptr_t>(data), 0, 0);
        // ML_ERR_NO_USERS counts as received too, so an empty user list opens its window instead
        // of failing.
        if (result == ML_OK || result == ML_END_OF_LIST || result == ML_ERR_NO_USERS) {
            // Working record and backup are made equal here and after a successful send, so the
            // backup shows what the device last had.
            if (backup)
                std::memcpy(backup, data, size);
            SetModifiedFlag(FALSE);
            ClearChangeLevel();
        } else {
            ReportError(result);
            answer = FALSE;
        }
    }
    EndWaitCursor();
    return answer;
}

void* CDeviceDocument::GetPasswordField(u16* length)
{
    TRACE("GetPasswordField MUST be overridden by the subclasses.\n");
    if (length)
        *length = 0;
    return nullptr;
}

BOOL CDeviceDocument::SetDefaults() { return TRUE; }

u32 CDeviceDocument::AfterSend()
{
    // Level 1 alone leads to the restart question. No device, another level or a declined question
    // gives 0.
    if (changeLevel_ != 1 || !device_)
        return 0;
    if (AfxMessageBox(BuildRestartPrompt(IDP_CONFIG_SENT_RESTART, device_), MB_OKCANCEL) != IDOK)
        return 0;
    // The user has just agreed, so Restart is told not to ask again.
    return device_->Restart(FALSE, FALSE);
}

BOOL CDeviceDocument::SendToDevice(BOOL updatePassword)
{
    BeginWaitCursor();
    // Runs before the buffers are fetched, so an override can still change the record that goes
    // out.
    PrepareToSend();
    u8 atom = ATOM_NONE;
    void* data = nullptr;
    void* backup = nullptr;
    u16 size = 0;
    GetAtomTypeAndBuffers(&atom, &data, &backup, &size);
    if (device_ && data && atom != ATOM_NONE) {
        // After a result other than 0 the backup, modified flag and change level stay as they are,
        // and the same record can be sent again.
        if (device_->SendRequest(this, ML_REQ_SET, atom, backup, data, nullptr) != 0) {
            EndWaitCursor();
            return FALSE;
        }
        BOOL tookPassword = FALSE;
        if (updatePassword && atom != ATOM_DEVICE_SUMMARY && atom != ATOM_LEGACY_CONFIG) {
            u16 length = 0;
            if (const char* field = static_cast<const char*>(GetPasswordField(&length))) {
                char stored[128] = {};
                // At most 127 bytes go into the 128 zeroed ones, so the text stays terminated: a
                // field of 200 bytes is cut to 127.
                std::memcpy(stored, field, length < sizeof stored ? length : sizeof stored - 1);
                CPasswordText plain;
                DecodeUserPassword(stored, 3, TRUE, plain);
                // Has to come before AfterSend: a restart request goes out with the login held by
                // the device object, and the record just sent carries the new password.
                device_->SetPassword(plain.Text());
                tookPassword = TRUE;
            }
        }
        // Reads changeLevel_, so it has to run before ClearChangeLevel below, which would make it
        // skip the restart question.
        AfterSend();
        if (tookPassword && !device_->HasOpenDocuments())
            device_->ForgetCredentials();
        if (backup)
            std::memcpy(backup, data, size);
        SetModifiedFlag(FALSE);
        ClearChangeLevel();
    }
    EndWaitCursor();
    return TRUE;
}

BOOL CDeviceDocument::SendToSelectedDevices(std::uint32_t familyMask, std::uint16_t statusMask, LPCSTR caption,
                                            BOOL multiple, UINT messageId)
{
    // What the user types at a prompt is tried first on the next device.
    char password[17] = {};
    // A copy, because the next ChooseDevices changes the shared list, and the loop below shows
    // dialogs while it walks the rows.
    std::vector<DeviceElement*> chosen = ChooseDevices(familyMask, statusMask, caption, multiple);
    CDeviceListLink* list = GetDeviceListView();
    if (chosen.empty() || !list)
        return FALSE;
    BOOL answer = FALSE;
    CKorvaDevice* made = nullptr; // a device object made here lives until the next element
    for (DeviceElement* element : chosen) {
        delete made;
        made = nullptr;
        if (!RefreshDeviceElementAddress(element))
            continue; // the row went while the user chose
        CKorvaDevice* device = list->GetElementDevice(element);
        // An object the list already holds is used but not owned here. Only one created for this
        // row goes into made, to be deleted later.
        if (!device)
            device = made = list->CreateDeviceObject(element);
        if (!device)
            continue;
        if (device->Authenticate("root", password, TRUE)) {
            // SendToDevice clears the modified flag and SetDevice takes over the chosen router's
            // port count. Both are put back, so sending to other devices leaves the document's own
            // state alone.
            BOOL modified = IsModified();
            u8 ports = portCount_;
            SetDevice(device, FALSE);
            answer = SendToDevice(TRUE);
            SetModifiedFlag(modified);
            portCount_ = ports;
            if (!device->HasOpenDocuments())
                device->ForgetCredentials();
            // The device has reported why; the record is still here to send again.
            if (!answer && SendFailedMessage())
                AfxMessageBox(SendFailedMessage(), MB_OK | MB_ICONEXCLAMATION);
        } else if (!answer && messageId) {
            // Left out when the last send succeeded, as answer still holds that result after a
            // failed login.
            AfxMessageBox(messageId, MB_OK | MB_ICONEXCLAMATION);
        }
    }
    delete made;
    // Drops the pointer to the last device, which may just have been deleted; FALSE keeps
    // SetDevice from deleting it again.
    SetDevice(nullptr, FALSE);
    return answer;
}

u32 CDeviceDocument::ProcessGetVariableConfiguration(u32, VARIABLE_CONFIG_ITEM*) { return 0; }

u32 CDeviceDocument::ProcessSetVariableConfiguration(u32, VARIABLE_CONFIG_ITEM*) { return 0; }

void CDeviceDocument::CloseDocument()
{
    if (CFrameWnd* frame = GetFrame())
        frame->SendMessage(WM_QUERYPAGECHANGE, 0, 0);
    OnCloseDocument();
}

BOOL CDeviceDocument::CanCloseFrame(CFrameWnd* frame)
{
    // The page stores its edits before the framework looks for unsaved changes. A reply of 0 means
    // the page refuses, and the frame stays open.
    if (frame && frame->IsKindOf(RUNTIME_CLASS(CPagedMDIChildWnd)) && frame->SendMessage(WM_QUERYPAGECHANGE, 0, 0) == 0)
        return FALSE;
    return CDocument::CanCloseFrame(frame);
}

CDeviceDocument* CDeviceDocument::SetTransferDocument(CDeviceDocument* document)
{
    CDeviceDocument* previous = g_transferDocument;
    g_transferDocument = document;
    return previous;
}

CDeviceDocument* CDeviceDocument::GetTransferDocument() { return g_transferDocument; }

u32 CDeviceDocument::ReceiveRecordCallback(u32 status, void* item)
{
    if (!g_transferDocument)
        return 1;
    return g_transferDocument->ProcessGetVariableConfiguration(status, static_cast<VARIABLE_CONFIG_ITEM*>(item));
}

u32 CDeviceDocument::SendRecordCallback(u32 status, void* item)
{
    if (!g_transferDocument)
        return 1;
    return g_transferDocument->ProcessSetVariableConfiguration(status, static_cast<VARIABLE_CONFIG_ITEM*>(item));
}

CString CDeviceDocument::MakeFileName(const CString& name) const
{
    CString result = name;
    // Only a name taken from the device or the title is cut: "Main Router" becomes "Main Rou" and
    // then "Main_Rou", while a given "a:b.cfg" keeps its length as "a_b_cfg".
    if (result.IsEmpty())
        result = (device_ ? device_->GetName() : m_strTitle).Left(8);
    for (int i = 0; i < result.GetLength(); ++i)
        if (std::strchr(" #%;/\\.:,", result[i]))
            result.SetAt(i, '_');
    return result;
}

void CDeviceDocument::ReportError(u32 result)
{
    if (result == 0)
        return;
    ReportMessageLibraryError(device_ ? device_->GetShownName() : m_strTitle, result);
}

void CDeviceDocument::ReportRequestError(u32 result, LPCSTR fileName)
{
    if (result == 0)
        return;
    ReportMessageLibraryError(fileName && *fileName ? CString(fileName) : m_strTitle, result);
}

CDeviceListLink* CDeviceDocument::GetDeviceListView()
{
    CDeviceListLink* list = CDeviceListLink::Get();
    return list && list->IsOpen() ? list : nullptr;
}

BOOL CDeviceDocument::RefreshDeviceElementAddress(DeviceElement* element)
{
    CDeviceListLink* list = GetDeviceListView();
    return list && list->BuildElementAddress(element, &g_scratchAddress, &g_scratchRoute);
}

const ML_ADDRESS& ChosenDeviceAddress() { return g_scratchAddress; }
