// Inside the IPX driver: fixed pools of socket slots, request blocks, ECBs and pending nodes
// taken at initialisation, the driver's state, and the helpers it shares with SPX.
#pragma once
#include "msglib/core/mltask.h"
#include "msglib/ipxdrv.h"

struct IPX_SOCKET_SLOT {
    u16 socket;          // network order; 0: free
    u16 openedElsewhere; // 1: never closed by the driver
    IPX_REQUEST_BLOCK* firstBlock;
    u32 timeoutMs;       // of the one-shot request on this socket
};

struct IPX_PENDING {
    u16 slot; // 0xFFFF in a node never used
    IPX_REQUEST_BLOCK* block;
    u8 priority;
    IPX_PENDING* next;
};

struct SPX_SLOT;

// The driver's state, one per process.
struct IPX_DRIVER {
    DWORD taskId;
    u8 initialised;
    u16 defaultRetries;
    u16 defaultMinTicks;
    u16 socketSlotCount;
    u16 spxSlotCount;
    u16 blockCount;
    IPX_SOCKET_SLOT* socketSlots;
    IPX_REQUEST_BLOCK* blocks;
    ECB* ecbs;
    IPX_PENDING* nodes;
    SPX_SLOT* spxSlots;
    IPX_REQUEST_BLOCK* freeBlocks;
    IPX_PENDING* freeNodes;
    IPX_PENDING* pending;
};
extern IPX_DRIVER g_ipx;

// Inside the driver (and SPX).
u32 IpxTakeSocketSlot(u16* slot, IPX_REQUEST_BLOCK** first, u16 socket, u16 count);
u32 IpxReleaseSocketSlot(u16 slot, IPX_REQUEST_BLOCK* block);
u16 IpxPrepareSend(u16 slot, ECB* ecb, u8* header, const ML_ADDRESS* destination, const void* data, u16 length);
u16 IpxResolveImmediate(u8* immediate, const ML_ADDRESS* destination);
u32 IpxTimeoutMs(u16 seconds, u16 transportTime);
u32 IpxInsertPending(u16 slot, IPX_REQUEST_BLOCK* block, u8 priority);
IPX_PENDING* IpxRemovePending(IPX_PENDING* node);
void IpxSwap16(u16* word);

// What the driver holds now, for tests: every count but the free ones is 0 when idle.
struct IPX_DRIVER_COUNTS {
    u16 freeBlocks;
    u16 freeNodes;
    u16 pendingNodes;
    u16 usedSocketSlots;
    u16 usedSpxSlots;
};
IPX_DRIVER_COUNTS IpxDriverCounts();
