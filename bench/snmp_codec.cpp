// Encodes and decodes a GetResponse of 10 bindings with this codec and with net-snmp's
// library in the same run. Both write the same bytes (checked before timing); the ratio of
// the times is the result.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/snmp_impl.h>

#include "msglib/snmp.h"

namespace {

// One binding in a form both libraries can be fed from. The type decides which member holds the
// value: text, oidValue or, for the numeric types, number.
struct Binding {
    std::vector<u16> oid;
    u8 type;
    std::string text;   // OCTET STRING, IpAddress
    std::vector<u16> oidValue;
    u32 number;
};

const std::vector<Binding>& Bindings()
{
    // The list mixes strings, an object identifier, numbers and an address, so several encoders
    // are exercised. The address is built with an explicit length because it is binary data and
    // not text.
    static const std::vector<Binding> b = {
        {{1, 3, 6, 1, 2, 1, 1, 1, 0}, SNMP_OCTET_STRING, "K490 dial-in router, system software 4.2", {}, 0},
        {{1, 3, 6, 1, 2, 1, 1, 2, 0}, SNMP_OBJECT_ID, "", {1, 3, 6, 1, 4, 1, 26490, 1, 2}, 0},
        {{1, 3, 6, 1, 2, 1, 1, 3, 0}, SNMP_TIMETICKS, "", {}, 123456789},
        {{1, 3, 6, 1, 2, 1, 1, 4, 0}, SNMP_OCTET_STRING, "network administrator", {}, 0},
        {{1, 3, 6, 1, 2, 1, 1, 5, 0}, SNMP_OCTET_STRING, "ROUTER-01", {}, 0},
        {{1, 3, 6, 1, 2, 1, 2, 1, 0}, SNMP_INTEGER, "", {}, 10},
        {{1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1}, SNMP_COUNTER, "", {}, 1234567890},
        {{1, 3, 6, 1, 2, 1, 2, 2, 1, 16, 1}, SNMP_COUNTER, "", {}, 987654321},
        {{1, 3, 6, 1, 2, 1, 2, 2, 1, 5, 1}, SNMP_GAUGE, "", {}, 10000000},
        {{1, 3, 6, 1, 2, 1, 4, 20, 1, 1, 10, 1, 2, 3}, SNMP_IPADDRESS, std::string("\x0A\x01\x02\x03", 4), {}, 0},
    };
    return b;
}

// The 69-byte credential block that the console sends as community.
const std::string& Community()
{
    static const std::string c = [] {
        std::string s(69, '\0');
        s[0] = 1;
        for (int i = 1; i < 69; ++i) {
            // The cast keeps the low eight bits. Byte 53 becomes zero (53 * 53 + 7 = 2816 = 11 *
            // 256), so the community has to be passed with its length and not as a C string.
            s[i] = static_cast<char>(i * 53 + 7);
        }
        return s;
    }();
    return c;
}

void FillContext(SNMP_CONTEXT* ctx)
{
    ctx->pduType = SNMP_PDU_RESPONSE;
    // The same request id is set in NetSnmpPdu; the byte comparison needs both to agree.
    ctx->requestId = 4711;
    for (const auto& b : Bindings()) {
        // The numeric types use this default of four bytes; the branches below replace it for the
        // others.
        const void* value = &b.number;
        u16 length = 4;
        if (b.type == SNMP_OCTET_STRING || b.type == SNMP_IPADDRESS) {
            value = b.text.data();
            length = static_cast<u16>(b.text.size());
        } else if (b.type == SNMP_OBJECT_ID) {
            value = b.oidValue.data();
            // The length is in bytes, not in parts: the nine parts of the object identifier value
            // make 18.
            length = static_cast<u16>(b.oidValue.size() * 2);
        }
        SnmpAddVarBind(ctx, b.oid.data(), static_cast<u16>(b.oid.size()), b.type, value, length);
    }
}

netsnmp_pdu* NetSnmpPdu()
{
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
    pdu->version = SNMP_VERSION_1;
    pdu->reqid = 4711;
    // The community comes from malloc because snmp_free_pdu releases it with free.
    pdu->community = static_cast<u_char*>(malloc(Community().size()));
    std::memcpy(pdu->community, Community().data(), Community().size());
    pdu->community_len = Community().size();
    for (const auto& b : Bindings()) {
        // net-snmp's oid type is wider than u16, so names and object identifier values are copied
        // part by part into vectors of its own type.
        std::vector<oid> name(b.oid.begin(), b.oid.end());
        if (b.type == SNMP_OCTET_STRING || b.type == SNMP_IPADDRESS) {
            // The type goes over unchanged, which relies on this codec's constants being the same
            // ASN.1 tags as net-snmp's.
            snmp_pdu_add_variable(pdu, name.data(), name.size(), b.type, b.text.data(), b.text.size());
        } else if (b.type == SNMP_OBJECT_ID) {
            std::vector<oid> v(b.oidValue.begin(), b.oidValue.end());
            snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_OBJECT_ID, v.data(), v.size() * sizeof(oid));
        } else {
            // net-snmp reads numeric values as long, so the 32-bit number is widened first. The
            // library copies the value, so a local will do.
            long number = static_cast<long>(b.number);
            snmp_pdu_add_variable(pdu, name.data(), name.size(), b.type, &number, sizeof number);
        }
    }
    return pdu;
}

// snmp_build wants a session for the protocol version. It is initialised but not opened, so no
// socket is involved.
struct NetSnmpSession {
    netsnmp_session session;
    NetSnmpSession()
    {
        snmp_sess_init(&session);
        session.version = SNMP_VERSION_1;
    }
};

std::vector<u8> OurMessage()
{
    SNMP_CONTEXT ctx{};
    FillContext(&ctx);
    std::vector<u8> out(546);
    // The length goes in as the buffer's capacity and comes back as the size of the message, to
    // which the vector is then cut.
    u16 length = static_cast<u16>(out.size());
    SnmpBuildMessage(Community().data(), static_cast<u16>(Community().size()), &ctx, out.data(), &length);
    SnmpFreeVarBinds(&ctx);
    out.resize(length);
    return out;
}

// net-snmp encodes in reverse: the message ends at the end of the buffer.
std::vector<u8> NetSnmpMessage(NetSnmpSession& s, netsnmp_pdu* pdu, u_char** buffer, size_t* size)
{
    size_t offset = 0;
    if (snmp_build(buffer, size, &offset, &s.session, pdu) != 0) {
        return {};
    }
    // The offset is the number of bytes written, counted back from the end. With a buffer of 2048
    // and an offset of 300, the message is bytes 1748 to 2047.
    return std::vector<u8>(*buffer + *size - offset, *buffer + *size);
}

void BM_Encode_Ours(benchmark::State& state)
{
    SNMP_CONTEXT ctx{};
    // The bindings are added once, before timing, so the loop measures encoding alone.
    FillContext(&ctx);
    u8 out[546];
    if (OurMessage().empty()) {
        state.SkipWithError("encoding failed");
    }
    for (auto _ : state) {
        // The call overwrites length with the message's size, so the full capacity has to be set
        // again for every round.
        u16 length = sizeof out;
        SnmpBuildMessage(Community().data(), static_cast<u16>(Community().size()), &ctx, out, &length);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    SnmpFreeVarBinds(&ctx);
}
BENCHMARK(BM_Encode_Ours);

void BM_Encode_NetSnmp(benchmark::State& state)
{
    NetSnmpSession s;
    netsnmp_pdu* pdu = NetSnmpPdu();
    size_t size = 2048;
    // The buffer is on the heap because net-snmp may reallocate it, which is why its pointer and
    // size are passed by address.
    auto* buffer = static_cast<u_char*>(malloc(size));
    // This comparison makes the ratio meaningful: both encoders must produce identical bytes.
    // After a mismatch the timed loop runs no rounds, and the memory is still freed below.
    if (NetSnmpMessage(s, pdu, &buffer, &size) != OurMessage()) {
        state.SkipWithError("net-snmp wrote other bytes than this codec");
    }
    for (auto _ : state) {
        // Starting from zero writes over the previous message; a kept offset would put the next
        // one in front of it.
        size_t offset = 0;
        snmp_build(&buffer, &size, &offset, &s.session, pdu);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
    free(buffer);
    snmp_free_pdu(pdu);
}
BENCHMARK(BM_Encode_NetSnmp);

void BM_Decode_Ours(benchmark::State& state)
{
    std::vector<u8> msg = OurMessage();
    for (auto _ : state) {
        // The context is allocated in every round, as the PDU is in the net-snmp benchmark, so
        // both sides pay for one heap block.
        auto* ctx = static_cast<SNMP_CONTEXT*>(std::calloc(1, sizeof(SNMP_CONTEXT)));
        if (SnmpParseMessage(ctx, msg.data(), static_cast<u16>(msg.size())) != 0) {
            state.SkipWithError("decoding failed");
        }
        benchmark::DoNotOptimize(ctx->varBinds);
        SnmpFreeVarBinds(ctx);
        std::free(ctx);
    }
}
BENCHMARK(BM_Decode_Ours);

void BM_Decode_NetSnmp(benchmark::State& state)
{
    std::vector<u8> msg = OurMessage();
    for (auto _ : state) {
        // The version-1 path of net-snmp's parser: community, then the PDU.
        netsnmp_pdu* pdu = static_cast<netsnmp_pdu*>(calloc(1, sizeof(netsnmp_pdu)));
        // The parser takes the buffer's capacity in communityLength and returns the length found,
        // so both are set up anew in each round. The 69 bytes fit.
        u_char community[128];
        size_t communityLength = sizeof community;
        size_t length = msg.size();
        long version = 0;
        // Answers the start of the PDU and reduces length to what remains, which is what
        // snmp_pdu_parse needs. A null result short-circuits the test below, so the PDU parser is
        // not called with it.
        u_char* p = snmp_comstr_parse(msg.data(), &length, community, &communityLength, &version);
        if (!p || snmp_pdu_parse(pdu, p, &length) != 0 || pdu->command != SNMP_MSG_RESPONSE) {
            state.SkipWithError("net-snmp could not decode the message");
        }
        benchmark::DoNotOptimize(pdu->variables);
        snmp_free_pdu(pdu);
    }
}
BENCHMARK(BM_Decode_NetSnmp);

} // namespace

BENCHMARK_MAIN();
