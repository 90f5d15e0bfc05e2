// The device object of one router: its name, address and login, the atoms its generation
// uses, the device commands that the device list runs (restart, clears, port reset, clock),
// and the five kinds of window it opens for the device, at most one of each.
// The device list makes one per selected row through the family table (devicefactory.h); the
// router generations derive from it (devices/routers).
#pragma once
#include <cstdint>

#include "msglib/mltypes.h"
#include "platform/ui/framework/framework.h"

class CDocument;
class CFrameWnd;
class CDeviceTemplate;
struct PortStatusRecord; // the port record of the status block (msglib/records.h)
struct VersionBlock;     // the 24-byte version block (msglib/records.h)

class CKorvaDevice : public CCmdTarget {
    DECLARE_DYNAMIC(CKorvaDevice)
public:
    // The five kinds of window of a device, in the order of its template and document slots.
    enum DocumentKind { DOC_CONFIG, DOC_GETINFO, DOC_ROUTING, DOC_ACTIVITYLOG, DOC_USERLIST, DOC_KINDS };

    // Copies at most 47 characters of the name and the address with its route; enters the
    // application's register (deviceregister.h).
    explicit CKorvaDevice(CWnd* owner = nullptr, LPCSTR name = "", const ML_ADDRESS* address = nullptr,
                          std::uint16_t kind = 1);
    ~CKorvaDevice() override;
    CKorvaDevice(const CKorvaDevice&) = delete;
    CKorvaDevice& operator=(const CKorvaDevice&) = delete;

    // Whether the device list may run the command (app/shared/ids.h) for a row of this
    // status; statuses is the OR of the statuses of all selected rows.
    virtual BOOL IsCommandAllowed(UINT id, std::uint16_t status, std::uint16_t statuses);
    virtual void ForgetCredentials();
    // Clears; ask puts the question first (several: one question for all selected devices).
    // 0 is success; a declined question answers 2 or ML_ERR_CANCELLED.
    virtual u32 ClearConfiguration(BOOL ask, BOOL several);
    virtual u32 ClearActivityLog(BOOL ask, BOOL several);
    virtual u32 ClearUserList(BOOL ask, BOOL several);
    virtual BOOL CanRestart() { return TRUE; }
    // Resets one port (counted from 1); the result is not reported.
    virtual u32 ResetPort(int port);
    // A request through the shared wrapper with the refreshed address; failures reported.
    // A transfer document receives the record callbacks while the request runs.
    virtual u32 SendRequest(CDocument* transfer, u8 type, u8 atom, void* first, void* second,
                            ML_RECORD_CALLBACK callback);
    // Logs in (user, password: at least 17 characters); prompt lets the user be asked.
    virtual BOOL Authenticate(LPCSTR user, char* password, BOOL prompt);
    virtual CString GetDefaultCommunity();
    virtual CString GetDefaultPassword() { return CString(); }
    virtual CString GetDefaultUser();
    // The 24-byte version block, read once; NULL when the device has none or it could not be read.
    virtual const VersionBlock* GetVersionInfo() { return nullptr; }
    virtual u8 GetPortCount() { return portCount_; }
    virtual const void* GetCredentials() { return community_; }
    virtual const std::uint8_t* GetPasswordDigest() { return digest_; }
    virtual LPCSTR GetPassword() { return password_; }
    // The atoms of the device's records; 255 (ATOM_NONE): the device has no such record.
    virtual u8 GetConfigurationCode() { return ATOM_NONE; }
    virtual u8 GetPortStatusCode() { return ATOM_NONE; }
    virtual u8 GetInfoRecordCode(int /*page*/) { return ATOM_NONE; }
    virtual u8 GetInfoCode();
    virtual u8 GetPortRecordsCode();
    virtual u8 GetUserListCode() { return ATOM_NONE; }
    virtual u16 GetUserListVersion() { return 1; }
    virtual BOOL IsPortInUse(const PortStatusRecord* record);
    // 0 restarted, 1 not attempted, 2 declined, else the failure.
    virtual u32 Restart(BOOL ask, BOOL several);
    virtual void SetPassword(LPCSTR text);
    // The community text: SetCommunity (NULL, text).
    virtual void SetCommunity(const CString& text);
    virtual void SetCommunity(LPCSTR user, LPCSTR password);
    // The login password: SetCredentials (NULL, text).
    virtual void SetPassword(const CString& text);
    void SetCredentials(LPCSTR user, LPCSTR password);
    virtual std::uint32_t GetCapabilities() { return capabilities_; }
    // Writes the password (made by SetPassword before) into the device; 0 on success.
    virtual u32 StorePasswordInDevice(LPCSTR password);
    // The templates of the five kinds, made once and kept; NULL when the device has none.
    virtual CDeviceTemplate* CreateConfigTemplate();
    virtual CDeviceTemplate* CreateGetInfoTemplate();
    virtual CDeviceTemplate* CreateRoutingTemplate();
    virtual CDeviceTemplate* CreateActivityLogTemplate();
    virtual CDeviceTemplate* CreateUserTemplate();

    // The clock: seconds since 1970 in device time and the signed GMT offset in seconds.
    virtual u32 SetDateTime(std::int32_t seconds, std::int32_t gmtOffset);
    // The clock record (DeviceTimeRecord) read into buffer; not reported.
    u32 GetDateTime(void* buffer);
    // Users connected on a port (-1: all ports); the first one's name goes to userName (33).
    virtual int CountConnectedUsers(char* userName, int port);
    virtual u32 ClearUserListCommand(BOOL ask, BOOL several);
    // Disconnect User (1) or Reset Ports (2).
    virtual void OpenPortDialog(int mode);
    // The device's windows: opened, or the open one activated; answers its frame, NULL when
    // none could be opened.
    virtual CFrameWnd* OpenConfigDocument();
    virtual CFrameWnd* OpenGetInfoDocument();
    virtual CFrameWnd* OpenRoutingDocument();
    virtual CFrameWnd* OpenActivityLogDocument();
    virtual CFrameWnd* OpenUserListDocument();
    // Called as a document of the device closes; the last one has the owner delete the device.
    void OnCloseDocument(CDocument* document);
    void ReportError(u32 result);
    // The question of Clear User List, for one device or for all selected ones.
    CString ClearUserListQuestion(BOOL several);
    // The warning about connected users that goes before a restart question; empty when
    // nobody is connected.
    CString ConnectedUsersWarning();

    // TRUE while a window of the device is open: the device must not be deleted.
    virtual BOOL HasOpenDocuments() const;
    // The open document of a kind, or NULL.
    CDocument* GetDocument(DocumentKind kind) const { return documents_[kind]; }
    // The name as the router announced it: requests and look-ups use it.
    CString GetName() const { return CString(name_); }
    // The name as questions and messages show it.
    CString GetShownName() const;
    std::uint16_t GetKind() const { return kind_; }
    BOOL IsEthernet() const { return kind_ == 1; }
    std::uint16_t GetServerType() const { return address_.serverType; }
    CWnd* GetOwner() const { return owner_; }
    void SetOwner(CWnd* owner) { owner_ = owner; }
    std::uint32_t GetTableFlags() const { return tableFlags_; }
    // The address rebuilt from the device's row first, when the owner still has it.
    void GetAddress(ML_ADDRESS* destination);
    static unsigned LiveCount();

    // A device command holds the device while it works on it; a held device counts as busy.
    void AddHold() { ++holds_; }
    void ReleaseHold() { --holds_; }

    // Documents held open besides the five kinds' (the device list's own tests count here).
    int openDocuments_ = 0;

protected:
    // Asks OK/Cancel; TRUE for OK.
    static BOOL Confirm(const CString& text);
    void RefreshAddress();
    // One request block filled here (the credentials, the refreshed address, buffer in both
    // buffer fields, the default time-out) and run under the wait cursor; not reported.
    u32 RunRequest(u8 type, u8 atom, void* buffer, const void* key, u16 retries);
    // The template of a kind from the table of window classes (devicewindows.h), made once.
    CDeviceTemplate* MakeTableTemplate(DocumentKind kind, UINT templateId);
    // The open operation of every kind: see OpenConfigDocument.
    CFrameWnd* OpenDocument(DocumentKind kind);

    CDeviceTemplate* templates_[DOC_KINDS] = {};
    CDocument* documents_[DOC_KINDS] = {};
    CWnd* owner_ = nullptr;
    char name_[48] = {};
    ML_ADDRESS address_{};
    IPX_ROUTE route_{};
    char community_[7] = {};
    std::uint32_t tableFlags_ = 0;
    std::uint16_t kind_ = 1;
    std::uint32_t capabilities_ = 109;
    std::uint32_t features_ = 0;
    std::uint8_t portCount_ = 0;
    VersionBlock* versionBlock_ = nullptr;
    std::uint8_t digest_[27] = {};
    char password_[17] = {};
    int holds_ = 0;
};

// Shows the frame of a document's first view (restored and on top); answers it or NULL.
CFrameWnd* ActivateDocumentFrame(CDocument* document);
// The question after a configuration was sent: the message (%1 the device name), the warning
// about connected users, then "Do you wish to restart the device now?".
CString BuildRestartPrompt(UINT messageId, CKorvaDevice* device);
