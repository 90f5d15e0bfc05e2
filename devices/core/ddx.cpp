// The console's field exchanges and validations over the framework's CDataExchange.
#include "devices/core/ddx.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/shared/helpers.h"
#include "app/shared/ids.h"
#include "app/shared/strings.h"
#include "controls/ipaddress.h"

namespace {

// The longest texts the fields read, as the routines' buffers hold them.
constexpr int kNetworkChars = 8;
constexpr int kNodeChars = 12;
// The length of the longest dotted address, as in 255.255.255.255.
constexpr int kIPAddressChars = 15;
// Longer than the three digits allowed, so that a text such as "1234" is read whole and refused
// instead of being cut to a valid "123".
constexpr int kRingChars = 7;
constexpr int kFormattedChars = 63;
constexpr int kRequiredChars = 255;
constexpr int kNetWareNameChars = 47;
constexpr int kPortNameChars = 47;
constexpr int kZoneNameChars = 32;
constexpr int kAppleTalkNameChars = 32;
constexpr WORD kHighestAppleTalkNetwork = 65279;

constexpr char kNetWareNameForbidden[] = "*\\:,?;/ ~";
constexpr char kAppleTalkSpecial[] = "*=:@";

// At most maxChars characters of a control's text.
CString ControlText(HWND control, int maxChars)
{
    CString text;
    // GetWindowText counts the closing NUL in its limit, hence the extra character; ReleaseBuffer
    // then takes the string's length from that NUL.
    char* buffer = text.GetBuffer(maxChars + 1);
    ::GetWindowText(control, buffer, maxChars + 1);
    text.ReleaseBuffer();
    return text;
}

// Callers go on as if the value were valid after this call, so it must not return: Fail leaves the
// whole exchange.
[[noreturn]] void FailWith(CDataExchange* dx, UINT messageId)
{
    AfxMessageBox(messageId, MB_OK);
    dx->Fail();
}

// Stores a member so that a later failure of the same exchange puts it back.
template <typename T>
void Store(CDataExchange* dx, T& member, const T& value)
{
    // The old value is copied into the undo step before the member changes. The member itself is
    // held by reference and must outlive the exchange.
    dx->AddUndo([&member, old = member] { member = old; });
    member = value;
}

void StoreBytes(CDataExchange* dx, std::uint8_t* member, const std::uint8_t* value, std::size_t n)
{
    // Room for the longest field kept this way: n may be at most 8, and the callers pass 4 for a
    // network and 6 for a node.
    std::array<std::uint8_t, 8> old {};
    std::memcpy(old.data(), member, n);
    dx->AddUndo([member, old, n] { std::memcpy(member, old.data(), n); });
    std::memcpy(member, value, n);
}

// The framework's length check in both directions: when loading, the control the value
// was exchanged with is limited to that many characters.
void MaxChars(CDataExchange* dx, const CString& value, int maxChars)
{
    if (dx->m_bSaveAndValidate) {
        DDV_MaxChars(dx, value, maxChars);
        return;
    }
    // This is the control last prepared on dx, so the check must directly follow the exchange of
    // its own field, or another control gets the limit.
    HWND control = dx->LastControl();
    if (!control) {
        return;
    }
    char className[32] = "";
    ::GetClassName(control, className, sizeof className);
    // A combo box takes its limit through a message of its own. The class name is compared without
    // regard to case because Windows reports it as "ComboBox".
    UINT limit = strcasecmp(className, "combobox") == 0 ? CB_LIMITTEXT : EM_LIMITTEXT;
    ::SendMessage(control, limit, static_cast<WPARAM>(maxChars), 0);
}

// Whether a scanf format has a text conversion (%s, %[) without a width, which would let a
// typed text run past the caller's buffer.
bool HasUnboundedText(LPCSTR format)
{
    // "%47s" passes and "%s" or "%ls" does not. "%*s" passes without a width, since it stores
    // nothing, and "%%" is no conversion at all.
    for (const char* p = format; p && *p; ++p) {
        if (*p != '%') {
            continue;
        }
        ++p;
        if (*p == '%') {
            continue;
        }
        bool assigned = *p != '*';
        if (!assigned) {
            ++p;
        }
        bool width = false;
        while (*p >= '0' && *p <= '9') {
            width = true;
            ++p;
        }
        while (*p && std::strchr("hlLqjzt", *p)) {
            ++p;
        }
        if (assigned && !width && (*p == 's' || *p == '[')) {
            return true;
        }
        // A format that ends inside a conversion stops here; the loop's own step would otherwise
        // move past the NUL.
        if (!*p) {
            break;
        }
    }
    return false;
}

BOOL HasAnyOf(const CString& text, LPCSTR characters)
{
    return std::strpbrk(text, characters) != nullptr;
}

// A byte string shown in hexadecimal (network and node numbers): its length, text form and
// the rule a saved text must pass (hexadecimal and not zeros only, then its own test).
struct HexBytesField {
    // ExchangeHexBytes works with a text buffer of 16 characters and a value of 8 bytes, so a new
    // field kind may have at most 15 characters and 8 bytes.
    int chars;
    std::size_t size;
    void (*format)(const std::uint8_t* bytes, char* out);
    BOOL (*parse)(const CString& text, std::uint8_t* bytes);
    // Called only after parse has succeeded, so the bytes it sees are filled in.
    bool (*acceptable)(const CString& text, const std::uint8_t* bytes);
    UINT message;
};

// The test here covers only FFFFFFFF, because ExchangeHexBytes refuses zeros for both kinds of
// field.
const HexBytesField kNetworkBytes = {
    kNetworkChars, 4, FormatIPXNetwork, ParseIPXNetwork,
    [](const CString&, const std::uint8_t* bytes) { return !IsMemoryFilled(bytes, 0xFF, 4); }, IDP_BAD_IPX_NETWORK};
// The length is tested on the text, since the parsed bytes no longer show how many digits were
// typed.
const HexBytesField kNodeBytes = {
    kNodeChars, 6, FormatIPXNode, ParseIPXNode,
    [](const CString& text, const std::uint8_t*) { return text.GetLength() == kNodeChars; },
    IDP_BAD_IPX_NODE};

void ExchangeHexBytes(CDataExchange* dx, int id, std::uint8_t* bytes, const HexBytesField& field)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (!control) {
        return;
    }
    if (!dx->m_bSaveAndValidate) {
        char text[16] = "";
        field.format(bytes, text);
        ::SetWindowText(control, text);
        return;
    }
    CString text = ControlText(control, field.chars);
    std::uint8_t value[8] = {};
    // IsAllZeroDigits is also true for the empty text, which is how an empty field is refused. The
    // bytes are parsed into a local value, so the caller's record stays untouched until every test
    // has passed.
    if (!IsHexText(text) || IsAllZeroDigits(text) || !field.parse(text, value) || !field.acceptable(text, value)) {
        FailWith(dx, field.message);
    }
    StoreBytes(dx, bytes, value, field.size);
}

} // namespace

// ---- predicates ----

BOOL IsHexText(LPCSTR text)
{
    // A null text counts as empty. The loop ends before the NUL reaches strchr, which would find
    // it as the end of the digit list and take it for a match.
    for (const char* p = text ? text : ""; *p; ++p) {
        if (!std::strchr("0123456789abcdefABCDEF", *p)) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL IsAllZeroDigits(LPCSTR text)
{
    // True for the empty text as well, so a caller that allows an empty field has to test the
    // length itself, as IsValidRingNumber does.
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p != '0') {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL IsValidRingNumber(LPCSTR text)
{
    const char* t = text ? text : "";
    std::size_t length = std::strlen(t);
    if (length > 3 || !IsHexText(t)) {
        return FALSE;
    }
    // "" and "00A" pass; "0" and "000" are refused as zero, and "1000" has already failed on its
    // length.
    return length == 0 || !IsAllZeroDigits(t);
}

BOOL IsValidZoneName(const CString& name)
{
    // Only the lone "*" is refused: "A*" passes, and so does an empty name.
    return name != "*" && name.GetLength() <= kZoneNameChars;
}

BOOL IsValidZoneNameText(LPCSTR text)
{
    return IsValidZoneName(CString(text));
}

BOOL HasNoAppleTalkSpecialCharacters(const CString& name)
{
    return !HasAnyOf(name, kAppleTalkSpecial);
}

// ---- exchange routines ----

void DDX_IPXNetwork(CDataExchange* dx, int id, DWORD& network)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (!control) {
        return;
    }
    if (!dx->m_bSaveAndValidate) {
        CString text;
        if (network != 0) {
            // 0x1A2B is shown as "00001A2B". Zero leaves the text empty, which reads back as 0
            // when saved.
            text.Format("%08lX", static_cast<unsigned long>(network));
        }
        ::SetWindowText(control, text);
        return;
    }
    CString text = ControlText(control, kNetworkChars);
    // Checked before sscanf, which stops at the first character it can't use and would read "12G4"
    // as 12.
    if (!IsHexText(text)) {
        FailWith(dx, IDP_BAD_IPX_NETWORK);
    }
    DWORD value = 0;
    if (!text.IsEmpty()) {
        unsigned long read = 0;
        std::sscanf(text, "%lX", &read);
        value = static_cast<DWORD>(read);
        // Reached only for a typed text, so "0" is refused although an empty field stores the same
        // value.
        if (value == 0 || value == 0xFFFFFFFFu) {
            FailWith(dx, IDP_BAD_IPX_NETWORK);
        }
    }
    Store(dx, network, value);
}

void DDX_IPAddress(CDataExchange* dx, int id, DWORD& address, BOOL showMessage)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (!control) {
        return;
    }
    if (!dx->m_bSaveAndValidate) {
        char text[16] = "";
        FormatIPAddress(reinterpret_cast<const std::uint8_t*>(&address), text);
        ::SetWindowText(control, text);
        return;
    }
    // Parsed apart, since a text that fails leaves the bytes before its fault behind.
    DWORD value = 0;
    if (!ParseIPAddress(ControlText(control, kIPAddressChars), reinterpret_cast<std::uint8_t*>(&value))) {
        // Without the message the exchange still fails; the caller then has to tell the user.
        if (showMessage) {
            AfxMessageBox(IDP_BAD_IP_ADDRESS, MB_OK);
        }
        dx->Fail();
    }
    Store(dx, address, value);
}

void DDX_RingNumber(CDataExchange* dx, int id, CString& value)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (!control) {
        return;
    }
    if (!dx->m_bSaveAndValidate) {
        CString shown(value);
        // "5" becomes "005". An empty value becomes "000", which IsValidRingNumber refuses, so the
        // field is shown empty again.
        if (shown.GetLength() < 3) {
            shown = CString('0', 3 - shown.GetLength()) + shown;
        }
        ::SetWindowText(control, IsValidRingNumber(shown) ? LPCSTR(shown) : "");
        return;
    }
    CString text = ControlText(control, kRingChars);
    if (!IsValidRingNumber(text)) {
        FailWith(dx, IDP_BAD_RING_NUMBER);
    }
    // Stored as typed, without the padding: "5" stays "5" in the member and gets its zeros only
    // when shown.
    Store(dx, value, text);
}

void DDX_PortTypeCombo(CDataExchange* dx, int id, WORD& portType, BOOL etherTalk)
{
    constexpr int kSerialPorts = 8;
    HWND control = dx->PrepareCtrl(id);
    if (!control) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        int index = static_cast<int>(::SendMessage(control, CB_GETCURSEL, 0, 0));
        // Loading and saving must be given the same etherTalk, since both conversions between list
        // index and port type depend on it.
        Store(dx, portType, static_cast<WORD>(PortIndexToType(index, etherTalk, kSerialPorts)));
    } else {
        ::SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(PortTypeToIndex(portType, etherTalk)), 0);
    }
}

void DDX_FormattedText(CDataExchange* dx, int id, LPCSTR format, ...)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (!control) {
        return;
    }
    va_list args;
    va_start(args, format);
    if (dx->m_bSaveAndValidate) {
        // Tested before anything is read, because vsscanf writes through the caller's pointers
        // without knowing how large their buffers are.
        if (HasUnboundedText(format)) {
            TRACE("DDX_FormattedText - a text conversion of \"%s\" has no width\n", format);
            ASSERT(FALSE);
            // The argument list is closed first, since Fail does not come back.
            va_end(args);
            dx->Fail();
        }
        CString text = ControlText(control, kFormattedChars);
        int converted = std::vsscanf(text, format, args);
        va_end(args);
        // One converted value is enough: for "%d.%d" the text "5" passes and leaves the second
        // value as it was. An empty text gives a negative count and fails here too.
        if (converted < 1) {
            dx->Fail();
        }
        return;
    }
    char text[256] = "";
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ::SetWindowText(control, text);
}

void DDX_IPXNetworkBytes(CDataExchange* dx, int id, std::uint8_t* network)
{
    ExchangeHexBytes(dx, id, network, kNetworkBytes);
}

void DDX_IPXNode(CDataExchange* dx, int id, std::uint8_t* node)
{
    ExchangeHexBytes(dx, id, node, kNodeBytes);
}

void DDX_ValidatedIPAddress(CDataExchange* dx, int id, CIPAddress* window, DWORD& address)
{
    if (dx->m_bSaveAndValidate && window && !window->IsValidIPAddress(TRUE)) {
        // Makes this field the one that Fail returns the focus to; DDX_IPAddress, which would have
        // prepared it, is not reached.
        dx->PrepareEditCtrl(id);
        dx->Fail();
    }
    DDX_IPAddress(dx, id, address, TRUE);
}

// ---- validations ----

void DDV_NetWareName(CDataExchange* dx, const CString& value)
{
    // Goes through MaxChars, so the call belongs directly after the exchange that filled value.
    MaxChars(dx, value, kNetWareNameChars);
    if (dx->m_bSaveAndValidate && HasAnyOf(value, kNetWareNameForbidden)) {
        FailWith(dx, IDP_BAD_NETWARE_NAME);
    }
}

void DDV_PortName(CDataExchange* dx, const CString& value)
{
    if (!dx->m_bSaveAndValidate) {
        return;
    }
    // The framework's check is called directly and only when saving, so the edit gets no typing
    // limit from here when loading.
    DDV_MaxChars(dx, value, kPortNameChars);
    if (value.Find(' ') >= 0) {
        FailWith(dx, IDP_BAD_PORT_NAME);
    }
}

void DDV_ZoneName(CDataExchange* dx, const CString& value)
{
    if (dx->m_bSaveAndValidate && !IsValidZoneName(value)) {
        FailWith(dx, IDP_BAD_ZONE_NAME);
    }
}

void DDV_RequiredField(CDataExchange* dx, int id, UINT messageId)
{
    if (!dx->m_bSaveAndValidate) {
        return;
    }
    HWND control = dx->PrepareEditCtrl(id);
    // A control that can't be found passes, as in the exchange routines.
    if (control && ControlText(control, kRequiredChars).IsEmpty()) {
        FailWith(dx, messageId != 0 ? messageId : IDP_REQUIRED_FIELD);
    }
}

void DDV_RequiredText(CDataExchange* dx, const CString& value)
{
    if (dx->m_bSaveAndValidate && value.IsEmpty()) {
        FailWith(dx, IDP_REQUIRED_FIELD);
    }
}

void DDV_Community(UINT defaultNameId, int id, CString& value, CDataExchange* dx)
{
    if (!dx->m_bSaveAndValidate || !value.IsEmpty()) {
        return;
    }
    HWND control = dx->PrepareEditCtrl(id);
    AfxMessageBox(IDP_DEFAULT_COMMUNITY_KEPT, MB_OK);
    // Only the control gets the default name; value stays empty. The exchange fails all the same,
    // so the user sees the restored name, and the next exchange reads it from the control.
    if (control) {
        ::SetWindowText(control, Str(defaultNameId));
    }
    dx->Fail();
}

void DDV_AppleTalkName(CDataExchange* dx, const CString& value)
{
    // Runs in both directions, since loading sets the edit's limit; the character test below
    // applies to saving alone.
    MaxChars(dx, value, kAppleTalkNameChars);
    if (dx->m_bSaveAndValidate && !HasNoAppleTalkSpecialCharacters(value)) {
        FailWith(dx, IDP_BAD_APPLETALK_NAME);
    }
}

void DDV_AppleTalkNetwork(CDataExchange* dx, WORD network)
{
    // 65279 passes, while 65280 to 65535, which a WORD can still hold, are refused along with 0.
    if (dx->m_bSaveAndValidate && (network == 0 || network > kHighestAppleTalkNetwork)) {
        FailWith(dx, IDP_BAD_APPLETALK_NETWORK);
    }
}

void DDV_SamePasswords(CDataExchange* dx, const CString& password, const CString& confirmation)
{
    // The focus goes to the field exchanged last, so calling this right after the confirmation's
    // exchange puts the user there.
    if (dx->m_bSaveAndValidate && password.Compare(confirmation) != 0) {
        FailWith(dx, IDP_PASSWORDS_DIFFER);
    }
}
