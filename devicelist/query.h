// IPX steps shared by the SAP and RIP tables: polling, the broadcast query pattern and the
// broadcast address of this network.
#pragma once
#include <cstdint>

#include "msglib/ipxdrv.h"
#include "platform/win/windef.h"

// Gives the NetWare client control, then services up to n packets of the IPX driver.
void PollNetwork(u16 n);
// The query pattern shared by the SAP and RIP tables: give control, send, then listen for two
// phases of L milliseconds each and a last poll. Answers the send's result or 0.
// The phase length of a query wait in units of 10 ms.
DWORD QueryPhaseMs(std::uint16_t wait);
u32 QueryAndListenImpl(u32 (*send)(void*), void* context, std::uint16_t pollCount, std::uint16_t wait);
template <class Send> u32 QueryAndListen(Send send, std::uint16_t pollCount, std::uint16_t wait)
{
    return QueryAndListenImpl([](void* c) -> u32 { return (*static_cast<Send*>(c))(); }, &send, pollCount, wait);
}
// The broadcast address of this network on a socket, with its route record.
void BroadcastAddress(ML_ADDRESS* address, IPX_ROUTE* route, std::uint16_t socket);
