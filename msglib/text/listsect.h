// List sections: AppleTalk aliases, zone names, zone filters and NBP (device) filters,
// one entry per line, exchanged with the console one entry at a time through the
// transfer's per-record callback as VARIABLE_CONFIG_ITEMs.
#pragma once
#include "msglib/documents.h"
#include "msglib/text/textcodec.h"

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
