// List sections: AppleTalk aliases, zone names, zone filters and NBP (device) filters,
// one entry per line, exchanged with the console one entry at a time through the
// transfer's per-record callback as VARIABLE_CONFIG_ITEMs.
#pragma once
#include "msglib/core/mltypes.h"
#include "msglib/text/textcodec.h"

// dataTags of the list entries.
enum : u16 {
    TAG_ZONE_NAME = 2,
    TAG_ZONE_FILTER = 3,
    TAG_NBP_FILTER = 4,
    TAG_USER_ZONE_NAME = 5,
    TAG_USER_ZONE_FILTER = 6,
    TAG_USER_NBP_FILTER = 7,
    TAG_USER = 8,
    TAG_ALIAS = 12,
};

#pragma pack(push, 1)
struct ALIAS_RECORD {
    char aliasName[30];  // at most 29 characters
    char aliasText[80];  // at most 79 characters
};
struct ZONE_NAME_RECORD {
    u16 number;          // 1 or more
    char zoneName[33];   // at most 32 characters
};
// Variable length: zoneCount numbers follow (the block is allocated to fit).
struct ZONE_FILTER_RECORD {
    u16 number;
    char portName[80];   // configurations: a port-name table text; user lists: empty
    u8 accessible;       // 1 'a', 0 'i'
    u16 zoneCount;       // 0: all zones
    u16 zoneNumbers[1];
};
struct NBP_FILTER_RECORD {
    u16 number;
    char firstPort[80];
    char secondPort[80]; // user lists: empty
    u8 show;             // 1 's', 0 'h'
    char nbpType[33];    // "=" all types
    char nbpName[33];    // "=" all names
    u8 end;              // 0
};
#pragma pack(pop)
static_assert(sizeof(ALIAS_RECORD) == 110);
static_assert(sizeof(ZONE_NAME_RECORD) == 35);
static_assert(offsetof(ZONE_FILTER_RECORD, zoneNumbers) == 85);
static_assert(sizeof(NBP_FILTER_RECORD) == 230);

constexpr u16 ZONE_FILTER_STEP = 20;  // zone numbers the record grows by
constexpr std::size_t ZoneFilterSize(std::size_t n) { return offsetof(ZONE_FILTER_RECORD, zoneNumbers) + 2 * n; }

// Entry parsers (key, value as the reader got them, record). 0 or 0x8035 / 0x8036 / 0x8002.
u32 CfgParseNbpList(const TEXT_TRANSFER& tx, const char* key, const char* value, NBP_FILTER_RECORD* record);
u32 CfgParseZoneNameList(const TEXT_TRANSFER& tx, const char* key, const char* value, ZONE_NAME_RECORD* record);
// *record is an MLAlloc block of *capacity zone numbers; it may be moved when it grows.
u32 CfgParseZoneFilterList(const TEXT_TRANSFER& tx, const char* key, const char* value, ZONE_FILTER_RECORD** record,
                           u16* capacity);

// Entry formatters. key needs 16 bytes; value capacity bytes. 0, or 1 when the value does
// not fit (the caller retries with a larger buffer).
int CfgFormatNbpFilter(const TEXT_TRANSFER& tx, const NBP_FILTER_RECORD* record, char* key, char* value,
                       std::size_t capacity);
int CfgFormatZoneNames(const TEXT_TRANSFER& tx, const ZONE_NAME_RECORD* record, char* key, char* value,
                       std::size_t capacity);
int CfgFormatZoneFilter(const TEXT_TRANSFER& tx, const ZONE_FILTER_RECORD* record, char* key, char* value,
                        std::size_t capacity);
int CfgFormatAlias(const TEXT_TRANSFER& tx, const ALIAS_RECORD* record, char* key, std::size_t keyCapacity,
                   char* value, std::size_t capacity);

// Readers, called by the section dispatchers with key, value and the section's header.
// 0, a failure, or the callback's answer.
u32 CfgReadAliases(TEXT_TRANSFER& tx, const char* key, const char* value, const char* header);
u32 CfgReadNbpFilters(TEXT_TRANSFER& tx, const char* key, const char* value, const char* header);
u32 CfgReadZoneNames(TEXT_TRANSFER& tx, const char* key, const char* value, const char* header);
u32 CfgReadZoneFilters(TEXT_TRANSFER& tx, const char* key, const char* value, const char* header);

// Writers: ask the callback for entries of tag until it answers 0x8022, writing one line
// each. tag selects the form (configuration or user list). 0 or the first failure.
u32 CfgWriteAliases(TEXT_TRANSFER& tx);
u32 CfgWriteNbpFilters(TEXT_TRANSFER& tx, u16 tag);
u32 CfgWriteZoneNames(TEXT_TRANSFER& tx, u16 tag);
u32 CfgWriteZoneFilters(TEXT_TRANSFER& tx, u16 tag);
