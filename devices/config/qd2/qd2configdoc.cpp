// The second-generation configuration document: defaults, the record's receive and send, the
// configuration file, and the field setters with their change rules.
#include "devices/config/qd2/qd2configdoc.h"

#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>

#include "app/shared/ids.h"
#include "app/shared/strings.h"
#include "controls/pagedframe.h"
#include "devices/core/korvadevice.h"
#include "devices/core/userpassword.h"
#include "platform/win/dospath.h"

namespace {

// Assertions of the accessors name this module.
constexpr const char* kModule = "devices\\qd2cdoc";
// Reports and goes on to the next statement, so the accessors that use it repeat the range test
// and return by themselves.
#define QD2_ASSERT(cond) ((cond) ? (void)0 : AfxAssertFailed(kModule, __LINE__))

// Makes any nonzero BOOL exactly 1, so that a stored 1 compared with a TRUE of another value does
// not count as a change.
u16 Flag(BOOL value) { return value ? 1 : 0; }

// The record's fields by offset: 16-bit words stand at odd offsets in the packed record.
u8* At(CFG_RECORD& r, std::size_t offset) { return reinterpret_cast<u8*>(&r) + offset; }
// The const form serves the getters. Both forms give a byte address, so wider fields must go
// through CfgGet and CfgPut and not through a typed pointer, which could be misaligned.
const u8* At(const CFG_RECORD& r, std::size_t offset) { return reinterpret_cast<const u8*>(&r) + offset; }
#define FIELD(f) offsetof(CFG_RECORD, f)

// Reads a 16-bit field by its offset; the getters of on/off fields take any nonzero word as on.
u16 Word(const CFG_RECORD& r, std::size_t offset) { return CfgGet16(At(r, offset)); }

// Each Put stores a value and answers whether it differed.
bool PutWord(CFG_RECORD& r, std::size_t offset, u16 value)
{
    // An equal value is left alone and answers false. Through Changed, this keeps a page that
    // stores itself unedited from raising the change level.
    if (CfgGet16(At(r, offset)) == value)
        return false;
    CfgPut16(At(r, offset), value);
    return true;
}

// The 32-bit form, used for the IPX network numbers.
bool PutLong(CFG_RECORD& r, std::size_t offset, u32 value)
{
    if (CfgGet32(At(r, offset)) == value)
        return false;
    CfgPut32(At(r, offset), value);
    return true;
}

// Compares and copies exactly n bytes, so value must hold at least that many. Single-byte fields
// pass the address of a local or parameter with n of 1.
bool PutBytes(u8* field, const u8* value, std::size_t n)
{
    if (std::memcmp(field, value, n) == 0)
        return false;
    std::memcpy(field, value, n);
    return true;
}

// A text field of width bytes keeps at most width - 1 characters; compared as stored.
bool SameText(const char* field, std::size_t width, const char* text)
{
    // A null text counts as empty, so null against an empty field is no change.
    text = text ? text : "";
    std::size_t n = std::strlen(text);
    // The new text is cut before it is compared. With a width of 48, a text of 60 characters is
    // compared by its first 47, so storing the same long text twice is a change only the first
    // time.
    if (n > width - 1)
        n = width - 1;
    return std::strlen(field) == n && std::memcmp(field, text, n) == 0;
}

// SameText and the store both take null as empty, so passing null clears the field.
bool PutText(char* field, std::size_t width, const char* text)
{
    if (SameText(field, width, text))
        return false;
    CfgSetText(field, width, text ? text : "");
    return true;
}

// The field as a text, never reading past its width.
CString TextOf(const char* field, std::size_t width)
{
    // A field filled to its last byte has no terminator; the count then stops at width, and the
    // std::string supplies the terminator that CString needs.
    std::size_t n = 0;
    while (n < width && field[n])
        ++n;
    return CString(std::string(field, n).c_str());
}

// The default community rows: the string of each row's name and its access.
struct CommunityDefault {
    // A string table id, or 0 for a row without a name.
    UINT name;
    u8 access;
};
// The rows stand in the order of the record's community table. The last is a blank one:
// SetDefaults turns its id 0 into an empty name with access 0.
const CommunityDefault kCommunities[CFG_COMMUNITY_ROWS] = {
    {IDS_COMMUNITY_PUBLIC, 1}, {IDS_COMMUNITY_CLEAR_STATISTICS, 2}, {IDS_COMMUNITY_CONFIGURE, 3},
    {IDS_COMMUNITY_READ, 1}, {0, 0},
};

// Whether a file holds a section header: a text without any cannot be a configuration
// document. A file that cannot be read is left to the library to report.
bool HasSectionHeader(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    if (!in)
        return true;
    std::string line;
    while (std::getline(in, line)) {
        // The bracket must be the first character after blanks, and closed on the same line: "
        // [Ports]" counts as a header, "name=[Ports]" and "[Ports" do not. The carriage return is
        // among the blanks because the file is read in binary mode.
        std::size_t start = line.find_first_not_of(" \t\r");
        if (start != std::string::npos && line[start] == '[' && line.find(']', start) != std::string::npos)
            return true;
    }
    return false;
}

// The port name width the pages and the reader use.
constexpr std::size_t kPortNameWidth = 48;

} // namespace

IMPLEMENT_DYNCREATE(CQD2ConfigDocument, CConfigDocument)

CQD2ConfigDocument::CQD2ConfigDocument() = default;

// A document opened for a device keeps the port count it has; only a plain new one is given 8
// ports.
BOOL CQD2ConfigDocument::OnNewDocument()
{
    if (!CConfigDocument::OnNewDocument())
        return FALSE;
    if (!openedForDevice_)
        portCount_ = 8; // File New
    return TRUE;
}

// The atom and record for file requests, used by both open and save. Unlike GetAtomTypeAndBuffers,
// it does not look at the device or touch the record. Either pointer may be null.
void CQD2ConfigDocument::GetFileAtomTypeAndBuffers(u8* atom, void** dataOut)
{
    if (atom)
        *atom = ATOM_CONFIG_FILE;
    if (dataOut)
        *dataOut = &data;
}

// Defaults are laid down first, so a document opened without a path shows them. The path, the
// modified flag and the change level are set only once the read has succeeded; each failure
// returns before that.
BOOL CQD2ConfigDocument::OnOpenDocument(LPCSTR path)
{
    u8 atom = ATOM_NONE;
    void* buffer = nullptr;
    GetFileAtomTypeAndBuffers(&atom, &buffer);
    if (!SetDefaults())
        return FALSE;
    if (path && *path && buffer && atom != ATOM_NONE) {
        std::string file = ktw::HostPath(path);
        if (!HasSectionHeader(file)) {
            ReportRequestError(ML_ERR_INVALID_DATA, path);
            return FALSE;
        }
        u32 result = SendRequest(nullptr, ML_REQ_GET, atom, file.c_str(), buffer, nullptr, nullptr);
        if (result == ML_END_OF_LIST) {
            // An empty file is no configuration: said, not opened without a word.
            ReportRequestError(ML_ERR_INVALID_DATA, path);
            return FALSE;
        }
        if (result != 0)
            return FALSE; // reported with the file's name
        // The backup now equals what was read, and the port count follows the file, so that
        // NumberPorts later writes the file's own count back.
        CopyDataToBackup();
        portCount_ = static_cast<u8>(data.data.portCount);
    }
    SetPathName(path, FALSE);
    SetModifiedFlag(FALSE);
    ClearChangeLevel();
    return TRUE;
}

// Puts the port count and the block numbers into the record before it is saved or sent to another
// device.
void CQD2ConfigDocument::NumberPorts()
{
    // A count the document does not know (its read failed) must not write a record of no
    // ports: the record's own count stays.
    if (u8 count = GetPortCount())
        data.data.portCount = count;
    // The count is included because block 0 comes before the numbered ports: 8 ports number blocks
    // 0 to 8. The second test keeps a larger count from running past the array.
    for (unsigned n = 0; n <= data.data.portCount && n < CFG_PORT_BLOCKS; ++n)
        data.data.port[n].portNumber = static_cast<u8>(n);
}

BOOL CQD2ConfigDocument::OnSaveDocument(LPCSTR path)
{
    PrepareToSend();
    u8 atom = ATOM_NONE;
    void* buffer = nullptr;
    GetFileAtomTypeAndBuffers(&atom, &buffer);
    NumberPorts();
    // The page being edited stores itself first; a page that refuses saves nothing.
    CFrameWnd* frame = GetFrame();
    // The page answers 0 to refuse. This stands before the request, so a refusal leaves the file
    // untouched.
    if (frame && frame->SendMessage(WM_QUERYPAGECHANGE, 0, 0) == 0)
        return FALSE;
    if (path && *path && buffer && atom != ATOM_NONE) {
        std::string file = ktw::HostPath(path);
        if (SendRequest(this, ML_REQ_SET, atom, file.c_str(), nullptr, buffer, CDeviceDocument::SendRecordCallback) != 0)
            return FALSE; // reported; the old file stays as it was
        // With a device, the backup must go on mirroring the router, since SendToDevice uses it as
        // the baseline; a copy saved to a file does not change what the router holds.
        if (!device_)
            CopyDataToBackup();
    }
    // For the same reason, a document with a device stays modified and keeps its change level
    // after a save to a file: its changes have still to be sent.
    if (!device_) {
        ClearChangeLevel();
        SetModifiedFlag(FALSE);
    }
    return TRUE;
}

// The document's own name comes first; without one, the model name chosen by kind_ is shown.
CString CQD2ConfigDocument::GetDeviceName()
{
    if (!deviceName_.IsEmpty())
        return deviceName_;
    return Str(kind_ == 2 ? IDS_K490_001 : IDS_K490_002);
}

// The port marks go with the level. Left behind, they would make a later AfterSend reset ports
// that had not changed again.
void CQD2ConfigDocument::ClearChangeLevel()
{
    CConfigDocument::ClearChangeLevel();
    std::memset(portChanged, 0, sizeof portChanged);
}

// Gives the request code, the record, its baseline and its size for a device request. It also
// writes the token-ring flag into the record from the device's medium, 0 without a device, so call
// it before the record is sent. Any of the four pointers may be null.
void CQD2ConfigDocument::GetAtomTypeAndBuffers(u8* atom, void** dataOut, void** backupOut, u16* size)
{
    u8 a = ATOM_CONFIG;
    if (device_) {
        a = device_->GetConfigurationCode();
        data.data.tokenRing = device_->IsEthernet() ? 0 : 1;
    } else {
        data.data.tokenRing = 0;
    }
    if (atom)
        *atom = a;
    if (dataOut)
        *dataOut = &data;
    if (backupOut)
        *backupOut = sendingElsewhere_ ? nullptr : &backup; // the whole record to another device
    if (size)
        *size = CFG_RECORD_SIZE;
}

// Builds a complete default record from nothing, discarding all edits, and makes it the backup
// too, so the document starts unmodified. Both OnOpenDocument and ReceiveFromDevice run it before
// they read.
BOOL CQD2ConfigDocument::SetDefaults()
{
    CString name = device_ ? device_->GetName() : Str(IDS_DEFAULT_CONFIG_NAME);
    data = CfgRecord(); // zero, no kept text
    // The name is cut to 47 characters before it goes into the record.
    CfgFillDefaults(&data.data, name.Left(47), kind_ == 2);
    // The texts of the string table, where the table has them.
    CString portName = Str(IDS_DEFAULT_PORT_NAME);
    // The strings are fetched once, before the loop. If this one is empty, the modem name set by
    // CfgFillDefaults stays.
    CString modem = Str(IDS_NO_MODEM_SELECTED);
    for (unsigned n = 0; n < CFG_PORT_BLOCKS; ++n) {
        CString blockName = portName;
        // The numbered name is only the fallback for an empty default port name.
        if (blockName.IsEmpty())
            blockName.Format(static_cast<LPCSTR>(Str(IDS_PORT_NUMBER_NAME)), static_cast<int>(n + 1));
        CfgSetText(data.data.port[n].name, kPortNameWidth, blockName);
        if (!modem.IsEmpty())
            CfgSetText(data.data.port[n].modemName, sizeof data.data.port[n].modemName, modem);
    }
    for (unsigned i = 0; i < CFG_COMMUNITY_ROWS; ++i) {
        CString row = kCommunities[i].name ? Str(kCommunities[i].name) : CString();
        CfgSetText(data.data.community[i].name, sizeof data.data.community[i].name, row);
        data.data.community[i].access = kCommunities[i].access;
    }
    data.SyncKept();
    // CopyBackupToData sets these two to -1 as well, so whenever the whole record is replaced they
    // start over.
    reserved1_ = reserved2_ = -1;
    CopyDataToBackup();
    SetModifiedFlag(FALSE);
    ClearChangeLevel();
    return TRUE;
}

// Fills the document from its router. The defaults go in first, so an empty answer from the router
// leaves a usable record. Without a device it fails, though the record then holds the defaults.
BOOL CQD2ConfigDocument::ReceiveFromDevice()
{
    if (!SetDefaults())
        return FALSE;
    u8 atom = ATOM_NONE;
    void* buffer = nullptr;
    GetAtomTypeAndBuffers(&atom, &buffer);
    if (!device_ || !buffer || atom == ATOM_NONE)
        return FALSE;
    u32 result = device_->SendRequest(this, ML_REQ_GET, atom, buffer, nullptr, CDeviceDocument::ReceiveRecordCallback);
    // A cleared router holds no configuration: the window opens on the defaults.
    if (result != 0 && result != ML_END_OF_LIST)
        return FALSE; // reported by the device
    // From here the backup stands for what the router holds, and the next send uses it as its
    // baseline.
    CopyDataToBackup();
    return TRUE;
}

// Returns the stored password, still encoded, with its length, or null when it is empty. The field
// may be full and unterminated, so callers must go by the length and not by strlen.
void* CQD2ConfigDocument::GetPasswordField(u16* length)
{
    char* field = data.data.adminPassword;
    std::size_t n = 0;
    while (n < sizeof data.data.adminPassword && field[n])
        ++n;
    if (length)
        *length = static_cast<u16>(n);
    return n ? field : nullptr;
}

// Puts the sent configuration into effect. Level 1 offers a restart of the whole router; otherwise
// only the ports marked in portChanged are reset. It reads both, so it must run before
// ClearChangeLevel.
u32 CQD2ConfigDocument::AfterSend()
{
    if (!device_)
        return 0;
    if (changeLevel_ == 1) {
        if (AfxMessageBox(BuildRestartPrompt(IDP_CONFIG_SENT_RESTART, device_), MB_OKCANCEL) == IDOK)
            return device_->Restart(FALSE, FALSE);
        // A declined restart also skips the port resets below, even for marked ports.
        return 0;
    }
    // Starts at 1, so block 0 is never reset, even when SetPortSettings has marked it.
    for (int port = 1; port < static_cast<int>(CFG_PORT_BLOCKS); ++port) {
        if (!portChanged[port])
            continue;
        char user[33] = {};
        // The user is asked only about ports in use; an idle port is reset at once. If no user
        // name was filled in, the question speaks of a user in general.
        if (device_->CountConnectedUsers(user, port) > 0) {
            CString number;
            number.Format("%d", port);
            CString question;
            AfxFormatString2(question, IDP_RESET_CHANGED_PORT, number,
                             user[0] ? CString(user) : Str(IDS_A_USER));
            // Declining spares this port only; the loop goes on with the others.
            if (AfxMessageBox(question, MB_YESNO) != IDYES)
                continue;
        }
        device_->ResetPort(port);
    }
    return 0;
}

// Writes the record to the router, either against the backup or, after a clear, whole. Then it
// takes over a new password, applies the changes and makes the record the new backup. The wait
// cursor begun here must be ended on every way out.
BOOL CQD2ConfigDocument::SendToDevice(BOOL updatePassword)
{
    BeginWaitCursor();
    PrepareToSend();
    u8 atom = ATOM_NONE;
    void* buffer = nullptr;
    void* baseline = nullptr;
    GetAtomTypeAndBuffers(&atom, &buffer, &baseline);
    if (!device_ || !buffer || atom == ATOM_NONE) {
        EndWaitCursor();
        // Having nothing to send to counts as success; the record and its change level stay as
        // they are.
        return TRUE;
    }
    bool cleared = false;
    CString kept;
    if (clearBeforeSend || updatePassword) {
        // The router's configuration is cleared and the record written whole.
        kept = device_->GetPassword();
        if (device_->ClearConfiguration(FALSE, FALSE) != 0) {
            EndWaitCursor();
            return FALSE;
        }
        // The credentials are dropped after the clear and before the send. The password read above
        // is handed back to the device once the send has succeeded.
        device_->ForgetCredentials();
        // The backup describes a configuration that the clear has just removed, so nothing may be
        // left out as unchanged.
        baseline = nullptr;
        cleared = true;
    }
    if (device_->SendRequest(this, ML_REQ_SET, atom, baseline, buffer, CDeviceDocument::SendRecordCallback) != 0) {
        EndWaitCursor();
        return FALSE; // reported by the device; both records as they were
    }
    if (cleared)
        device_->SetPassword(kept);
    bool tookPassword = false;
    // The two atoms excluded here take no password from this record.
    if (updatePassword && atom != ATOM_DEVICE_SUMMARY && atom != ATOM_LEGACY_CONFIG) {
        u16 length = 0;
        if (const char* field = static_cast<const char*>(GetPasswordField(&length))) {
            // One byte longer than the field and zeroed, so that even a password filling the whole
            // field ends in a terminator before it is decoded.
            char stored[sizeof data.data.adminPassword + 1] = {};
            std::memcpy(stored, field, length);
            CPasswordText plain;
            DecodeUserPassword(stored, 3, TRUE, plain);
            device_->SetPassword(plain.Text());
            tookPassword = true;
        }
    }
    // The restart runs with the password just sent; only then is it forgotten.
    AfterSend();
    // The password is forgotten only if it was taken from the record here and no document of the
    // device is still open that could need it.
    if (tookPassword && !device_->HasOpenDocuments())
        device_->ForgetCredentials();
    // Only now does the record become the baseline and the change level go back: AfterSend needed
    // the level and the port marks. A failed send returns earlier and keeps all of them for
    // another try.
    CopyDataToBackup();
    SetModifiedFlag(FALSE);
    ClearChangeLevel();
    SetClearBeforeSend(FALSE);
    EndWaitCursor();
    return TRUE;
}

u32 CQD2ConfigDocument::ProcessGetVariableConfiguration(u32 status, VARIABLE_CONFIG_ITEM* item)
{
    if ((status != 0 && status != ML_MORE_DATA) || !item)
        return 0;
    // The configuration's list records are skipped: answering anything but 0 would end the
    // read of the document there.
    if (item->dataTag >= 1 && item->dataTag <= 12)
        return 0;
    TRACE("now we have configuration\n");
    return 0;
}

// Called for each variable item of a write. For tags 1 to 12 it ends the list at once; for other
// tags, and for a failed status or a null item, it answers 0.
u32 CQD2ConfigDocument::ProcessSetVariableConfiguration(u32 status, VARIABLE_CONFIG_ITEM* item)
{
    if ((status != 0 && status != ML_MORE_DATA) || !item)
        return 0;
    if (item->dataTag >= 1 && item->dataTag <= 12)
        return ML_END_OF_LIST; // no list records to write
    TRACE("now we send configuration\n");
    return 0;
}

void CQD2ConfigDocument::CopyDataToBackup()
{
    backup = data; // the copy owns its own kept text
}

// Undoes the edits in the record by taking back the last loaded or sent state. The change level
// and the modified flag are not touched here.
void CQD2ConfigDocument::CopyBackupToData()
{
    data = backup;
    reserved1_ = reserved2_ = -1;
}

std::uint32_t CQD2ConfigDocument::GetTargetFamilyMask() { return kind_ == 2 ? 0x440 : 0x880; }

// Another device's send needs the port count and block numbers in the record just as a saved file
// does.
void CQD2ConfigDocument::PrepareToSendElsewhere() { NumberPorts(); }

// Ends nearly all the setters: one real difference raises the level to 1, which makes AfterSend
// offer a restart. False leaves an earlier level standing, so an unchanged page cannot cancel
// another page's change.
void CQD2ConfigDocument::Changed(bool changed)
{
    if (changed)
        SetChangeLevel(1, TRUE);
}

// ---- the fields ----

void CQD2ConfigDocument::SetConfigName(LPCSTR name)
{
    // A name longer than the field is cut to its width less one.
    Changed(PutText(data.data.systemName, sizeof data.data.systemName, name));
}

void CQD2ConfigDocument::GetProtocols(BOOL* ip, BOOL* ipx) const
{
    *ip = Word(data.data, FIELD(tcpIpEnabled)) != 0;
    *ipx = Word(data.data, FIELD(netWareEnabled)) != 0;
}

void CQD2ConfigDocument::SetProtocols(BOOL ip, BOOL ipx)
{
    bool changed = PutWord(data.data, FIELD(tcpIpEnabled), Flag(ip));
    // The results are joined with |= and not with ||, which would skip the second store once the
    // first had found a change. The other setters do the same.
    changed |= PutWord(data.data, FIELD(netWareEnabled), Flag(ipx));
    Changed(changed);
}

void CQD2ConfigDocument::GetNetBEUILLC(BOOL* netBeui, BOOL* llc) const
{
    *netBeui = Word(data.data, FIELD(netBeuiBridging)) != 0;
    *llc = Word(data.data, FIELD(otherBridging)) != 0;
}

void CQD2ConfigDocument::SetNetBEUILLC(BOOL netBeui, BOOL llc)
{
    bool changed = PutWord(data.data, FIELD(netBeuiBridging), Flag(netBeui));
    changed |= PutWord(data.data, FIELD(otherBridging), Flag(llc));
    // The bridge switch is derived and has no setter argument: NetBEUI on with LLC off stores 1,
    // both off stores 0. It is stored together with the two so that they cannot disagree.
    changed |= PutWord(data.data, FIELD(bridgeEnabled), Flag(netBeui || llc));
    Changed(changed);
}

void CQD2ConfigDocument::GetFunctions(BOOL* dialIn, BOOL* dialOut) const
{
    *dialIn = Word(data.data, FIELD(dialInEnabled)) != 0;
    *dialOut = Word(data.data, FIELD(dialOutEnabled)) != 0;
}

// Both switches are stored before Changed is called, so one call raises the level once for the
// pair.
void CQD2ConfigDocument::SetFunctions(BOOL dialIn, BOOL dialOut)
{
    bool changed = PutWord(data.data, FIELD(dialInEnabled), Flag(dialIn));
    changed |= PutWord(data.data, FIELD(dialOutEnabled), Flag(dialOut));
    Changed(changed);
}

void CQD2ConfigDocument::GetTimeouts(u16* dialIn, u16* dialOut) const
{
    *dialIn = Word(data.data, FIELD(dialInTimeout));
    *dialOut = Word(data.data, FIELD(dialOutTimeout));
}

void CQD2ConfigDocument::SetTimeouts(u16 dialIn, u16 dialOut)
{
    // The time-outs are stored as given, without a range check; limits are up to the caller.
    bool changed = PutWord(data.data, FIELD(dialInTimeout), dialIn);
    changed |= PutWord(data.data, FIELD(dialOutTimeout), dialOut);
    Changed(changed);
}

// The reverse of SetLogPriorities: a stored 1 gives -1 (off), 2 gives 0 and 9 gives 7.
void CQD2ConfigDocument::GetLogPriorities(int* logging, int* traps) const
{
    *logging = static_cast<int>(Word(data.data, FIELD(internalPriority))) - 2;
    *traps = static_cast<int>(Word(data.data, FIELD(externalPriority))) - 2;
}

void CQD2ConfigDocument::SetLogPriorities(int logging, int traps)
{
    // Index -1 (off) is stored as 1, "Emergency" (0) as 2 ... "Debug" (7) as 9.
    bool changed = PutWord(data.data, FIELD(internalPriority), static_cast<u16>(logging < 0 ? 1 : logging + 2));
    // Any negative index means off, so -1 and -3 both store 1.
    changed |= PutWord(data.data, FIELD(externalPriority), static_cast<u16>(traps < 0 ? 1 : traps + 2));
    Changed(changed);
}

void CQD2ConfigDocument::GetRingNumbers(u16* attached, u16* internal) const
{
    *attached = Word(data.data, FIELD(externalRing));
    *internal = Word(data.data, FIELD(internalRing));
}

void CQD2ConfigDocument::SetRingNumbers(u16 attached, u16 internal)
{
    // The two ring numbers are stored as given; this setter does not compare them with each other.
    bool changed = PutWord(data.data, FIELD(externalRing), attached);
    changed |= PutWord(data.data, FIELD(internalRing), internal);
    Changed(changed);
}

BOOL CQD2ConfigDocument::GetRemoteBoot() const { return Word(data.data, FIELD(remoteBoot)) != 0; }

void CQD2ConfigDocument::SetRemoteBoot(BOOL remoteBoot)
{
    Changed(PutWord(data.data, FIELD(remoteBoot), Flag(remoteBoot)));
}

void CQD2ConfigDocument::GetIPAddresses(u8 addresses[6][4]) const
{
    // Six addresses of 4 bytes lie one after another in the record from lanAddress on, so one copy
    // of 24 bytes takes them all. The order of those fields must match the order of the array.
    std::memcpy(addresses, At(data.data, FIELD(lanAddress)), 24);
}

void CQD2ConfigDocument::SetIPAddresses(const u8 addresses[6][4])
{
    // Compared as one block: a difference in a single byte of any of the six counts as a change.
    Changed(PutBytes(At(data.data, FIELD(lanAddress)), &addresses[0][0], 24));
}

BOOL CQD2ConfigDocument::GetNoUDPChecksums() const { return Word(data.data, FIELD(noUdpChecksums)) != 0; }

void CQD2ConfigDocument::SetNoUDPChecksums(BOOL flag) { Changed(PutWord(data.data, FIELD(noUdpChecksums), Flag(flag))); }

BOOL CQD2ConfigDocument::GetZeroFillBroadcast() const { return Word(data.data, FIELD(zeroFillBroadcast)) != 0; }

void CQD2ConfigDocument::SetZeroFillBroadcast(BOOL flag)
{
    Changed(PutWord(data.data, FIELD(zeroFillBroadcast), Flag(flag)));
}

BOOL CQD2ConfigDocument::GetAcceptClientAddr() const { return Word(data.data, FIELD(acceptClientAddr)) != 0; }

void CQD2ConfigDocument::SetAcceptClientAddr(BOOL flag)
{
    Changed(PutWord(data.data, FIELD(acceptClientAddr), Flag(flag)));
}

BOOL CQD2ConfigDocument::GetAutosense() const { return Word(data.data, FIELD(ipxAutosense)) != 0; }

void CQD2ConfigDocument::SetAutosense(BOOL autosense)
{
    Changed(PutWord(data.data, FIELD(ipxAutosense), Flag(autosense)));
}

void CQD2ConfigDocument::GetFrameType(int index, BOOL* enabled, u32* network, BOOL* locked) const
{
    // On a bad index the outputs are left untouched, so callers should set them beforehand.
    QD2_ASSERT(index >= 0 && index < static_cast<int>(CFG_IPX_FRAMES));
    if (index < 0 || index >= static_cast<int>(CFG_IPX_FRAMES))
        return;
    std::size_t at = FIELD(ipxFrame) + static_cast<std::size_t>(index) * sizeof(CFG_IPX_FRAME);
    *enabled = CfgGet16(At(data.data, at + offsetof(CFG_IPX_FRAME, enabled))) != 0;
    *network = CfgGet32(At(data.data, at + offsetof(CFG_IPX_FRAME, network)));
    *locked = CfgGet16(At(data.data, at + offsetof(CFG_IPX_FRAME, locked))) != 0;
}

void CQD2ConfigDocument::SetFrameType(int index, BOOL enabled, u32 network, BOOL locked)
{
    QD2_ASSERT(index >= 0 && index < static_cast<int>(CFG_IPX_FRAMES));
    if (index < 0 || index >= static_cast<int>(CFG_IPX_FRAMES))
        return;
    // The frames form an array in the packed record. The offset of frame index is worked out by
    // hand, and the member's offset is added to it, so that each field is read and written by
    // bytes.
    std::size_t at = FIELD(ipxFrame) + static_cast<std::size_t>(index) * sizeof(CFG_IPX_FRAME);
    bool changed = PutWord(data.data, at + offsetof(CFG_IPX_FRAME, enabled), Flag(enabled));
    changed |= PutLong(data.data, at + offsetof(CFG_IPX_FRAME, network), network);
    changed |= PutWord(data.data, at + offsetof(CFG_IPX_FRAME, locked), Flag(locked));
    Changed(changed);
}

void CQD2ConfigDocument::GetDialInIPX(u32* network, BOOL* locked, BOOL* netBios) const
{
    *network = CfgGet32(At(data.data, FIELD(dialInIpxNetwork)));
    *locked = data.data.dialInIpxLocked != 0;
    *netBios = Word(data.data, FIELD(netBiosForwarding)) != 0;
}

void CQD2ConfigDocument::SetDialInIPX(u32 network, BOOL locked, BOOL netBios)
{
    bool changed = PutLong(data.data, FIELD(dialInIpxNetwork), network);
    // The lock is a single byte in the record, unlike the word-sized flags around it, so it goes
    // through PutBytes; PutWord would overwrite the byte after it.
    u8 lock = locked ? 1 : 0;
    changed |= PutBytes(At(data.data, FIELD(dialInIpxLocked)), &lock, 1);
    changed |= PutWord(data.data, FIELD(netBiosForwarding), Flag(netBios));
    Changed(changed);
}

void CQD2ConfigDocument::GetBindery(BOOL* enabled, CString* server) const
{
    *enabled = Word(data.data, FIELD(binderyDefault)) != 0;
    *server = TextOf(data.data.defaultBinderyServer, sizeof data.data.defaultBinderyServer);
}

void CQD2ConfigDocument::SetBindery(BOOL enabled, LPCSTR server)
{
    bool changed = PutWord(data.data, FIELD(binderyDefault), Flag(enabled));
    // The server name is stored even when the bindery is off, so switching it on again finds the
    // name still there.
    changed |= PutText(data.data.defaultBinderyServer, sizeof data.data.defaultBinderyServer, server);
    Changed(changed);
}

void CQD2ConfigDocument::GetSNMPTexts(CString* name, CString* location, CString* contact) const
{
    *name = TextOf(data.data.sysName, sizeof data.data.sysName);
    *location = TextOf(data.data.sysLocation, sizeof data.data.sysLocation);
    *contact = TextOf(data.data.sysContact, sizeof data.data.sysContact);
}

void CQD2ConfigDocument::SetSNMPTexts(LPCSTR name, LPCSTR location, LPCSTR contact)
{
    // Each text is cut to its own field's width; a null one empties its field.
    bool changed = PutText(data.data.sysName, sizeof data.data.sysName, name);
    changed |= PutText(data.data.sysLocation, sizeof data.data.sysLocation, location);
    changed |= PutText(data.data.sysContact, sizeof data.data.sysContact, contact);
    Changed(changed);
}

void CQD2ConfigDocument::GetHosts(u8* trapType, u8 trapAddress[12], u8* trustedType, u8 trustedAddress[4]) const
{
    *trapType = data.data.trapHostType;
    // The trap host address takes 12 bytes and the trusted host address 4, so the caller's buffers
    // must have these sizes whatever the types say.
    std::memcpy(trapAddress, data.data.trapHostAddress, 12);
    *trustedType = data.data.trustedHostType;
    std::memcpy(trustedAddress, data.data.trustedHostAddress, 4);
}

void CQD2ConfigDocument::SetHosts(u8 trapType, const u8 trapAddress[12], u8 trustedType, const u8 trustedAddress[4])
{
    // The type and address of a host are compared separately, and a change of either one is
    // enough.
    bool changed = PutBytes(At(data.data, FIELD(trapHostType)), &trapType, 1);
    changed |= PutBytes(data.data.trapHostAddress, trapAddress, 12);
    changed |= PutBytes(At(data.data, FIELD(trustedHostType)), &trustedType, 1);
    changed |= PutBytes(data.data.trustedHostAddress, trustedAddress, 4);
    Changed(changed);
}

void CQD2ConfigDocument::GetCommunityRow(int index, CString* name, u8* access) const
{
    // As with the frame types, a bad index leaves name and access as the caller set them.
    QD2_ASSERT(index >= 0 && index < static_cast<int>(CFG_COMMUNITY_ROWS));
    if (index < 0 || index >= static_cast<int>(CFG_COMMUNITY_ROWS))
        return;
    const CFG_COMMUNITY_ROW& row = data.data.community[index];
    *name = TextOf(row.name, sizeof row.name);
    *access = row.access;
}

void CQD2ConfigDocument::SetCommunityRow(int index, LPCSTR name, u8 access)
{
    QD2_ASSERT(index >= 0 && index < static_cast<int>(CFG_COMMUNITY_ROWS));
    if (index < 0 || index >= static_cast<int>(CFG_COMMUNITY_ROWS))
        return;
    CFG_COMMUNITY_ROW& row = data.data.community[index];
    // A row is rewritten in place; an empty name does not move the rows after it up.
    bool changed = PutText(row.name, sizeof row.name, name);
    changed |= PutBytes(&row.access, &access, 1);
    Changed(changed);
}

void CQD2ConfigDocument::GetPortSettings(int port, CString* name, BOOL* enabled, CString* modemName,
                                         CString* answerInit, u8* flow, u8* speed, u8 address[4]) const
{
    // Block 0 is a valid index here, besides the numbered ports. A bad index leaves all outputs
    // untouched.
    QD2_ASSERT(port >= 0 && port < static_cast<int>(CFG_PORT_BLOCKS));
    if (port < 0 || port >= static_cast<int>(CFG_PORT_BLOCKS))
        return;
    const CFG_PORT_BLOCK& b = data.data.port[port];
    *name = TextOf(b.name, kPortNameWidth);
    *enabled = CfgGet16(reinterpret_cast<const u8*>(&b) + offsetof(CFG_PORT_BLOCK, enabled)) != 0;
    *modemName = TextOf(b.modemName, sizeof b.modemName);
    *answerInit = TextOf(b.answerInit, sizeof b.answerInit);
    *flow = b.flow;
    *speed = b.rate;
    std::memcpy(address, b.remoteAddress, 4);
}

// Sorts a port's changes into two levels before storing them: line settings need only a reset of
// that port, a new name or use needs a restart. Each comparison must come before the stores below,
// which overwrite the old values.
void CQD2ConfigDocument::SetPortSettings(int port, LPCSTR name, BOOL enabled, LPCSTR modemName, LPCSTR answerInit,
                                         u8 flow, u8 speed, const u8* address)
{
    QD2_ASSERT(port >= 0 && port < static_cast<int>(CFG_PORT_BLOCKS));
    if (port < 0 || port >= static_cast<int>(CFG_PORT_BLOCKS))
        return;
    CFG_PORT_BLOCK& b = data.data.port[port];
    static const u8 none[4] = {};
    const u8* addr = address ? address : none;
    u8* enabledField = reinterpret_cast<u8*>(&b) + offsetof(CFG_PORT_BLOCK, enabled);
    // A port that needs only a reset: its line settings changed.
    if (!SameText(b.modemName, sizeof b.modemName, modemName) || !SameText(b.answerInit, sizeof b.answerInit, answerInit) ||
        b.flow != flow || b.rate != speed || std::memcmp(b.remoteAddress, addr, 4) != 0) {
        // Level 2 is set only from 0. A pending restart, level 1, is kept, since the restart
        // covers the port as well.
        SetChangeLevel(changeLevel_ == 0 ? 2 : changeLevel_, TRUE);
        portChanged[port] = 1;
    }
    // Its name or its use changed: the device restarts.
    if (!SameText(b.name, kPortNameWidth, name) || CfgGet16(enabledField) != Flag(enabled))
        SetChangeLevel(1, TRUE);
    // Written on each call without counting as a change, so that the block carries its own index.
    b.portNumber = static_cast<u8>(port);
    // The whole name field is cleared first because it is then filled only up to kPortNameWidth,
    // which need not be the field's size.
    std::memset(b.name, 0, sizeof b.name);
    CfgSetText(b.name, kPortNameWidth, name ? name : "");
    CfgPut16(enabledField, Flag(enabled));
    CfgSetText(b.modemName, sizeof b.modemName, modemName ? modemName : "");
    CfgSetText(b.answerInit, sizeof b.answerInit, answerInit ? answerInit : "");
    b.flow = flow;
    b.rate = speed;
    std::memcpy(b.remoteAddress, addr, 4);
}
