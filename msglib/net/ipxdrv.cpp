// IPX driver: pools, socket slots, datagrams, listeners, exchanges, polled requests.
#include "msglib/net/ipxdrv.h"

#include <cstring>

#include "msglib/core/mlmem.h"
#include "msglib/net/spx.h"

// Runs IPX packet traffic by polling, over fixed pools kept in one global state, g_ipx.
// IpxDriverInit allocates the pools and must succeed before anything is sent or received. A
// transfer takes a socket slot with one or two request blocks, whose ECBs are handed to IPX, and
// gives them back through IpxReleaseSocketSlot. Datagrams and exchanges wait in place, while
// listens and sent requests leave an entry in a priority-ordered pending list. IpxPoll walks that
// list and runs the callbacks, so nothing is reported to them unless it is called.
IPX_DRIVER g_ipx{};

namespace {

// A pool is limited to 65535 bytes because the allocator takes a 16-bit size; a larger one fails
// as if memory had run out. An empty pool still asks for one byte, so that null means failure and
// nothing else to IpxDriverInit.
void* AllocPool(unsigned count, unsigned size)
{
    unsigned long total = static_cast<unsigned long>(count) * size;
    if (total > 0xFFFF) {
        return nullptr;
    }
    return MLAllocFixed(static_cast<u16>(total ? total : 1));
}

// Clears the pointers as well as freeing the memory, since IpxDriverInit and IpxDriverShutdown
// take a non-null pool as a sign that the driver is in use. The lists run through the pools, so
// their heads must go too.
void FreePools()
{
    MLFree(g_ipx.socketSlots);
    MLFree(g_ipx.blocks);
    MLFree(g_ipx.ecbs);
    MLFree(g_ipx.nodes);
    MLFree(g_ipx.spxSlots);
    g_ipx.socketSlots = nullptr;
    g_ipx.blocks = nullptr;
    g_ipx.ecbs = nullptr;
    g_ipx.nodes = nullptr;
    g_ipx.spxSlots = nullptr;
    g_ipx.freeBlocks = nullptr;
    g_ipx.freeNodes = nullptr;
    g_ipx.pending = nullptr;
}

// IPX clears the in-use flag when it gives an ECB back, whether the operation succeeded or failed.
// The completion code is final only then, which is why EcbOk tests the flag first.
bool EcbDone(const ECB* ecb) { return ecb->inUseFlag == 0; }
bool EcbOk(const ECB* ecb) { return ecb->inUseFlag == 0 && ecb->completionCode == 0; }

// Prepares a block's ECB to receive into its header and the caller's buffer.
void PrepareReceive(IPX_REQUEST_BLOCK* b, u16 slot, void* buffer, u16 length)
{
    ECB* e = b->ecb;
    // Wipes old flags and codes, so the ECB must not be in the hands of IPX at this point. The
    // block's own link is left alone and it stays in its slot's chain.
    std::memset(e, 0, sizeof *e);
    e->ESRAddress = nullptr;
    e->socketNumber = g_ipx.socketSlots[slot].socket;
    e->fragmentCount = 2;
    // An incoming packet is split: the IPX header goes to the block and the data straight to the
    // caller's buffer. That buffer must therefore stay valid until the block is released.
    e->fragmentDescriptor[0] = {b->header, IPX_HEADER_SIZE};
    e->fragmentDescriptor[1] = {buffer, length};
    b->buffer = buffer;
    b->slot = slot;
    b->check = nullptr;
}

// A one-shot request's socket: a dynamic socket with two blocks, the first receiving into the
// caller's reply buffer (posted before anything is sent), the second sending.
u32 TakeRequestSlot(u16* slot, IPX_REQUEST_BLOCK** receive, void* reply, u16 capacity, ML_REPLY_CHECK* check)
{
    // Socket 0 never matches a slot in use, so each request gets a slot of its own and its two
    // blocks are the whole chain: the receiver first, the sender as its next.
    u32 r = IpxTakeSocketSlot(slot, receive, 0, 2);
    if (r) {
        return r;
    }
    PrepareReceive(*receive, *slot, reply, capacity);
    (*receive)->check = check;
    // Listening starts before the caller sends, as a quick reply would otherwise find no receive
    // posted.
    IPXListenForPacket(g_ipx.taskId, (*receive)->ecb);
    return 0;
}

// A completed reply of a one-shot request: taken when it passes the block's check; a refused
// one is dropped and the ECB listens again.
bool TakeReply(IPX_REQUEST_BLOCK* b)
{
    if (!b->check) {
        return true;
    }
    // Bytes 2 and 3 of the header hold the packet length, high byte first, with the header
    // included. With a 30-byte header, a total of 130 gives 100 data bytes; a total no larger than
    // the header gives 0. The result is then held to the buffer's capacity.
    u16 total = static_cast<u16>((b->header[2] << 8) | b->header[3]);
    u16 capacity = b->ecb->fragmentDescriptor[1].size;
    u16 length = total > IPX_HEADER_SIZE ? static_cast<u16>(total - IPX_HEADER_SIZE) : 0;
    if (length > capacity) {
        length = capacity;
    }
    if (b->check->accept && !b->check->accept(static_cast<const u8*>(b->buffer), length, b->check)) {
        IPXListenForPacket(g_ipx.taskId, b->ecb);
        return false;
    }
    // The length reaches the caller through the check alone, so a request without one doesn't
    // learn how long its reply was.
    b->check->length = length;
    return true;
}

// Sends again, never while the ECB is still held by the interface.
bool Resend(ECB* ecb)
{
    // An ECB still in use has to be cancelled before it can be sent again. When that fails nothing
    // is sent, and the callers, which ignore the answer, wait one more interval for the send
    // already under way.
    if (ecb->inUseFlag && IPXCancelEvent(g_ipx.taskId, ecb) != 0) {
        return false;
    }
    IPXSendPacket(g_ipx.taskId, ecb);
    return true;
}

// Zero selects the default given to IpxDriverInit.
u16 Retries(u16 retries) { return retries ? retries : g_ipx.defaultRetries; }

} // namespace

// Swaps the two bytes in place: 0x1234 becomes 0x3412.
void IpxSwap16(u16* word) { *word = static_cast<u16>((*word << 8) | (*word >> 8)); }

// Protocols 1, 2 and 8 are known but not served, each with its own error; IpxDriverInit refuses
// the same three as flag bits.
u32 IpxProtocolStatus(u16 protocol)
{
    switch (protocol) {
    case ML_PROTOCOL_IPX:
        return g_ipx.initialised ? IPX_OK : IPX_ERR_INTERFACE;
    case 1:
        return IPX_ERR_SELECTOR_1;
    case 2:
        return IPX_ERR_SELECTOR_2;
    case 8:
        return IPX_ERR_SELECTOR_8;
    default:
        return IPX_ERR_BAD_ARGUMENT;
    }
}

u32 IpxDriverInit(u16 protocolFlags, u16 retries, u16 timeoutSeconds, u16 socketSlots, u16 spxSlots,
                  u16 requestBlocks)
{
    if (g_ipx.socketSlots || g_ipx.initialised) {
        IpxDriverShutdown(); // a second start without shut-down: end the first one's use
    }
    // The state is reset before the flags are tested, so a refused start leaves the driver
    // uninitialised with zero counts.
    g_ipx.initialised = 0;
    g_ipx.defaultRetries = 0;
    g_ipx.defaultMinTicks = 0;
    g_ipx.socketSlotCount = g_ipx.spxSlotCount = g_ipx.blockCount = 0;
    if (protocolFlags & 1) {
        return IPX_ERR_SELECTOR_1;
    }
    if (protocolFlags & 2) {
        return IPX_ERR_SELECTOR_2;
    }
    if (protocolFlags & 8) {
        return IPX_ERR_SELECTOR_8;
    }
    g_ipx.taskId = 0;
    BYTE major, minor;
    WORD maxConn, availConn;
    int r = SPXInitialize(&g_ipx.taskId, requestBlocks, 576, &major, &minor, &maxConn, &availConn);
    if (r == 0) {
        return IPX_ERR_NO_SPX;
    }
    if (r != SPX_INSTALLED) {
        return IPX_ERR_INTERFACE;
    }
    // Each pool is allocated only if the one before it succeeded, so a null spxSlots at the end
    // stands for a failure anywhere in the chain.
    g_ipx.socketSlots = static_cast<IPX_SOCKET_SLOT*>(AllocPool(socketSlots, sizeof(IPX_SOCKET_SLOT)));
    if (g_ipx.socketSlots) {
        g_ipx.blocks = static_cast<IPX_REQUEST_BLOCK*>(AllocPool(requestBlocks, sizeof(IPX_REQUEST_BLOCK)));
    }
    if (g_ipx.blocks) {
        g_ipx.ecbs = static_cast<ECB*>(AllocPool(requestBlocks, sizeof(ECB)));
    }
    if (g_ipx.ecbs) {
        g_ipx.nodes = static_cast<IPX_PENDING*>(AllocPool(requestBlocks, sizeof(IPX_PENDING)));
    }
    if (g_ipx.nodes) {
        g_ipx.spxSlots = static_cast<SPX_SLOT*>(AllocPool(spxSlots, sizeof(SPX_SLOT)));
    }
    if (!g_ipx.spxSlots) {
        // SPXInitialize has already succeeded here, so its registration must be undone along with
        // the partial pools.
        IPXSPXDeinit(g_ipx.taskId);
        FreePools();
        return IPX_ERR_NO_MEMORY;
    }
    g_ipx.freeBlocks = nullptr;
    // Each block is tied to its ECB for the life of the pool. Running backwards puts block 0 at
    // the head of the free list.
    for (u16 i = requestBlocks; i-- > 0;) {
        g_ipx.blocks[i].ecb = &g_ipx.ecbs[i];
        g_ipx.blocks[i].next = g_ipx.freeBlocks;
        g_ipx.freeBlocks = &g_ipx.blocks[i];
    }
    g_ipx.freeNodes = nullptr;
    for (u16 i = requestBlocks; i-- > 0;) {
        g_ipx.nodes[i].slot = 0xFFFF;
        g_ipx.nodes[i].priority = 0;
        g_ipx.nodes[i].next = g_ipx.freeNodes;
        g_ipx.freeNodes = &g_ipx.nodes[i];
    }
    g_ipx.pending = nullptr;
    g_ipx.socketSlotCount = socketSlots;
    g_ipx.spxSlotCount = spxSlots;
    g_ipx.blockCount = requestBlocks;
    g_ipx.defaultRetries = retries;
    // Converts seconds to clock ticks at 18.2 per second: 5 seconds give 910 / 10 = 91 ticks. The
    // product is held in 16 bits, which sets the range at 0 to 360 seconds (360 * 182 = 65520).
    g_ipx.defaultMinTicks = static_cast<u16>(static_cast<u16>(timeoutSeconds * 182) / 10);
    g_ipx.initialised = 1;
    return IPX_OK;
}

// Teardown runs from the sockets to the SPX connections, then the IPX registration, and the memory
// last, because the ECBs that IPX may be holding lie in the pools. Without a previous start it
// does no more than reset the state.
u32 IpxDriverShutdown()
{
    if (g_ipx.socketSlots) {
        for (u16 i = 0; i < g_ipx.socketSlotCount; ++i) {
            if (g_ipx.socketSlots[i].socket) {
                IpxReleaseSocketSlot(i, nullptr);
            }
        }
    }
    if (g_ipx.spxSlots) {
        for (u16 i = 0; i < g_ipx.spxSlotCount; ++i) {
            if (g_ipx.spxSlots[i].socket) {
                SpxClose(i, 1);
            }
        }
    }
    if (g_ipx.initialised || g_ipx.socketSlots) {
        IPXSPXDeinit(g_ipx.taskId);
    }
    FreePools();
    g_ipx.initialised = 0;
    g_ipx.socketSlotCount = g_ipx.spxSlotCount = g_ipx.blockCount = 0;
    return IPX_OK;
}

bool IpxIsInitialised() { return g_ipx.initialised != 0; }

u32 IpxGetOwnAddress(u16 protocol, IPX_OWN_ADDRESS* own)
{
    own->protocol = protocol;
    u32 status = IpxProtocolStatus(protocol);
    // On failure the network and node fields are left as they were; only protocol and flag are
    // set.
    if (status != 0) {
        own->flag = 0;
        return status;
    }
    u8 address[10];
    IPXGetInternetworkAddress(g_ipx.taskId, address);
    std::memcpy(own->network, address, 4);
    std::memcpy(own->node, address + 4, 6);
    const u8 zero[4] = {};
    // The flag is 1 when one of the first four node bytes is non-zero, otherwise 2: node 00 00 00
    // 00 00 01 gives 2.
    own->flag = std::memcmp(own->node, zero, 4) != 0 ? 1 : 2;
    return IPX_OK;
}

// An explicit timeout is taken as given, so 5 seconds become 91 ticks and 5005 ms. With 0, the
// wait grows with the route: a transport time of 1 gives 4 + 10 = 14 ticks, or 770 ms, unless the
// driver's default is higher.
u32 IpxTimeoutMs(u16 seconds, u16 transportTime)
{
    u16 ticks;
    if (seconds) {
        ticks = static_cast<u16>(static_cast<u16>(seconds * 182) / 10);
    } else {
        ticks = static_cast<u16>(4 * transportTime + 10);
        if (g_ipx.defaultMinTicks > ticks) {
            ticks = g_ipx.defaultMinTicks;
        }
    }
    return static_cast<u32>(ticks) * 55;
}

// Finds the node address the packet is physically sent to, either the destination itself or a
// router, and returns the transport time that IpxTimeoutMs builds on.
u16 IpxResolveImmediate(u8* immediate, const ML_ADDRESS* destination)
{
    if (!destination->route) {
        u8 target[12];
        std::memcpy(target, destination->network, 4);
        std::memcpy(target + 4, destination->node, 6);
        MLPutBE16(target + 10, destination->socket);
        int transport = 0;
        if (IPXGetLocalTarget(g_ipx.taskId, target, immediate, &transport) == 0) {
            return static_cast<u16>(transport);
        }
        // When IPX finds no route, the destination is treated as a node on the local network with
        // the shortest transport time.
        std::memcpy(immediate, destination->node, 6);
        return 1;
    }
    const u8 zero[4] = {};
    // Network 0 means the local network, and zero hops means no router lies between, so both go
    // straight to the node.
    if (std::memcmp(destination->network, zero, 4) == 0 || destination->route->hops == 0) {
        std::memcpy(immediate, destination->node, 6);
    } else {
        std::memcpy(immediate, destination->route->immediateNode, 6);
    }
    return destination->route->transportTime;
}

// Fills in the destination and packet type and leaves the other header fields zero for IPX to
// complete. The data is referenced, not copied, so it must stay unchanged until the ECB is done.
u16 IpxPrepareSend(u16 slot, ECB* ecb, u8* header, const ML_ADDRESS* destination, const void* data, u16 length)
{
    std::memset(header, 0, IPX_HEADER_SIZE);
    header[5] = destination->packetType ? destination->packetType : 4;
    std::memcpy(header + 6, destination->network, 4);
    std::memcpy(header + 10, destination->node, 6);
    MLPutBE16(header + 16, destination->socket);
    std::memset(ecb, 0, sizeof *ecb);
    ecb->ESRAddress = nullptr;
    ecb->socketNumber = g_ipx.socketSlots[slot].socket;
    ecb->fragmentCount = 2;
    ecb->fragmentDescriptor[0] = {header, IPX_HEADER_SIZE};
    ecb->fragmentDescriptor[1] = {const_cast<void*>(data), length};
    return IpxResolveImmediate(ecb->immediateAddress, destination);
}

// Shares the slot when the given socket is already held by one, otherwise opens the socket in the
// first free slot. Socket 0 asks IPX for a dynamic number. The blocks taken come back as a chain
// through firstOut, which is null when count is 0.
u32 IpxTakeSocketSlot(u16* slotOut, IPX_REQUEST_BLOCK** firstOut, u16 socket, u16 count)
{
    // Slots keep socket numbers high byte first, as IPX does, so the argument is swapped before
    // comparing: 0x4002 becomes 0x0240.
    u16 wanted = MLSwap16(socket);
    int chosen = -1;
    int firstFree = -1;
    for (u16 i = 0; i < g_ipx.socketSlotCount; ++i) {
        if (g_ipx.socketSlots[i].socket == 0) {
            if (firstFree < 0) {
                firstFree = i;
            }
        } else if (wanted != 0 && g_ipx.socketSlots[i].socket == wanted) {
            chosen = i;
            break;
        }
    }
    bool opened = false;
    if (chosen < 0) {
        if (firstFree < 0) {
            return IPX_ERR_NO_SOCKET_SLOT;
        }
        chosen = firstFree;
        IPX_SOCKET_SLOT& s = g_ipx.socketSlots[chosen];
        WORD sock = wanted;
        int r = IPXOpenSocket(g_ipx.taskId, &sock, 0xFF);
        if (r != 0 && r != IPX_SOCKET_ALREADY_OPEN) {
            s = IPX_SOCKET_SLOT{};
            return IPX_ERR_SOCKET_OPEN;
        }
        s.socket = sock;
        // A socket that was already open is used but marked, so that release doesn't close it
        // under its other user.
        s.openedElsewhere = r == IPX_SOCKET_ALREADY_OPEN ? 1 : 0;
        s.firstBlock = nullptr;
        s.timeoutMs = 0;
        opened = true;
    }
    IPX_SOCKET_SLOT& s = g_ipx.socketSlots[chosen];
    // Take count blocks from the head of the free list.
    IPX_REQUEST_BLOCK* first = g_ipx.freeBlocks;
    IPX_REQUEST_BLOCK* last = nullptr;
    IPX_REQUEST_BLOCK* b = first;
    for (u16 i = 0; i < count; ++i) {
        if (!b) {
            // The free list hasn't been changed yet, so only a slot opened by this call needs
            // undoing; a shared slot keeps its other blocks.
            if (opened) {
                if (!s.openedElsewhere) {
                    IPXCloseSocket(g_ipx.taskId, s.socket);
                }
                s = IPX_SOCKET_SLOT{};
            }
            return IPX_ERR_NO_BLOCK;
        }
        last = b;
        b = b->next;
    }
    // Cuts the counted blocks off the front: taking 2 from A, B, C leaves C as the head and ends
    // the taken chain at B.
    g_ipx.freeBlocks = b;
    if (last) {
        last->next = nullptr;
    }
    // Clears what the last user left, keeping just the ECB tie and the link. The test of count
    // matters, because with 0 the pointer still leads into the free list.
    for (IPX_REQUEST_BLOCK* t = first; count && t; t = t->next) {
        IPX_REQUEST_BLOCK* keep = t->next;
        ECB* e = t->ecb;
        std::memset(t, 0, sizeof *t);
        t->ecb = e;
        t->next = keep;
        t->slot = static_cast<u16>(chosen);
    }
    if (count) {
        // New blocks go behind those already on the slot, so listeners sharing a socket keep
        // theirs.
        IPX_REQUEST_BLOCK** tail = &s.firstBlock;
        while (*tail) {
            tail = &(*tail)->next;
        }
        *tail = first;
    }
    *slotOut = static_cast<u16>(chosen);
    *firstOut = count ? first : nullptr;
    return IPX_OK;
}

// Gives back one block, or with null the whole chain. The pending list isn't touched, so an entry
// that points to the block has to be removed first, as IpxPoll and IpxCancelListen do.
u32 IpxReleaseSocketSlot(u16 slot, IPX_REQUEST_BLOCK* block)
{
    if (slot >= g_ipx.socketSlotCount) {
        return IPX_ERR_SLOT_RANGE;
    }
    IPX_SOCKET_SLOT& s = g_ipx.socketSlots[slot];
    if (block) {
        IPX_REQUEST_BLOCK** link = &s.firstBlock;
        while (*link && *link != block) {
            link = &(*link)->next;
        }
        if (!*link) {
            return IPX_ERR_SLOT_RANGE;
        }
        // A block that IPX won't let go stays on the slot, since reusing its ECB would let IPX
        // write into another request. In the whole-chain case, blocks freed before it stay freed
        // and the socket stays open.
        if (block->ecb->inUseFlag && IPXCancelEvent(g_ipx.taskId, block->ecb) == IPX_CANNOT_CANCEL) {
            return IPX_ERR_CANNOT_CANCEL;
        }
        *link = block->next;
        block->next = g_ipx.freeBlocks;
        g_ipx.freeBlocks = block;
    } else {
        while (s.firstBlock) {
            IPX_REQUEST_BLOCK* b = s.firstBlock;
            if (b->ecb->inUseFlag && IPXCancelEvent(g_ipx.taskId, b->ecb) == IPX_CANNOT_CANCEL) {
                return IPX_ERR_CANNOT_CANCEL;
            }
            s.firstBlock = b->next;
            b->next = g_ipx.freeBlocks;
            g_ipx.freeBlocks = b;
        }
    }
    // The last block to leave closes the socket. One that was open elsewhere keeps both its socket
    // and its slot, where a later request for the same number finds it.
    if (!s.firstBlock && s.socket && !s.openedElsewhere) {
        IPXCloseSocket(g_ipx.taskId, s.socket);
        s = IPX_SOCKET_SLOT{};
    }
    return IPX_OK;
}

u32 IpxInsertPending(u16 slot, IPX_REQUEST_BLOCK* block, u8 priority)
{
    IPX_PENDING* node = g_ipx.freeNodes;
    if (!node) {
        return IPX_ERR_NO_BLOCK;
    }
    g_ipx.freeNodes = node->next;
    node->slot = slot;
    node->block = block;
    node->priority = priority;
    IPX_PENDING** link = &g_ipx.pending;
    // Lower numbers come first and equal ones queue behind each other: into 1, 3, 3 a new 2 goes
    // after the 1 and a new 3 goes to the end.
    while (*link && (*link)->priority <= priority) {
        link = &(*link)->next;
    }
    node->next = *link;
    *link = node;
    return IPX_OK;
}

// Returns the entry that followed, so that a caller can go on walking; the node's own link now
// leads into the free list. Null means either that it was the last one or that it wasn't in the
// list.
IPX_PENDING* IpxRemovePending(IPX_PENDING* node)
{
    IPX_PENDING** link = &g_ipx.pending;
    while (*link && *link != node) {
        link = &(*link)->next;
    }
    if (!*link) {
        return nullptr;
    }
    IPX_PENDING* following = node->next;
    *link = following;
    node->next = g_ipx.freeNodes;
    g_ipx.freeNodes = node;
    return following;
}

u32 IpxSendDatagram(const ML_ADDRESS* destination, u16 socket, const void* data, u16 length, u16 retries,
                    u16 timeoutSeconds)
{
    if (length > IPX_MAX_DATA) {
        return IPX_ERR_TOO_LONG;
    }
    u16 slot;
    IPX_REQUEST_BLOCK* b;
    u32 r = IpxTakeSocketSlot(&slot, &b, socket, 1);
    if (r) {
        return r;
    }
    u16 transport = IpxPrepareSend(slot, b->ecb, b->header, destination, data, length);
    u32 limit = IpxTimeoutMs(timeoutSeconds, transport);
    u16 tries = Retries(retries);
    for (u16 t = 0; t < tries; ++t) {
        Resend(b->ecb);
        // Each try gets the full limit, so 3 tries at 5005 ms may take about 15 seconds. The
        // unsigned subtraction stays right when the tick count wraps round. A send that fails
        // early is repeated only when its interval is over.
        DWORD start = GetTickCount();
        for (;;) {
            IPXRelinquishControl();
            if (EcbOk(b->ecb)) {
                return IpxReleaseSocketSlot(slot, b);
            }
            if (GetTickCount() - start >= limit) {
                break;
            }
        }
    }
    IpxReleaseSocketSlot(slot, b);
    return IPX_ERR_TIMEOUT;
}

// Returns at once; packets are reported later by IpxPoll. The buffer belongs to the listen until
// it ends.
u32 IpxListen(u16 protocol, u16 socket, void* buffer, u16 length, IPX_CALLBACK callback, u8 priority,
              u8 persistent, IPX_REQUEST_BLOCK** blockOut)
{
    if (length > IPX_MAX_DATA || priority < 1 || priority > 5) {
        return IPX_ERR_BAD_ARGUMENT;
    }
    u32 status = IpxProtocolStatus(protocol);
    if (status) {
        return status;
    }
    u16 slot;
    IPX_REQUEST_BLOCK* b;
    u32 r = IpxTakeSocketSlot(&slot, &b, socket, 1);
    if (r) {
        return r;
    }
    PrepareReceive(b, slot, buffer, length);
    b->protocol = protocol;
    b->priority = priority;
    b->persistent = persistent ? 1 : 0;
    b->callback = callback;
    if (blockOut) {
        *blockOut = b;
    }
    IPXListenForPacket(g_ipx.taskId, b->ecb);
    return IpxInsertPending(slot, b, priority);
}

u32 IpxCancelListen(u16 slot)
{
    IPX_PENDING* n = g_ipx.pending;
    while (n) {
        // The entries go before the blocks they point to. The match is by slot, so every listen
        // that shares this socket is cancelled together.
        n = n->slot == slot ? IpxRemovePending(n) : n->next;
    }
    return IpxReleaseSocketSlot(slot, nullptr);
}

// Sends and waits for the reply in place. The receive stays posted across tries, so a late answer
// to an earlier try is still accepted.
u32 IpxExchange(const ML_ADDRESS* destination, const void* request, u16 requestLength, void* reply,
                u16 replyCapacity, u16 retries, u16 timeoutSeconds, ML_CANCEL_CHECK cancel,
                ML_REPLY_CHECK* check)
{
    if (requestLength > IPX_MAX_DATA || replyCapacity > IPX_MAX_DATA) {
        return IPX_ERR_TOO_LONG;
    }
    u16 slot;
    IPX_REQUEST_BLOCK* rb;
    if (u32 r = TakeRequestSlot(&slot, &rb, reply, replyCapacity, check)) {
        return r;
    }
    IPX_REQUEST_BLOCK* sb = rb->next;
    u16 transport = IpxPrepareSend(slot, sb->ecb, sb->header, destination, request, requestLength);
    u32 limit = IpxTimeoutMs(timeoutSeconds, transport);
    u16 tries = Retries(retries);
    for (u16 t = 0; t < tries; ++t) {
        Resend(sb->ecb);
        DWORD start = GetTickCount();
        while (!EcbDone(sb->ecb) && GetTickCount() - start < limit) {
            IPXRelinquishControl();
        }
        // The clock starts again once the send is done or has used up its limit, so one try can
        // last up to about twice the limit.
        start = GetTickCount();
        ktw::ipx::WaitDeadline wait(start + limit); // idle relinquishes sleep until the reply
        for (;;) {
            IPXRelinquishControl();
            if (EcbOk(rb->ecb) && TakeReply(rb)) {
                IpxReleaseSocketSlot(slot, nullptr);
                return IPX_OK;
            }
            if (EcbDone(rb->ecb)) {
                // A reply that could not be taken (too long for the buffer): listen again.
                IPXListenForPacket(g_ipx.taskId, rb->ecb);
            }
            // Only the answer 1 cancels. The question is asked while waiting for the reply, not
            // while the send is still running.
            if (cancel && cancel() == 1) {
                IpxReleaseSocketSlot(slot, nullptr);
                return IPX_CANCELLED_BY_CALLER;
            }
            if (GetTickCount() - start >= limit) {
                break;
            }
        }
    }
    // Has to be read before the release, which puts sb back into the pool.
    bool sendFailed = EcbDone(sb->ecb) && sb->ecb->completionCode != 0;
    IpxReleaseSocketSlot(slot, nullptr);
    return sendFailed ? IPX_ERR_SEND_FAILED : IPX_ERR_NO_REPLY;
}

// Waits for the send alone; the reply or its timeout reaches the callback through IpxPoll. The
// reply buffer must stay valid until then. Priority 0 is allowed here, ahead of the listens, which
// start at 1.
u32 IpxSendRequest(const ML_ADDRESS* destination, const void* request, u16 requestLength, void* reply,
                   u16 replyCapacity, u16 retries, u16 timeoutSeconds, IPX_CALLBACK callback, u8 priority,
                   IPX_REQUEST_BLOCK** blockOut, ML_REPLY_CHECK* check)
{
    if (requestLength > IPX_MAX_DATA || replyCapacity > IPX_MAX_DATA || priority > 5) {
        return IPX_ERR_TOO_LONG;
    }
    u16 slot;
    IPX_REQUEST_BLOCK* rb;
    if (u32 r = TakeRequestSlot(&slot, &rb, reply, replyCapacity, check)) {
        return r;
    }
    IPX_REQUEST_BLOCK* sb = rb->next;
    rb->priority = priority;
    rb->persistent = 0;
    rb->callback = callback;
    if (blockOut) {
        *blockOut = rb;
    }
    u16 transport = IpxPrepareSend(slot, sb->ecb, sb->header, destination, request, requestLength);
    u32 limit = IpxTimeoutMs(timeoutSeconds, transport);
    // Kept in the slot because IpxPoll measures the reply time later, from the sendTick of the
    // last try.
    g_ipx.socketSlots[slot].timeoutMs = limit;
    u16 tries = Retries(retries);
    for (u16 t = 0; t < tries; ++t) {
        Resend(sb->ecb);
        rb->sendTick = GetTickCount();
        for (;;) {
            IPXRelinquishControl();
            if (EcbOk(sb->ecb)) {
                // The sender's work is over, so its block is free for others, while the receiving
                // block keeps the socket open.
                u32 e = IpxReleaseSocketSlot(slot, sb);
                if (e) {
                    return e;
                }
                return IpxInsertPending(slot, rb, priority);
            }
            if (GetTickCount() - rb->sendTick >= limit) {
                break;
            }
        }
    }
    IpxReleaseSocketSlot(slot, nullptr);
    return IPX_ERR_SEND_FAILED;
}

// Examines up to count entries from the head of the list. IPX_OK means the end was reached,
// IPX_POLL_MORE that entries remain.
u32 IpxPoll(u16 count)
{
    IPX_PENDING* node = g_ipx.pending;
    IPX_PENDING* last = nullptr; // the last node examined that is still in the list
    u16 examined = 0;
    while (examined < count) {
        if (!node) {
            return IPX_OK;
        }
        IPX_REQUEST_BLOCK* b = node->block;
        // An entry without a callback has nobody to report to; it is dropped and doesn't count as
        // examined.
        if (!b->callback) {
            u16 slot = node->slot;
            node = IpxRemovePending(node);
            IpxReleaseSocketSlot(slot, b);
            continue;
        }
        ++examined;
        IPXRelinquishControl();
        bool report = false;
        u32 result = 0;
        // A one-shot reply must pass its check; a refused one listens again and falls through to
        // the timeout test. Persistent listens skip the check and never time out.
        if (EcbOk(b->ecb) && (b->persistent || TakeReply(b))) {
            report = true;
        } else if (b->persistent) {
            if (EcbDone(b->ecb)) {
                IPXListenForPacket(g_ipx.taskId, b->ecb); // a failed receive: listen again
            }
        } else if (GetTickCount() - b->sendTick > g_ipx.socketSlots[node->slot].timeoutMs) {
            report = true;
            result = IPX_ERR_TIMEOUT;
        }
        if (!report) {
            last = node;
            node = node->next;
            continue;
        }
        // The block and its entry are still held during the callback, so it can read the header
        // and the buffer. A one-shot request ends after this whatever the answer; a persistent
        // listen ends on 1.
        u32 answer = b->callback(result, b);
        if (!b->persistent || answer == 1) {
            u16 slot = node->slot;
            IPX_PENDING* following = IpxRemovePending(node);
            u32 e = IpxReleaseSocketSlot(slot, b);
            if (e) {
                return e;
            }
            // The node that followed is passed over, yet counts as the last one examined.
            if (following) {
                last = following;
                node = following->next;
            } else {
                node = nullptr;
            }
        } else {
            IPXListenForPacket(g_ipx.taskId, b->ecb);
            last = node;
            node = node->next;
        }
    }
    if (!node) {
        return IPX_OK;
    }
    IPX_PENDING* u = node;
    IPX_PENDING* l = last;
    // Without a neighbour of equal priority there is nothing to rotate, and the next poll starts
    // from the same order.
    if (!l || u->priority != l->priority) {
        return IPX_POLL_MORE;
    }
    // Moves the unexamined entries of this priority ahead of the examined ones, so a small count
    // still reaches them all in turn. With A1 B3 C3 D3 E5 and a count of 2, A and B are examined
    // and the list becomes A C D B E; the next poll sees A and C.
    IPX_PENDING* f = g_ipx.pending;
    IPX_PENDING* beforeF = nullptr;
    while (f && f->priority < l->priority) {
        beforeF = f;
        f = f->next;
    }
    IPX_PENDING* end = u;
    while (end->next && end->next->priority == l->priority) {
        end = end->next;
    }
    if (beforeF) {
        beforeF->next = u;
    } else {
        g_ipx.pending = u;
    }
    l->next = end->next;
    end->next = f;
    return IPX_POLL_MORE;
}

// Counts by walking the lists and slots, so it shows their real state: blocks missing from the
// free list are still held by a slot. Before a start or after shut-down all counts are 0.
IPX_DRIVER_COUNTS IpxDriverCounts()
{
    IPX_DRIVER_COUNTS c{};
    for (IPX_REQUEST_BLOCK* b = g_ipx.freeBlocks; b; b = b->next) {
        ++c.freeBlocks;
    }
    for (IPX_PENDING* n = g_ipx.freeNodes; n; n = n->next) {
        ++c.freeNodes;
    }
    for (IPX_PENDING* n = g_ipx.pending; n; n = n->next) {
        ++c.pendingNodes;
    }
    for (u16 i = 0; g_ipx.socketSlots && i < g_ipx.socketSlotCount; ++i) {
        c.usedSocketSlots += g_ipx.socketSlots[i].socket ? 1 : 0;
    }
    for (u16 i = 0; g_ipx.spxSlots && i < g_ipx.spxSlotCount; ++i) {
        c.usedSpxSlots += g_ipx.spxSlots[i].socket ? 1 : 0;
    }
    return c;
}
