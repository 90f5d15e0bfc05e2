// Helpers of the text codec tests: a stream task without a network, and a scripted
// per-record callback.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "msglib/core/mlmem.h"
#include "msglib/text/textcodec.h"
#include "msglib/text/textsink.h"

namespace texttest {

// A stream task as the transfers make it: stream buffer, request buffer as the writer's chunk.
struct FakeTask {
    ML_TASK task{};
    std::vector<u8> chunk;

    explicit FakeTask(u16 kind, u16 chunkSize = 4096, ML_RECORD_CALLBACK callback = nullptr)
        : chunk(chunkSize ? chunkSize : 1)
    {
        task.variant = kind;
        task.chunkSize = chunkSize;
        task.request = chunkSize ? chunk.data() : nullptr;
        task.itemCallback = callback;
        task.spxSlot = ML_NO_SPX_SLOT;
    }
    ~FakeTask() { MLFreeHuge(task.stream); }
    void Load(const std::string& text) { StreamBufferLoad(&task, text.data(), static_cast<u32>(text.size())); }
};

// One transfer in a test: begins on construction and always ends.
struct Transfer {
    TEXT_TRANSFER tx;
    Transfer(FakeTask& t, TextSink* sink, bool quoting) { TextSinkBegin(tx, &t.task, sink, quoting); }
    Transfer(FakeTask& t, TextSink* sink) : Transfer(t, sink, TextKindQuoting(t.task.variant)) {}
    ~Transfer() { TextSinkEnd(tx); }
};

// A per-record callback that records what it is handed and, when asked, hands out items.
struct Script {
    struct Seen {
        u16 tag;
        std::vector<u8> record;
        u16 version;
    };
    std::vector<Seen> seen;
    // Items handed out when the writer asks: tag, record bytes (empty: null record), first.
    struct Out {
        std::vector<u8> record;
        u16 first = 0;
        u16 version = 0;
        u32 answer = 0;  // non-zero: answered instead of an item
    };
    std::vector<Out> out;
    std::size_t next = 0;
    u32 readAnswer = 0; // answer to handed records
    std::size_t failAfter = 0; // answer readAnswer only from this record on (1-based; 0 always)
};
inline Script* g_script = nullptr;

inline u32 ScriptCallback(u32, void* p)
{
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    Script& s = *g_script;
    if (item->record) {
        std::size_t size = 0;
        switch (item->dataTag) {
        case 8: {
            u16 count;
            std::memcpy(&count, static_cast<u8*>(item->record) + 146, 2);
            size = 148 + 2u * count;
            break;
        }
        case 3:
        case 6: {
            u16 count;
            std::memcpy(&count, static_cast<u8*>(item->record) + 83, 2);
            size = 85 + 2u * count;
            break;
        }
        case 2:
        case 5:
            size = 35;
            break;
        case 4:
        case 7:
            size = 230;
            break;
        case 12:
            size = 110;
            break;
        }
        auto* b = static_cast<u8*>(item->record);
        s.seen.push_back({item->dataTag, std::vector<u8>(b, b + size), item->version});
        if (s.readAnswer && (s.failAfter == 0 || s.seen.size() >= s.failAfter)) {
            return s.readAnswer;
        }
        return 0;
    }
    if (s.next >= s.out.size()) {
        return ML_END_OF_LIST;
    }
    Script::Out& o = s.out[s.next++];
    if (o.answer) {
        return o.answer;
    }
    item->first = o.first;
    item->version = o.version;
    item->record = o.record.empty() ? nullptr : o.record.data();
    return 0;
}

struct ScopedScript {
    Script script;
    ScopedScript() { g_script = &script; }
    ~ScopedScript() { g_script = nullptr; }
};

// A field of a packed record as a plain value (no reference to an unaligned field).
template <class T> T Value(T v) { return v; }

template <class T> std::vector<u8> Bytes(const T& v)
{
    const auto* b = reinterpret_cast<const u8*>(&v);
    return std::vector<u8>(b, b + sizeof v);
}

} // namespace texttest
