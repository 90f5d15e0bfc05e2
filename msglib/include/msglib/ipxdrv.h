// The IPX driver of the Message Library as its callers use it: start and stop, the own
// address, datagrams, listeners, exchanges and polled requests, and whether it is running.
// No completion routine is ever installed: completions are found by looking at in-use flags
// after IPXRelinquishControl.
#pragma once
#include "msglib/mltypes.h"
#include "platform/ipx/ipx.h"

// Driver result codes.
enum : u32 {
    IPX_OK = 0,
    IPX_CANCELLED_BY_CALLER = 1,
    IPX_POLL_MORE = 2,
    IPX_SPX_ABORTED = 3,
    IPX_ERR_INTERFACE = 256,
    IPX_ERR_SELECTOR_1 = 259,
    IPX_ERR_SELECTOR_2 = 262,
    IPX_ERR_NO_SPX = 264,
    IPX_ERR_SELECTOR_8 = 268,
    IPX_ERR_BAD_ARGUMENT = 512,
    IPX_ERR_SPX_SLOT_RANGE = 513,
    IPX_ERR_NO_BLOCK = 514,
    IPX_ERR_NO_SOCKET_SLOT = 515,
    IPX_ERR_TOO_LONG = 516,
    IPX_ERR_SPX_NOT_OPEN = 517,
    IPX_ERR_SLOT_RANGE = 518,
    IPX_ERR_SOCKET_OPEN = 519,
    IPX_ERR_NO_MEMORY = 521,
    IPX_ERR_NO_REPLY = 522,
    IPX_ERR_SEND_FAILED = 523,
    IPX_ERR_SPX_FAILED = 524,
    IPX_ERR_TIMEOUT = 525,
    IPX_ERR_CANNOT_CANCEL = 526,
    IPX_ERR_NO_SPX_SLOT = 528,
    IPX_ERR_NO_CONNECTION = 529,
};

constexpr u16 IPX_MAX_DATA = 546;
constexpr u16 IPX_HEADER_SIZE = 30;

struct IPX_REQUEST_BLOCK;
struct ML_REPLY_CHECK;
using IPX_CALLBACK = u32 (*)(u32 result, IPX_REQUEST_BLOCK* block);

struct IPX_REQUEST_BLOCK {
    u16 protocol;
    u16 slot;
    u8 priority;
    u8 persistent;
    ECB* ecb;
    void* buffer;
    IPX_CALLBACK callback;
    u8 header[30];
    u32 sendTick;
    IPX_REQUEST_BLOCK* next;
    ML_REPLY_CHECK* check; // one-shot requests: what a reply must pass to be taken, or null
};

struct IPX_OWN_ADDRESS {
    u16 protocol;
    u8 flag;
    u8 network[4];
    u8 node[6];
};

u32 IpxDriverInit(u16 protocolFlags, u16 retries, u16 timeoutSeconds, u16 socketSlots, u16 spxSlots,
                  u16 requestBlocks);
u32 IpxDriverShutdown();
u32 IpxProtocolStatus(u16 protocol);
u32 IpxGetOwnAddress(u16 protocol, IPX_OWN_ADDRESS* own);
u32 IpxSendDatagram(const ML_ADDRESS* destination, u16 socket, const void* data, u16 length, u16 retries,
                    u16 timeoutSeconds);
u32 IpxListen(u16 protocol, u16 socket, void* buffer, u16 length, IPX_CALLBACK callback, u8 priority,
              u8 persistent, IPX_REQUEST_BLOCK** block);
u32 IpxCancelListen(u16 slot);
// With a reply check, a reply that the check refuses is dropped like a lost packet and the wait
// goes on; the length of the data taken is written to the check.
u32 IpxExchange(const ML_ADDRESS* destination, const void* request, u16 requestLength, void* reply,
                u16 replyCapacity, u16 retries, u16 timeoutSeconds, ML_CANCEL_CHECK cancel,
                ML_REPLY_CHECK* check = nullptr);
u32 IpxSendRequest(const ML_ADDRESS* destination, const void* request, u16 requestLength, void* reply,
                   u16 replyCapacity, u16 retries, u16 timeoutSeconds, IPX_CALLBACK callback, u8 priority,
                   IPX_REQUEST_BLOCK** block, ML_REPLY_CHECK* check = nullptr);
u32 IpxPoll(u16 count);

// True while the driver is started (between IpxDriverInit and IpxDriverShutdown).
bool IpxIsInitialised();
