// The configuration record of second-generation and PLUS routers: 6,521 packed bytes that
// the configuration text document is read into and written from, and that the console's
// configuration pages edit.
//
// All fields are in host byte order (little-endian words) unless a field says otherwise;
// texts are NUL-terminated within their width; a flag is a 16-bit word, non-zero = set.
// Because 16-bit fields stand at odd offsets, code reads and writes them through the
// CfgGet16 / CfgPut16 helpers below (or by value), never through a pointer to the member.
#pragma once
#include <cstddef>
#include <cstring>

#include "msglib/mltypes.h"

#pragma pack(push, 1)

// One community row of a kind-200 document.
struct CFG_COMMUNITY_ROW {
    char name[72];  // at most 71 characters
    u8 access;      // 0 none, 1 read-only, 2 clear-statistics, 3 configure
};

// One serial port block; block 0 holds the values of the "*" sections.
struct CFG_PORT_BLOCK {
    u8 portNumber;          // 0 to 8; the console numbers the blocks
    char name[256];         // the reader keeps at most 47 characters
    u16 enabled;
    char modemName[64];
    char answerInit[64];
    u8 flow;                // 0 None, 1 SW, 2 HW, 3 Both
    u8 rate;                // 0 = 2400 ... 6 = 115200
    u8 remoteAddress[4];    // IPv4, network order
    char initString[64];
    u16 lanToLanOriginate;
    u16 lanToLanAnswer;
    u8 ipUsage;             // bit 0 dial-in, bit 1 dial-out, bit 2 LAN-to-LAN
    u8 ipxUsage;
    u8 atUsage;
    u16 araV1;
    char dialPrefix[64];
    u8 consoleBytes[6];     // not carried by the document
};

// One IPX frame block: 802.3, Ethernet II, SNAP, 802.2.
struct CFG_IPX_FRAME {
    u16 enabled;
    u32 network;            // host order
    u16 locked;
};

struct CFG_RECORD {
    u16 documentKind;               // 200 or 300: the kind last read into the record
    char systemName[48];
    u16 tcpIpEnabled;
    u16 netWareEnabled;
    u16 dialInEnabled;
    u16 dialInTimeout;
    u16 dialOutEnabled;
    u16 dialOutTimeout;
    u16 remoteBoot;
    u16 internalPriority;
    u16 externalPriority;
    i16 gmtOffset;
    u8 lanAddress[4];               // IPv4 fields: network order
    u8 lanNetMask[4];
    u8 lanBroadcast[4];
    u8 defaultRoute[4];
    u8 domainNameServer[4];
    u8 timeServer[4];
    u16 noUdpChecksums;
    u16 zeroFillBroadcast;
    u16 consoleWordA;
    u16 consoleWordB;
    u16 netBiosForwarding;
    u16 consoleWordC;
    u32 dialInIpxNetwork;           // host order
    u8 dialInIpxLocked;
    u16 binderyDefault;
    char defaultBinderyServer[48];
    char sysName[256];
    char sysLocation[256];
    char sysContact[256];
    u8 trapHostType;                // 0 none, 1 IP, 2 IPX
    u8 trapHostAddress[12];         // IP: 4 bytes; IPX: network, node, socket, network order
    u8 trustedHostType;
    u8 trustedHostAddress[4];
    CFG_COMMUNITY_ROW community[5];
    u16 portCount;
    CFG_PORT_BLOCK port[9];
    u16 consoleWordD;
    u16 ipxAutosense;
    CFG_IPX_FRAME ipxFrame[4];
    u16 consoleWordE;
    u16 consoleWordF;
    char adminPassword[96];         // the scrambled-text form, carried unchanged
    u16 acceptClientAddr;
    u16 sourceRouting;
    u16 bridgeEnabled;
    u16 externalRing;
    u16 internalRing;
    u16 bridgeNumber;
    u16 netBeuiBridging;
    u16 otherBridging;
    u16 tokenRing;                  // non-zero: the LAN is Token Ring
    // The retained-text slot. The text itself lives outside the packed bytes (CfgRecord
    // below); the slot holds no pointer, and the two words mirror the text's length and
    // capacity so that a holder of the bare bytes sees them.
    u32 keptText;
    u16 keptLength;
    u16 keptSize;
    u16 appleTalkEnabled;
    char homeZone[33];
    char defaultZone[33];
    u16 endNode;
    u16 netRangeStart;
    u16 netRangeEnd;
    u16 netLocked;
    u16 zoneFiltering;
    u16 nbpFiltering;
    u16 dialInAtNetwork;
    char dialInAtZone[33];
    u16 dialInEndNodeFwd;
    u16 dialInAtLocked;
    char dialOutAtPassword[8];      // plain text, at most 7 characters
    u16 zorlp;
    char zorlpPassword[8];          // plain text, at most 7 characters
    u16 macIpEnabled;
    char macIpZone[33];
    u16 lanToLanOriginate;
    u16 lanToLanAnswer;
    u16 lanToLanTimeout;
    char defaultTypeText[33];
    u16 securIdEnabled;
    u16 securIdDes;
    u8 securIdMasterAddr[4];
    u16 securIdMasterPort;
};

#pragma pack(pop)

static_assert(sizeof(CFG_COMMUNITY_ROW) == 73);
static_assert(sizeof(CFG_PORT_BLOCK) == 536);
static_assert(sizeof(CFG_IPX_FRAME) == 8);
static_assert(sizeof(CFG_RECORD) == 6521);

// The offsets the console's configuration document relies on.
static_assert(offsetof(CFG_RECORD, systemName) == 2);
static_assert(offsetof(CFG_RECORD, tcpIpEnabled) == 50);
static_assert(offsetof(CFG_RECORD, netWareEnabled) == 52);
static_assert(offsetof(CFG_RECORD, dialInEnabled) == 54);
static_assert(offsetof(CFG_RECORD, dialInTimeout) == 56);
static_assert(offsetof(CFG_RECORD, dialOutEnabled) == 58);
static_assert(offsetof(CFG_RECORD, dialOutTimeout) == 60);
static_assert(offsetof(CFG_RECORD, remoteBoot) == 62);
static_assert(offsetof(CFG_RECORD, internalPriority) == 64);
static_assert(offsetof(CFG_RECORD, externalPriority) == 66);
static_assert(offsetof(CFG_RECORD, gmtOffset) == 68);
static_assert(offsetof(CFG_RECORD, lanAddress) == 70);
static_assert(offsetof(CFG_RECORD, lanNetMask) == 74);
static_assert(offsetof(CFG_RECORD, lanBroadcast) == 78);
static_assert(offsetof(CFG_RECORD, defaultRoute) == 82);
static_assert(offsetof(CFG_RECORD, domainNameServer) == 86);
static_assert(offsetof(CFG_RECORD, timeServer) == 90);
static_assert(offsetof(CFG_RECORD, noUdpChecksums) == 94);
static_assert(offsetof(CFG_RECORD, zeroFillBroadcast) == 96);
static_assert(offsetof(CFG_RECORD, consoleWordA) == 98);
static_assert(offsetof(CFG_RECORD, netBiosForwarding) == 102);
static_assert(offsetof(CFG_RECORD, consoleWordC) == 104);
static_assert(offsetof(CFG_RECORD, dialInIpxNetwork) == 106);
static_assert(offsetof(CFG_RECORD, dialInIpxLocked) == 110);
static_assert(offsetof(CFG_RECORD, binderyDefault) == 111);
static_assert(offsetof(CFG_RECORD, defaultBinderyServer) == 113);
static_assert(offsetof(CFG_RECORD, sysName) == 161);
static_assert(offsetof(CFG_RECORD, sysLocation) == 417);
static_assert(offsetof(CFG_RECORD, sysContact) == 673);
static_assert(offsetof(CFG_RECORD, trapHostType) == 929);
static_assert(offsetof(CFG_RECORD, trapHostAddress) == 930);
static_assert(offsetof(CFG_RECORD, trustedHostType) == 942);
static_assert(offsetof(CFG_RECORD, trustedHostAddress) == 943);
static_assert(offsetof(CFG_RECORD, community) == 947);
static_assert(offsetof(CFG_RECORD, portCount) == 1312);
static_assert(offsetof(CFG_RECORD, port) == 1314);
static_assert(offsetof(CFG_RECORD, consoleWordD) == 6138);
static_assert(offsetof(CFG_RECORD, ipxAutosense) == 6140);
static_assert(offsetof(CFG_RECORD, ipxFrame) == 6142);
static_assert(offsetof(CFG_RECORD, consoleWordE) == 6174);
static_assert(offsetof(CFG_RECORD, consoleWordF) == 6176);
static_assert(offsetof(CFG_RECORD, adminPassword) == 6178);
static_assert(offsetof(CFG_RECORD, acceptClientAddr) == 6274);
static_assert(offsetof(CFG_RECORD, sourceRouting) == 6276);
static_assert(offsetof(CFG_RECORD, bridgeEnabled) == 6278);
static_assert(offsetof(CFG_RECORD, externalRing) == 6280);
static_assert(offsetof(CFG_RECORD, internalRing) == 6282);
static_assert(offsetof(CFG_RECORD, bridgeNumber) == 6284);
static_assert(offsetof(CFG_RECORD, netBeuiBridging) == 6286);
static_assert(offsetof(CFG_RECORD, otherBridging) == 6288);
static_assert(offsetof(CFG_RECORD, tokenRing) == 6290);
static_assert(offsetof(CFG_RECORD, keptText) == 6292);
static_assert(offsetof(CFG_RECORD, keptLength) == 6296);
static_assert(offsetof(CFG_RECORD, keptSize) == 6298);
static_assert(offsetof(CFG_PORT_BLOCK, name) == 1);
static_assert(offsetof(CFG_PORT_BLOCK, enabled) == 257);
static_assert(offsetof(CFG_PORT_BLOCK, modemName) == 259);
static_assert(offsetof(CFG_PORT_BLOCK, answerInit) == 323);
static_assert(offsetof(CFG_PORT_BLOCK, flow) == 387);
static_assert(offsetof(CFG_PORT_BLOCK, rate) == 388);
static_assert(offsetof(CFG_PORT_BLOCK, remoteAddress) == 389);

constexpr u16 CFG_RECORD_SIZE = sizeof(CFG_RECORD);
constexpr unsigned CFG_PORT_BLOCKS = 9;
constexpr unsigned CFG_COMMUNITY_ROWS = 5;
constexpr unsigned CFG_IPX_FRAMES = 4;
enum : u16 { CFG_FRAME_8023 = 0, CFG_FRAME_ETHERII = 1, CFG_FRAME_SNAP = 2, CFG_FRAME_8022 = 3 };

// Unaligned access to the record's words.
inline u16 CfgGet16(const void* p)
{
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void CfgPut16(void* p, u16 v) { std::memcpy(p, &v, 2); }
inline u32 CfgGet32(const void* p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void CfgPut32(void* p, u32 v) { std::memcpy(p, &v, 4); }

// Copies text into a field of width bytes: at most width - 1 characters, the rest NUL.
void CfgSetText(char* field, std::size_t width, const char* text);

// The console's defaults of a new configuration: the record zero-filled, then the values
// a new second-generation document starts with (name, protocols, time-outs, thresholds,
// frame types, communities, port blocks, bridging). name null gives "K490".
void CfgFillDefaults(CFG_RECORD* record, const char* name, bool tokenRing);
