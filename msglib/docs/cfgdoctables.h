// The tables of the configuration text document: keyword indices, value forms, the key
// table of every section, the serial families and the section header ids. Internal to the
// configuration document code.
#pragma once
#include <cstddef>

#include "msglib/docs/cfgdoc.h"

namespace cfgdoc {

// Indices into CFG_KEYWORDS.
enum : u16 {
    KW_SYSTEM = 1, KW_TCPIP = 2, KW_NETWARE = 3, KW_SHELL = 4, KW_LOG = 5, KW_SNMP = 6, KW_SECURITY = 7,
    KW_ETHERNET_IP = 8, KW_ETH_IPX_8023 = 9, KW_ETH_IPX_ETHERII = 10, KW_ETH_IPX_SNAP = 11, KW_ETH_IPX_8022 = 12,
    KW_DIALIN_IPX = 13, KW_SERIAL_PREFIX = 14,
    KW_NAME = 16, KW_ENABLED = 17, KW_TIMEOUT = 18, KW_REMOTE_BOOT = 19, KW_GMT_OFFSET = 20, KW_DEFAULT_ROUTE = 21,
    KW_DNS = 22, KW_TIME_SERVER = 23, KW_NO_UDP_CHECKSUMS = 24, KW_ZERO_FILL = 25, KW_NB_FORWARD = 26,
    KW_INTERNAL_PRIO = 27, KW_EXTERNAL_PRIO = 28, KW_SYS_NAME = 29, KW_SYS_LOCATION = 30, KW_SYS_CONTACT = 31,
    KW_TRAP_HOST_ADDR = 32, KW_TRAP_HOST_TYPE = 33, KW_COMMUNITY = 34, KW_COMMUNITY_NAME = 35,
    KW_COMMUNITY_ACCESS = 36, KW_NONE = 37, KW_IP = 38, KW_IPX = 39, KW_ACCESS_NONE = 41,
    KW_TRUSTED_HOST_ADDR = 45, KW_DEFAULT_TYPE = 46, KW_DEFAULT_BINDERY_SERVER = 47, KW_NETWORK = 48,
    KW_LOCKED = 49, KW_AUTOSENSE = 50, KW_ADDRESS = 51, KW_NET_MASK = 52, KW_BROADCAST = 53, KW_MODEM_NAME = 54,
    KW_ANSWER_INIT = 55, KW_RATE = 56, KW_FLOW = 57, KW_DIAL_IN = 58, KW_DIAL_OUT = 59, KW_FLOW_NONE = 60,
    KW_RATE_2400 = 64, KW_REMOTE_ADDRESS = 72, KW_ADMIN_PASS = 74, KW_TRUSTED_HOST_TYPE = 76,
    KW_TR_IPX_SNAP = 77, KW_TR_IPX_8022 = 78, KW_TR_SR = 79, KW_BRIDGE = 80, KW_EXTERNAL_RING = 81,
    KW_INTERNAL_RING = 82, KW_BRIDGE_NUMBER = 83, KW_LLC_SAP_TYPES = 84, KW_READ = 85, KW_RO = 86, KW_CONF = 87,
    KW_CONFIG = 88, KW_CLEAR = 89, KW_CLEAR_STATS = 90, KW_DIALIN = 91, KW_DIALOUT = 92,
    KW_ACCEPT_CLIENT_ADDR = 93, KW_TR_IP = 94, KW_INIT_STRING = 95, KW_LL_ORIGINATE = 96, KW_LL_ANSWER = 97,
    KW_DIAL_PREFIX = 98, KW_APPLETALK = 99, KW_END_NODE = 100, KW_NBP_FILTERING = 101, KW_HOME_ZONE = 102,
    KW_ZONE_FILTERING = 103, KW_LANTOLAN_KEY = 104, KW_ARAV1 = 106, KW_ETALK2 = 107, KW_NET = 108,
    KW_DEFAULT_ZONE = 109, KW_ZONE = 110, KW_LANTOLAN = 112, KW_MACIP_SECTION = 113, KW_DIALIN_AT = 114,
    KW_END_NODE_FWD = 115, KW_LANTOLAN_AT = 116, KW_ZORLP = 117, KW_ZORLP_PASSWORD = 118, KW_DIALOUT_AT = 119,
    KW_PASSWORD = 120, KW_ORIGINATE = 121, KW_ANSWER = 122, KW_ALIASES = 123, KW_SERIAL_ANY = 124,
    KW_SERIAL_ANY_AT = 125, KW_SERIAL_ANY_IP = 126, KW_SERIAL_ANY_IPX = 127, KW_NETBEUI = 128, KW_SECURID = 129,
    KW_DES = 130, KW_MASTER_ADDR = 131, KW_MASTER_PORT = 132,
};

// Value forms.
enum : u8 {
    F_FLAG,     // written "1"/"0", read as a boolean
    F_DECFLAG,  // written as the field's decimal value, read as a boolean
    F_DEC,      // signed decimal both ways
    F_UDEC,     // unsigned decimal ("%hu"), read as a decimal
    F_DEC_N16,  // written as a decimal, read in the 16-bit form ("0x" hexadecimal or decimal)
    F_DEC8,     // an 8-bit field as a decimal
    F_HEX32,    // "0x%08lX", read in the 32-bit form
    F_RING,     // "0x%X", empty for 0; read in the 16-bit form
    F_IPV4,     // dotted decimal, empty for 0.0.0.0
    F_TEXT,     // a text of at most aux characters, through the value quoting
    F_WORD,     // one of the words of table aux
    F_USAGE,    // bit aux of a usage byte, written "1"/"0"
    F_HOOK,     // the named hook aux
};

// Flags of a row.
enum : u8 {
    K_300 = 1,      // kind 300 only; in kind 200 the key is unknown
    K_CASE = 2,     // a delta compares the text with regard to letter case
    K_NONEMPTY = 4, // an empty value leaves the field as it was
};

// Word tables.
enum : u8 { W_FLOW, W_RATE, W_HOSTTYPE, W_ACCESS };

// Hooks.
enum : u8 { H_DEFAULTTYPE, H_LLCSAP, H_NETBEUI, H_TRAPADDR, H_NETRANGE, H_ZONE, H_ATPASSWORD };

// Longest text field a row carries (sysName and the others: 255 characters).
constexpr u32 TEXT_FIELD_MAX = 255;

struct Row {
    u16 kw;      // the key
    u8 form;
    u8 aux;      // text: characters read; word: table; usage: bit; hook: which
    u16 off;     // offset of the field in its block
    u16 size;    // bytes of the field
    u8 flags;
    u16 bit;     // serial sections: the key's bit in the port key mask
    u16 cmp;     // texts: characters compared by a delta (0: the whole field)
};

struct Section {
    const Row* rows;
    u8 count;
    const u8* wholeOrder; // row order of a whole write (null: table order)
    const u8* deltaOrder; // row order of a delta write (null: table order)
};

enum : u8 { G_ALL, G_300, G_300_ETHERNET };

struct Family {
    u16 id;             // section id of the wildcard header
    u16 wildcardKw;     // "[Serial*]" ...
    const char* suffix; // "]", ":IP]", ":IPX]", ":AT]"
    const Row* rows;    // in port-section order
    u8 count;
    const u8* wildcardOrder;
    u8 usageIndex;      // 0 IP, 1 IPX, 2 AppleTalk
    u8 group;
};

struct HeaderId {
    u16 kw;      // CFG_KEYWORDS index, or 0 for a list keyword
    u16 listKw;  // CfgListKeyword index when kw is 0
    u16 id;
    u8 group;
};

extern const Section kSystemSection, kTcpIpSection, kNetwareSection, kFrameSection, kDialInIpxSection,
    kSecuritySection, kSnmpSection, kLogSection, kLanIpSection, kSourceRouteSection, kBridgeSection,
    kDialInSection, kDialOutSection, kLanToLanSection, kNetBeuiSection, kSecurIdSection, kAppleTalkSection,
    kEtalk2Section, kMacIpSection, kDialInAtSection, kLanToLanAtSection, kDialOutAtSection, kShellSection;
extern const Family kFamilies[4]; // port settings, IP, IPX, AppleTalk
extern const HeaderId kHeaders[];
extern const std::size_t kHeaderCount;

// The section of record fields that an id reads into (null for the special ones).
const Section* RecordSection(u16 id);

// The AppleTalk passwords. CfgFormatAtPassword: the plain field (width bytes) as the
// scrambled text with a fresh seed: 0, or 0x8035 when it cannot be given in that form.
// CfgReadAtPassword: the scrambled text back into the plain field (at most width - 1
// characters): false, with the field untouched, when the text does not decode.
u32 CfgFormatAtPassword(const char* plain, u16 width, char* text, std::size_t capacity);
bool CfgReadAtPassword(const TEXT_TRANSFER& tx, char* field, u16 width, const char* value);

} // namespace cfgdoc

// Range-for over the header table.
namespace cfgdoc {
struct HeaderRange {
    const HeaderId* begin() const { return kHeaders; }
    const HeaderId* end() const { return kHeaders + kHeaderCount; }
};
} // namespace cfgdoc
