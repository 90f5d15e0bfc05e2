// The device classes of the router generations the device list manages: the second
// generation (K490-001, K490-002) and the PLUS routers with internal modems (K490-011,
// K490-012). Both log in with a scrambled credential block instead of a community.
#pragma once
#include "devices/core/korvadevice.h"
#include "msglib/password.h"

class CTidewell2Device : public CKorvaDevice {
    DECLARE_DYNAMIC(CTidewell2Device)
public:
    CTidewell2Device(CWnd* owner, LPCSTR name, const ML_ADDRESS* address, std::uint16_t kind);

    BOOL IsCommandAllowed(UINT id, std::uint16_t status, std::uint16_t statuses) override;
    u32 ClearConfiguration(BOOL ask, BOOL several) override;
    u32 ClearActivityLog(BOOL ask, BOOL several) override;
    u32 ClearUserList(BOOL ask, BOOL several) override;
    BOOL Authenticate(LPCSTR user, char* password, BOOL prompt) override;
    const void* GetCredentials() override { return &credentials_; }
    u8 GetPortStatusCode() override { return ATOM_PORT_STATUS; }
    u8 GetUserListCode() override { return ATOM_USER_LIST; }
    BOOL IsPortInUse(const PortStatusRecord* record) override;
    void SetPassword(LPCSTR text) override;
    void SetCommunity(LPCSTR user, LPCSTR password) override;

    BOOL SupportsDialOut() const { return (features_ & 0x2) != 0; }
    BOOL HasStandardServerType() const { return standardServerType_; }

private:
    // A set request of ATOM_CONTROL with the record (selector, 2, 0).
    u32 SendControl(std::uint16_t selector);

    ML_CREDENTIALS credentials_{};
    BOOL standardServerType_ = FALSE;
};

class CTidewellPlusDevice : public CTidewell2Device {
    DECLARE_DYNAMIC(CTidewellPlusDevice)
public:
    CTidewellPlusDevice(CWnd* owner, LPCSTR name, const ML_ADDRESS* address, std::uint16_t kind);
};
