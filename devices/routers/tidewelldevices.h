// The device classes of the router generations the device list manages: the second
// generation (K490-001, K490-002) and the PLUS routers with internal modems (K490-011,
// K490-012). Both log in with a scrambled credential block instead of a community, keep the
// administrator password as its scrambled text, and read their version and port count once.
#pragma once
#include "devices/core/korvadevice.h"
#include "devices/core/routerfeatures.h"
#include "msglib/password.h"

class CTidewell2Device : public CKorvaDevice, public CRouterFeatures {
    DECLARE_DYNAMIC(CTidewell2Device)
public:
    CTidewell2Device(CWnd* owner, LPCSTR name, const ML_ADDRESS* address, std::uint16_t kind);

    BOOL IsCommandAllowed(UINT id, std::uint16_t status, std::uint16_t statuses) override;
    u32 ClearConfiguration(BOOL ask, BOOL several) override;
    u32 ClearActivityLog(BOOL ask, BOOL several) override;
    u32 ClearUserList(BOOL ask, BOOL several) override;
    // State 2 (init) through the port-status atom, one try; failures reported.
    u32 ResetPort(int port) override;
    // Refused: once more with the caller's login, then (prompt) the Enter Administrator
    // Password dialog after every refusal until the login succeeds or the user cancels.
    BOOL Authenticate(LPCSTR user, char* password, BOOL prompt) override;
    // Read once; it decides whether the software counts as newer.
    const VersionBlock* GetVersionInfo() override;
    // Read once: newer software the second count of the port-count record, older software
    // the RS-232 port count.
    u8 GetPortCount() override;
    const void* GetCredentials() override { return &credentials_; }
    u8 GetConfigurationCode() override { return ATOM_CONFIG; }
    u8 GetPortStatusCode() override { return ATOM_PORT_STATUS; }
    // Pages 13, 14 and 15 of Get Info; the two port pages by the software's age.
    u8 GetInfoRecordCode(int page) override;
    u8 GetInfoCode() override { return ATOM_GENERAL_INFO; }
    u8 GetUserListCode() override { return ATOM_USER_LIST; }
    u16 GetUserListVersion() override { return 3; }
    BOOL IsPortInUse(const PortStatusRecord* record) override;
    using CKorvaDevice::SetPassword;
    void SetPassword(LPCSTR text) override;
    using CKorvaDevice::SetCommunity;
    void SetCommunity(LPCSTR user, LPCSTR password) override;
    // Reads the configuration and writes it back with only the administrator password
    // changed to the one SetPassword made.
    u32 StorePasswordInDevice(LPCSTR password) override;
    // Templates 6 (K490-001) or 3 (K490-002), and 3000.
    CDeviceTemplate* CreateConfigTemplate() override;
    CDeviceTemplate* CreateUserTemplate() override;

    // The dial-out feature: cleared by GetVersionInfo for older software of a standard type.
    BOOL SupportsDialOut() override { return (features_ & 0x2) != 0; }
    BOOL HasStandardServerType() override { return standardServerType_; }

protected:
    // A set request of ATOM_CONTROL with the record (selector, 2, 0).
    u32 SendControl(std::uint16_t selector);
    // The configuration template of this generation's resource ids.
    CDeviceTemplate* MakeConfigTemplate(UINT tokenRingId, UINT ethernetId);

    ML_CREDENTIALS credentials_{};
    BOOL standardServerType_ = FALSE;
    BOOL newerSoftware_ = FALSE;
};

class CTidewellPlusDevice : public CTidewell2Device {
    DECLARE_DYNAMIC(CTidewellPlusDevice)
public:
    CTidewellPlusDevice(CWnd* owner, LPCSTR name, const ML_ADDRESS* address, std::uint16_t kind);

    // The first count of the port-count record, whatever the software.
    u8 GetPortCount() override;
    // Page 16, the internal modems; the others as the second generation.
    u8 GetInfoRecordCode(int page) override;
    // Templates 13 (K490-011) or 12 (K490-012).
    CDeviceTemplate* CreateConfigTemplate() override;
};
