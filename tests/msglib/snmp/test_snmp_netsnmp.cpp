// The decoder reads messages that net-snmp's tools wrote (fixtures/snmp/*.hex, made by
// fixtures/snmp/make-fixtures.sh; each file's first line is the command).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msglib/snmp/snmp.h"
#include "snmp_test_util.h"

namespace {

// Value-initialising the base makes varBinds start as null, so the destructor may run before a
// parse or after one that failed. Freeing there also covers the early return of a failed ASSERT. A
// copy would point at the same list and free it twice, so keep one Context per message.
struct Context : SNMP_CONTEXT {
    Context() : SNMP_CONTEXT{} {}
    ~Context() { SnmpFreeVarBinds(this); }
    // The returned pointers still belong to the context and dangle once it is destroyed.
    std::vector<SNMP_VARBIND*> list() const
    {
        std::vector<SNMP_VARBIND*> v;
        for (auto* vb = varBinds; vb; vb = vb->next) {
            v.push_back(vb);
        }
        return v;
    }
};

// Takes a count of sub-identifiers, not of bytes. The dot goes before every number but the first,
// so {1, 3, 6} gives "1.3.6" and a count of 0 gives "".
std::string Oid(const u16* oid, u16 n)
{
    std::string s;
    for (u16 i = 0; i < n; ++i) {
        s += (i ? "." : "") + std::to_string(oid[i]);
    }
    return s;
}
std::string Oid(const SNMP_VARBIND* vb) { return Oid(vb->oid, vb->oidLength); }

std::string Text(const SNMP_VARBIND* vb)
{
    return std::string(static_cast<const char*>(vb->value), vb->valueLength);
}

} // namespace

TEST(SnmpNetSnmp, GetRequestFromSnmpget)
{
    auto msg = snmptest::HexFixture("snmp/snmpget.hex");
    ASSERT_FALSE(msg.empty());
    Context ctx;
    ASSERT_EQ(SnmpParseMessage(&ctx, msg.data(), static_cast<u16>(msg.size())), 0);
    EXPECT_EQ(ctx.pduType, SNMP_PDU_GET);
    // Only a nonzero id is asked for here; its exact value is checked by the byte comparison at
    // the end.
    EXPECT_NE(ctx.requestId, 0u);
    EXPECT_EQ(ctx.errorStatus, 0u);
    auto vbs = ctx.list();
    ASSERT_EQ(vbs.size(), 3u);
    EXPECT_EQ(Oid(vbs[0]), "1.3.6.1.2.1.1.3.0");
    EXPECT_EQ(Oid(vbs[1]), "1.3.6.1.4.1.26490.2.2.1.3.0");
    // 65535 is the largest sub-identifier a u16 holds and takes three base-128 bytes, 83 FF 7F;
    // 300 takes two, 82 2C.
    EXPECT_EQ(Oid(vbs[2]), "1.3.6.1.2.1.65535.300.0");
    for (auto* vb : vbs) {
        EXPECT_EQ(vb->valueType, SNMP_NULL);
        EXPECT_EQ(vb->value, nullptr);
    }

    // Our encoder writes the same bytes for the same request.
    std::vector<u8> out(546);
    // The length goes in as the buffer's capacity and comes back as the size of the message, which
    // is why out is cut to it before the comparison.
    u16 length = static_cast<u16>(out.size());
    ASSERT_EQ(SnmpBuildMessage("public", 6, &ctx, out.data(), &length), 0);
    out.resize(length);
    EXPECT_EQ(snmptest::ToHex(out), snmptest::ToHex(msg));
}

TEST(SnmpNetSnmp, SetRequestOfEveryTypeFromSnmpset)
{
    auto msg = snmptest::HexFixture("snmp/snmpset.hex");
    ASSERT_FALSE(msg.empty());
    Context ctx;
    ASSERT_EQ(SnmpParseMessage(&ctx, msg.data(), static_cast<u16>(msg.size())), 0);
    EXPECT_EQ(ctx.pduType, SNMP_PDU_SET);
    auto vbs = ctx.list();
    ASSERT_EQ(vbs.size(), 7u);
    EXPECT_EQ(Oid(vbs[0]), "1.3.6.1.4.1.26490.1.1.0");
    EXPECT_EQ(vbs[0]->valueType, SNMP_INTEGER);
    // The set value is -1; the accessor hands back its 32-bit pattern as unsigned.
    EXPECT_EQ(SnmpVarBindInteger(vbs[0]), 0xFFFFFFFFu);
    EXPECT_EQ(vbs[1]->valueType, SNMP_GAUGE); // net-snmp's five-byte unsigned form
    EXPECT_EQ(SnmpVarBindInteger(vbs[1]), 4294967295u);
    EXPECT_EQ(vbs[2]->valueType, SNMP_TIMETICKS);
    // 2147483648 has the top bit of 32 set, so a decoder that treated ticks as signed would show
    // up here.
    EXPECT_EQ(SnmpVarBindInteger(vbs[2]), 2147483648u);
    EXPECT_EQ(vbs[3]->valueType, SNMP_IPADDRESS);
    EXPECT_EQ(snmptest::ToHex(static_cast<u8*>(vbs[3]->value), vbs[3]->valueLength), "0A 01 02 03");
    EXPECT_EQ(vbs[4]->valueType, SNMP_OBJECT_ID);
    // valueLength counts bytes and each sub-identifier is a u16: 16 bytes give the 8 numbers
    // compared.
    EXPECT_EQ(Oid(static_cast<u16*>(vbs[4]->value), vbs[4]->valueLength / 2), "1.3.6.1.4.1.26490.300");
    EXPECT_EQ(vbs[5]->valueType, SNMP_OCTET_STRING);
    EXPECT_EQ(snmptest::ToHex(static_cast<u8*>(vbs[5]->value), vbs[5]->valueLength), "DE AD BE EF");
    EXPECT_EQ(vbs[6]->valueType, SNMP_OCTET_STRING);
    // 200 content bytes are past the 127 that a one-byte length can state, so this binding
    // exercises the long form, 81 C8.
    EXPECT_EQ(Text(vbs[6]), std::string(200, 'x'));
}

TEST(SnmpNetSnmp, TrapFromSnmptrapOnlyWithTrapSupport)
{
    auto msg = snmptest::HexFixture("snmp/snmptrap.hex");
    ASSERT_FALSE(msg.empty());
    {
        // Plain parsing must refuse the trap and leave no bindings behind. A context of its own
        // keeps this failed attempt from touching the one parsed below.
        Context console;
        EXPECT_EQ(SnmpParseMessage(&console, msg.data(), static_cast<u16>(msg.size())), -1);
        EXPECT_EQ(console.varBinds, nullptr);
    }
    Context ctx;
    ASSERT_EQ(SnmpParseMessageEx(&ctx, msg.data(), static_cast<u16>(msg.size()), SNMP_ALLOW_TRAP), 0);
    EXPECT_EQ(ctx.pduType, SNMP_PDU_TRAP);
    EXPECT_EQ(Oid(ctx.enterprise, ctx.enterpriseLength), "1.3.6.1.4.1.26490.1");
    EXPECT_EQ(ctx.agentAddressType, SNMP_IPADDRESS);
    EXPECT_EQ(snmptest::ToHex(ctx.agentAddress, ctx.agentAddressLength), "0A 00 00 05");
    // Generic trap 6 is enterpriseSpecific in SNMPv1, so the specific number is read together with
    // the enterprise identifier.
    EXPECT_EQ(ctx.genericTrap, 6u);
    EXPECT_EQ(ctx.specificTrap, 1u);
    EXPECT_EQ(ctx.timeStamp, 4000000000u);
    auto vbs = ctx.list();
    ASSERT_EQ(vbs.size(), 8u);
    const u32 numbers[] = {17, 5, 2, 1700000000, 4294967295u};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(SnmpVarBindInteger(vbs[i]), numbers[i]) << i;
        EXPECT_EQ(Oid(vbs[i]), "1.3.6.1.4.1.26490.4.6.1." + std::to_string(i + 1));
    }
    EXPECT_EQ(vbs[4]->valueType, SNMP_COUNTER);
    EXPECT_EQ(Text(vbs[5]), "Port 1 connected");
    // "Serial1" needs seven characters and a terminator. The buffer is one byte larger than the
    // size passed.
    char port[10];
    EXPECT_EQ(SnmpVarBindString(vbs[6], port, 9), 1);
    EXPECT_STREQ(port, "Serial1");
    EXPECT_EQ(Text(vbs[7]), "alice");
}
