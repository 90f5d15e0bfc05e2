// Registration on devices: the login (password digest or credential block), the password
// prompt, one SNMP Get or Set over IPX with retries, and the three registration sets.
#include "logger/logger.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "msglib/md4.h"
#include "msglib/mlconstants.h"
#include "msglib/password.h"
#include "platform/win/cp1252.h"

namespace {

// What one exchange yields: SNMP_NO_ANSWER also covers requests that could not be built or sent,
// and SNMP_REFUSED means that the device did reply but turned the community down. SetRegistration
// accepts SNMP_ANSWERED alone.
enum { SNMP_NO_ANSWER = 0, SNMP_REFUSED = 1, SNMP_ANSWERED = 2 };
// The first and third values both mean that the sets may go ahead; they differ in the password
// ApplyDeviceSelection then passes on, the typed one or an empty one. The other two leave the
// device as it was.
enum { LOGIN_WITH_PASSWORD = 0, LOGIN_NO_ANSWER = 1, LOGIN_NO_PASSWORD = 2, LOGIN_REFUSED = 3 };
// The one nonzero error status that SnmpExchange lets through. Answer turns it into SNMP_REFUSED;
// a reply with another error is dropped, so it ends as no answer once the retries are used up.
constexpr u32 kAuthFailure = 16;

// The login state of one confirmation of the Select Devices dialog.
char g_account[49] = "root";
// Room for 16 characters and the terminator, matching the limit that GETPASSWDDLGFN puts on the
// edit field. The two sizes must change together.
char g_password[17] = "";
BYTE g_digest[17] = {}; // length (0 or 16), then the digest

// The id of the next request. BuildRequest starts it from the tick count on first use and then
// counts up, so a late reply to an earlier exchange does not match the current one.
u32 g_requestId = 0;
bool g_requestIdStarted = false;

const u16 kDigestObject[] = {1, 3, 6, 1, 4, 1, ML_ENTERPRISE_NUMBER, 1, 5, 3, 0};
const u16 kLoginObject[] = {1, 3, 6, 1, 4, 1, ML_ENTERPRISE_NUMBER, 1, 7, 1, 0};

// One row of the registration: the object and the integers to set when turning it on or off. Rows
// of type SNMP_OCTET_STRING ignore both numbers, as SetRegistration supplies the station address
// or an empty value instead.
struct RegistrationObject {
    u16 oid[11];
    u8 type;
    u32 registerValue;
    u32 unregisterValue;
};
const RegistrationObject kRegistration[] = {
    {{1, 3, 6, 1, 4, 1, ML_ENTERPRISE_NUMBER, 1, 6, 2, 0}, SNMP_INTEGER, 8, 1},
    {{1, 3, 6, 1, 4, 1, ML_ENTERPRISE_NUMBER, 4, 4, 1, 0}, SNMP_INTEGER, 3, 1},
    {{1, 3, 6, 1, 4, 1, ML_ENTERPRISE_NUMBER, 4, 4, 2, 0}, SNMP_OCTET_STRING, 0, 0}, // the station address, or empty
};

enum class LoginMethod { Digest, Credentials, None };

// Chooses the login from the socket in the device's address. The order of the tests matters
// little, but the bounds do: 0x4000 gives Digest, 0x4001 to 0x7FFE give Credentials, and 0x7FFF
// itself falls through to None.
LoginMethod MethodOf(WORD socket)
{
    if (socket == 0x4000 || socket == 0x829D) {
        return LoginMethod::Digest;
    }
    if (socket == 0x829E || (socket > 0x4000 && socket < 0x7FFF)) {
        return LoginMethod::Credentials;
    }
    return LoginMethod::None;
}

// The socket is stored high byte first, so bytes 0x82 and 0x9E at offsets 10 and 11 give 0x829E on
// a host of either byte order.
WORD DeviceSocket(const BYTE* address) { return static_cast<WORD>((address[10] << 8) | address[11]); }

// The community of devices that take no credential block: a setting, by default "~~~~~~".
std::string TextCommunity()
{
    // An unset, empty or longer than 64-byte value falls back to the default. The limit also keeps
    // the text within the 128-byte community buffer of SnmpExchange, since BuildCommunity copies
    // without a size check.
    std::optional<std::string> v = ktw::GetEnvironmentValue("K490AL_COMMUNITY");
    return v && !v->empty() && v->size() <= 64 ? *v : std::string("~~~~~~");
}

SNMP_CONTEXT* NewContext() { return static_cast<SNMP_CONTEXT*>(std::calloc(1, sizeof(SNMP_CONTEXT))); }

// A request context of one binding; its device address travels beside it.
SNMP_CONTEXT* BuildRequest(u16 pduType, const u16* object, u8 type, const void* value, u16 length)
{
    // The context belongs to the caller, which hands it to SnmpExchange to be freed. Null means
    // that memory ran out or the binding could not be added; the object must have exactly 11
    // parts.
    SNMP_CONTEXT* ctx = NewContext();
    if (!ctx) {
        return nullptr;
    }
    ctx->pduType = pduType;
    if (!g_requestIdStarted) {
        g_requestId = GetTickCount();
        g_requestIdStarted = true;
    }
    ctx->requestId = g_requestId++;
    if (SnmpAddVarBind(ctx, object, 11, type, value, length) != 0) {
        std::free(ctx);
        return nullptr;
    }
    return ctx;
}

const BYTE* g_exchangeAddress = nullptr; // the device of the request under way

// Reduces a reply to a result code and frees it, so the caller must not touch the context
// afterwards. On entry *length is the room in value, on success the bytes copied: a 20-byte value
// with room for 16 gives 16. After a refusal or no answer, *length is unchanged.
int Answer(SNMP_CONTEXT* reply, BYTE* value, u16* length)
{
    if (!reply) {
        return SNMP_NO_ANSWER;
    }
    int result = SNMP_ANSWERED;
    if (reply->errorStatus == kAuthFailure) {
        result = SNMP_REFUSED;
    } else if (value && length) {
        // The first binding can be read without a test because SnmpExchange returns only replies
        // that have one.
        const SNMP_VARBIND* vb = reply->varBinds;
        u16 n = vb->valueLength < *length ? vb->valueLength : *length;
        if (vb->value && n) {
            std::memcpy(value, vb->value, n);
        }
        *length = vb->value ? n : 0;
    }
    FreeSnmpContext(reply);
    return result;
}

// Asks for the password up to three times; the check answers 0-3 as LogInToDevice does.
template <class Check>
int PromptForPassword(const char* name, HWND owner, Check check)
{
    // A wrong password, or closing the dialog other than with OK, uses up one attempt and beeps. A
    // dialog that cannot be opened ends the prompt at once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        INT_PTR r = DialogBoxParam(g_logger.instance, "GETPASSWD", owner, GETPASSWDDLGFN, reinterpret_cast<LPARAM>(name));
        if (r == -1) {
            return LOGIN_REFUSED;
        }
        if (r == IDOK) {
            int result = check();
            // Losing contact ends the prompt as surely as success does, since asking for another
            // password would not help.
            if (result != LOGIN_REFUSED) {
                return result;
            }
        }
        MessageBeep(0);
    }
    return LOGIN_REFUSED;
}

// The three sets of one device; false at the first that is not accepted.
bool SetRegistration(const BYTE* address, bool on, const char* password)
{
    // The rows are sent in table order. Registering sends 8, then 3, then the 12-byte station
    // address; unregistering sends 1, 1 and an empty string. The value pointer refers to a local
    // of this pass, so SnmpSet must be done with it before the next one.
    for (const RegistrationObject& o : kRegistration) {
        u32 number = on ? o.registerValue : o.unregisterValue;
        const void* value = &number;
        u16 length = 4;
        if (o.type == SNMP_OCTET_STRING) {
            value = on ? g_logger.stationAddress : nullptr;
            length = on ? 12 : 0;
        }
        if (SnmpSet(address, o.oid, value, length, o.type, g_account, password) != SNMP_ANSWERED) {
            return false;
        }
    }
    return true;
}

} // namespace

void FreeSnmpContext(SNMP_CONTEXT* ctx)
{
    if (ctx) {
        SnmpFreeVarBinds(ctx);
        std::free(ctx);
    }
}

// Writes the community to out and returns its length, without a terminator. The caller must
// provide room for a whole ML_CREDENTIALS and for 64 bytes of text; account and password matter
// only for the credential sockets.
u16 BuildCommunity(WORD socket, const char* account, const char* password, BYTE* out)
{
    if (MethodOf(socket) == LoginMethod::Credentials) {
        ML_CREDENTIALS block;
        MLBuildCredentials(&block, account, password);
        std::memcpy(out, &block, sizeof block);
        return sizeof block;
    }
    std::string text = TextCommunity();
    std::memcpy(out, text.data(), text.size());
    return static_cast<u16>(text.size());
}

// Takes ownership of the request and frees it on every path; the reply, if there is one, belongs
// to the caller. Callers set g_exchangeAddress just before. It blocks until a matching reply
// arrives or three waits run out, yielding through Relinquish meanwhile.
SNMP_CONTEXT* SnmpExchange(SNMP_CONTEXT* request, const char* account, const char* password)
{
    const BYTE* address = g_exchangeAddress;
    const DWORD task = g_logger.ipxTask;
    WORD socket = 0;
    if (IPXOpenSocket(task, &socket, 0) != 0) {
        ShowErrorText(IDS_NOSOCKET, nullptr);
        FreeSnmpContext(request);
        return nullptr;
    }
    BYTE community[128];
    // The socket in the device's address only selects the kind of community here. The packet
    // itself goes to kSnmpSocket on the same network and node, which is why just 10 bytes of the
    // address are copied below.
    u16 communityLength = BuildCommunity(DeviceSocket(address), account, password, community);
    BYTE message[SNMP_WORK_SIZE];
    u16 messageLength = sizeof message;
    BYTE destination[12];
    std::memcpy(destination, address, 10);
    destination[10] = kSnmpSocket >> 8;
    destination[11] = kSnmpSocket & 0xFF;
    BYTE immediate[6];
    int transport = 0;
    if (SnmpBuildMessage(community, communityLength, request, message, &messageLength) != 0 ||
        IPXGetLocalTarget(task, destination, immediate, &transport) != 0) {
        IPXCloseSocket(task, socket);
        FreeSnmpContext(request);
        return nullptr;
    }
    if (transport == 0) {
        transport = 1;
    }
    // In the IPX header, byte 5 is the packet type and bytes 6 to 17 are the destination network,
    // node and socket. The IPX layer fills in the source, which is what the reply check relies on
    // at the other end.
    BYTE sendHeader[30] = {};
    sendHeader[5] = 4;
    std::memcpy(sendHeader + 6, destination, 12);
    ECB send{};
    send.socketNumber = socket;
    std::memcpy(send.immediateAddress, immediate, 6);
    send.fragmentCount = 2;
    send.fragmentDescriptor[0] = {sendHeader, sizeof sendHeader};
    send.fragmentDescriptor[1] = {message, messageLength};

    BYTE replyHeader[30];
    BYTE replyData[514];
    ECB receive{};
    receive.socketNumber = socket;
    receive.fragmentCount = 2;
    receive.fragmentDescriptor[0] = {replyHeader, sizeof replyHeader};
    receive.fragmentDescriptor[1] = {replyData, sizeof replyData};
    // Listening starts before the first send, so that a quick reply finds a buffer waiting.
    IPXListenForPacket(task, &receive);

    SNMP_CONTEXT* reply = nullptr;
    // The wait grows with the transport time to the target: at the minimum of 1 it is 2128 ms for
    // each attempt, or about 6.4 seconds in all before giving up.
    const DWORD waitMs = 2000 + 128 * static_cast<DWORD>(transport);
    for (int attempt = 0; attempt < 3 && !reply; ++attempt) {
        // The control block and its fragments belong to the IPX layer while the flag is set, so a
        // repeat must wait for the previous send to finish. The same message goes out each time,
        // hence a reply to an earlier attempt still counts.
        while (send.inUseFlag) {
            Relinquish();
        }
        IPXSendPacket(task, &send);
        const DWORD start = GetTickCount();
        // The unsigned difference stays right even when the tick count wraps past zero during the
        // wait.
        while (!reply && GetTickCount() - start < waitMs) {
            Relinquish();
            if (receive.inUseFlag) {
                continue;
            }
            const bool ok = receive.completionCode == 0;
            // The header length is high byte first and includes the 30-byte header, so 130 means
            // 100 bytes of SNMP data. It is capped at the buffer size; zero or less is rejected
            // below.
            int length = ((replyHeader[2] << 8) | replyHeader[3]) - 30;
            if (length > static_cast<int>(sizeof replyData)) {
                length = sizeof replyData;
            }
            // Only a reply from the device's agent counts; anything else is dropped.
            const bool fromDevice = std::memcmp(replyHeader + 18, destination, 12) == 0;
            SNMP_CONTEXT* candidate = nullptr;
            if (ok && fromDevice && length > 0 && (candidate = NewContext()) != nullptr) {
                if (SnmpParseMessage(candidate, replyData, static_cast<u16>(length)) == 0 &&
                    candidate->pduType == SNMP_PDU_RESPONSE &&
                    (candidate->errorStatus == 0 || candidate->errorStatus == kAuthFailure) && candidate->varBinds &&
                    candidate->requestId == request->requestId) {
                    reply = candidate;
                    candidate = nullptr;
                }
                // The candidate is null here if it became the reply, and FreeSnmpContext ignores
                // null, so only rejected contexts are freed.
                FreeSnmpContext(candidate);
            }
            if (!reply) {
                IPXListenForPacket(task, &receive);
            }
        }
    }
    // Both control blocks and their buffers are on this stack frame. Pending ones must be
    // cancelled before the return, or the IPX layer would write into memory that is no longer
    // theirs.
    if (receive.inUseFlag) {
        IPXCancelEvent(task, &receive);
    }
    if (send.inUseFlag) {
        IPXCancelEvent(task, &send);
    }
    IPXCloseSocket(task, socket);
    FreeSnmpContext(request);
    return reply;
}

int SnmpGet(const BYTE* address, const u16* object, BYTE* value, u16* length, const char* account,
            const char* password)
{
    SNMP_CONTEXT* request = BuildRequest(SNMP_PDU_GET, object, SNMP_NULL, nullptr, 0);
    if (!request) {
        return SNMP_NO_ANSWER;
    }
    g_exchangeAddress = address;
    return Answer(SnmpExchange(request, account, password), value, length);
}

int SnmpSet(const BYTE* address, const u16* object, const void* value, u16 length, u8 type, const char* account,
            const char* password)
{
    SNMP_CONTEXT* request = BuildRequest(SNMP_PDU_SET, object, type, value, length);
    if (!request) {
        return SNMP_NO_ANSWER;
    }
    g_exchangeAddress = address;
    return Answer(SnmpExchange(request, account, password), nullptr, nullptr);
}

// Compares the password with the device's digest, first case-folded and then as typed, and stores
// 16 in the length byte on a match. An empty password matches an empty record without hashing.
int CheckPasswordDigest(const char* password, BYTE* digestRecord)
{
    if (!password[0] && digestRecord[0] == 0) {
        return LOGIN_WITH_PASSWORD;
    }
    const std::size_t n = std::strlen(password);
    // MD4 padding takes one byte and the length eight, so a single 64-byte block holds at most 55
    // bytes of password.
    if (n >= 56) {
        return LOGIN_REFUSED;
    }
    for (bool lower : {true, false}) {
        // The block is rebuilt on each pass because Md4Block leaves the digest in its first 16
        // bytes.
        u8 block[64] = {};
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(password[i]);
            block[i] = lower ? static_cast<u8>(ktw::FoldCase1252(c)) : c;
        }
        Md4Block(block, static_cast<u16>(n));
        if (std::memcmp(block, digestRecord + 1, 16) == 0) {
            digestRecord[0] = 16;
            std::memcpy(digestRecord + 1, block, 16);
            return LOGIN_WITH_PASSWORD;
        }
    }
    return LOGIN_REFUSED;
}

int LogInToDevice(const BYTE* address, const char* name, HWND owner)
{
    const LoginMethod method = MethodOf(DeviceSocket(address));
    int result = LOGIN_REFUSED;
    if (method == LoginMethod::Digest) {
        BYTE value[64];
        u16 length = sizeof value;
        int r = SnmpGet(address, kDigestObject, value, &length, g_account, g_password);
        if (r != SNMP_ANSWERED) {
            result = LOGIN_NO_ANSWER;
        } else if (length == 0) {
            result = LOGIN_NO_PASSWORD;
        } else {
            // The record is kept after this call so that the prompt can test each new password
            // against it without asking the device again.
            std::memset(g_digest, 0, sizeof g_digest);
            g_digest[0] = static_cast<BYTE>(length < 16 ? length : 16);
            std::memcpy(g_digest + 1, value, g_digest[0]);
            result = CheckPasswordDigest(g_password, g_digest);
        }
    } else if (method == LoginMethod::Credentials) {
        // An empty password is tried first: if the device accepts it, no password is needed and
        // the user is not asked. Only a refusal leads on to the password entered earlier.
        int r = SnmpGet(address, kLoginObject, nullptr, nullptr, "root", "");
        if (r == SNMP_ANSWERED) {
            result = LOGIN_NO_PASSWORD;
        } else if (r == SNMP_NO_ANSWER) {
            result = LOGIN_NO_ANSWER;
        } else {
            result = SnmpGet(address, kLoginObject, nullptr, nullptr, g_account, g_password) == SNMP_ANSWERED
                         ? LOGIN_WITH_PASSWORD
                         : LOGIN_REFUSED;
        }
    }
    if (result == LOGIN_REFUSED) {
        result = PromptForPassword(name, owner, [&]() -> int {
            switch (method) {
            case LoginMethod::Digest:
                return CheckPasswordDigest(g_password, g_digest);
            case LoginMethod::Credentials: {
                int r = SnmpGet(address, kLoginObject, nullptr, nullptr, g_account, g_password);
                return r == SNMP_ANSWERED ? LOGIN_WITH_PASSWORD : r == SNMP_NO_ANSWER ? LOGIN_NO_ANSWER : LOGIN_REFUSED;
            }
            default:
                return static_cast<int>(LOGIN_REFUSED);
            }
        });
    }
    if (result == LOGIN_NO_ANSWER) {
        ShowErrorText(IDS_NOCOMMUNICATION, name);
    }
    return result;
}

BOOL GETPASSWDDLGFN(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        char text[128];
        std::snprintf(text, sizeof text, LoadText(IDS_PASSWORDFOR), reinterpret_cast<const char*>(lParam));
        SetDlgItemText(dlg, IDC_PASSWORDTEXT, text);
        SendDlgItemMessage(dlg, IDC_PASSWORD, EM_LIMITTEXT, 16, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // The new password replaces the old one only on OK. Cancel ends with 255, which
            // PromptForPassword does not take for IDOK, so its check does not run.
            std::snprintf(g_account, sizeof g_account, "root");
            GetDlgItemText(dlg, IDC_PASSWORD, g_password, sizeof g_password);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, 255);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void ApplyDeviceSelection(HWND dlg)
{
    // The login is cleared once for the whole run, not for each device: a password typed for the
    // first device is tried on the next, and the prompt appears again only if it is refused there.
    g_digest[0] = 0;
    std::snprintf(g_account, sizeof g_account, "root");
    g_password[0] = '\0';
    for (int i = 0; i < DeviceTable.count; ++i) {
        DeviceEntry& e = *DeviceTable.entries[i];
        // Only changes reach the network. A device that was and stays selected, or was and stays
        // unselected, is not contacted.
        const bool on = e.selectedNow && !e.selectedBefore;
        const bool off = !e.selectedNow && e.selectedBefore;
        if (!on && !off) {
            continue;
        }
        const std::string shown = ktw::ShownText1252(e.name); // for the prompt and the messages
        int login = LogInToDevice(e.address, shown.c_str(), dlg);
        if (login == LOGIN_NO_ANSWER || login == LOGIN_REFUSED) {
            e.selectedNow = e.selectedBefore; // the device keeps its state
            continue;
        }
        const char* password = login == LOGIN_NO_PASSWORD ? "" : g_password;
        if (!SetRegistration(e.address, on, password)) {
            // Not registered: not saved as logged; not unregistered: kept.
            e.selectedNow = e.selectedBefore;
            ShowErrorText(IDS_NOCOMMUNICATION, shown.c_str());
        }
    }
}
