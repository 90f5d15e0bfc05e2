// SPX connections of the IPX driver: connect, send one message at a time, deliver received
// messages in sequence order, close gracefully or abort. Slots come from the driver's SPX pool.
#pragma once
#include "msglib/net/ipxdrv.h"

constexpr u16 SPX_MAX_DATA = 534;
constexpr u16 SPX_HEADER_SIZE = 42;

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

u32 SpxConnect(const ML_ADDRESS* destination, u16 retries, u16 timeoutSeconds, ML_CANCEL_CHECK cancel,
               u16 bufferCount, u16* slot, u16* connectionId);
u32 SpxSend(u16 slot, const void* data, u16 length, u16 retries, u16 timeoutUnused, ML_CANCEL_CHECK cancel);
u32 SpxReceive(u16 slot, SPX_RECEIVE_CALLBACK callback);
u32 SpxCloseGraceful(u16 slot);

// Inside the driver.
u32 SpxOpenSlot(u16* slot, u16 bufferCount);
u32 SpxClose(u16 slot, u8 graceful);
