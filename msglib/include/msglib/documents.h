// The configuration and user-list text documents as the library's callers use them: the
// records they are read into and written from, the list entries that travel through the
// record callback, and their reading and writing in memory. Transfers to and from routers
// and local files go through MLRequest (atoms 55 to 62).
#pragma once
#include <cstddef>
#include <cstring>

#include "msglib/cfgrecord.h"
#include "msglib/text.h"
#include "msglib/userentry.h"

// A configuration record together with its retained text: the packed bytes stay exactly
// the 6,521-byte record, while the text of unrecognised sections and keys is owned here
// with value semantics (a copy owns its own text). The record's keptLength and keptSize
// words mirror the text after every read and copy; its keptText slot is always 0.
struct CfgRecord {
    CFG_RECORD data;
    KeptText kept;

    CfgRecord() { std::memset(&data, 0, sizeof data); }
    CfgRecord(const CfgRecord& other) : data(other.data), kept(other.kept) { SyncKept(); }
    CfgRecord& operator=(const CfgRecord& other)
    {
        if (this != &other) {
            kept = other.kept;
            data = other.data;
            SyncKept();
        }
        return *this;
    }
    CfgRecord(CfgRecord&&) noexcept = default;
    CfgRecord& operator=(CfgRecord&&) noexcept = default;

    void SyncKept()
    {
        data.keptText = 0;
        data.keptLength = kept.keptLength();
        data.keptSize = kept.keptSize();
    }
};

// dataTags of the configuration's own list entries.
enum : u16 {
    TAG_ZONE = 1,               // [Ethernet:ETALK2] Zone: record = the zone name text
    TAG_COMMUNITY_NEXT = 9,     // kind 300: writer asks for a COMMUNITY_ENTRY
    TAG_COMMUNITY_NAME = 10,    // kind 300: reader hands a name key
    TAG_COMMUNITY_ACCESS = 11,  // kind 300: reader hands an access key
};

#pragma pack(push, 1)
struct COMMUNITY_ENTRY {
    u16 row;
    char name[72];  // at most 71 characters
    u8 access;      // 0 none, 1 read-only, 2 clear-statistics, 3 configure
};
#pragma pack(pop)
static_assert(sizeof(COMMUNITY_ENTRY) == 75);

// The list-wide record of a user list. Natural layout: it never leaves memory.
struct USER_LIST_RECORD {
    u16 formatVersion = 0;     // the document kind, then "FormatVersion" of "[Version]"
    u16 daysPWExpire = 0;      // read, never written
    u16 pwAttempts = 0;
    u16 graceLogins = 0;       // read, never written
    char araRoamingDelimiter = 0;
    KeptText kept;             // retained text of unrecognised sections and keys
};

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

// Configuration documents in memory, as the file transfers read and write them minus the
// file: read a document text into a record (reset, parse, normalise), and write a record
// (prepare, write, retained text) to a sink with the given chunk size, whole without a
// baseline and as a delta against it otherwise. The library's one transfer context must be
// free; it is released again at the end. 0, 0x8002, 0x802F for a text too large, or the
// first failure of the reader or writer (0x8035 for a value whose index falls outside its
// table, the list readers' results, a sink's failure).
u32 CfgReadDocument(const char* text, std::size_t length, u16 kind, CfgRecord* record,
                    ML_RECORD_CALLBACK callback = nullptr);
u32 CfgWriteDocument(CfgRecord* record, const CfgRecord* baseline, u16 kind, TextSink* sink, u16 chunkSize,
                     ML_RECORD_CALLBACK callback = nullptr);

// User-list documents in memory, in the same way: read a document text of the given kind
// (1 to 4) into a record (reset first), the users (tag 8) and list entries going to the
// callback, and write a record with the users and list entries the callback hands out, then
// its retained text, to a sink. A rejected line does not end the read; its first rejection
// (0x8035 / 0x8036) is returned at the end. A user that the document cannot hold is handed
// back to the callback once with 0x8035, which ends the write.
u32 UserReadDocument(const char* text, std::size_t length, u16 kind, USER_LIST_RECORD* record,
                     ML_RECORD_CALLBACK callback);
u32 UserWriteDocument(const USER_LIST_RECORD* record, const USER_LIST_RECORD* baseline, u16 kind, TextSink* sink,
                      u16 chunkSize, ML_RECORD_CALLBACK callback);
