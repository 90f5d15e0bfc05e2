// The key tables of the configuration document sections, the serial families and the
// section header ids.
#include "msglib/docs/cfgdoctables.h"

namespace cfgdoc {

// Describes the configuration document as data: a row ties a keyword to a value form and to the
// offset and size of a record field, so reading and writing can share one description. Rows are
// grouped into sections, or into serial families for the per-port blocks, and kHeaders ties header
// lines to section ids. RecordSection then leads from an id to its rows. REC, PORT and FRAME each
// fill two columns of a row, offset then size, relative to the record, a port block or an IPX
// frame block, so a table must be used with the matching base address.
#define REC(f) static_cast<u16>(offsetof(CFG_RECORD, f)), static_cast<u16>(sizeof(CFG_RECORD::f))
#define PORT(f) static_cast<u16>(offsetof(CFG_PORT_BLOCK, f)), static_cast<u16>(sizeof(CFG_PORT_BLOCK::f))
#define FRAME(f) static_cast<u16>(offsetof(CFG_IPX_FRAME, f)), static_cast<u16>(sizeof(CFG_IPX_FRAME::f))
// Row counts are cut to a u8, so a table may hold at most 255 rows.
#define N(a) static_cast<u8>(sizeof(a) / sizeof(a)[0])

namespace {

// [System]: whole writes RemoteBoot, Name, GMTOffset; delta writes Name first.
const Row kSystemRows[] = {
    {KW_NAME, F_TEXT, 47, REC(systemName), K_CASE | K_NONEMPTY, 0, 0},
    {KW_REMOTE_BOOT, F_DECFLAG, 0, REC(remoteBoot), 0, 0, 0},
    {KW_GMT_OFFSET, F_DEC, 0, REC(gmtOffset), 0, 0, 0},
};
// Entries are positions in kSystemRows. Section stores no separate length for an order, so this
// needs one entry per row and must be renumbered when rows move.
const u8 kSystemWholeOrder[] = {1, 0, 2};

// F_FLAG and F_DECFLAG both read as booleans but write differently: a stored 2 goes out as "1"
// under F_FLAG and as "2" under F_DECFLAG.
const Row kTcpIpRows[] = {
    {KW_ENABLED, F_FLAG, 0, REC(tcpIpEnabled), 0, 0, 0},
    {KW_DEFAULT_ROUTE, F_IPV4, 0, REC(defaultRoute), 0, 0, 0},
    {KW_DNS, F_IPV4, 0, REC(domainNameServer), 0, 0, 0},
    {KW_TIME_SERVER, F_IPV4, 0, REC(timeServer), 0, 0, 0},
    {KW_NO_UDP_CHECKSUMS, F_DECFLAG, 0, REC(noUdpChecksums), 0, 0, 0},
    {KW_ZERO_FILL, F_FLAG, 0, REC(zeroFillBroadcast), 0, 0, 0},
    {KW_ACCEPT_CLIENT_ADDR, F_FLAG, 0, REC(acceptClientAddr), 0, 0, 0},
};

const Row kNetwareRows[] = {
    {KW_ENABLED, F_DECFLAG, 0, REC(netWareEnabled), 0, 0, 0},
    {KW_AUTOSENSE, F_DECFLAG, 0, REC(ipxAutosense), 0, 0, 0},
};

// One frame block; the same rows for 802.3, Ethernet II, SNAP and 802.2.
const Row kFrameRows[] = {
    {KW_ENABLED, F_FLAG, 0, FRAME(enabled), 0, 0, 0},
    {KW_NETWORK, F_HEX32, 0, FRAME(network), 0, 0, 0},
    {KW_LOCKED, F_DECFLAG, 0, FRAME(locked), 0, 0, 0},
};

// Unlike the frame rows, Locked is F_DEC8 here, so it is carried as a number and not reduced to a
// boolean.
const Row kDialInIpxRows[] = {
    {KW_NETWORK, F_HEX32, 0, REC(dialInIpxNetwork), 0, 0, 0},
    {KW_LOCKED, F_DEC8, 0, REC(dialInIpxLocked), 0, 0, 0},
    {KW_NB_FORWARD, F_DECFLAG, 0, REC(netBiosForwarding), 0, 0, 0},
};

// The server name lacks K_CASE, so a change of letter case alone is no difference for a delta. The
// password has K_CASE, and its two 92s are separate limits: characters read and characters
// compared.
const Row kSecurityRows[] = {
    {KW_DEFAULT_BINDERY_SERVER, F_TEXT, 47, REC(defaultBinderyServer), 0, 0, 0},
    {KW_DEFAULT_TYPE, F_HOOK, H_DEFAULTTYPE, REC(defaultTypeText), 0, 0, 0},
    {KW_ADMIN_PASS, F_TEXT, 92, REC(adminPassword), K_CASE, 0, 92},
};

// Community entries have no row here; ReadCommunity takes them. The 255 limits equal
// TEXT_FIELD_MAX, which must grow with any longer text row.
const Row kSnmpRows[] = {
    {KW_SYS_NAME, F_TEXT, 255, REC(sysName), K_CASE, 0, 0},
    {KW_SYS_LOCATION, F_TEXT, 255, REC(sysLocation), K_CASE, 0, 0},
    {KW_SYS_CONTACT, F_TEXT, 255, REC(sysContact), K_CASE, 0, 0},
    {KW_TRAP_HOST_TYPE, F_WORD, W_HOSTTYPE, REC(trapHostType), 0, 0, 0},
    {KW_TRAP_HOST_ADDR, F_HOOK, H_TRAPADDR, REC(trapHostAddress), 0, 0, 0},
    {KW_TRUSTED_HOST_TYPE, F_WORD, W_HOSTTYPE, REC(trustedHostType), 0, 0, 0},
    {KW_TRUSTED_HOST_ADDR, F_IPV4, 0, REC(trustedHostAddress), 0, 0, 0},
};

const Row kLogRows[] = {
    {KW_INTERNAL_PRIO, F_DEC, 0, REC(internalPriority), 0, 0, 0},
    {KW_EXTERNAL_PRIO, F_DEC, 0, REC(externalPriority), 0, 0, 0},
};

const Row kLanIpRows[] = {
    {KW_ADDRESS, F_IPV4, 0, REC(lanAddress), 0, 0, 0},
    {KW_NET_MASK, F_IPV4, 0, REC(lanNetMask), 0, 0, 0},
    {KW_BROADCAST, F_IPV4, 0, REC(lanBroadcast), 0, 0, 0},
};

const Row kSourceRouteRows[] = {
    {KW_ENABLED, F_FLAG, 0, REC(sourceRouting), 0, 0, 0},
};

// Ring numbers are written in hexadecimal and the bridge number in decimal: ring 291 becomes
// "0x123", while ring 0 becomes an empty value.
const Row kBridgeRows[] = {
    {KW_ENABLED, F_FLAG, 0, REC(bridgeEnabled), 0, 0, 0},
    {KW_EXTERNAL_RING, F_RING, 0, REC(externalRing), 0, 0, 0},
    {KW_INTERNAL_RING, F_RING, 0, REC(internalRing), 0, 0, 0},
    {KW_BRIDGE_NUMBER, F_DEC, 0, REC(bridgeNumber), 0, 0, 0},
    {KW_LLC_SAP_TYPES, F_HOOK, H_LLCSAP, REC(otherBridging), 0, 0, 0},
};

// Keywords such as KW_ENABLED and KW_TIMEOUT recur in many tables, so a key has a meaning only
// together with its section.
const Row kDialInRows[] = {
    {KW_ENABLED, F_FLAG, 0, REC(dialInEnabled), 0, 0, 0},
    {KW_TIMEOUT, F_DEC, 0, REC(dialInTimeout), 0, 0, 0},
};
const Row kDialOutRows[] = {
    {KW_ENABLED, F_FLAG, 0, REC(dialOutEnabled), 0, 0, 0},
    {KW_TIMEOUT, F_DEC, 0, REC(dialOutTimeout), 0, 0, 0},
};

// The timeout accepts hexadecimal but is written in decimal: "0x1E" is read as 30 and goes out as
// "30".
const Row kLanToLanRows[] = {
    {KW_ORIGINATE, F_DECFLAG, 0, REC(lanToLanOriginate), 0, 0, 0},
    {KW_ANSWER, F_DECFLAG, 0, REC(lanToLanAnswer), 0, 0, 0},
    {KW_TIMEOUT, F_DEC_N16, 0, REC(lanToLanTimeout), 0, 0, 0},
};

const Row kNetBeuiRows[] = {
    {KW_ENABLED, F_HOOK, H_NETBEUI, REC(netBeuiBridging), 0, 0, 0},
};

// The port is unsigned so that the upper half of the 16-bit range survives: 40000 is written as
// such and not as -25536.
const Row kSecurIdRows[] = {
    {KW_ENABLED, F_FLAG, 0, REC(securIdEnabled), 0, 0, 0},
    {KW_DES, F_FLAG, 0, REC(securIdDes), 0, 0, 0},
    {KW_MASTER_ADDR, F_IPV4, 0, REC(securIdMasterAddr), 0, 0, 0},
    {KW_MASTER_PORT, F_UDEC, 0, REC(securIdMasterPort), 0, 0, 0},
};

const Row kAppleTalkRows[] = {
    {KW_ENABLED, F_FLAG, 0, REC(appleTalkEnabled), 0, 0, 0},
    {KW_END_NODE, F_FLAG, 0, REC(endNode), 0, 0, 0},
    {KW_NBP_FILTERING, F_FLAG, 0, REC(nbpFiltering), 0, 0, 0},
    {KW_HOME_ZONE, F_TEXT, 32, REC(homeZone), K_CASE, 0, 0},
    {KW_ZONE_FILTERING, F_FLAG, 0, REC(zoneFiltering), 0, 0, 0},
};

// Two rows point at defaultZone, one as plain text and one through a hook, so rows and fields are
// not one to one. The network row names only the start of the range; its hook has to handle the
// rest.
const Row kEtalk2Rows[] = {
    {KW_NET, F_HOOK, H_NETRANGE, REC(netRangeStart), 0, 0, 0},
    {KW_DEFAULT_ZONE, F_TEXT, 32, REC(defaultZone), K_CASE, 0, 0},
    {KW_LOCKED, F_FLAG, 0, REC(netLocked), 0, 0, 0},
    {KW_ZONE, F_HOOK, H_ZONE, REC(defaultZone), 0, 0, 0},
};

const Row kMacIpRows[] = {
    {KW_ENABLED, F_FLAG, 0, REC(macIpEnabled), 0, 0, 0},
    {KW_ZONE, F_TEXT, 32, REC(macIpZone), K_CASE, 0, 0},
};

// KW_NET is a single unsigned number here, not the range that the hook in kEtalk2Rows handles.
const Row kDialInAtRows[] = {
    {KW_END_NODE_FWD, F_FLAG, 0, REC(dialInEndNodeFwd), 0, 0, 0},
    {KW_NET, F_UDEC, 0, REC(dialInAtNetwork), 0, 0, 0},
    {KW_ZONE, F_TEXT, 32, REC(dialInAtZone), K_CASE, 0, 0},
    {KW_LOCKED, F_FLAG, 0, REC(dialInAtLocked), 0, 0, 0},
};

// The record holds the password plain and the document holds it scrambled with a fresh seed, so
// equal passwords can give different texts. As aux selects the hook, the length limit comes from
// the size column: at most size - 1 characters are read.
const Row kLanToLanAtRows[] = {
    {KW_ZORLP, F_FLAG, 0, REC(zorlp), 0, 0, 0},
    {KW_ZORLP_PASSWORD, F_HOOK, H_ATPASSWORD, REC(zorlpPassword), K_CASE, 0, 0},
};

const Row kDialOutAtRows[] = {
    {KW_PASSWORD, F_HOOK, H_ATPASSWORD, REC(dialOutAtPassword), K_CASE, 0, 0},
};

// Serial families, rows in port-section order.
const Row kSerialRows[] = {
    {KW_NAME, F_TEXT, 47, PORT(name), K_CASE, 0x0002, 0},
    {KW_ENABLED, F_FLAG, 0, PORT(enabled), 0, 0x0004, 0},
    {KW_MODEM_NAME, F_TEXT, 63, PORT(modemName), 0, 0x0008, 0},
    {KW_ANSWER_INIT, F_TEXT, 63, PORT(answerInit), 0, 0x0010, 0},
    {KW_FLOW, F_WORD, W_FLOW, PORT(flow), 0, 0x0020, 0},
    {KW_RATE, F_WORD, W_RATE, PORT(rate), 0, 0x0040, 0},
    {KW_INIT_STRING, F_TEXT, 63, PORT(initString), K_300, 0x0100, 0},
    {KW_LL_ORIGINATE, F_FLAG, 0, PORT(lanToLanOriginate), K_300, 0x0200, 0},
    {KW_LL_ANSWER, F_FLAG, 0, PORT(lanToLanAnswer), K_300, 0x0400, 0},
    {KW_DIAL_PREFIX, F_TEXT, 63, PORT(dialPrefix), K_300, 0x1000, 0},
};
// Puts Enabled before Name in the wildcard section, while port sections keep table order. A row
// added to kSerialRows needs its position added here too.
const u8 kSerialWildcardOrder[] = {1, 0, 2, 3, 4, 5, 6, 7, 8, 9};

// Three keys share one usage byte, and aux is a mask, not a bit number: a byte of 5 means dial-in
// 1, dial-out 0, LAN-to-LAN 1. These rows have no bit in the port key mask; the reader state has
// usageSet beside it.
#define USAGE_ROWS(field, flags)                                                                                     \
    {KW_DIAL_IN, F_USAGE, 1, PORT(field), flags, 0, 0}, {KW_DIAL_OUT, F_USAGE, 2, PORT(field), flags, 0, 0},          \
        {KW_LANTOLAN_KEY, F_USAGE, 4, PORT(field), flags, 0, 0}

// The usage rows need K_300 because this family's header is also valid in kind 200, where only the
// remote address is known. Bit 0x0080 is left free in kSerialRows, since all families share one
// key mask per port.
const Row kSerialIpRows[] = {
    {KW_REMOTE_ADDRESS, F_IPV4, 0, PORT(remoteAddress), 0, 0x0080, 0},
    USAGE_ROWS(ipUsage, K_300),
};
// No K_300 is needed, as the family's group already limits the whole section to kind 300.
const Row kSerialIpxRows[] = {
    USAGE_ROWS(ipxUsage, 0),
};
// Bit 0x0800 fills the other gap in kSerialRows; a new key in any serial table needs a bit unused
// in all of them.
const Row kSerialAtRows[] = {
    USAGE_ROWS(atUsage, 0),
    {KW_ARAV1, F_FLAG, 0, PORT(araV1), 0, 0x0800, 0},
};

} // namespace

// The only section with its own whole-write order; the null delta order means table order, which
// puts Name first. The extern declarations in the header give these constants external linkage,
// which a namespace-scope const would otherwise lack.
const Section kSystemSection{kSystemRows, N(kSystemRows), kSystemWholeOrder, nullptr};
const Section kTcpIpSection{kTcpIpRows, N(kTcpIpRows), nullptr, nullptr};
const Section kNetwareSection{kNetwareRows, N(kNetwareRows), nullptr, nullptr};
// Its offsets count from a CFG_IPX_FRAME, so the caller must pass the chosen frame block as base,
// never the record.
const Section kFrameSection{kFrameRows, N(kFrameRows), nullptr, nullptr};
const Section kDialInIpxSection{kDialInIpxRows, N(kDialInIpxRows), nullptr, nullptr};
const Section kSecuritySection{kSecurityRows, N(kSecurityRows), nullptr, nullptr};
const Section kSnmpSection{kSnmpRows, N(kSnmpRows), nullptr, nullptr};
const Section kLogSection{kLogRows, N(kLogRows), nullptr, nullptr};
const Section kLanIpSection{kLanIpRows, N(kLanIpRows), nullptr, nullptr};
const Section kSourceRouteSection{kSourceRouteRows, N(kSourceRouteRows), nullptr, nullptr};
const Section kBridgeSection{kBridgeRows, N(kBridgeRows), nullptr, nullptr};
const Section kDialInSection{kDialInRows, N(kDialInRows), nullptr, nullptr};
const Section kDialOutSection{kDialOutRows, N(kDialOutRows), nullptr, nullptr};
const Section kLanToLanSection{kLanToLanRows, N(kLanToLanRows), nullptr, nullptr};
const Section kNetBeuiSection{kNetBeuiRows, N(kNetBeuiRows), nullptr, nullptr};
const Section kSecurIdSection{kSecurIdRows, N(kSecurIdRows), nullptr, nullptr};
const Section kAppleTalkSection{kAppleTalkRows, N(kAppleTalkRows), nullptr, nullptr};
const Section kEtalk2Section{kEtalk2Rows, N(kEtalk2Rows), nullptr, nullptr};
const Section kMacIpSection{kMacIpRows, N(kMacIpRows), nullptr, nullptr};
const Section kDialInAtSection{kDialInAtRows, N(kDialInAtRows), nullptr, nullptr};
const Section kLanToLanAtSection{kLanToLanAtRows, N(kLanToLanAtRows), nullptr, nullptr};
const Section kDialOutAtSection{kDialOutAtRows, N(kDialOutAtRows), nullptr, nullptr};
// Has no rows, so no key matches, yet it is a real section: RecordSection returns it instead of
// null for the shell id.
const Section kShellSection{nullptr, 0, nullptr, nullptr};

// A port's section id is the family id plus the port number, so port 3 of the IPX family is 3003.
// The usage index of the first family is a mere filler, as kSerialRows has no usage rows.
const Family kFamilies[4] = {
    {CFG_SEC_SERIAL, KW_SERIAL_ANY, "]", kSerialRows, N(kSerialRows), kSerialWildcardOrder, 0, G_ALL},
    {CFG_SEC_SERIAL_IP, KW_SERIAL_ANY_IP, ":IP]", kSerialIpRows, N(kSerialIpRows), nullptr, 0, G_ALL},
    {CFG_SEC_SERIAL_IPX, KW_SERIAL_ANY_IPX, ":IPX]", kSerialIpxRows, N(kSerialIpxRows), nullptr, 1, G_300},
    {CFG_SEC_SERIAL_AT, KW_SERIAL_ANY_AT, ":AT]", kSerialAtRows, N(kSerialAtRows), nullptr, 2, G_300_ETHERNET},
};

// A zero kw sends the lookup to listKw, so keyword index 0 cannot name a header here. Serial
// headers are described by kFamilies instead. Token-Ring headers are in G_ALL because an IPX one
// must be recognised before it can set the Token-Ring flag.
const HeaderId kHeaders[] = {
    {KW_SYSTEM, 0, CFG_SEC_SYSTEM, G_ALL},
    {KW_TCPIP, 0, CFG_SEC_TCPIP, G_ALL},
    {KW_NETWARE, 0, CFG_SEC_NETWARE, G_ALL},
    {KW_SHELL, 0, CFG_SEC_SHELL, G_ALL},
    {KW_LOG, 0, CFG_SEC_LOG, G_ALL},
    {KW_SNMP, 0, CFG_SEC_SNMP, G_ALL},
    {KW_SECURITY, 0, CFG_SEC_SECURITY, G_ALL},
    {KW_ETHERNET_IP, 0, CFG_SEC_ETHERNET_IP, G_ALL},
    {KW_TR_IP, 0, CFG_SEC_TR_IP, G_ALL},
    {KW_ETH_IPX_8023, 0, CFG_SEC_IPX_8023, G_ALL},
    {KW_ETH_IPX_ETHERII, 0, CFG_SEC_IPX_ETHERII, G_ALL},
    {KW_ETH_IPX_SNAP, 0, CFG_SEC_IPX_SNAP, G_ALL},
    {KW_ETH_IPX_8022, 0, CFG_SEC_IPX_8022, G_ALL},
    {KW_DIALIN_IPX, 0, CFG_SEC_DIALIN_IPX, G_ALL},
    {KW_TR_IPX_SNAP, 0, CFG_SEC_TR_IPX_SNAP, G_ALL},
    {KW_TR_IPX_8022, 0, CFG_SEC_TR_IPX_8022, G_ALL},
    {KW_TR_SR, 0, CFG_SEC_TR_SR, G_ALL},
    {KW_BRIDGE, 0, CFG_SEC_BRIDGE, G_ALL},
    {KW_DIALIN, 0, CFG_SEC_DIALIN, G_ALL},
    {KW_DIALOUT, 0, CFG_SEC_DIALOUT, G_ALL},
    {KW_NETBEUI, 0, CFG_SEC_NETBEUI, G_300},
    {KW_SECURID, 0, CFG_SEC_SECURID, G_300},
    {KW_LANTOLAN, 0, CFG_SEC_LANTOLAN, G_300},
    {KW_APPLETALK, 0, CFG_SEC_APPLETALK, G_300_ETHERNET},
    {KW_MACIP_SECTION, 0, CFG_SEC_MACIP, G_300_ETHERNET},
    {KW_ALIASES, 0, CFG_SEC_ALIASES, G_300_ETHERNET},
    {0, LIST_KW_NBP_FILTERS, CFG_SEC_NBP_FILTERS, G_300_ETHERNET},
    {0, LIST_KW_ZONE_NAMES, CFG_SEC_ZONE_NAMES, G_300_ETHERNET},
    {0, LIST_KW_ZONE_FILTERS, CFG_SEC_ZONE_FILTERS, G_300_ETHERNET},
    {KW_ETALK2, 0, CFG_SEC_ETALK2, G_300_ETHERNET},
    {KW_DIALIN_AT, 0, CFG_SEC_DIALIN_AT, G_300_ETHERNET},
    {KW_LANTOLAN_AT, 0, CFG_SEC_LANTOLAN_AT, G_300_ETHERNET},
    {KW_DIALOUT_AT, 0, CFG_SEC_DIALOUT_AT, G_300_ETHERNET},
};
// Other sources see kHeaders without its bound, so they need this count to find the end, as
// HeaderRange does.
const std::size_t kHeaderCount = sizeof kHeaders / sizeof kHeaders[0];

// Null does not mean an unknown id. It also covers the IPX frame and serial ids, whose rows are
// relative to other blocks, the alias and list sections, and SNMP and the two LAN IP ids, although
// kSnmpSection and kLanIpSection do use record offsets. Callers must handle those ids themselves
// before using the result.
const Section* RecordSection(u16 id)
{
    switch (id) {
    case CFG_SEC_SYSTEM: return &kSystemSection;
    case CFG_SEC_TCPIP: return &kTcpIpSection;
    case CFG_SEC_NETWARE: return &kNetwareSection;
    case CFG_SEC_SHELL: return &kShellSection;
    case CFG_SEC_LOG: return &kLogSection;
    case CFG_SEC_SECURITY: return &kSecuritySection;
    case CFG_SEC_DIALIN: return &kDialInSection;
    case CFG_SEC_DIALOUT: return &kDialOutSection;
    case CFG_SEC_APPLETALK: return &kAppleTalkSection;
    case CFG_SEC_LANTOLAN: return &kLanToLanSection;
    case CFG_SEC_MACIP: return &kMacIpSection;
    case CFG_SEC_NETBEUI: return &kNetBeuiSection;
    case CFG_SEC_SECURID: return &kSecurIdSection;
    case CFG_SEC_DIALIN_IPX: return &kDialInIpxSection;
    case CFG_SEC_TR_SR: return &kSourceRouteSection;
    case CFG_SEC_BRIDGE: return &kBridgeSection;
    case CFG_SEC_ETALK2: return &kEtalk2Section;
    case CFG_SEC_DIALIN_AT: return &kDialInAtSection;
    case CFG_SEC_LANTOLAN_AT: return &kLanToLanAtSection;
    case CFG_SEC_DIALOUT_AT: return &kDialOutAtSection;
    default: return nullptr;
    }
}

} // namespace cfgdoc
