// libFuzzer target: the user-list reader over any bytes, in each document kind, and the
// writer over whatever it read. The first byte chooses the kind. The read is done twice, with
// and without the one-pass reader of user lines: both must give the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "msglib/core/mlmem.h"
#include "msglib/docs/userdoc.h"

namespace {

std::vector<std::vector<u8>> g_users;
std::size_t g_next = 0;

u32 Collect(u32, void* p)
{
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    if (item->record) {
        if (item->dataTag == 8 && g_users.size() < 64) {
            const auto* u = static_cast<const u8*>(item->record);
            u16 count;
            std::memcpy(&count, u + 146, 2);
            g_users.emplace_back(u, u + UserEntrySize(count));
        }
        return 0;
    }
    if (item->dataTag != 8 || g_next >= g_users.size()) {
        return ML_END_OF_LIST;
    }
    item->record = g_users[g_next++].data();
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    u16 kind = static_cast<u16>(1 + data[0] % 4);
    g_users.clear();
    g_next = 0;

    ML_TASK task{};
    task.variant = kind;
    task.itemCallback = Collect;
    USER_LIST_RECORD record;
    TEXT_TRANSFER tx;
    u32 results[2];
    std::vector<std::vector<u8>> users[2];
    KeptText kept;
    for (int pass = 0; pass < 2; ++pass) {
        g_users.clear();
        // The one pass scans with the widest vectors when the first byte has its high bit set,
        // 16 bytes a step else.
        UserReadInOnePass(pass == 0, (data[0] & 0x80) != 0);
        if (StreamBufferLoad(&task, data + 1, static_cast<u32>(size - 1)) != 0) {
            UserReadInOnePass(true);
            MLFreeHuge(task.stream);
            return 0;
        }
        TextSinkBegin(tx, &task, nullptr, TextKindQuoting(kind));
        results[pass] = UserTextParse(tx, &record);
        TextSinkEnd(tx);
        users[pass] = g_users;
        if (pass == 0 && kept.Assign(record.kept) != 0) {
            UserReadInOnePass(true);
            MLFreeHuge(task.stream);
            return 0;
        }
    }
    UserReadInOnePass(true);
    if (results[0] != results[1] || users[0] != users[1] || !(kept == record.kept)) {
        std::abort(); // the two readers disagree
    }

    // Write back what was read, to memory, in chunks.
    std::vector<u8> chunk(512);
    task.request = chunk.data();
    task.chunkSize = static_cast<u16>(chunk.size());
    MemoryTextSink sink(kind != 3);
    TextSinkBegin(tx, &task, &sink, TextKindQuoting(kind));
    if (UserTextWrite(tx, &record, nullptr) == 0) {
        CfgWriteKept(tx, record.kept, TEXT_OBJECT_USER_LIST);
    }
    TextSinkEnd(tx);
    MLFreeHuge(task.stream);
    return 0;
}
