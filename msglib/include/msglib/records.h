// Fixed-layout records that the device operations deliver and take, shared with the console.
// Device data stay in network byte order; numbers the SNMP codec delivers are in host order.
#pragma once
#include "msglib/mltypes.h"
// The Get Info and statistics records: one include gives the console every record.
#include "msglib/records_info.h"
#include "msglib/records_stats.h"

#pragma pack(push, 1)

// Operating mode values.
enum : u32 {
    ML_MODE_DOWNLOAD_1 = 1,
    ML_MODE_DOWNLOAD_2 = 2,
    ML_MODE_RUNNING = 4,
    ML_MODE_DOWNLOAD_8 = 8,
    ML_MODE_DOWNLOAD_16 = 16,
    ML_MODE_DOWNLOAD_32 = 32,
    ML_MODE_RUNNING_NEW = 0x44,
};

// Version bytes: major, minor, third number, stage letter, revision.
struct SoftwareVersion {
    u8 major;
    u8 minor;
    u8 third;
    char stage;
    u8 revision;
};
static_assert(sizeof(SoftwareVersion) == 5);

struct DeviceCommandRecord {
    i32 command;
    char userName[80];
    i32 argument;
    char comment[80];
    u32 timeStamp; // hundredths of a second, sent as TimeTicks
};
static_assert(sizeof(DeviceCommandRecord) == 172);

struct IdentityRecord {
    u16 bootProm;         // 1 with a boot PROM, 2 without
    SoftwareVersion version;
    u8 unused;
    char driverVersion[6];
    char driverId[7];     // padded with spaces to 6
    u32 counters[4];
};
static_assert(sizeof(IdentityRecord) == 37);

struct VersionBlock {
    SoftwareVersion version[4];
    u16 extra1;
    u16 extra2;
};
static_assert(sizeof(VersionBlock) == 24);

struct ControlRecord {
    u16 selector; // 1..8
    u32 value;
    u32 index;    // selector 1: the instance
};
static_assert(sizeof(ControlRecord) == 10);

struct PortCountRecord {
    u16 count1;
    u16 count2;
};
static_assert(sizeof(PortCountRecord) == 4);

struct DeviceTimeRecord {
    u32 deviceTime; // seconds since 1970, local time less the GMT offset
    i32 gmtOffset;
    u32 third;
};
static_assert(sizeof(DeviceTimeRecord) == 12);

struct GeneralInfoRecord {
    u32 upTime; // seconds
    u32 totalMemory;   // E.1.8.1.0
    u32 freeMemory;    // E.1.8.2.0
    u32 value185;
    u32 value1814;
    u16 value159;
    u16 logEntries;
    u32 value11118;
    u32 value1510;
    u16 value4221;
    u16 value4220;
};
static_assert(sizeof(GeneralInfoRecord) == 36);

struct PortStatusRecord {
    char portName[48];
    char userName[33];
    u32 state;
};
static_assert(sizeof(PortStatusRecord) == 85);

constexpr unsigned ML_STATUS_PORTS = 8;

struct DeviceStatusBlock {
    char name[48];
    u32 mode;
    u8 digest[28];
    u8 imageVersion[4];
    u8 romVersion[4];
    u8 hardwareVersion[4];
    u32 deviceTime;
    i32 gmtOffset;
    u32 protocolFlags;
    u32 functionFlags;
    u32 upTime;
    u32 freeMemory;
    u32 totalMemory;
    u32 portCount;
    PortStatusRecord ports[ML_STATUS_PORTS];
};
static_assert(sizeof(DeviceStatusBlock) == 804);
static_assert(offsetof(DeviceStatusBlock, portCount) == 120);
static_assert(offsetof(DeviceStatusBlock, ports) == 124);

struct AdminDigestRecord {
    u32 mode;
    u8 digest[28];
    u32 portCount;
    PortStatusRecord ports[ML_STATUS_PORTS];
};
static_assert(sizeof(AdminDigestRecord) == 716);

constexpr u16 ML_DEVICE_BLOCK_SIZE = 528;

// Offsets of the native device block that the operations read or write.
enum : u16 {
    ML_BLOCK_NAME_LENGTH = 0,
    ML_BLOCK_NAME = 1,
    ML_BLOCK_DIGEST = 34,
    ML_BLOCK_CLOCK = 42,
    ML_BLOCK_IMAGE_VERSION = 46,
    ML_BLOCK_ROM_VERSION = 50,
    ML_BLOCK_HARDWARE = 54,
    ML_BLOCK_FREE_MEMORY = 56,
    ML_BLOCK_TOTAL_MEMORY = 60,
    ML_BLOCK_HARDWARE_FOURTH = 65,
    ML_BLOCK_SETTINGS = 66,   // eight bytes
    ML_BLOCK_LAST = 527,
};

struct DeviceBlockExcerpt {
    u8 last;         // block byte 527
    u8 settings[8];  // block bytes 66..73
};
static_assert(sizeof(DeviceBlockExcerpt) == 9);

struct DeviceSummaryRecord {
    char portName[48];
    u32 portTicks;     // E.2.2.1.1.1.2.1
    u32 value152;
    u32 value22211;
    u32 value2241;
    u32 value2231;
    char digest[28];
    u32 value2251;     // 0 when not read
    u8 block[ML_DEVICE_BLOCK_SIZE];
};
static_assert(sizeof(DeviceSummaryRecord) == 628);

#pragma pack(pop)

// Input of the native string-list write (an in-memory block: natural layout).
struct NativeStringsRecord {
    u16 count;
    const char* const* strings; // count NUL-terminated strings of at most 255 characters
};
constexpr u16 ML_NATIVE_STRING_SIZE = 256;
