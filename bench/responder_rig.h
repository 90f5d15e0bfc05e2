// The benchmarks' in-process router: the IPX driver and the Message Library on one station,
// whose responder answers the SNMP socket through the benchmark's own function; the reply
// message built from an answer's bindings; and an agent's objects answered from a tree.
#pragma once
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

#include "msglib/mlapi.h"
#include "msglib/ipxdrv.h"
#include "msglib/mlconstants.h"
#include "msglib/snmp.h"
#include "tests/msglib/net/station_address.h"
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
        address = ipxtest::StationAddress(*station, 0x4001);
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

// An agent's objects as a sorted tree, and the Get and GetNext answers over it.
using Oid = std::vector<u16>;
struct Value {
    u8 type;
    std::vector<u8> bytes;
};
using MibTree = std::map<Oid, Value>;

inline Oid Ent(std::initializer_list<u16> rest)
{
    Oid o{1, 3, 6, 1, 4, 1, ML_ENTERPRISE_NUMBER};
    o.insert(o.end(), rest);
    return o;
}
inline Oid Mib2(std::initializer_list<u16> rest)
{
    Oid o{1, 3, 6, 1, 2, 1};
    o.insert(o.end(), rest);
    return o;
}
inline Value Int(u32 v)
{
    Value x{SNMP_INTEGER, std::vector<u8>(4)};
    std::memcpy(x.bytes.data(), &v, 4);
    return x;
}
inline Value Text(const char* s) { return {SNMP_OCTET_STRING, std::vector<u8>(s, s + std::strlen(s))}; }
inline Value Ip(u8 a, u8 b, u8 c, u8 d) { return {SNMP_IPADDRESS, {a, b, c, d}}; }

// The reply to a Get or GetNext over the tree: noSuchName, with the request's names, for a
// missing object or the tree's end.
inline bool AnswerFromTree(const MibTree& tree, const std::vector<BYTE>& request, std::vector<BYTE>& reply)
{
    SNMP_CONTEXT in{};
    if (SnmpParseMessage(&in, request.data(), static_cast<u16>(request.size())) != 0) {
        SnmpFreeVarBinds(&in);
        return false;
    }
    SNMP_CONTEXT out{};
    out.pduType = SNMP_PDU_RESPONSE;
    out.requestId = in.requestId;
    u32 index = 0;
    for (const SNMP_VARBIND* vb = in.varBinds; vb; vb = vb->next) {
        ++index;
        Oid name(vb->oid, vb->oid + vb->oidLength);
        auto it = in.pduType == SNMP_PDU_GETNEXT ? tree.upper_bound(name) : tree.find(name);
        if (it == tree.end()) {
            out.errorStatus = 2;
            out.errorIndex = index;
            break;
        }
        SnmpAddVarBind(&out, it->first.data(), static_cast<u16>(it->first.size()), it->second.type,
                       it->second.bytes.data(), static_cast<u16>(it->second.bytes.size()));
    }
    if (out.errorStatus) {
        SnmpFreeVarBinds(&out);
        for (const SNMP_VARBIND* vb = in.varBinds; vb; vb = vb->next) {
            SnmpAddVarBind(&out, vb->oid, vb->oidLength, SNMP_NULL, nullptr, 0);
        }
    }
    SnmpFreeVarBinds(&in);
    return BuildReply(out, reply);
}
