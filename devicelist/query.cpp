/*
 * Runs a query that blocks its caller: a failed send ends it at once with its code, otherwise
 * timed polling takes in replies.
 */
#include "devicelist/query.h"

#include <cstring>

#include "platform/win/ticks.h"

void PollNetwork(u16 n)
{
    if (n)
        IpxPoll(n);
}

// Whole halves count: waits up to 3 give 10 ms, 4 and 5 give 20.
DWORD QueryPhaseMs(std::uint16_t wait) { return wait > 2 ? 10u * (wait / 2u) : 10u; }

u32 QueryAndListenImpl(u32 (*send)(void*), void* context, std::uint16_t p, std::uint16_t w)
{
    IPXRelinquishControl();
    u32 r = send(context);
    if (r != 0)
        return r;
    IPXRelinquishControl();
    DWORD phase = QueryPhaseMs(w);
    // With p = 10 the phases poll 2, then 5 packets a turn; below 4 the first phase polls none.
    for (u16 count : {static_cast<u16>(p / 4), static_cast<u16>(p / 2)}) {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < phase) {
            IPXRelinquishControl();
            PollNetwork(count);
        }
    }
    PollNetwork(p);
    return 0;
}

void BroadcastAddress(ML_ADDRESS* a, IPX_ROUTE* route, std::uint16_t socket)
{
    std::memset(a, 0, sizeof *a);
    std::memset(route, 0, sizeof *route);
    a->protocolSelector = 4;
    std::memset(a->node, 0xFF, 6);
    a->socket = socket;
    std::memset(route->immediateNode, 0xFF, 6);
    a->route = route;
    a->packetType = 4;
}
