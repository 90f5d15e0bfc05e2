// The base of every editable device record (the configurations, later the user lists): a
// backup as last received or sent, Discard Configuration, Set Configuration and Save As, the
// change level that decides about a restart after sending, and the question on closing a
// changed document.
#pragma once
#include "devices/core/devicedoc.h"

class CConfigDocument : public CDeviceDocument {
    DECLARE_DYNAMIC(CConfigDocument)
    DECLARE_MESSAGE_MAP()
public:
    CConfigDocument();

    virtual void CopyDataToBackup();
    virtual void CopyBackupToData();
    // The type bits of the devices that may receive this record.
    virtual std::uint32_t GetTargetFamilyMask() { return 0; }
    // Adapts the record to another device before it is sent there.
    virtual void PrepareToSendElsewhere() {}
    // Sends the whole record to one device the user chooses.
    virtual BOOL SendToChosenDevice();
    // The level, unless a restart (1) would be lowered to a port reset (2); then the flag.
    virtual void SetChangeLevel(std::uint16_t level, BOOL modified);
    virtual void DiscardChanges();
    virtual void SendConfiguration();
    virtual void SaveAs();

    // With a device: send the changes (Yes), close anyway (No) or keep the window (Cancel);
    // the frame stores its current page first.
    BOOL SaveModified() override;
    BOOL CanCloseFrame(CFrameWnd* frame) override;

    BOOL CanSave() const { return canSave_; }
    BOOL IsSendingElsewhere() const { return sendingElsewhere_; }

protected:
    UINT SendFailedMessage() override;
    void OnUpdateDiscard(CCmdUI* cmdUI);
    void OnUpdateSendConfiguration(CCmdUI* cmdUI);
    void OnUpdateFileSave(CCmdUI* cmdUI);
    void OnUpdateSaveAs(CCmdUI* cmdUI);
    void OnFileSave();

    BOOL canSave_ = TRUE;
    BOOL sendingElsewhere_ = FALSE;

private:
    // Set while CanCloseFrame has had the page stored already.
    BOOL pageStored_ = FALSE;
};
