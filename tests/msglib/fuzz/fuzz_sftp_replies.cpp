// The file-transfer client's receive path: SPX messages of any content and length arrive in a
// stream task's buffer, and the reply lines are taken, classified and consumed as the client does.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "msglib/mlapi.h"
#include "msglib/core/mlmem.h"
#include "msglib/net/sftp.h"
#include "msglib/net/spx.h"
#include "msglib/text/textsink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool started = (MLInit(0), true);
    (void)started;
    ML_TASK* task = nullptr;
    if (MLCreateStreamTask(&task, nullptr, ML_PROTOCOL_IPX, 0, 1, ATOM_CONFIG, 0, nullptr, nullptr, 0, nullptr,
                           nullptr, nullptr, nullptr, "", 0) != 0) {
        return 0;
    }
    task->spxSlot = 0;
    task->spxConnection = 0x1234;
    bool quoting = size > 0 && (data[0] & 1);
    if (size > 0 && (data[0] & 2)) {
        task->sftpState = SFTP_STATE_DATA;
        task->streamCount = size;
    }
    // Each message: one length byte (a length field that may lie), then up to that many bytes.
    std::size_t at = 1;
    while (at < size) {
        SPX_BUFFER b{};
        u16 claimed = static_cast<u16>(data[at] * 3);
        ++at;
        std::size_t n = size - at < SPX_MAX_DATA ? size - at : SPX_MAX_DATA;
        if (n > claimed) {
            n = claimed;
        }
        std::memcpy(b.data, data + at, n);
        at += n;
        MLPutBE16(b.header + 2, static_cast<u16>(SPX_HEADER_SIZE + claimed));
        std::memcpy(b.header + 34, &task->spxConnection, 2);
        if (SftpOnData(0, &b) != 0) {
            break;
        }
        while (task->stream->unread > 0) {
            const char* line = SftpTakeLine(task);
            if (line) {
                SftpClassifyReply(line);
            }
            if (StreamSkipLine(task->stream, quoting) == 0) {
                break;
            }
        }
    }
    MLFreeTask(task);
    return 0;
}
