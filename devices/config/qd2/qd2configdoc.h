// The configuration document of a second-generation router (K490-001, K490-002) or of a
// ".cn1" or ".cn2" file: the configuration record twice, the working copy the pages edit and
// the copy as last received or sent, moved through atom 59 (device) and 60 (file); one getter
// and one setter per group of fields, each setter deciding whether the change needs a
// restart (level 1) or only a reset of the changed ports (level 2).
#pragma once
#include <cstdint>

#include "devices/core/configdoc.h"
#include "msglib/documents.h"

class CQD2ConfigDocument : public CConfigDocument {
    DECLARE_DYNCREATE(CQD2ConfigDocument)
public:
    CQD2ConfigDocument();

    // File New: the defaults and 8 ports; for a device: its configuration.
    BOOL OnNewDocument() override;
    // Reads a configuration file; an empty one is reported as invalid data.
    BOOL OnOpenDocument(LPCSTR path) override;
    // Writes the file; nothing is written when the current page refuses to store itself.
    BOOL OnSaveDocument(LPCSTR path) override;
    // "K490-001" for a Token-Ring document, "K490-002" otherwise, unless a name was given.
    CString GetDeviceName() override;
    void ClearChangeLevel() override;
    void GetAtomTypeAndBuffers(u8* atom, void** data, void** backup = nullptr, u16* size = nullptr) override;
    // The defaults, then the device's configuration over them; a cleared router (end of list)
    // leaves the defaults.
    BOOL ReceiveFromDevice() override;
    void* GetPasswordField(u16* length) override;
    BOOL SetDefaults() override;
    u32 AfterSend() override;
    BOOL SendToDevice(BOOL updatePassword) override;
    u32 ProcessGetVariableConfiguration(u32 status, VARIABLE_CONFIG_ITEM* item) override;
    u32 ProcessSetVariableConfiguration(u32 status, VARIABLE_CONFIG_ITEM* item) override;
    void CopyDataToBackup() override;
    void CopyBackupToData() override;
    std::uint32_t GetTargetFamilyMask() override;
    void PrepareToSendElsewhere() override;

    // One port block (0 all ports, 1 to 8): a changed name or enabled flag needs a restart, a
    // changed modem, answer string, flow control, speed or address a reset of the port.
    virtual void SetPortSettings(int port, LPCSTR name, BOOL enabled, LPCSTR modemName, LPCSTR answerInit, u8 flow,
                                 u8 speed, const u8* address);
    virtual BOOL GetClearBeforeSend() { return clearBeforeSend; }
    virtual void GetFileAtomTypeAndBuffers(u8* atom, void** data);
    virtual void SetClearBeforeSend(BOOL clear) { clearBeforeSend = clear ? 1 : 0; }

    // The fields of the pages. A setter that changes nothing leaves the document alone.
    const char* GetConfigName() const { return data.data.systemName; }
    void SetConfigName(LPCSTR name);
    void GetProtocols(BOOL* ip, BOOL* ipx) const;
    void SetProtocols(BOOL ip, BOOL ipx);
    void GetNetBEUILLC(BOOL* netBeui, BOOL* llc) const;
    // Bridging follows: on while NetBEUI or LLC is.
    void SetNetBEUILLC(BOOL netBeui, BOOL llc);
    void GetFunctions(BOOL* dialIn, BOOL* dialOut) const;
    void SetFunctions(BOOL dialIn, BOOL dialOut);
    void GetTimeouts(u16* dialIn, u16* dialOut) const;
    void SetTimeouts(u16 dialIn, u16 dialOut);
    // Thresholds as list indexes ("Emergency" 0 to "Debug" 7); -1 is off.
    void GetLogPriorities(int* logging, int* traps) const;
    void SetLogPriorities(int logging, int traps);
    void GetRingNumbers(u16* attached, u16* internal) const;
    void SetRingNumbers(u16 attached, u16 internal);
    BOOL GetRemoteBoot() const;
    void SetRemoteBoot(BOOL remoteBoot);
    // The device's address, mask, broadcast, default router, name server and time server.
    void GetIPAddresses(u8 addresses[6][4]) const;
    void SetIPAddresses(const u8 addresses[6][4]);
    BOOL GetNoUDPChecksums() const;
    void SetNoUDPChecksums(BOOL flag);
    BOOL GetZeroFillBroadcast() const;
    void SetZeroFillBroadcast(BOOL flag);
    BOOL GetAcceptClientAddr() const;
    void SetAcceptClientAddr(BOOL flag);
    BOOL GetAutosense() const;
    void SetAutosense(BOOL autosense);
    // Frame types 802.3 (0), Ethernet II (1), SNAP (2), 802.2 (3); network in host order.
    void GetFrameType(int index, BOOL* enabled, u32* network, BOOL* locked) const;
    void SetFrameType(int index, BOOL enabled, u32 network, BOOL locked);
    void GetDialInIPX(u32* network, BOOL* locked, BOOL* netBios) const;
    void SetDialInIPX(u32 network, BOOL locked, BOOL netBios);
    void GetBindery(BOOL* enabled, CString* server) const;
    void SetBindery(BOOL enabled, LPCSTR server);
    void GetSNMPTexts(CString* name, CString* location, CString* contact) const;
    void SetSNMPTexts(LPCSTR name, LPCSTR location, LPCSTR contact);
    void GetHosts(u8* trapType, u8 trapAddress[12], u8* trustedType, u8 trustedAddress[4]) const;
    void SetHosts(u8 trapType, const u8 trapAddress[12], u8 trustedType, const u8 trustedAddress[4]);
    void GetCommunityRow(int index, CString* name, u8* access) const;
    void SetCommunityRow(int index, LPCSTR name, u8 access);
    void GetPortSettings(int port, CString* name, BOOL* enabled, CString* modemName, CString* answerInit, u8* flow,
                         u8* speed, u8 address[4]) const;

    CfgRecord data;   // the working record
    CfgRecord backup; // as last received or sent
    u16 portChanged[CFG_PORT_BLOCKS] = {};
    u16 clearBeforeSend = 0;

protected:
    // A setter's change: the document is modified and needs a restart.
    void Changed(bool changed);
    // The port count of the document into the record (unless the document knows none) and
    // the blocks numbered in order.
    void NumberPorts();

    std::int16_t reserved1_ = -1;
    std::int16_t reserved2_ = -1;
};
