// The base of every document that belongs to one router: bound to its device object, it
// names the one record it carries between device, file and views (GetAtomTypeAndBuffers),
// reads and writes it with single Message Library requests, routes the list records of a
// transfer to itself through the one transfer document, and sends the record to devices the
// user chooses from the device list.
#pragma once
#include <cstdint>
#include <vector>

#include "msglib/mltypes.h"
#include "platform/ui/framework/framework.h"

class CKorvaDevice;
class CDeviceListLink;
struct DeviceElement;
struct VARIABLE_CONFIG_ITEM;

class CDeviceDocument : public CDocument {
    DECLARE_DYNAMIC(CDeviceDocument)
public:
    CDeviceDocument();
    // Tells the device (CKorvaDevice::OnCloseDocument), which may ask for its deletion.
    ~CDeviceDocument() override;

    virtual CString GetDeviceName();
    virtual u8 GetPortCount();
    // Runs Select Devices (the document's frame its parent); the chosen-device list, empty
    // after Cancel. The list is the one of the whole program and keeps the last choice.
    virtual const std::vector<DeviceElement*>& ChooseDevices(std::uint32_t familyMask, std::uint16_t statusMask,
                                                             LPCSTR caption, BOOL multiple);
    // Binds the device (deletePrevious: the device bound so far is deleted); the document
    // takes its kind and port count.
    virtual void SetDevice(CKorvaDevice* device, BOOL deletePrevious);
    virtual BOOL NewDocumentForDevice(BOOL forDevice);
    // A request without device address, for files: the file name goes where the credentials
    // would; failures reported with the file name.
    virtual u32 SendRequest(CDeviceDocument* transfer, u8 type, u8 atom, LPCSTR fileName, void* first, void* second,
                            ML_RECORD_CALLBACK callback);
    virtual void ClearChangeLevel();
    // The record: its atom (255: none), the working record, the record as last received or
    // sent (may be NULL) and the size in bytes; the last two are optional.
    virtual void GetAtomTypeAndBuffers(u8* atom, void** data, void** backup = nullptr, u16* size = nullptr);
    virtual BOOL ReceiveFromDevice();
    // The administrator password field of the record and its length; NULL when none.
    virtual void* GetPasswordField(u16* length);
    virtual BOOL SetDefaults();
    virtual void PrepareToSend() {}
    // After a send: the restart question when the change level asks for it; the restart's
    // result, else 0.
    virtual u32 AfterSend();
    // Writes the record to the bound device; updatePassword: the device logs in with the
    // password of the record from now on. FALSE when the send failed.
    virtual BOOL SendToDevice(BOOL updatePassword);
    // Sends to each device the user chooses (logged in first); the answer of the last send.
    virtual BOOL SendToSelectedDevices(std::uint32_t familyMask, std::uint16_t statusMask, LPCSTR caption,
                                       BOOL multiple, UINT messageId);
    // The record callbacks of a transfer: 0 goes on, anything else stops it.
    virtual u32 ProcessGetVariableConfiguration(u32 status, VARIABLE_CONFIG_ITEM* item);
    virtual u32 ProcessSetVariableConfiguration(u32 status, VARIABLE_CONFIG_ITEM* item);
    // Has the frame store its page, then closes.
    virtual void CloseDocument();

    BOOL OnNewDocument() override;
    // A paged frame is asked first: its page stores itself, or refuses the close.
    BOOL CanCloseFrame(CFrameWnd* frame) override;

    // The document that receives the record callbacks of the request under way.
    static CDeviceDocument* SetTransferDocument(CDeviceDocument* document);
    static CDeviceDocument* GetTransferDocument();
    // Record callbacks for the Message Library: to the transfer document; 1 (stop) without one.
    static u32 ReceiveRecordCallback(u32 status, void* item);
    static u32 SendRecordCallback(u32 status, void* item);

    CKorvaDevice* GetDevice() const { return device_; }
    // The parent frame of the first view, or NULL.
    CFrameWnd* GetFrame() const;
    std::uint16_t GetKind() const { return kind_; }
    void SetKind(std::uint16_t kind) { kind_ = kind; }
    std::uint16_t GetChangeLevel() const { return changeLevel_; }
    // A file name from a name: the device's name (or the title) cut to 8 characters when the
    // name is empty, with " #%;/\.:," each made '_'.
    CString MakeFileName(const CString& name) const;
    // A result other than 0 shown with the device name, or the title without a device.
    void ReportError(u32 result);
    // The same with the file name, or the title without one.
    void ReportRequestError(u32 result, LPCSTR fileName);

    // The device list as the documents reach it; NULL when its document is gone.
    static CDeviceListLink* GetDeviceListView();
    // A chosen row's address rebuilt into the one scratch address; FALSE when the row is gone.
    static BOOL RefreshDeviceElementAddress(DeviceElement* element);

protected:
    // The message shown after a chosen device took its login but refused the record; 0: none.
    virtual UINT SendFailedMessage() { return 0; }

    CKorvaDevice* device_ = nullptr;
    std::uint16_t changeLevel_ = 0; // 1: restart after sending; 2: reset changed ports
    CString deviceName_;
    std::uint16_t kind_ = 0;
    std::uint8_t portCount_ = 0;
    std::uint16_t openedForDevice_ = 0;
    std::uint16_t recordPosition_ = 0; // for subclasses that hand out items one by one
};

// The one scratch address that RefreshDeviceElementAddress rebuilds.
const ML_ADDRESS& ChosenDeviceAddress();
