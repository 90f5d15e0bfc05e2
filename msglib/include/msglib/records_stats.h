// Records of the protocol and interface statistics, the activity log, the serial-port group,
// the maker's groups E.2.1.1 and E.4.6.3 and the device user table. Packed; integers in host
// order as the SNMP codec delivers them.
#pragma once
#include <cstddef>

#include "msglib/mltypes.h"

#pragma pack(push, 1)

// E.4.6.1.1.0 to E.4.6.1.11.0 (atom 20).
struct IpxStatsRecord {
    u32 totalReceived;
    u32 forwardRequests;
    u32 receiveErrors;
    u32 receivesDropped;
    u32 receiveLocal;
    u32 receiveUnknown;
    u32 transmitRequests;
    u32 transmitsDropped;
    u32 noRouteFound;
    u32 wanBroadcasts;
    u32 hopCountExceeded;
};

// The ip group of MIB-II, in the order the Get Info page shows it (atom 22).
struct IpStatsRecord {
    u32 inReceives;
    u32 forwDatagrams;
    u32 inHdrErrors;
    u32 inDiscards;
    u32 inDelivers;
    u32 inUnknownProtos;
    u32 outRequests;
    u32 outDiscards;
    u32 outNoRoutes;
    u32 inAddrErrors;
    u32 reasmTimeout;
    u32 reasmReqds;
    u32 reasmOKs;
    u32 reasmFails;
    u32 fragOKs;
    u32 fragFails;
    u32 fragCreates;
    u32 routingDiscards;
};

// The token-ring interface of interface 1 (atom 26).
struct TokenRingStatsRecord {
    u32 ringState;          // 0 after a short reply
    u32 ringSpeed;
    u8 upStream[6];         // MAC address as received
    u32 lineErrors;
    u32 burstErrors;
    u32 acErrors;
    u32 abortTransErrors;
    u32 internalErrors;     // 0 after a short reply
    u32 lostFrameErrors;
    u32 receiveCongestions;
    u32 frameCopiedErrors;  // 0 after a short reply
    u32 tokenErrors;
    u32 softErrors;         // 0 after a short reply
    u32 hardErrors;
    u32 signalLoss;
    u32 transmitBeacons;
    u32 recoverys;
    u32 lobeWires;
    u32 removes;            // 0 after a short reply
    u32 singles;            // 0 after a short reply
    u32 freqErrors;         // 0 after a short reply
};

// dot3StatsEntry columns 2-11, 13, 16 and dot3CollFrequencies 1-16 of interface 1 (atom 27).
struct EthernetStatsRecord {
    u32 stats[12];
    u32 collisionFrequencies[16];
};

// E.4.6.2.1.0, E.4.6.2.2.0 (atom 28).
struct Ent462Record {
    u32 scalar1;
    u32 scalar2;
};

// One row of E.4.6.3.3.1 as atom 29 writes it; the caller supplies it.
struct Ent463Row {
    u32 column2;
    u8 unused1[2];
    u8 column3[4];          // all zero when the value is empty
    u8 column4[6];          // all zero when the value is empty
    u16 column5;
    u16* column8Target;     // the low 16 bits of column 8 go 4 bytes past where it points
    u8 unused2[4];
    char column6[48];
    u32 column7;
    u32 column9;
};

// Atom 29's result: the two scalars and the caller's row.
struct Ent463Result {
    u32 scalar1;            // E.4.6.3.1.0
    u32 scalar2;            // E.4.6.3.2.0
    Ent463Row* row;
};

// The ddp group (atom 41).
struct AppleTalkStatsRecord {
    u32 values[14];
};

// AppleTalk dial-in settings (atom 42).
struct AppleTalkStats2Record {
    u16 dialInNetwork;      // E.4.2.16.0
    char dialInZone[33];    // E.4.2.17.0
    u32 routingRole;        // E.4.2.18.0: 1 conforming router, 2 seed router, else end node
};

// E.2.1.1 scalars and one row of E.2.1.1.4.1 (atom 32).
struct Ent211Record {
    u32 scalar1;
    u32 scalar2;
    u32 scalar3;
    u32 column1;
    u32 column2;
    char column3[255];
    u32 column4;
    u32 column5;
    u32 column6;
    u32 column7;
};

// rs232Number and one rs232PortTable row (atoms 33, 34).
struct Rs232PortRecord {
    u32 portCount;
    u32 portIndex;
    u32 portType;
    u32 inSigNumber;
    u32 outSigNumber;
    u32 inSpeed;
    u32 outSpeed;
};

// One activity-log entry (atom 31), for the whole system.
struct ActivityRecord {
    u32 entryCount;         // announced count: as received first, then its low 16 bits
    u32 priority;           // column 2, 1-9
    u32 entryNumber;        // column 1
    u32 logClass;           // column 3
    u32 timeStamp;          // column 4, seconds since 1970 on the device's clock
    u32 column5;
    char message[255];      // column 6
    char port[48];          // column 7
    char user[33];          // column 8
};

// The key of a user-table request: a name of nameLength bytes; the reads rewrite it.
struct UserTableKey {
    u16 nameLength;
    u8 valueType;           // 4 OCTET STRING after a read
    u8* name;               // room for 34 bytes
};

// One user-table entry (atom 19).
struct UserTableEntry {
    u16 passwordEncoding;   // 1 plain, 2 digest, 3 scrambled, 4 scrambled text
    char userName[35];
    char password[28];
    char dialBackNumber[73];
    u32 flags;
};

#pragma pack(pop)

constexpr std::size_t USER_TABLE_KEY_ROOM = 34;

static_assert(sizeof(IpxStatsRecord) == 44);
static_assert(sizeof(IpStatsRecord) == 72);
static_assert(sizeof(TokenRingStatsRecord) == 86 && offsetof(TokenRingStatsRecord, lineErrors) == 14);
static_assert(sizeof(EthernetStatsRecord) == 112);
static_assert(sizeof(Ent462Record) == 8);
static_assert(sizeof(Ent463Row) == 78 + 2 * sizeof(u32) && sizeof(Ent463Row) >= 82);
static_assert(offsetof(Ent463Row, column3) == 6 && offsetof(Ent463Row, column4) == 10);
static_assert(offsetof(Ent463Row, column5) == 16 && offsetof(Ent463Row, column8Target) == 18);
static_assert(sizeof(Ent463Result) == 8 + sizeof(void*));
static_assert(sizeof(AppleTalkStatsRecord) == 56);
static_assert(sizeof(AppleTalkStats2Record) == 39 && offsetof(AppleTalkStats2Record, routingRole) == 35);
static_assert(sizeof(Ent211Record) == 291 && offsetof(Ent211Record, column4) == 275);
static_assert(sizeof(Rs232PortRecord) == 28);
static_assert(sizeof(ActivityRecord) == 360);
static_assert(offsetof(ActivityRecord, message) == 24 && offsetof(ActivityRecord, port) == 279);
static_assert(offsetof(ActivityRecord, user) == 327);
static_assert(sizeof(UserTableKey) == 3 + sizeof(void*));
static_assert(sizeof(UserTableEntry) == 142 && offsetof(UserTableEntry, flags) == 138);
static_assert(offsetof(UserTableEntry, password) == 37 && offsetof(UserTableEntry, dialBackNumber) == 65);
