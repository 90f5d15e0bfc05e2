// SPX connections: slots, connect, send, in-order delivery, close.
#include "msglib/net/spx.h"

#include <cstring>

#include "msglib/core/mlmem.h"

namespace {

// Keeps SPX connections in the slots of g_ipx, with a socket, buffers and a sequence count to a
// connection. Connecting claims a slot and posts the receive buffers before the request goes out.
// Sending uses buffer 0; receiving hands completed messages to a callback by sequence number and
// posts their buffers again. Completion is found by polling inUseFlag while control is given back
// to the interface. Closing takes the buffers from the interface before freeing them, then zeroes
// the slot for the next connection.
u16 Retries(u16 retries) { return retries ? retries : g_ipx.defaultRetries; }

// Header and data are separate fragments, so the interface splits a received packet into the two
// arrays and a sender sets the data length alone.
void PrepareBuffer(SPX_BUFFER* b, u16 socket, u8 role)
{
    b->role = role;
    std::memset(&b->ecb, 0, sizeof b->ecb);
    b->ecb.ESRAddress = nullptr;
    b->ecb.socketNumber = socket;
    b->ecb.fragmentCount = 2;
    b->ecb.fragmentDescriptor[0] = {b->header, SPX_HEADER_SIZE};
    b->ecb.fragmentDescriptor[1] = {b->data, SPX_MAX_DATA};
}

void Listen(SPX_BUFFER* b)
{
    b->ecb.fragmentDescriptor[1].size = SPX_MAX_DATA;
    SPXListenForSequencedPacket(g_ipx.taskId, &b->ecb);
}

} // namespace

u32 SpxOpenSlot(u16* slotOut, u16 bufferCount)
{
    int chosen = -1;
    for (u16 i = 0; i < g_ipx.spxSlotCount; ++i) {
        if (g_ipx.spxSlots[i].socket == 0) {
            chosen = i;
            break;
        }
    }
    if (chosen < 0) {
        return IPX_ERR_NO_SPX_SLOT;
    }
    SPX_SLOT& s = g_ipx.spxSlots[chosen];
    WORD sock = 0;
    int r = IPXOpenSocket(g_ipx.taskId, &sock, 0xFF);
    if ((r != 0 && r != IPX_SOCKET_ALREADY_OPEN) || sock == 0) {
        s = SPX_SLOT{};
        return IPX_ERR_SOCKET_OPEN;
    }
    // Computed in unsigned long because MLAllocFixed takes a u16: header and data alone are 576
    // bytes, so 114 buffers need at least 65,664, which a u16 would cut to a small number. Such a
    // count is treated like a failed allocation.
    unsigned long bytes = static_cast<unsigned long>(bufferCount) * sizeof(SPX_BUFFER);
    unsigned long sortBytes = static_cast<unsigned long>(bufferCount) * sizeof(SPX_BUFFER*);
    SPX_BUFFER* buffers = bytes <= 0xFFFF ? static_cast<SPX_BUFFER*>(MLAllocFixed(static_cast<u16>(bytes))) : nullptr;
    SPX_BUFFER** sort =
        buffers && sortBytes <= 0xFFFF ? static_cast<SPX_BUFFER**>(MLAllocFixed(static_cast<u16>(sortBytes))) : nullptr;
    if (!buffers || !sort) {
        MLFree(buffers);
        IPXCloseSocket(g_ipx.taskId, sock);
        s = SPX_SLOT{};
        return IPX_ERR_NO_MEMORY;
    }
    s.socket = sock;
    s.buffers = buffers;
    s.bufferCount = bufferCount;
    s.sortArray = sort;
    s.sortCount = 0;
    s.nextSequence = 0;
    s.connectionId = 0;
    for (u16 i = 0; i < bufferCount; ++i) {
        PrepareBuffer(&buffers[i], sock, i == 0 ? 1 : 2);
    }
    *slotOut = static_cast<u16>(chosen);
    return IPX_OK;
}

u32 SpxConnect(const ML_ADDRESS* destination, u16 retries, u16 timeoutSeconds, ML_CANCEL_CHECK cancel,
               u16 bufferCount, u16* slotOut, u16* connectionIdOut)
{
    if (bufferCount < 4) {
        return IPX_ERR_BAD_ARGUMENT;
    }
    u16 slot;
    u32 r = SpxOpenSlot(&slot, bufferCount);
    if (r) {
        return r;
    }
    SPX_SLOT& s = g_ipx.spxSlots[slot];
    u8 header[SPX_HEADER_SIZE] = {};
    ECB ecb{};
    // Packet type 5 is SPX; destination network, node and socket follow at their places in the IPX
    // header.
    header[5] = 5;
    std::memcpy(header + 6, destination->network, 4);
    std::memcpy(header + 10, destination->node, 6);
    MLPutBE16(header + 16, destination->socket);
    ecb.ESRAddress = nullptr;
    ecb.socketNumber = s.socket;
    u16 transport = IpxResolveImmediate(ecb.immediateAddress, destination);
    ecb.fragmentCount = 1;
    ecb.fragmentDescriptor[0] = {header, SPX_HEADER_SIZE};
    s.timeoutMs = IpxTimeoutMs(timeoutSeconds, transport) * 8;
    // Listening comes before the connect request, since SPX needs posted receive buffers for the
    // connection's first packets.
    for (u16 i = 1; i < s.bufferCount; ++i) {
        Listen(&s.buffers[i]);
    }
    u16 tries = Retries(retries);
    BYTE lastCode = 0;
    for (u16 t = 0; t < tries; ++t) {
        if (SPXEstablishConnection(g_ipx.taskId, 10, 0xFF, &s.connectionId, &ecb) != 0) {
            SpxClose(slot, 0);
            return IPX_ERR_NO_CONNECTION;
        }
        // The header and the ECB are on this stack frame, so the function must not return while
        // the interface still holds them.
        while (ecb.inUseFlag) {
            IPXRelinquishControl();
            if (cancel && cancel() == 1) {
                SpxClose(slot, 0); // aborting completes the connect ECB before it returns
                return IPX_CANCELLED_BY_CALLER;
            }
        }
        lastCode = ecb.completionCode;
        if (lastCode == 0) {
            // Starts the inactivity clock; left at 0, the first SpxReceive would measure from
            // system start.
            s.lastActivity = GetTickCount();
            s.nextSequence = 0;
            *slotOut = slot;
            *connectionIdOut = s.connectionId;
            return IPX_OK;
        }
    }
    SpxClose(slot, 0);
    return lastCode == SPX_CONNECTION_FAILED ? IPX_ERR_SPX_FAILED : IPX_ERR_NO_CONNECTION;
}

u32 SpxSend(u16 slot, const void* data, u16 length, u16 retries, u16, ML_CANCEL_CHECK cancel)
{
    if (length > SPX_MAX_DATA) {
        return IPX_ERR_TOO_LONG;
    }
    if (slot >= g_ipx.spxSlotCount) {
        return IPX_ERR_SPX_SLOT_RANGE;
    }
    SPX_SLOT& s = g_ipx.spxSlots[slot];
    if (!s.socket) {
        return IPX_ERR_SPX_NOT_OPEN;
    }
    SPX_BUFFER* b = &s.buffers[0];
    // An earlier send whose wait was cancelled can still hold the buffer; writing into it now
    // would change data under way.
    if (b->ecb.inUseFlag) {
        return IPX_ERR_NO_BLOCK;
    }
    std::memcpy(b->data, data, length);
    b->ecb.fragmentDescriptor[1].size = length;
    u16 tries = Retries(retries);
    for (u16 t = 0; t < tries; ++t) {
        SPXSendSequencedPacket(g_ipx.taskId, s.connectionId, &b->ecb);
        while (b->ecb.inUseFlag) {
            IPXRelinquishControl();
            if (cancel && cancel() == 1) {
                return IPX_CANCELLED_BY_CALLER;
            }
        }
        if (b->ecb.completionCode == 0) {
            s.lastActivity = GetTickCount();
            return IPX_OK;
        }
        if (b->ecb.completionCode == SPX_CONNECTION_FAILED) {
            break; // the connection is gone: another try cannot succeed
        }
    }
    return b->ecb.completionCode == SPX_CONNECTION_FAILED ? IPX_ERR_SPX_FAILED : IPX_ERR_SEND_FAILED;
}

// One poll, without waiting: collects the completed buffers, sorts them by sequence number and
// delivers the run that starts at nextSequence.
u32 SpxReceive(u16 slot, SPX_RECEIVE_CALLBACK callback)
{
    if (slot >= g_ipx.spxSlotCount) {
        return IPX_ERR_SPX_SLOT_RANGE;
    }
    SPX_SLOT& s = g_ipx.spxSlots[slot];
    if (!s.socket) {
        return IPX_ERR_SPX_NOT_OPEN;
    }
    if (!callback) {
        return IPX_ERR_BAD_ARGUMENT;
    }
    IPXRelinquishControl();
    s.sortCount = 0;
    for (u16 i = 1; i < s.bufferCount; ++i) {
        SPX_BUFFER* b = &s.buffers[i];
        if (b->ecb.inUseFlag) {
            continue;
        }
        u16 length = MLGetBE16(b->header + 2);
        if (b->ecb.completionCode != 0 || length < SPX_HEADER_SIZE || length > SPX_HEADER_SIZE + SPX_MAX_DATA) {
            Listen(b); // a failed receive: listen again
            continue;
        }
        u16 seq = MLGetBE16(b->header + 36);
        u16 at = s.sortCount;
        // Insertion sort: with 5 and 7 in place, an arriving 6 moves 7 up and lands between them.
        while (at > 0 && MLGetBE16(s.sortArray[at - 1]->header + 36) > seq) {
            s.sortArray[at] = s.sortArray[at - 1];
            --at;
        }
        s.sortArray[at] = b;
        ++s.sortCount;
    }
    for (u16 i = 0; i < s.sortCount; ++i) {
        SPX_BUFFER* b = s.sortArray[i];
        u16 seq = MLGetBE16(b->header + 36);
        // A gap: with 5 expected and 5 and 7 here, 5 is delivered and 7 stays in its completed
        // buffer, to be found again by a later call once 6 has come.
        if (seq > s.nextSequence) {
            break;
        }
        if (seq == s.nextSequence) {
            u32 answer = callback(0, b);
            if (answer != 0) {
                // The count is not advanced and the buffer not posted again, so the same message
                // is offered once more on the next call.
                return answer;
            }
            ++s.nextSequence;
            s.lastActivity = GetTickCount();
        }
        // Also reached by a repeated message with a lower number, which is dropped undelivered.
        // The callback must have copied what it needs, as the buffer can now be overwritten.
        Listen(b);
    }
    // Unsigned subtraction keeps the idle time right when the tick count wraps.
    return GetTickCount() - s.lastActivity > s.timeoutMs ? IPX_ERR_TIMEOUT : IPX_OK;
}

// Ends a connection and gives its resources back. Closing a free slot answers IPX_OK, while a
// forced close answers IPX_SPX_ABORTED even when nothing went wrong.
u32 SpxClose(u16 slot, u8 graceful)
{
    if (slot >= g_ipx.spxSlotCount) {
        return IPX_ERR_SPX_SLOT_RANGE;
    }
    SPX_SLOT& s = g_ipx.spxSlots[slot];
    if (!s.socket) {
        return IPX_OK;
    }
    u32 result = IPX_OK;
    bool abort = !graceful;
    if (graceful) {
        u8 header[SPX_HEADER_SIZE] = {};
        ECB ecb{};
        ecb.socketNumber = s.socket;
        ecb.fragmentCount = 1;
        ecb.fragmentDescriptor[0] = {header, SPX_HEADER_SIZE};
        SPXTerminateConnection(g_ipx.taskId, s.connectionId, &ecb);
        while (ecb.inUseFlag) {
            IPXRelinquishControl();
        }
        abort = ecb.completionCode != 0;
    }
    if (abort) {
        SPXAbortConnection(s.connectionId);
        result = IPX_SPX_ABORTED;
    }
    for (u16 i = 0; i < s.bufferCount; ++i) {
        if (s.buffers[i].ecb.inUseFlag) {
            IPXCancelEvent(g_ipx.taskId, &s.buffers[i].ecb);
        }
    }
    // Closing the socket ends whatever the interface still holds of it before the memory goes.
    IPXCloseSocket(g_ipx.taskId, s.socket);
    MLFree(s.buffers);
    MLFree(s.sortArray);
    s = SPX_SLOT{};
    return result;
}

u32 SpxCloseGraceful(u16 slot) { return SpxClose(slot, 1); }
