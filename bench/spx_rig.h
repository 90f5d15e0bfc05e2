// The library's SPX connection on loopback to a listening peer station in the same process:
// the benchmarks' measure of moving bytes the way a document transfer moves them.
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "msglib/ipxdrv.h"
#include "msglib/spx.h"
#include "tests/msglib/net/station_address.h"
#include "tests/platform/ipx/peer.h"

// The driver and a listening peer station, both in this process.
struct SpxRig {
    static constexpr u16 kChunk = SPX_MAX_DATA;
    std::unique_ptr<ipxtest::Station> peerStation;
    std::unique_ptr<ipxtest::SpxPeer> peer;
    u16 slot = 0, id = 0;
    bool ok = false;
    SpxRig()
    {
        ktw::ipx::Settings s = ipxtest::TestSettings();
        ktw::ipx::SetStationSettings(&s);
        if (IpxDriverInit(4, 3, 0, 10, 5, 80) != 0) {
            return;
        }
        ktw::ipx::SetStationSettings(nullptr);
        peerStation = std::make_unique<ipxtest::Station>();
        peer = std::make_unique<ipxtest::SpxPeer>(*peerStation, 0x829E, 8);
        ML_ADDRESS a = ipxtest::StationAddress(*peerStation, 0x829E);
        ok = SpxConnect(&a, 1, 0, nullptr, 6, &slot, &id) == 0;
    }
    ~SpxRig()
    {
        if (ok) {
            SpxCloseGraceful(slot);
        }
        peer.reset();
        IpxDriverShutdown();
        peerStation.reset();
    }
    // Sends the bytes in messages of the largest size; false when a send fails.
    bool Transfer(const void* bytes, std::size_t size)
    {
        const u8* data = static_cast<const u8*>(bytes);
        for (std::size_t at = 0; at < size; at += kChunk) {
            u16 n = static_cast<u16>(std::min<std::size_t>(kChunk, size - at));
            if (SpxSend(slot, data + at, n, 1, 0, nullptr) != 0) {
                return false;
            }
        }
        peer->messages.clear();
        peer->sequences.clear();
        return true;
    }
    bool Transfer(const std::vector<u8>& data) { return Transfer(data.data(), data.size()); }
};
