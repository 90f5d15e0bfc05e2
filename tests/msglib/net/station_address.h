// The Message Library's address of a socket of a test station (tests/platform/ipx/peer.h).
#pragma once
#include <cstring>

#include "msglib/mltypes.h"
#include "tests/platform/ipx/peer.h"

namespace ipxtest {

inline ML_ADDRESS StationAddress(const Station& station, u16 socketHost)
{
    ML_ADDRESS a{};
    a.protocolSelector = ML_PROTOCOL_IPX;
    std::memcpy(a.network, station.address, 4);
    std::memcpy(a.node, station.address + 4, 6);
    a.socket = socketHost;
    return a;
}

} // namespace ipxtest
