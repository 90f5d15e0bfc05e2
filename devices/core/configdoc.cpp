// The editable device record base: backup copies, the change level, Discard, Set
// Configuration, Save As and the question on closing.
#include "devices/core/configdoc.h"

#include <cstring>

#include "app/shared/ids.h"
#include "app/shared/networkflags.h"
#include "controls/pagedframe.h"
#include "devices/core/korvadevice.h"

// Keeps an editable record beside a backup copy, both reached through GetAtomTypeAndBuffers, and
// carries edits to a device, to a file or back to the backup. Set Configuration and closing first
// have the frame's current page store its fields through WM_QUERYPAGECHANGE, where an answer of 0
// refuses. Whether device_ is set then decides the path: a document with a device sends to it, and
// one without a device asks for a receiver or is saved as a file.
IMPLEMENT_DYNAMIC(CConfigDocument, CDeviceDocument)

BEGIN_MESSAGE_MAP(CConfigDocument, CDeviceDocument)
    ON_COMMAND(ID_DISCARD_CONFIGURATION, DiscardChanges)
    ON_UPDATE_COMMAND_UI(ID_DISCARD_CONFIGURATION, OnUpdateDiscard)
    ON_COMMAND(ID_SET_CONFIGURATION, SendConfiguration)
    ON_UPDATE_COMMAND_UI(ID_SET_CONFIGURATION, OnUpdateSendConfiguration)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, SaveAs)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateSaveAs)
END_MESSAGE_MAP()

CConfigDocument::CConfigDocument() = default;

void CConfigDocument::CopyDataToBackup()
{
    void* data = nullptr;
    void* backup = nullptr;
    u16 size = 0;
    GetAtomTypeAndBuffers(nullptr, &data, &backup, &size);
    // The record is copied as plain bytes, so both buffers must hold size bytes and must not
    // overlap; a document lacking either buffer copies nothing.
    if (data && backup)
        std::memcpy(backup, data, size);
}

void CConfigDocument::CopyBackupToData()
{
    void* data = nullptr;
    void* backup = nullptr;
    u16 size = 0;
    GetAtomTypeAndBuffers(nullptr, &data, &backup, &size);
    if (data && backup)
        std::memcpy(data, backup, size);
}

void CConfigDocument::SetChangeLevel(std::uint16_t level, BOOL modified)
{
    // After level 1, a call with 2 leaves 1 in place, while 2 followed by 1 ends at 1. Other
    // values are stored as given, so 0 still resets the level.
    if (!(level == 2 && changeLevel_ == 1))
        changeLevel_ = level;
    SetModifiedFlag(modified);
}

BOOL CConfigDocument::SendToChosenDevice()
{
    if (!canSave_)
        return FALSE;
    PrepareToSendElsewhere();
    changeLevel_ = 1; // the receiving device is offered a restart
    sendingElsewhere_ = TRUE;
    CString caption;
    AfxFormatString1(caption, IDS_SELECT_RECEIVING_DEVICE, GetDeviceName());
    BOOL sent = SendToSelectedDevices(GetTargetFamilyMask(), 1, caption, FALSE, IDP_SET_CONFIG_CANCELLED);
    // Cleared whether or not the sending succeeded, so IsSendingElsewhere is true only while
    // SendToSelectedDevices runs.
    sendingElsewhere_ = FALSE;
    return sent;
}

UINT CConfigDocument::SendFailedMessage() { return IDP_CONFIG_NOT_SENT; }

void CConfigDocument::DiscardChanges()
{
    void* data = nullptr;
    void* backup = nullptr;
    // Only the presence of both buffers matters here, so an override has to accept null for the
    // size as well as for the type.
    GetAtomTypeAndBuffers(nullptr, &data, &backup, nullptr);
    if (!data || !backup)
        return;
    if (AfxMessageBox(IDP_DISCARD_CHANGES, MB_OKCANCEL) != IDOK)
        return;
    // The data goes back before the views are updated, since they would otherwise show the
    // discarded values again.
    CopyBackupToData();
    SetModifiedFlag(FALSE);
    ClearChangeLevel();
    UpdateAllViews(nullptr);
}

void CConfigDocument::SendConfiguration()
{
    // The current page validates and stores its fields first.
    CFrameWnd* frame = GetFrame();
    // Without a frame nothing is sent either: that case and a refusing page both end at the
    // message below.
    if (frame && frame->SendMessage(WM_QUERYPAGECHANGE, 0, 0) != 0) {
        if (device_)
            SendToDevice(FALSE);
        else
            SendToChosenDevice();
        return;
    }
    AfxMessageBox(IDP_CONFIG_NOT_SENT, MB_OK | MB_ICONEXCLAMATION);
}

void CConfigDocument::SaveAs()
{
    if (!canSave_)
        return;
    BOOL saved;
    if (!device_) {
        SetTitle(MakeFileName(GetTitle()));
        saved = DoSave(nullptr, TRUE);
    } else {
        saved = DoSave(nullptr, FALSE); // a copy: the window stays the device's
    }
    if (!saved)
        TRACE("Warning: File save-as failed\n");
}

void CConfigDocument::OnFileSave()
{
    if (!device_ && canSave_)
        DoFileSave();
}

BOOL CConfigDocument::CanCloseFrame(CFrameWnd* frame)
{
    // Tells SaveModified, called from within the base, not to send WM_QUERYPAGECHANGE a second
    // time.
    pageStored_ = TRUE; // the base asks the paged frame before SaveModified
    BOOL close = CDeviceDocument::CanCloseFrame(frame);
    pageStored_ = FALSE;
    return close;
}

BOOL CConfigDocument::SaveModified()
{
    // Closing without the frame's question (File Close, the end of the program) would lose
    // the page being edited: it is stored first, and a page that refuses keeps the window.
    if (!pageStored_) {
        CFrameWnd* frame = GetFrame();
        if (frame && frame->IsKindOf(RUNTIME_CLASS(CPagedMDIChildWnd)) &&
            frame->SendMessage(WM_QUERYPAGECHANGE, 0, 0) == 0)
            return FALSE;
    }
    // Tested only after the page is stored, so that a change made by that storing counts too.
    if (!IsModified())
        return TRUE;
    if (!device_)
        return CDeviceDocument::SaveModified();
    CString question;
    AfxFormatString1(question, IDP_SEND_CHANGES, device_->GetShownName());
    switch (AfxMessageBox(question, MB_YESNOCANCEL, AFX_IDP_ASK_TO_SAVE)) {
    // The window closes only if the sending reports success; a failed one keeps the changes on
    // screen.
    case IDYES: return SendToDevice(FALSE);
    case IDNO: return TRUE;
    default: return FALSE;
    }
}

void CConfigDocument::OnUpdateDiscard(CCmdUI* cmdUI) { cmdUI->Enable(IsModified()); }

// Does not depend on IsModified, so an unchanged record can be sent again whenever a network is
// present.
void CConfigDocument::OnUpdateSendConfiguration(CCmdUI* cmdUI) { cmdUI->Enable(GetNetworkFlags() != 0); }

void CConfigDocument::OnUpdateFileSave(CCmdUI* cmdUI) { cmdUI->Enable(!device_ && canSave_); }

void CConfigDocument::OnUpdateSaveAs(CCmdUI* cmdUI)
{
    cmdUI->Enable(canSave_);
    CString text;
    text.LoadString(device_ ? IDS_SAVE_COPY_AS : IDS_SAVE_AS);
    cmdUI->SetText(text);
}
