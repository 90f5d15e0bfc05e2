// The console's field exchanges and validations, run through a small dialog in both
// directions: what each stores or refuses, the one message of a refusal, the focus left in
// the field and the value kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "app/shared/ids.h"
#include "app/shared/resources.h"
#include "controls/ipaddress.h"
#include "devices/core/ddx.h"
#include "platform/ui/core/testdriver.h"

namespace {

// The template text below is a raw string in which constants are not expanded, so 9100 here and
// 100 to 102 in the next line must be kept equal to the numbers written there.
constexpr UINT IDD_FIELDS = 9100;
constexpr int IDC_FIELD = 100, IDC_COMBO = 101, IDC_SECOND = 102;

// The combo box is a drop-down list without CBS_SORT, so its rows keep the order in which they are
// added and a row index identifies a port.
constexpr char kFieldsTemplate[] = R"RES(
dialog 9100 0 0 220 80 caption "Fields" style WS_POPUP|WS_CAPTION|WS_VISIBLE
  control 100 EDIT "" 4 4 200 12 style ES_AUTOHSCROLL|WS_BORDER|WS_TABSTOP
  control 101 COMBOBOX "" 4 20 100 60 style CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP
  control 102 EDIT "" 4 36 200 12 style ES_AUTOHSCROLL|WS_BORDER|WS_TABSTOP
  control 1 BUTTON "OK" 4 60 40 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
end
)RES";

// The texts of the messages, as the console's string table holds them.
const char* const kBadNetwork = "Invalid NetWare network number.  It must be a hexadecimal number between 1 and FFFFFFFE.";
const char* const kBadIP = "Invalid IP Address.";
const char* const kBadRing = "Invalid ring number;  it must be a hex number between 1 and FFF.";
const char* const kBadNetWareName =
    "Bad character in Netware device name.  It cannot contain any space, tilde (~), asterisk (*),  colon (:), "
    "semicolon(;), comma (,), slash(/), backslash (\\), or question mark (?) characters.";
const char* const kBadPortName = "Bad character in port name;  it cannot contain any space characters.";
const char* const kBadZone =
    "Invalid AppleTalk zone name.  You cannot use the '*' wildcard as the only character in this field.";
const char* const kRequired = "A required field cannot be left blank;  please enter a value.";
const char* const kCommunityKept =
    "You may change the name of one of the four default communities, but you may not remove it by leaving the "
    "name blank.  The original community name will be restored.";
const char* const kBadAppleTalkName = "Bad character in AppleTalk  name.  It must not contain the characters asterisk "
                                      "(*), at sign (@), equal sign (=), or colon (:).";
const char* const kBadAppleTalkNetwork =
    "Invalid AppleTalk network number;  it must be a decimal number between 1 and 65279.";
const char* const kPasswordsDiffer = "Passwords not identical - Try again.";
const char* const kBadNode = "Invalid NetWare node number.  It must be the hexadecimal representation of a six-byte "
                             "IPX node number.";
const char* const kTooLong47 = "Please enter no more than 47 characters.";
const char* const kTooLong32 = "Please enter no more than 32 characters.";
// An empty text is not the same as nullptr here: Save takes nullptr as "accepted" and any other
// pointer as "refused", and then expects a box only if the text is not empty.
const char* const kSilent = ""; // the exchange fails without a message

// Stands in for a console dialog: each case plugs in the exchange under test, and UpdateData runs
// it in the direction asked for.
class FieldDialog : public CDialog {
public:
    FieldDialog() : CDialog(IDD_FIELDS) {}
    std::function<void(CDataExchange*)> exchange;

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        // The exchange is empty until a case sets it, and Save and Load empty it again. Calling an
        // empty std::function throws, so without this test any UpdateData between cases would end
        // in an exception.
        if (exchange) {
            exchange(dx);
        }
    }
};

std::string Hex(const std::uint8_t* bytes, int n)
{
    std::string s;
    // Two digits and the terminating zero; a byte never needs more than two hex digits.
    char two[3];
    for (int i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02X", bytes[i]);
        s += two;
    }
    return s;
}

// One kind of field: the exchange of a member of its type, the member shown as text for
// the comparisons, and the value it starts each case with.
struct Field {
    // Runs for both directions; the CDataExchange passed in tells it whether to save or to load.
    std::function<void(CDataExchange*)> exchange;
    std::function<std::string()> value;
    // Must give a value that differs from what a refused text would leave behind, or Save could
    // not notice that the member was overwritten.
    std::function<void()> reset;
};

// Owns one live dialog, the members its exchanges work on and a table of field kinds by name. A
// test picks a kind and lets Save or Load do one whole round: reset the member, plug in the
// exchange, run UpdateData, compare.
class FieldExchange : public ::testing::Test {
protected:
    FieldExchange()
    {
        EXPECT_TRUE(LoadConsoleResources());
        // The template has to be registered before Create, which looks it up by its number.
        EXPECT_TRUE(ktw::LoadResourceText(nullptr, kFieldsTemplate));
        EXPECT_TRUE(dialog.Create(IDD_FIELDS));
        // Four rows, 0 to 3, which PortCombosMapRowsToPortTypes pairs with the port types 2, 5, 8
        // and 9.
        for (LPCSTR port : {"All ports", "EtherTalk", "Port 1", "Port 2"}) {
            dialog.SendDlgItemMessage(IDC_COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port));
        }
        // The lambdas below capture this helper by copy, because it is local to the constructor
        // while they are called later, from the tests.
        auto text = [](const CString& s) { return std::string(s); };
        // The entries capture this and work directly on the fixture's members. Many kinds share
        // the member name, so a value left by one kind is visible to the next until reset runs.
        fields = {
            {"network", {[this](CDataExchange* dx) { DDX_IPXNetwork(dx, IDC_FIELD, network); },
                         [this] { return std::to_string(network); },
                         [this] { network = 77; }}},
            {"ip", {[this](CDataExchange* dx) { DDX_IPAddress(dx, IDC_FIELD, ip, TRUE); },
                    [this] { return Hex(reinterpret_cast<std::uint8_t*>(&ip), 4); }, [this] { ip = 0x04030201; }}},
            {"ip quiet", {[this](CDataExchange* dx) { DDX_IPAddress(dx, IDC_FIELD, ip, FALSE); },
                          [this] { return Hex(reinterpret_cast<std::uint8_t*>(&ip), 4); }, [this] { ip = 0x04030201; }}},
            {"ring", {[this](CDataExchange* dx) { DDX_RingNumber(dx, IDC_FIELD, ring); },
                      [this, text] { return text(ring); }, [this] { ring = "7"; }}},
            {"zone", {[this](CDataExchange* dx) { DDX_Text(dx, IDC_FIELD, name); DDV_ZoneName(dx, name); },
                      [this, text] { return text(name); }, [this] { name = "keep"; }}},
            {"netware", {[this](CDataExchange* dx) { DDX_Text(dx, IDC_FIELD, name); DDV_NetWareName(dx, name); },
                         [this, text] { return text(name); }, [this] { name = "keep"; }}},
            {"port name", {[this](CDataExchange* dx) { DDX_Text(dx, IDC_FIELD, name); DDV_PortName(dx, name); },
                           [this, text] { return text(name); }, [this] { name = "keep"; }}},
            {"appletalk", {[this](CDataExchange* dx) { DDX_Text(dx, IDC_FIELD, name); DDV_AppleTalkName(dx, name); },
                           [this, text] { return text(name); }, [this] { name = "keep"; }}},
            {"required", {[this](CDataExchange* dx) { DDX_Text(dx, IDC_FIELD, name); DDV_RequiredField(dx, IDC_FIELD, 0); },
                          [this, text] { return text(name); }, [this] { name = "keep"; }}},
            {"required port",
             {[this](CDataExchange* dx) { DDX_Text(dx, IDC_FIELD, name); DDV_RequiredField(dx, IDC_FIELD, IDP_BAD_PORT_NAME); },
              [this, text] { return text(name); }, [this] { name = "keep"; }}},
            {"required text", {[this](CDataExchange* dx) { DDX_Text(dx, IDC_FIELD, name); DDV_RequiredText(dx, name); },
                               [this, text] { return text(name); }, [this] { name = "keep"; }}},
            {"community",
             {[this](CDataExchange* dx) { DDX_Text(dx, IDC_FIELD, name); DDV_Community(IDS_DEFAULT_COMMUNITY, IDC_FIELD, name, dx); },
              [this, text] { return text(name); }, [this] { name = "keep"; }}},
            {"at network", {[this](CDataExchange* dx) { DDX_Text(dx, IDC_FIELD, number); DDV_AppleTalkNetwork(dx, static_cast<WORD>(number)); },
                            [this] { return std::to_string(number); }, [this] { number = 9; }}},
            {"passwords", {[this](CDataExchange* dx) {
                               // The confirmation is exchanged first so that IDC_FIELD is the last
                               // control touched. An MFC validation that fails puts the focus in
                               // the control exchanged last, and Save expects it in IDC_FIELD.
                               DDX_Text(dx, IDC_SECOND, confirmation);
                               DDX_Text(dx, IDC_FIELD, name);
                               DDV_SamePasswords(dx, name, confirmation);
                           },
                           [this, text] { return text(name); }, [this] { name = "keep"; }}},
            {"network bytes", {[this](CDataExchange* dx) { DDX_IPXNetworkBytes(dx, IDC_FIELD, netBytes); },
                               [this] { return Hex(netBytes, 4); }, [this] { std::memcpy(netBytes, "\x01\x02\x03\x04", 4); }}},
            {"node", {[this](CDataExchange* dx) { DDX_IPXNode(dx, IDC_FIELD, node); },
                      [this] { return Hex(node, 6); }, [this] { std::memcpy(node, "\x01\x02\x03\x04\x05\x06", 6); }}},
            {"formatted", {[this](CDataExchange* dx) {
                               // The two directions need different arguments: saving scans into
                               // addresses, loading prints values. The formats differ as well,
                               // since "%02d" pads the minutes to two digits when printed, while a
                               // plain "%d" reads them back.
                               if (dx->m_bSaveAndValidate)
                                   DDX_FormattedText(dx, IDC_FIELD, "%d:%d", &hours, &minutes);
                               else
                                   DDX_FormattedText(dx, IDC_FIELD, "%d:%02d", hours, minutes);
                           },
                           [this] { return std::to_string(hours) + "," + std::to_string(minutes); },
                           [this] { hours = 1; minutes = 2; }}},
            {"port combo", {[this](CDataExchange* dx) { DDX_PortTypeCombo(dx, IDC_COMBO, port, TRUE); },
                            [this] { return std::to_string(port); }, [this] { port = 99; }}},
        };
    }
    // The destructor's body runs before any member is destroyed, so the window goes while the
    // driver and the exchanged members still exist.
    ~FieldExchange() override { dialog.DestroyWindow(); }

    HWND Control(int id) const { return ::GetDlgItem(dialog.m_hWnd, id); }
    std::string ControlText(int id) const
    {
        // GetWindowText cuts the text to the buffer, here at 299 characters; the longest text the
        // tests read back has 50.
        char text[300] = "";
        ::GetWindowText(Control(id), text, sizeof text);
        return text;
    }

    // Saves the typed text through the field: it is stored (message nullptr) or refused
    // with the message (kSilent: none), the value then as it was and the focus in the field.
    void Save(const std::string& kind, const std::string& typed, const char* message, const std::string& stored,
              int focus = IDC_FIELD)
    {
        SCOPED_TRACE(kind + " \"" + typed + "\"");
        // at() throws for a kind that is not in the table, where operator[] would quietly add a
        // Field with empty functions.
        Field& f = fields.at(kind);
        f.reset();
        // Taken after the reset, so it is the starting value of this kind and not the result of
        // the previous case.
        const std::string before = f.value();
        // The focus is moved to the combo box after the text is set. Were it already in the field,
        // the focus check after a refusal would prove nothing.
        dialog.exchange = f.exchange;
        ::SetWindowText(Control(IDC_FIELD), typed.c_str());
        ::SetFocus(Control(IDC_COMBO));
        // The box comes up inside UpdateData, so the driver has to know the expected text and the
        // answer beforehand.
        if (message && *message) {
            driver.ExpectBox(message, IDOK);
        }
        // The transcript keeps growing over the cases of a test, so only the difference to this
        // count belongs to the present one.
        const std::size_t boxes = driver.Transcript().size();
        BOOL ok = dialog.UpdateData(TRUE);
        EXPECT_EQ(driver.PendingExpectations(), 0u);
        if (message && *message) {
            // A failed ASSERT leaves Save only, and the test goes on with its next case. It also
            // keeps back() from being called on an empty transcript.
            ASSERT_EQ(driver.Transcript().size(), boxes + 1) << "one box per refusal";
            EXPECT_EQ(driver.Transcript().back().request.buttons, "OK");
        }
        // Success is expected exactly when message is nullptr, so a silent refusal must still make
        // UpdateData return FALSE.
        EXPECT_EQ(ok != FALSE, message == nullptr);
        // In the text kinds the validation is handed name after DDX_Text has filled it, so an
        // unchanged value means it was put back. Typing "*" as a zone reaches DDV_ZoneName through
        // name, yet name must read "keep" afterwards. The stored argument is not looked at here,
        // which is why callers pass "" for refusals.
        if (message) {
            EXPECT_EQ(f.value(), before) << "a refused field keeps its value";
            EXPECT_EQ(::GetFocus(), Control(focus));
        } else {
            EXPECT_EQ(f.value(), stored);
        }
        dialog.exchange = nullptr;
    }

    // Loads the value that reset() and then set give the member; the control shows shown.
    void Load(const std::string& kind, const std::function<void()>& set, const std::string& shown, int id = IDC_FIELD)
    {
        SCOPED_TRACE(kind + " shown as \"" + shown + "\"");
        Field& f = fields.at(kind);
        f.reset();
        set();
        // The control is first given the text "old", so that a load expected to show a blank field
        // passes only if it really cleared the control.
        dialog.exchange = f.exchange;
        ::SetWindowText(Control(id), "old");
        EXPECT_TRUE(dialog.UpdateData(FALSE));
        // The combo box is compared by its selected row, so shown holds an index such as "2" and
        // not the row's text.
        if (id == IDC_COMBO) {
            EXPECT_EQ(std::to_string(dialog.SendDlgItemMessage(IDC_COMBO, CB_GETCURSEL)), shown);
        } else {
            EXPECT_EQ(ControlText(id), shown);
        }
        dialog.exchange = nullptr;
    }

    // Declared before the dialog, so it exists before the dialog does and is destroyed after it.
    // What the driver reports becomes a failure of the running test.
    ktw::TestDriver driver {[](const std::string& m) { ADD_FAILURE() << m; }};
    FieldDialog dialog;
    std::map<std::string, Field> fields;
    DWORD network = 0, ip = 0;
    CString ring, name, confirmation;
    int number = 0, hours = 0, minutes = 0;
    WORD port = 0;
    std::uint8_t netBytes[4] = {}, node[6] = {};
};

// A blank field is accepted and stored as 0, while a typed zero is refused. The rows " 12" and
// "-1" matter because strtoul alone would take both, and it would read "12G4" as 12 by stopping at
// the G.
TEST_F(FieldExchange, NetworkNumbersAreHexadecimalBetween1AndFFFFFFFE)
{
    struct {
        const char* typed;
        const char* message;
        DWORD stored;
    } cases[] = {
        {"", nullptr, 0},
        {"0", kBadNetwork, 0},
        {"00000000", kBadNetwork, 0},
        {"FFFFFFFF", kBadNetwork, 0},
        {"ffffffff", kBadNetwork, 0},
        {"fffffffe", nullptr, 0xFFFFFFFE},
        {"1", nullptr, 1},
        {"12G4", kBadNetwork, 0},
        {" 12", kBadNetwork, 0},
        {"-1", kBadNetwork, 0},
    };
    for (const auto& c : cases) {
        // The value is compared in decimal, as the kind's value function prints it: FFFFFFFE
        // becomes "4294967294".
        Save("network", c.typed, c.message, std::to_string(c.stored));
    }
    Load("network", [&] { network = 0xFFFFFFFE; }, "FFFFFFFE");
    Load("network", [&] { network = 0x1B; }, "0000001B");
    // Zero is shown as a blank field, the counterpart of a blank being saved as 0.
    Load("network", [&] { network = 0; }, "");
}

// The byte forms are stricter than the DWORD form: a blank is refused too. Short network numbers
// are filled with zeros on the left, so "1B2c" becomes 00 00 1B 2C, but a node of six digits is
// refused and not filled up.
TEST_F(FieldExchange, NetworkAndNodeBytesRefuseZerosAllOnesAndShortNodes)
{
    struct {
        const char* kind;
        const char* typed;
        const char* message;
        const char* stored;
    } cases[] = {
        {"network bytes", "", kBadNetwork, ""},
        {"network bytes", "0000", kBadNetwork, ""},
        {"network bytes", "FFFFFFFF", kBadNetwork, ""},
        {"network bytes", "12x", kBadNetwork, ""},
        {"network bytes", "1B2c", nullptr, "00001B2C"},
        {"node", "", kBadNode, ""},
        {"node", "000000000000", kBadNode, ""},
        {"node", "1B2C3D", kBadNode, ""},
        {"node", "00001B2C3D4G", kBadNode, ""},
        {"node", "0000000000001", kBadNode, ""}, // the thirteenth digit is not read
        {"node", "00001b2c3d4e", nullptr, "00001B2C3D4E"},
    };
    for (const auto& c : cases) {
        Save(c.kind, c.typed, c.message, c.stored);
    }
    // The length is given explicitly because the literals begin with zero bytes, at which a string
    // copy would stop.
    Load("network bytes", [&] { std::memcpy(netBytes, "\x00\x00\x1B\x2C", 4); }, "00001B2C");
    Load("node", [&] { std::memcpy(node, "\x00\x00\x1B\x2C\x3D\x4E", 6); }, "00001B2C3D4E");
}

TEST_F(FieldExchange, IPAddressesReadDottedAndFailWithTheirMessageOnlyWhenAsked)
{
    Save("ip", "", nullptr, "00000000");
    Save("ip", "10.1.2.3", nullptr, "0A010203");
    Save("ip", "10.1.2", kBadIP, "");
    Save("ip", "300.1.1.1", kBadIP, "");
    // With FALSE as its last argument the exchange still fails and keeps the value; only the box
    // is left out.
    Save("ip quiet", "10.1.2", kSilent, "");
    Save("ip quiet", "10.1.2.3", nullptr, "0A010203");
    Load("ip", [&] { std::memcpy(&ip, "\xC0\xA8\x01\x02", 4); }, "192.168.1.2");
    // An address of zero shows as a blank field, and a blank saves as zero, so the two directions
    // agree.
    Load("ip", [&] { ip = 0; }, "");
}

TEST_F(FieldExchange, ReservedAddressesAreRefusedByTheControlsOwnCheckWithoutItsMessage)
{
    CIPAddress control;
    ASSERT_TRUE(control.SubclassDlgItem(IDC_FIELD, &dialog));
    // Added here and not in the constructor because the exchange needs the subclassed control,
    // which lives only in this test. The entry refers to it by reference and must not be used
    // after the test body ends.
    fields["validated"] = {[this, &control](CDataExchange* dx) { DDX_ValidatedIPAddress(dx, IDC_FIELD, &control, ip); },
                           [this] { return Hex(reinterpret_cast<std::uint8_t*>(&ip), 4); }, [this] { ip = 0x04030201; }};
    Save("validated", "127.0.0.1", kSilent, "");
    Save("validated", "10.1.2.3", nullptr, "0A010203");
}

TEST_F(FieldExchange, RingNumbersAreUpToThreeHexDigitsShownWithLeadingZeros)
{
    struct {
        const char* typed;
        const char* message;
    } cases[] = {
        {"", nullptr}, {"A1", nullptr}, {"FFF", nullptr}, {"001", nullptr}, {"000", kBadRing},
        {"0", kBadRing}, {"1000", kBadRing}, {"G1", kBadRing}, {"12345678", kBadRing},
    };
    for (const auto& c : cases) {
        // The text is stored exactly as typed, so "A1" stays "A1" and "001" stays "001"; the
        // leading zeros are added by loading only.
        Save("ring", c.typed, c.message, c.typed);
    }
    // Loading does not trust the member: "0", "1000" and "XY" are no valid rings and leave the
    // field blank, without a failure.
    struct {
        const char* value;
        const char* shown;
    } shown[] = {{"A1", "0A1"}, {"1", "001"}, {"FFF", "FFF"}, {"", ""}, {"0", ""}, {"1000", ""}, {"XY", ""}};
    for (const auto& s : shown) {
        Load("ring", [&] { ring = s.value; }, s.shown);
    }
}

TEST_F(FieldExchange, ZoneNamesRefuseTheLoneWildcardAndMoreThan32Characters)
{
    Save("zone", "*", kBadZone, "");
    Save("zone", "**", nullptr, "**");
    Save("zone", "Sales*", nullptr, "Sales*");
    // A name that is too long gets the general zone message, not one that states the limit as the
    // AppleTalk names do.
    Save("zone", std::string(33, 'z'), kBadZone, "");
    Save("zone", std::string(32, 'z'), nullptr, std::string(32, 'z'));
    EXPECT_FALSE(IsValidZoneNameText("*"));
    EXPECT_TRUE(IsValidZoneNameText(""));
}

TEST_F(FieldExchange, NetWareNamesHold47CharactersAndNoneOfTheForbiddenOnes)
{
    Save("netware", std::string(47, 'n'), nullptr, std::string(47, 'n'));
    Save("netware", std::string(48, 'n'), kTooLong47, "");
    // These are the nine characters the message lists, the space included; each is tried in the
    // middle of a name, as in "ROUTER*1".
    for (char bad : std::string("*\\:,?;/ ~")) {
        Save("netware", std::string("ROUTER") + bad + "1", kBadNetWareName, "");
    }
    Save("netware", "ROUTER-1.ENG_2", nullptr, "ROUTER-1.ENG_2");
    // Loading limits the edit: typing goes no further than 47 characters.
    Load("netware", [&] { name = "R"; }, "R");
    ::SetFocus(Control(IDC_FIELD));
    driver.SetText(IDC_FIELD, std::string(50, 'x'));
    EXPECT_EQ(ControlText(IDC_FIELD), std::string(47, 'x'));
}

TEST_F(FieldExchange, PortNamesRefuseBlanksAndAreCheckedForLengthOnlyWhenSaved)
{
    Save("port name", "Port 1", kBadPortName, "");
    Save("port name", "Port1", nullptr, "Port1");
    Save("port name", std::string(48, 'p'), kTooLong47, "");
    Save("port name", std::string(47, 'p'), nullptr, std::string(47, 'p'));
    Load("port name", [&] { name = "P"; }, "P");
    ::SetFocus(Control(IDC_FIELD));
    driver.SetText(IDC_FIELD, std::string(50, 'x'));
    EXPECT_EQ(ControlText(IDC_FIELD), std::string(50, 'x')); // no limit set by loading
}

TEST_F(FieldExchange, AppleTalkNamesAndNetworks)
{
    for (char bad : std::string("*=:@")) {
        Save("appletalk", std::string("Laser") + bad, kBadAppleTalkName, "");
        EXPECT_FALSE(HasNoAppleTalkSpecialCharacters(CString("a") + CString(bad)));
    }
    Save("appletalk", std::string(33, 'a'), kTooLong32, "");
    Save("appletalk", "LaserWriter II", nullptr, "LaserWriter II");
    // The exchange narrows number to a WORD before the check. 65280 still fits, so its refusal
    // comes from the range and not from wrapping around.
    Save("at network", "0", kBadAppleTalkNetwork, "");
    Save("at network", "65280", kBadAppleTalkNetwork, "");
    Save("at network", "65279", nullptr, "65279");
    Save("at network", "1", nullptr, "1");
}

TEST_F(FieldExchange, RequiredFieldsAndTexts)
{
    Save("required", "", kRequired, "");
    Save("required", "x", nullptr, "x");
    Save("required port", "", kBadPortName, ""); // a message id of its own
    Save("required text", "", kRequired, "");
    // A single space counts as a value; only the empty text is refused.
    Save("required text", " ", nullptr, " ");
}

TEST_F(FieldExchange, AnEmptyDefaultCommunityGetsItsDefaultNameBack)
{
    // Control and member part here: the member keeps its old value "keep", while the field is
    // filled with the default name.
    Save("community", "", kCommunityKept, "");
    EXPECT_EQ(ControlText(IDC_FIELD), "public");
    Save("community", "private", nullptr, "private");
}

TEST_F(FieldExchange, PasswordsMustMatchExactly)
{
    ::SetWindowText(Control(IDC_SECOND), "Secret");
    // Save types into IDC_FIELD only, so the confirmation has to be in its control beforehand. The
    // texts differ just in the case of the first letter.
    Save("passwords", "secret", kPasswordsDiffer, "");
    ::SetWindowText(Control(IDC_SECOND), "Secret");
    Save("passwords", "Secret", nullptr, "Secret");
}

TEST_F(FieldExchange, FormattedFieldsScanWhatConvertsAndFailSilentlyOnNothing)
{
    Save("formatted", "12:34", nullptr, "12,34");
    // Only the hours convert, so the minutes keep the 2 that reset gave them and the exchange
    // still succeeds.
    Save("formatted", "12", nullptr, "12,2"); // what converts is stored
    Save("formatted", "xx", kSilent, "");
    Save("formatted", "", kSilent, "");
    Load("formatted", [&] { hours = 9; minutes = 5; }, "9:05");

    // Text conversions carry a width; one without is refused before the field is read.
    char word[4] = "old";
    // word has room for three characters and the terminating zero, which is just what "%3s" can
    // write: "abcdefgh" gives "abc".
    dialog.exchange = [&](CDataExchange* dx) { DDX_FormattedText(dx, IDC_FIELD, "%3s", word); };
    ::SetWindowText(Control(IDC_FIELD), "abcdefgh");
    EXPECT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_STREQ(word, "abc");
    int asserts = ktw::AssertionCount();
    dialog.exchange = [&](CDataExchange* dx) { DDX_FormattedText(dx, IDC_FIELD, "%d %s", &hours, word); };
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    EXPECT_STREQ(word, "abc");
    // The field still holds "abcdefgh", on which "%d" would fail anyway. The one new assertion is
    // what shows that the format itself was refused.
    EXPECT_EQ(ktw::AssertionCount(), asserts + 1);
    // "%*s" skips "skip" and stores nothing, so it needs neither width nor argument. "%2[a-z]"
    // then takes "xy". The "%%" meets the "z" and stops the scan, but one value has been
    // converted, so the exchange succeeds.
    dialog.exchange = [&](CDataExchange* dx) { DDX_FormattedText(dx, IDC_FIELD, "%*s %2[a-z]%%", word); };
    ::SetWindowText(Control(IDC_FIELD), "skip xyz%");
    EXPECT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_STREQ(word, "xy");
    // The last exchange refers to word, which ends with this test, while the dialog lives on until
    // the fixture is destroyed.
    dialog.exchange = nullptr;
}

TEST_F(FieldExchange, PortCombosMapRowsToPortTypes)
{
    dialog.exchange = fields.at("port combo").exchange;
    struct {
        int row;
        WORD type;
    } rows[] = {{0, 2}, {1, 5}, {2, 8}, {3, 9}};
    for (const auto& r : rows) {
        // Save cannot be used here because it types into the edit field, so the row is selected
        // and UpdateData called directly.
        dialog.SendDlgItemMessage(IDC_COMBO, CB_SETCURSEL, static_cast<WPARAM>(r.row));
        ASSERT_TRUE(dialog.UpdateData(TRUE));
        EXPECT_EQ(port, r.type) << r.row;
    }
    for (const auto& r : rows) {
        // Load resets port to 99, which belongs to no row, and then sets the type whose row must
        // be selected.
        Load("port combo", [&] { port = r.type; }, std::to_string(r.row), IDC_COMBO);
    }
}

TEST_F(FieldExchange, AFailureLaterInTheExchangePutsEarlierFieldsBack)
{
    // The first exchange succeeds with "1234" and only the second fails on "000". The network
    // number must then be 5 again and not 0x1234, so a failed UpdateData changes neither member.
    dialog.exchange = [this](CDataExchange* dx) {
        DDX_IPXNetwork(dx, IDC_SECOND, network);
        DDX_RingNumber(dx, IDC_FIELD, ring);
    };
    network = 5;
    ring = "7";
    ::SetWindowText(Control(IDC_SECOND), "1234");
    ::SetWindowText(Control(IDC_FIELD), "000");
    driver.ExpectBox(kBadRing, IDOK);
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    EXPECT_EQ(network, 5u);
    EXPECT_EQ(ring, "7");
    EXPECT_EQ(::GetFocus(), Control(IDC_FIELD));
}

// Needs no dialog, as the predicates take plain text. The empty text passes all three, so
// IsAllZeroDigits alone cannot tell a blank field from typed zeros. "1000" is hexadecimal but has
// one digit too many for a ring.
TEST(FieldPredicates, HexZerosAndRings)
{
    struct {
        const char* text;
        bool hex, zeros, ring;
    } cases[] = {
        {"", true, true, true},      {"0", true, true, false},    {"000", true, true, false},
        {"00A", true, false, true},  {"fFf", true, false, true},  {"1000", true, false, false},
        {"G", false, false, false},  {" 1", false, false, false}, {"0 ", false, false, false},
    };
    for (const auto& c : cases) {
        // BOOL is an int in which any nonzero value means true, so it is turned into a bool before
        // being compared with one.
        EXPECT_EQ(IsHexText(c.text) != FALSE, c.hex) << c.text;
        EXPECT_EQ(IsAllZeroDigits(c.text) != FALSE, c.zeros) << c.text;
        EXPECT_EQ(IsValidRingNumber(c.text) != FALSE, c.ring) << c.text;
    }
}

} // namespace
