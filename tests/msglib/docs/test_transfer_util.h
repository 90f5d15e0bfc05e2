// Helpers of the document transfer tests: a record callback that collects what a read hands
// on and hands out, per dataTag, what a write asks for; and requests through MLRequest.
#pragma once
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "msglib/documents.h"
#include "msglib/mlapi.h"

namespace transfertest {

// The callback's memory for one test. A read fills seen in the order of delivery; a write draws
// from the queue of the tag it asks for. Replay turns the first into the second, which makes a
// round trip possible.
struct Items {
    std::vector<std::pair<u16, std::vector<u8>>> seen;   // records handed on by a read
    std::map<u16, std::deque<std::vector<u8>>> out;      // records to hand out, by tag
    // Owns the bytes that item->record points to after a hand-out. They stay valid until the next
    // record is handed out, which overwrites them.
    std::vector<u8> current;                              // the record handed out last
    bool firstUser = true;                                // the first user carries `first`
    u16 version = 0;                                      // item version of users handed out
    int failAtUser = 0;                                   // answer failAnswer at this ask (1-based)
    u32 failAnswer = ML_ERR_INVALID_DATA;
    int userAsks = 0;

    std::vector<std::vector<u8>> Seen(u16 tag) const
    {
        std::vector<std::vector<u8>> r;
        for (const auto& s : seen) {
            if (s.first == tag) {
                r.push_back(s.second);
            }
        }
        return r;
    }
    // What a read handed on becomes what the next write hands out.
    void Replay()
    {
        // Old queues are dropped first, so the next write gives out just what was read. Records
        // keep their order within each tag; the order between tags is lost.
        out.clear();
        for (const auto& s : seen) {
            out[s.first].push_back(s.second);
        }
        seen.clear();
    }
};
// The callback's parameters carry no pointer to a test's own data, so it finds its Items here. It
// doesn't check for null: a ScopedItems must be alive during any request that can reach it.
inline Items* g_items = nullptr;

// Works out a record's length from its tag and, where it has a list, from the count stored inside
// it. memcpy reads that count because offsets such as 83 are not aligned for a u16. A tag not
// named here gives 0 and is stored as an empty record.
inline std::size_t RecordSize(u16 tag, const void* record)
{
    const auto* b = static_cast<const u8*>(record);
    u16 count = 0;
    switch (tag) {
    case TAG_USER:
        std::memcpy(&count, b + 146, 2);
        // A user record has room for at least one filter: counts 0 and 1 both give 150 bytes, 3
        // gives 154. Zone filters have no such minimum, so none gives 85.
        return 148 + 2u * (count ? count : 1);
    case TAG_ZONE_FILTER:
    case TAG_USER_ZONE_FILTER:
        std::memcpy(&count, b + 83, 2);
        return 85 + 2u * count;
    case TAG_ZONE_NAME:
    case TAG_USER_ZONE_NAME:
        return 35;
    case TAG_NBP_FILTER:
    case TAG_USER_NBP_FILTER:
        return 230;
    case TAG_ALIAS:
        return 110;
    case TAG_ZONE:
        return std::strlen(static_cast<const char*>(record)) + 1;
    case TAG_COMMUNITY_NAME:
    case TAG_COMMUNITY_ACCESS:
        return sizeof(COMMUNITY_ENTRY);
    default:
        return 0;
    }
}

inline u32 ItemCallback(u32, void* p)
{
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    Items& s = *g_items;
    // The record pointer tells the direction: set, a read is handing a record on; null, a write is
    // asking for one.
    if (item->record) {
        auto* b = static_cast<u8*>(item->record);
        s.seen.emplace_back(item->dataTag, std::vector<u8>(b, b + RecordSize(item->dataTag, b)));
        return 0;
    }
    // Asks are counted only while failAtUser is set, since the && stops before the increment
    // otherwise.
    if (item->dataTag == TAG_USER && s.failAtUser && ++s.userAsks == s.failAtUser) {
        return s.failAnswer;
    }
    // Indexing creates an empty queue for a tag the test never filled, so the write is told that
    // the list has ended.
    auto& q = s.out[item->dataTag];
    if (q.empty()) {
        return ML_END_OF_LIST;
    }
    s.current = q.front();
    q.pop_front();
    item->record = s.current.data();
    if (item->dataTag == TAG_USER) {
        item->first = s.firstUser ? 1 : 0;
        item->version = s.version;
        s.firstUser = false;
    }
    return 0;
}

// Ties g_items to a scope. The destructor sets null instead of an earlier value, so two of these
// must not overlap.
struct ScopedItems {
    Items items;
    ScopedItems() { g_items = &items; }
    ~ScopedItems() { g_items = nullptr; }
};

inline std::vector<u8> UserBytes(const char* name, u32 flags, const char* dialBack = "")
{
    // The vector starts as zeros. strncpy adds no terminator to a name of 32 characters or more,
    // so the zero byte behind them ends it.
    std::vector<u8> b(UserEntrySize(0));
    auto* u = reinterpret_cast<USER_ENTRY*>(b.data());
    std::strncpy(u->name, name, 32);
    u->passwordEncoding = USER_PW_PLAIN;
    u->flags = flags;
    std::strncpy(u->dialBackNumber, dialBack, 64);
    return b;
}

inline std::string Name(const std::vector<u8>& user) { return reinterpret_cast<const USER_ENTRY*>(user.data())->name; }

// A request of the document transfers with the tests' callback (or another), one retry.
inline u32 Request(u8 type, u8 atom, void* result, void* second, const char* fileName, ML_ADDRESS* address,
                   const void* community, u32 timeOut, ML_RECORD_CALLBACK callback = ItemCallback)
{
    ML_REQUEST r{};
    r.requestType = type;
    r.atom = atom;
    r.resultBuffer = result;
    r.secondBuffer = second;
    r.recordCallback = callback;
    r.fileName = fileName;
    r.address = address;
    r.community = community;
    r.timeOut = timeOut;
    r.retries = 1;
    return MLRequest(&r);
}

inline u32 Get(u8 atom, void* record, const char* fileName, ML_ADDRESS* address = nullptr,
               const void* community = nullptr, u32 timeOut = 5)
{
    return Request(ML_REQ_GET, atom, record, nullptr, fileName, address, community, timeOut);
}

// The record to write travels in the second buffer and the baseline in the result buffer, the
// reverse of their order here.
inline u32 Set(u8 atom, void* record, void* baseline, const char* fileName, ML_ADDRESS* address = nullptr,
               const void* community = nullptr, u32 timeOut = 5, ML_RECORD_CALLBACK callback = ItemCallback)
{
    return Request(ML_REQ_SET, atom, baseline, record, fileName, address, community, timeOut, callback);
}

// A file that can't be opened gives an empty string, just like an empty file. Binary mode keeps
// the CR LF line ends for byte comparisons.
inline std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::filesystem::path& p, const std::string& text)
{
    // The stream closes at the end of the function, so the text is in the file before the caller's
    // next request opens it.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace transfertest
