// SPX connections of the IPX driver as its callers use them: connect, send one message at a
// time, close gracefully. Slots come from the driver's SPX pool.
#pragma once
#include "msglib/ipxdrv.h"

constexpr u16 SPX_MAX_DATA = 534;
constexpr u16 SPX_HEADER_SIZE = 42;

u32 SpxConnect(const ML_ADDRESS* destination, u16 retries, u16 timeoutSeconds, ML_CANCEL_CHECK cancel,
               u16 bufferCount, u16* slot, u16* connectionId);
u32 SpxSend(u16 slot, const void* data, u16 length, u16 retries, u16 timeoutUnused, ML_CANCEL_CHECK cancel);
u32 SpxCloseGraceful(u16 slot);
