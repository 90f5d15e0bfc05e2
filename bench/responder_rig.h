// The benchmarks' in-process router: the IPX driver and the Message Library on one station,
// whose responder answers the SNMP socket through the benchmark's own function, and the
// reply message built from an answer's bindings.
#pragma once
#include <memory>
#include <vector>

#include "msglib/core/mlapi.h"
#include "msglib/net/ipxdrv.h"
#include "msglib/snmp/snmp.h"
#include "tests/platform/ipx/peer.h"

struct ResponderRig {
    std::unique_ptr<ipxtest::Station> station;
    std::unique_ptr<ipxtest::Responder> responder;
    ML_ADDRESS address{};
    bool ok = false;

    // beforeInit runs between the responder's start and MLInit (a handler to register).
    explicit ResponderRig(ipxtest::Responder::Reply answer, u16 serverType = 0, void (*beforeInit)() = nullptr)
    {
        ktw::ipx::Settings s = ipxtest::TestSettings();
        ktw::ipx::SetStationSettings(&s);
        ok = IpxDriverInit(4, 3, 0, 10, 5, 80) == 0;
        ktw::ipx::SetStationSettings(nullptr);
        station = std::make_unique<ipxtest::Station>();
        responder = std::make_unique<ipxtest::Responder>(*station, ML_SOCKET_SNMP, std::move(answer));
        address = station->Address(0x4001);
        address.serverType = serverType;
        if (beforeInit) {
            beforeInit();
        }
        ok = ok && MLInit(ML_PROTOCOL_IPX) == 0;
    }
    ~ResponderRig()
    {
        MLShutdown();
        responder.reset();
        IpxDriverShutdown();
        station.reset();
    }
    ResponderRig(const ResponderRig&) = delete;
    ResponderRig& operator=(const ResponderRig&) = delete;
};

// The GetResponse message of out's bindings with community "public"; out's bindings are freed.
inline bool BuildReply(SNMP_CONTEXT& out, std::vector<u8>& reply)
{
    u8 buf[546];
    u16 n = sizeof buf;
    int r = SnmpBuildMessage("public", 6, &out, buf, &n);
    SnmpFreeVarBinds(&out);
    if (r != 0) {
        return false;
    }
    reply.assign(buf, buf + n);
    return true;
}
