// Inside SPX: the connection slots and their buffers, and the delivery of received messages
// in sequence order to a receive callback.
#pragma once
#include "msglib/net/ipxdrv.h"
#include "msglib/spx.h"

struct SPX_BUFFER {
    u8 role; // 1: the send buffer (buffer 0); 2: a receive buffer
    ECB ecb;
    u8 header[42];
    u8 data[534];
};

struct SPX_SLOT {
    u16 socket;        // network order; 0: free
    u16 connectionId;  // as the interface gave it (the same octets as in a received header)
    SPX_BUFFER* buffers;
    u16 bufferCount;
    u32 timeoutMs;     // inactivity limit
    SPX_BUFFER** sortArray;
    u16 sortCount;
    u32 lastActivity;
    u16 nextSequence;
};

using SPX_RECEIVE_CALLBACK = u32 (*)(u32 result, SPX_BUFFER* buffer);

u32 SpxReceive(u16 slot, SPX_RECEIVE_CALLBACK callback);

// Inside the driver.
u32 SpxOpenSlot(u16* slot, u16 bufferCount);
u32 SpxClose(u16 slot, u8 graceful);
