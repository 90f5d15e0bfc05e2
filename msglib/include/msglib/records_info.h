// Records of the port tables, the first-generation configuration image, the routing, address
// and zone tables and the Get Info table pages. Packed; integers in host order as the SNMP
// codec delivers them, addresses and node bytes as the device sent them unless a field says.
#pragma once
#include <cstddef>

#include "msglib/mltypes.h"

#pragma pack(push, 1)

// One port's settings and state; eight per device.
struct PortRecord {
    char portName[48];
    u32 state;              // 0 idle, 1 dialling out, 2 routing, 3 dialled in, 4 ARA, 5 disabled
    char userName[33];
    u32 functions;          // function flags of the device status block
    char modemName[64];
    char modemInit[64];
    u32 speed;              // bits per second
    u32 flowControl;
    u32 idleSeconds;
    u32 connectSeconds;
    u32 signals;            // 0x8 RTS, 0x10 DTR, 0x20 CTS, 0x40 DSR, 0x80 CD, 0x100-0x2000
    u8 modemKind;           // 1 no row filled it, 2 internal modem, 3 port-row atom
    u8 modemTableValue;
    char internalModemName[64];
    char modemText64[64];   // the modem table's sixth column
    char modemText20a[20];  // its fourth column
    char modemText20b[20];  // its fifth column
};

// Version bytes of the configuration image: major, minor, stage letter, revision.
struct ImageVersion {
    u8 major;
    u8 minor;
    u8 stage;
    u8 revision;
};

constexpr int PORT_RECORD_COUNT = 8;

// The first-generation router's whole configuration.
struct ConfigurationImage {
    char name[48];                 // E.2.2.1.2.0
    u32 setting2221111;            // E.2.2.2.1.1.1.1
    u32 setting2241;               // E.2.2.4.1.0
    u32 setting2231;               // E.2.2.3.1.0
    char passwordDigest[28];       // E.1.5.3.0; the set sends its first 16 bytes
    u32 setting2251;               // E.2.2.5.1.0
    ImageVersion imageVersion;     // E.1.3.2.1.0
    ImageVersion romVersion;       // E.1.3.2.2.0
    ImageVersion hardwareVersion;  // E.1.3.2.3.0
    u16 portRecordCount;           // rows read by the get, rows written by the set
    PortRecord ports[PORT_RECORD_COUNT];
    u32 protocolFlags;             // E.1.3.5.0
    u32 functionFlags;             // E.1.3.6.0
    u32 setting2213;               // E.2.2.1.3.0, TimeTicks
    u32 setting2214;               // E.2.2.1.4.0
    u32 setting154;                // E.1.5.4.0
    char text155[48];              // E.1.5.5.0
    u32 upTime;                    // E.1.3.7.0
    u32 freeMemory;                // E.1.3.3.2.0
    u32 totalMemory;               // E.1.3.3.1.0
    u32 setting471111;             // E.4.7.1.1.1.1, server type 0x01CD only
    u32 setting2221121;            // E.2.2.2.1.1.2.1, server type 0x01CD only
};

// One route of the maker's IPX route table (atom 21).
struct IpxRouteRecord {
    u32 network;
    u32 viaPort;
    u32 hops;
    u32 ticks;
    u8 viaNode[6];
    u32 routeType;          // 1 other, 2 invalid, 3 direct, 4 indirect
    u32 column7;
    u32 ageSeconds;
    u32 traffic;
};

// One ipRouteTable row (atom 23).
struct IpRouteRecord {
    u32 destination;        // host order
    u32 ifIndex;
    u32 nextHop;            // host order
    u32 routeType;
    u32 routeProto;
    u32 ageSeconds;
    u32 mask;               // the address bytes as received
    u32 metric1;
    u32 metric2;
    u32 metric3;
    u32 metric4;
    u32 metric5;
};

// The router's own addresses (atoms 24, 25).
struct AddressRecord {
    u8 ipxNode[6];          // E.4.6.6.3.0
    u32 ipxNetwork;         // E.4.6.6.2.0
    u8 ipxNodeAgain[6];
    u32 value4665;          // E.4.6.6.5.0
    u16 value4661;          // E.4.6.6.1.0, low 16 bits
    u32 ipAddress;          // first ipAddrTable row, host order
    u32 ipIfIndex;
    u32 ipNetMask;          // host order
    u32 ipBroadcast;
    u32 ipReasmMaxSize;
    u16 appleTalk;          // 1 once an AppleTalk port answered
    u8 appleTalkNode;
    u16 appleTalkNetwork;   // host order
    u16 value4215;          // E.4.2.15.0, low 16 bits
};

// One rtmpTable route joined with its atportTable port (atom 38).
struct AppleTalkRouteRecord {
    u16 extended;
    u16 rangeStart;
    u16 rangeEnd;
    u16 hops;
    u32 port;
    u16 routeType;
    u16 nextHopNetwork;
    u8 nextHopNode;
    u8 state;
    u16 portType;
    char portDescription[51];
};

// One zipTable zone (atom 39).
struct ZoneRecord {
    char zoneName[33];
    u16 netStart;
    u16 netEnd;
    u16 state;
};

// Get Info page 13 (atoms 45, 46).
struct ProtocolStateRecord {
    u16 protocolId;         // 2 IP, 3 IPX, 4 NetBEUI, 5 LLC, 6 AppleTalk
    u8 dialIn;
    u8 dialOut;
    u8 shell;
    u8 lanOriginate;
    u8 lanAnswer;
};

// Get Info page 14 (atoms 48, 49).
struct PortConfigRecord {
    u8 port;
    char portName[256];
    u8 state;
    char modemName[64];
    char modemInit[64];
    u32 speed;
    u8 flowControl;         // 2 software, 3 hardware
    u32 signals;
    u8 modemKind;           // 1 absent, 2 internal, 3 external
};

// Get Info page 15 (atoms 50, 51).
struct PortSessionRecord {
    u8 port;
    char userName[33];
    u32 connectSeconds;
    u32 limitSeconds;
    u32 idleSeconds;
    u32 activity;           // 2 dial-in, 3 shell, 4 dial-out, 6 LAN-to-LAN
    u32 protocols;
    u8 clientNode[6];
    u32 clientIpxNetwork;
    u8 clientIpxNode[6];
    u32 clientIp;           // host order
    u8 appleTalkNode;
    u16 appleTalkNetwork;   // host order
};

// Get Info page 16 (atom 52).
struct ModemStatusRecord {
    u8 port;
    u8 modemKind;
    u8 modemTableValue;
    char internalModemName[64];
    char modemText4[20];
    char modemText5[20];
    char modemText6[64];
    u8 speedCode;
    u8 errorCorrection;
    u8 compression;
    u8 column10;
    u8 column11;
};

// A row of E.4.6.3.3.1 (atom 30).
struct Ent463Record {
    u32 column2;            // low 16 bits
    u32 column3;
    u8 column4[6];
    u16 column5;
    char column6[48];
    u32 column7;
    u16 column8;
    u16 column8Below16;
};

// Atom 30's input in the result buffer.
struct Ent463Filter {
    u16 wanted;             // compared with column 2
    u16 onlyBelow16;        // non-zero: only rows whose column 8 is below 16
};

// A row of E.4.6.5.2.1 with E.4.6.6.2.1 (atom 53).
struct Ent465Record {
    char column2[33];
    u16 column3;
    u32 column4;            // E.4.6.6.2.1.4
    u8 column5[6];
    u16 column6;            // E.4.6.6.2.1.6
    u32 column7;
    u16 column8IsOne;       // E.4.6.6.2.1.8
    u16 column9IsOne;       // E.4.6.6.2.1.9
};

// E.1.14.1.1 columns 1, 17-24 (atom 54).
struct Ent11417Record {
    u32 values[9];
};

#pragma pack(pop)

static_assert(sizeof(PortRecord) == 407);
static_assert(offsetof(PortRecord, state) == 48 && offsetof(PortRecord, userName) == 52);
static_assert(offsetof(PortRecord, functions) == 85 && offsetof(PortRecord, modemName) == 89);
static_assert(offsetof(PortRecord, modemInit) == 153 && offsetof(PortRecord, speed) == 217);
static_assert(offsetof(PortRecord, flowControl) == 221 && offsetof(PortRecord, idleSeconds) == 225);
static_assert(offsetof(PortRecord, connectSeconds) == 229 && offsetof(PortRecord, signals) == 233);
static_assert(offsetof(PortRecord, modemKind) == 237 && offsetof(PortRecord, modemTableValue) == 238);
static_assert(offsetof(PortRecord, internalModemName) == 239 && offsetof(PortRecord, modemText64) == 303);
static_assert(offsetof(PortRecord, modemText20a) == 367 && offsetof(PortRecord, modemText20b) == 387);

static_assert(sizeof(ConfigurationImage) == 3450);
static_assert(offsetof(ConfigurationImage, setting2221111) == 48);
static_assert(offsetof(ConfigurationImage, setting2241) == 52);
static_assert(offsetof(ConfigurationImage, setting2231) == 56);
static_assert(offsetof(ConfigurationImage, passwordDigest) == 60);
static_assert(offsetof(ConfigurationImage, setting2251) == 88);
static_assert(offsetof(ConfigurationImage, imageVersion) == 92);
static_assert(offsetof(ConfigurationImage, romVersion) == 96);
static_assert(offsetof(ConfigurationImage, hardwareVersion) == 100);
static_assert(offsetof(ConfigurationImage, portRecordCount) == 104);
static_assert(offsetof(ConfigurationImage, ports) == 106);
static_assert(offsetof(ConfigurationImage, protocolFlags) == 3362);
static_assert(offsetof(ConfigurationImage, functionFlags) == 3366);
static_assert(offsetof(ConfigurationImage, setting2213) == 3370);
static_assert(offsetof(ConfigurationImage, setting2214) == 3374);
static_assert(offsetof(ConfigurationImage, setting154) == 3378);
static_assert(offsetof(ConfigurationImage, text155) == 3382);
static_assert(offsetof(ConfigurationImage, upTime) == 3430);
static_assert(offsetof(ConfigurationImage, freeMemory) == 3434);
static_assert(offsetof(ConfigurationImage, totalMemory) == 3438);
static_assert(offsetof(ConfigurationImage, setting471111) == 3442);
static_assert(offsetof(ConfigurationImage, setting2221121) == 3446);

static_assert(sizeof(IpxRouteRecord) == 38);
static_assert(sizeof(IpRouteRecord) == 48);
static_assert(sizeof(AddressRecord) == 49 && offsetof(AddressRecord, ipAddress) == 22);
static_assert(offsetof(AddressRecord, appleTalk) == 42 && offsetof(AddressRecord, value4215) == 47);
static_assert(sizeof(AppleTalkRouteRecord) == 71 && offsetof(AppleTalkRouteRecord, portDescription) == 20);
static_assert(sizeof(ZoneRecord) == 39);
static_assert(sizeof(ProtocolStateRecord) == 7);
static_assert(sizeof(PortConfigRecord) == 396 && offsetof(PortConfigRecord, speed) == 386);
static_assert(sizeof(PortSessionRecord) == 77 && offsetof(PortSessionRecord, clientIp) == 70);
static_assert(sizeof(ModemStatusRecord) == 176 && offsetof(ModemStatusRecord, speedCode) == 171);
static_assert(sizeof(Ent463Record) == 72);
static_assert(sizeof(Ent465Record) == 55);
static_assert(sizeof(Ent11417Record) == 36);
static_assert(sizeof(Ent463Filter) == 4);
