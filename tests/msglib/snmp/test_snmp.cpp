// The SNMPv1 codec: element encodings, message build and parse, limits and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "msglib/core/mlmem.h"
#include "msglib/snmp/ber.h"
#include "msglib/snmp/snmp.h"
#include "snmp_test_util.h"

using snmptest::Hex;
using snmptest::ToHex;

namespace {

// Encodes one integer into a small buffer and returns just the bytes written. The room is passed
// by pointer and the encoder subtracts what it used, so room and returned end must agree.
std::vector<u8> EncodeInteger(u8 tag, u32 v)
{
    u8 out[8];
    u16 room = sizeof out;
    u8* end = BerEncodeInteger(out, &room, tag, &v, 4);
    EXPECT_NE(end, nullptr);
    if (!end) {
        return {};
    }
    EXPECT_EQ(room, sizeof out - (end - out));
    return std::vector<u8>(out, end);
}

// A refusal comes back as an empty vector. That is unambiguous, since an encoded identifier has at
// least its tag and length bytes.
std::vector<u8> EncodeOid(std::vector<u16> oid)
{
    u8 out[100];
    u16 room = sizeof out;
    u8* end = BerEncodeOid(out, &room, oid.data(), static_cast<u16>(oid.size()));
    if (!end) {
        return {};
    }
    return std::vector<u8>(out, end);
}

// A context that starts zeroed, with an empty list, and frees its bindings at the end of its
// scope, also when an ASSERT leaves the test early. Pass it by reference: a copy would share the
// list, and both destructors would free it.
struct Context : SNMP_CONTEXT {
    Context() : SNMP_CONTEXT{} {}
    ~Context() { SnmpFreeVarBinds(this); }
    int count() const
    {
        int n = 0;
        for (auto* vb = varBinds; vb; vb = vb->next) {
            ++n;
        }
        return n;
    }
    SNMP_VARBIND* at(int i) const
    {
        // An index past the end gives null, which the SnmpVarBind getters accept.
        auto* vb = varBinds;
        while (vb && i--) {
            vb = vb->next;
        }
        return vb;
    }
};

const std::vector<u16> kSysUpTime = {1, 3, 6, 1, 2, 1, 1, 3, 0};

// Builds a message into a buffer of the given size and returns it, or an empty vector on failure.
// Sixteen filler bytes behind that size are checked after failed builds as well, so each test that
// calls this also tests the bounds.
std::vector<u8> Build(const SNMP_CONTEXT& ctx, const std::string& community = "public", u16 size = 546, int* rc = nullptr)
{
    std::vector<u8> out(size + 16, 0xEE);
    // The length goes in as the capacity and comes out as the size of the message.
    u16 length = size;
    int r = SnmpBuildMessage(community.data(), static_cast<u16>(community.size()), &ctx, out.data(), &length);
    if (rc) {
        *rc = r;
    }
    for (std::size_t i = size; i < out.size(); ++i) {
        EXPECT_EQ(out[i], 0xEE) << "written past the buffer at " << i;
    }
    if (r != 0) {
        return {};
    }
    out.resize(length);
    return out;
}

} // namespace

TEST(BerInteger, EncodesTheShortestForm)
{
    struct Case {
        u32 value;
        const char* hex;
    } cases[] = {
        {0, "02 01 00"},
        {127, "02 01 7F"},
        {128, "02 02 00 80"},
        {0xFFFFFFFF, "02 01 FF"},
        {0xFFFFFF80, "02 01 80"},
        {0xFFFFFF7F, "02 02 FF 7F"},
        {0x80000000, "02 04 80 00 00 00"},
        {0x7FFFFFFF, "02 04 7F FF FF FF"},
        {256, "02 02 01 00"},
        {0x00800000, "02 04 00 80 00 00"},
    };
    // Leading bytes are dropped as long as the sign bit stays right. 128 needs 00 80, because 80
    // alone means -128, which is how 0xFFFFFF80 goes out. 0x00800000 keeps its leading zero byte
    // for the same reason.
    for (const auto& c : cases) {
        EXPECT_EQ(ToHex(EncodeInteger(SNMP_INTEGER, c.value)), c.hex) << c.value;
    }
    // Counter, Gauge and TimeTicks of 2^31 and more go out as negative numbers.
    EXPECT_EQ(ToHex(EncodeInteger(SNMP_COUNTER, 0xFFFFFFFF)), "41 01 FF");
}

TEST(BerInteger, RefusesASizeOtherThanFourAndNoRoom)
{
    u8 out[8];
    u32 v = 5;
    u16 room = sizeof out;
    EXPECT_EQ(BerEncodeInteger(out, &room, SNMP_INTEGER, &v, 2), nullptr);
    EXPECT_EQ(BerEncodeInteger(out, &room, SNMP_OCTET_STRING, &v, 4), nullptr);
    // The value 5 takes three bytes: tag, length and content. With two bytes of room the call
    // fails and the room stays at 2.
    room = 2;
    EXPECT_EQ(BerEncodeInteger(out, &room, SNMP_INTEGER, &v, 4), nullptr);
    EXPECT_EQ(room, 2);
}

TEST(BerInteger, DecodesWithSignExtensionAndTheUnsignedFiveByteForm)
{
    struct Case {
        const char* hex;
        bool ok;
        u32 value;
    } cases[] = {
        {"02 01 00", true, 0},
        {"02 01 FF", true, 0xFFFFFFFF},
        {"02 02 00 80", true, 128},
        {"02 04 80 00 00 00", true, 0x80000000},
        {"41 05 00 FF FF FF FF", true, 0xFFFFFFFF},
        {"42 05 00 80 00 00 00", true, 0x80000000},
        {"43 05 00 EE 6B 28 00", true, 4000000000u},
        {"02 05 00 80 00 00 00", false, 0}, // INTEGER has no unsigned form
        {"41 05 01 00 00 00 00", false, 0}, // more than 32 bits
        {"41 06 00 00 FF FF FF FF", false, 0},
        {"02 00", false, 0},                // empty
        {"02 02 01", false, 0},             // claims more than remain
    };
    // Four content bytes or fewer are sign-extended. Five are accepted only for the tags 41, 42
    // and 43 and only with a leading 00, so that 2^31 and more can also arrive in unsigned form.
    for (const auto& c : cases) {
        auto in = Hex(c.hex);
        u16 available = static_cast<u16>(in.size());
        // A filler that is no expected result shows a decoder that succeeds without storing the
        // value.
        u32 value = 0x12345678;
        u8 tag = 0;
        const u8* end = BerDecodeInteger(in.data(), &available, &tag, &value);
        EXPECT_EQ(end != nullptr, c.ok) << c.hex;
        if (c.ok && end) {
            EXPECT_EQ(value, c.value) << c.hex;
            EXPECT_EQ(available, 0) << c.hex;
            EXPECT_EQ(tag, in[0]);
        }
    }
}

TEST(BerLength, UsesThreeFormsAndRefusesOthers)
{
    struct Case {
        u16 length;
        const char* hex;
    } cases[] = {{0, "00"}, {127, "7F"}, {128, "81 80"}, {255, "81 FF"}, {256, "82 01 00"}, {65535, "82 FF FF"}};
    // Lengths up to 127 take one byte, up to 255 the prefix 81 and one byte, and larger ones 82
    // and two bytes. Each result is decoded again and must end at the same position.
    for (const auto& c : cases) {
        u8 out[4];
        u16 room = sizeof out;
        u8* end = BerEncodeLength(out, &room, c.length);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(ToHex(out, end - out), c.hex);
        u16 available = static_cast<u16>(end - out);
        u16 back = 0;
        EXPECT_EQ(BerDecodeLength(out, &available, &back), end);
        EXPECT_EQ(back, c.length);
    }
    // 80 is the indefinite form, 83 and 84 announce three and four length bytes, and the last two
    // inputs end before their length bytes do.
    for (const char* bad : {"80", "83 00 00 01", "84 00 00 00 01", "81", "82 01"}) {
        auto in = Hex(bad);
        u16 available = static_cast<u16>(in.size());
        u16 length = 0;
        EXPECT_EQ(BerDecodeLength(in.data(), &available, &length), nullptr) << bad;
    }
    u8 one[1];
    u16 room = 1;
    // A length of 128 needs two bytes and only one is available.
    EXPECT_EQ(BerEncodeLength(one, &room, 128), nullptr);
}

TEST(BerHeader, RefusesHighTagNumbersAndContentBeyondTheInput)
{
    // In 1F and BF the low five bits are all set, which announces a tag number in further bytes.
    // The third input claims 3 content bytes and has 2.
    for (const char* bad : {"1F 01 00", "BF 01 00", "30 03 02 01"}) {
        auto in = Hex(bad);
        u16 available = static_cast<u16>(in.size());
        u8 tag = 0;
        EXPECT_EQ(BerDecodeHeader(in.data(), &available, &tag), nullptr) << bad;
    }
    auto in = Hex("30 02 05 00 FF");
    u16 available = static_cast<u16>(in.size());
    u8 tag = 0;
    EXPECT_EQ(BerDecodeHeader(in.data(), &available, &tag), in.data() + 2);
    // The count is narrowed to the content of this element. Three bytes follow the header, but the
    // FF lies outside, so a caller that reads on is held within the element. To go past it, the
    // caller has to keep its own count.
    EXPECT_EQ(available, 2);
    EXPECT_EQ(tag, 0x30);
}

TEST(BerOid, EncodesBase128)
{
    // The first two sub-identifiers share one value, 40 * 1 + 3 = 43 = 2B. In base 128 each byte
    // but the last has its top bit set: 300 = 2 * 128 + 44 gives 82 2C. For 2.100 the joint value
    // is 180 = 128 + 52, hence 81 34.
    EXPECT_EQ(ToHex(EncodeOid(kSysUpTime)), "06 08 2B 06 01 02 01 01 03 00");
    EXPECT_EQ(ToHex(EncodeOid({1, 3, 300})), "06 03 2B 82 2C");
    EXPECT_EQ(ToHex(EncodeOid({1, 3, 65535})), "06 04 2B 83 FF 7F");
    EXPECT_EQ(ToHex(EncodeOid({2, 100, 3})), "06 03 81 34 03");
}

TEST(BerOid, RefusesWhatItCannotEncode)
{
    EXPECT_TRUE(EncodeOid({1}).empty());
    EXPECT_TRUE(EncodeOid(std::vector<u16>(65, 1)).empty());
    EXPECT_FALSE(EncodeOid(std::vector<u16>(64, 1)).empty());
    // Below 0 and 1 the second sub-identifier must stay under 40: 1.40 would give 80, the same
    // value as 2.0.
    EXPECT_TRUE(EncodeOid({1, 40}).empty());
    EXPECT_TRUE(EncodeOid({3, 1}).empty());
    std::vector<u16> big = {1, 3};
    // One byte for 1.3 and three for each 65535 make 1 + 27 * 3 = 82. With one value fewer it is
    // 79 and accepted, so the limit on the content lies between the two.
    big.resize(29, 65535); // 27 values of 3 bytes: 82 content bytes
    EXPECT_TRUE(EncodeOid(big).empty());
    big.resize(28); // 79 bytes
    EXPECT_FALSE(EncodeOid(big).empty());
}

TEST(BerOid, DecodesAndRefusesBadContent)
{
    struct Case {
        const char* hex;
        const char* oid; // null: refused
    } cases[] = {
        {"06 08 2B 06 01 02 01 01 03 00", "1.3.6.1.2.1.1.3.0"},
        {"06 04 2B 83 FF 7F", "1.3.65535"},
        {"06 03 81 34 03", "2.100.3"},
        {"06 01 00", "0.0"},
        {"06 03 2B 80 01", "1.3.1"},       // a redundant leading group
        {"06 04 2B 84 80 00", nullptr},    // 65536
        {"06 02 2B 82", nullptr},          // the last sub-identifier does not end
        {"06 00", nullptr},
        {"04 01 2B", nullptr},
        {"06 05 2B 06", nullptr},          // claims more than remain
    };
    // Sub-identifiers must fit 16 bits: 84 80 00 is 4 * 16384 = 65536, one too many. A leading 80
    // adds only zero bits and is accepted, so different bytes can decode to the same identifier.
    for (const auto& c : cases) {
        auto in = Hex(c.hex);
        u16 available = static_cast<u16>(in.size());
        u16 oid[64];
        u16 count = 0;
        const u8* end = BerDecodeOid(in.data(), &available, oid, 64, &count);
        if (!c.oid) {
            EXPECT_EQ(end, nullptr) << c.hex;
            continue;
        }
        ASSERT_NE(end, nullptr) << c.hex;
        std::string text;
        for (u16 i = 0; i < count; ++i) {
            text += (i ? "." : "") + std::to_string(oid[i]);
        }
        EXPECT_EQ(text, c.oid);
    }
    // More sub-identifiers than the capacity.
    auto in = Hex("06 04 2B 06 01 02");
    u16 available = static_cast<u16>(in.size());
    u16 oid[5];
    u16 count = 0;
    EXPECT_EQ(BerDecodeOid(in.data(), &available, oid, 4, &count), nullptr);
    // The decoder works on the count through the pointer, so it is set again before the second
    // call.
    available = static_cast<u16>(in.size());
    EXPECT_NE(BerDecodeOid(in.data(), &available, oid, 5, &count), nullptr);
}

TEST(BerShift, MovesOverlappingBytesBothWays)
{
    u8 b[6] = {1, 2, 3, 4, 0, 0};
    // The four bytes move up by two and overlap their old place. A plain forward copy would
    // overwrite 3 and 4 before reading them; the move back needs the opposite order.
    BerShiftBytes(b, 4, 2);
    EXPECT_EQ(ToHex(b + 2, 4), "01 02 03 04");
    BerShiftBytes(b + 2, 4, -2);
    EXPECT_EQ(ToHex(b, 4), "01 02 03 04");
}

TEST(SnmpBuild, GetRequestWithoutBindings)
{
    Context ctx;
    ctx.pduType = SNMP_PDU_GET;
    ctx.requestId = 7;
    // The lengths add up from the inside: three integers of 3 bytes and an empty list of 2 give
    // 0B. The version with 3 bytes, the community with 8 and the PDU with 13 give 18 hex, that is
    // 24.
    EXPECT_EQ(ToHex(Build(ctx)), "30 18 02 01 00 04 06 70 75 62 6C 69 63 A0 0B 02 01 07 02 01 00 02 01 00 30 00");
}

TEST(SnmpBuild, GetRequestOfSysUpTime)
{
    Context ctx;
    ctx.pduType = SNMP_PDU_GET;
    ctx.requestId = 0x1234;
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_NULL, nullptr, 0), 0u);
    // The request-id 0x1234 takes two content bytes here. The binding holds 10 bytes of identifier
    // and 2 of NULL, 0C, and the list around it is 0E.
    EXPECT_EQ(ToHex(Build(ctx)), "30 27 02 01 00 04 06 70 75 62 6C 69 63 A0 1A 02 02 12 34 02 01 00 02 01 00 "
                                 "30 0E 30 0C 06 08 2B 06 01 02 01 01 03 00 05 00");
}

TEST(SnmpBuild, BindingOfExactly128ContentBytes)
{
    // identifier of 10 bytes, value header 04 74 and 116 value bytes: 128 content bytes.
    Context ctx;
    ctx.pduType = SNMP_PDU_SET;
    std::vector<u8> value(116, 'a');
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_OCTET_STRING, value.data(), 116), 0u);
    auto msg = Build(ctx);
    ASSERT_FALSE(msg.empty());
    // The binding is the last element: 30 81 80, the identifier, 04 73 and the value.
    ASSERT_GT(msg.size(), 131u);
    // 131 is the 3-byte header 30 81 80 plus 128 content bytes. 128 is the first length that needs
    // the longer header, so the encoder has to make room for one more byte than a short binding
    // takes.
    std::size_t at = msg.size() - 131;
    EXPECT_EQ(ToHex(msg.data() + at, 15), "30 81 80 06 08 2B 06 01 02 01 01 03 00 04 74");
    Context back;
    ASSERT_EQ(SnmpParseMessage(&back, msg.data(), static_cast<u16>(msg.size())), 0);
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.at(0)->valueLength, 116);
}

TEST(SnmpBuild, BindingContentLengthForms)
{
    // Value lengths chosen so the binding's content is 127, 128, 255 and 256 bytes long.
    struct Case {
        u16 valueLength;
        const char* header;
    } cases[] = {{115, "30 7F"}, {116, "30 81 80"}, {242, "30 81 FF"}, {243, "30 82 01 00"}};
    // The content is 10 identifier bytes, the value header and the value. 115 gives 10 + 2 + 115 =
    // 127, while 242 has a 3-byte value header and gives 255. One value byte more moves either
    // case to the next length form.
    for (const auto& c : cases) {
        Context ctx;
        ctx.pduType = SNMP_PDU_SET;
        std::vector<u8> value(c.valueLength, 'v');
        ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_OCTET_STRING, value.data(), c.valueLength), 0u);
        u8 out[400];
        u16 room = sizeof out;
        u8* end = SnmpEncodeVarBind(out, &room, ctx.varBinds);
        ASSERT_NE(end, nullptr);
        auto header = Hex(c.header);
        EXPECT_EQ(ToHex(out, header.size()), c.header);
        u16 valueHeader = c.valueLength < 128 ? 2 : c.valueLength < 256 ? 3 : 4;
        EXPECT_EQ(static_cast<std::size_t>(end - out), header.size() + 10 + valueHeader + c.valueLength);
        EXPECT_EQ(ToHex(out + header.size(), 10), "06 08 2B 06 01 02 01 01 03 00");
        EXPECT_EQ(end[-1], 'v');
    }
}

TEST(SnmpBuild, RefusesTrapsUnknownTypesBadIntegersAndLimits)
{
    int rc = 0;
    {
        Context ctx;
        ctx.pduType = SNMP_PDU_TRAP;
        // The enterprise is filled in, so a missing one is not the reason for the refusal:
        // SnmpBuildMessage takes no Trap-PDU without the option.
        ctx.enterprise[0] = 1;
        ctx.enterprise[1] = 3;
        ctx.enterpriseLength = 2;
        EXPECT_TRUE(Build(ctx, "public", 546, &rc).empty());
        EXPECT_EQ(rc, -1);
    }
    struct Case {
        u8 type;
        u16 length;
    } bad[] = {{0x07, 4}, {SNMP_INTEGER, 2}, {SNMP_COUNTER, 8}, {SNMP_OBJECT_ID, 3}};
    for (const auto& c : bad) {
        Context ctx;
        ctx.pduType = SNMP_PDU_SET;
        u8 value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // SnmpAddVarBind stores type and length unchecked; they are judged only when the message
        // is built. The object identifier fails because its length counts bytes, and 3 bytes are
        // no whole number of 16-bit values.
        ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, c.type, value, c.length), 0u);
        EXPECT_TRUE(Build(ctx, "public", 546, &rc).empty()) << int(c.type);
        EXPECT_EQ(rc, -1);
    }
    // Bindings beyond the 484-byte working size.
    Context big;
    big.pduType = SNMP_PDU_SET;
    std::vector<u8> value(200, 'x');
    // Each binding takes 3 + 10 + 3 + 200 = 216 bytes, so three need 648. The output buffer of
    // 1000 would hold them, which leaves the working size as the limit that refuses.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(SnmpAddVarBind(&big, kSysUpTime.data(), 9, SNMP_OCTET_STRING, value.data(), 200), 0u);
    }
    EXPECT_TRUE(Build(big, "public", 1000, &rc).empty());
    EXPECT_EQ(rc, -1);
}

TEST(SnmpBuild, NeverWritesPastASmallBuffer)
{
    Context ctx;
    ctx.pduType = SNMP_PDU_GET;
    ctx.requestId = 99;
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_NULL, nullptr, 0), 0u);
    auto full = Build(ctx);
    // 0x26 is the content length: 3 for the version, 8 for the community and 27 for the PDU. The
    // outer tag and length add 2, which makes 40.
    ASSERT_EQ(full.size(), 0x26u + 2);
    // Every size from 0 to 39 must fail, wherever the room runs out, and Build checks the filler
    // behind each of them. The exact size must then succeed with the same bytes.
    for (u16 size = 0; size < full.size(); ++size) {
        int rc = 0;
        EXPECT_TRUE(Build(ctx, "public", size, &rc).empty());
        EXPECT_EQ(rc, -1) << size;
    }
    EXPECT_EQ(Build(ctx, "public", static_cast<u16>(full.size())), full);
}

TEST(SnmpBuild, CredentialBlockCommunity)
{
    Context ctx;
    ctx.pduType = SNMP_PDU_GET;
    // The community is counted bytes, not text: the block starts with 1 and goes on with 81 to C4.
    // Its length 69 is 45 hex, and the content is 3 + 71 + 13 = 87 = 57 hex.
    std::string block(69, '\0');
    block[0] = 1;
    for (int i = 1; i < 69; ++i) {
        block[i] = static_cast<char>(0x80 + i);
    }
    auto msg = Build(ctx, block);
    ASSERT_FALSE(msg.empty());
    EXPECT_EQ(ToHex(msg.data(), 7), "30 57 02 01 00 04 45");
    EXPECT_EQ(std::memcmp(msg.data() + 7, block.data(), 69), 0);
}

TEST(SnmpParse, RoundTripOfEveryValueType)
{
    Context ctx;
    ctx.pduType = SNMP_PDU_RESPONSE;
    ctx.requestId = 0xDEADBEEF;
    ctx.errorStatus = 2;
    ctx.errorIndex = 1;
    // The values include a negative INTEGER and two unsigned ones of 2^31 and more. These go out
    // as negative four-byte numbers and come back with the same 32 bits.
    u32 i = 0xFFFFFFFE, c = 0x80000000, g = 5, t = 4000000000u;
    u8 ip[4] = {10, 1, 2, 3};
    u16 oidValue[] = {1, 3, 6, 1, 4, 1, 26490, 300};
    const char* text = "router";
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_INTEGER, &i, 4), 0u);
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_COUNTER, &c, 4), 0u);
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_GAUGE, &g, 4), 0u);
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_TIMETICKS, &t, 4), 0u);
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_IPADDRESS, ip, 4), 0u);
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_OCTET_STRING, text, 6), 0u);
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_OPAQUE, text, 3), 0u);
    // The length of an object identifier value is given in bytes, 16 here, while the length of the
    // binding's own identifier counts sub-identifiers, 9 here.
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_OBJECT_ID, oidValue, sizeof oidValue), 0u);
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_NULL, nullptr, 0), 0u);
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_OCTET_STRING, nullptr, 0), 0u);
    auto msg = Build(ctx);
    ASSERT_FALSE(msg.empty());

    Context back;
    ASSERT_EQ(SnmpParseMessage(&back, msg.data(), static_cast<u16>(msg.size())), 0);
    EXPECT_EQ(back.pduType, SNMP_PDU_RESPONSE);
    EXPECT_EQ(back.requestId, 0xDEADBEEF);
    EXPECT_EQ(back.errorStatus, 2u);
    EXPECT_EQ(back.errorIndex, 1u);
    ASSERT_EQ(back.count(), 10);
    // Bindings must come back in the order in which they were added. A value without content has a
    // null pointer, so length 0 must be checked before the value is read.
    for (int k = 0; k < 10; ++k) {
        const SNMP_VARBIND* a = ctx.at(k);
        const SNMP_VARBIND* b = back.at(k);
        EXPECT_EQ(b->valueType, a->valueType) << k;
        ASSERT_EQ(b->oidLength, 9);
        EXPECT_EQ(std::memcmp(b->oid, kSysUpTime.data(), 18), 0);
        ASSERT_EQ(b->valueLength, a->valueLength) << k;
        if (a->valueLength) {
            EXPECT_EQ(std::memcmp(b->value, a->value, a->valueLength), 0) << k;
        } else {
            EXPECT_EQ(b->value, nullptr);
        }
    }
    EXPECT_EQ(SnmpVarBindInteger(back.at(0)), 0xFFFFFFFE);
    EXPECT_EQ(SnmpVarBindInteger(back.at(3)), 4000000000u);
    // A NULL binding reads as 0, so a 0 from this getter does not tell a real zero from a binding
    // without a number.
    EXPECT_EQ(SnmpVarBindInteger(back.at(8)), 0u);
}

TEST(SnmpParse, RefusesBadMessagesAndKeepsNothingOfThem)
{
    // A valid reply to start from: GetResponse, id 1, one binding sysUpTime = TimeTicks 5.
    const std::string good = "30 29 02 01 00 04 06 70 75 62 6C 69 63 A2 1C 02 01 01 02 01 00 02 01 00 "
                             "30 11 30 0F 06 08 2B 06 01 02 01 01 03 00 43 03 01 00 00";
    {
        Context ok;
        auto in = Hex(good);
        ASSERT_EQ(SnmpParseMessage(&ok, in.data(), static_cast<u16>(in.size())), 0);
        ASSERT_EQ(ok.count(), 1);
        // The three content bytes 01 00 00 are 65536.
        EXPECT_EQ(SnmpVarBindInteger(ok.varBinds), 0x10000u);
    }
    // Each entry departs from the good message in the way its comment says. Where bytes are added
    // or dropped inside the PDU, the lengths around them are adjusted, except in the truncated
    // entry, so the parser gets as far as the named defect.
    const char* bad[] = {
        // version 1
        "30 29 02 01 01 04 06 70 75 62 6C 69 63 A2 1C 02 01 01 02 01 00 02 01 00 "
        "30 11 30 0F 06 08 2B 06 01 02 01 01 03 00 43 03 01 00 00",
        // not a SEQUENCE
        "31 29 02 01 00 04 06 70 75 62 6C 69 63 A2 1C 02 01 01 02 01 00 02 01 00 "
        "30 11 30 0F 06 08 2B 06 01 02 01 01 03 00 43 03 01 00 00",
        // indefinite length
        "30 80 02 01 00 04 06 70 75 62 6C 69 63 A2 1C 02 01 01 02 01 00 02 01 00 "
        "30 11 30 0F 06 08 2B 06 01 02 01 01 03 00 43 03 01 00 00 00 00",
        // length form 83
        "30 83 00 00 29 02 01 00 04 06 70 75 62 6C 69 63 A2 1C 02 01 01 02 01 00 02 01 00 "
        "30 11 30 0F 06 08 2B 06 01 02 01 01 03 00 43 03 01 00 00",
        // a Trap-PDU
        "30 29 02 01 00 04 06 70 75 62 6C 69 63 A4 1C 02 01 01 02 01 00 02 01 00 "
        "30 11 30 0F 06 08 2B 06 01 02 01 01 03 00 43 03 01 00 00",
        // request-id of 5 bytes
        "30 2D 02 01 00 04 06 70 75 62 6C 69 63 A2 20 02 05 01 00 00 00 00 02 01 00 02 01 00 "
        "30 11 30 0F 06 08 2B 06 01 02 01 01 03 00 43 03 01 00 00",
        // value claims more bytes than remain
        "30 29 02 01 00 04 06 70 75 62 6C 69 63 A2 1C 02 01 01 02 01 00 02 01 00 "
        "30 11 30 0F 06 08 2B 06 01 02 01 01 03 00 43 04 01 00 00",
        // INTEGER value of 5 bytes
        "30 2B 02 01 00 04 06 70 75 62 6C 69 63 A2 1E 02 01 01 02 01 00 02 01 00 "
        "30 13 30 11 06 08 2B 06 01 02 01 01 03 00 02 05 01 00 00 00 00",
        // unknown value tag 0x45
        "30 29 02 01 00 04 06 70 75 62 6C 69 63 A2 1C 02 01 01 02 01 00 02 01 00 "
        "30 11 30 0F 06 08 2B 06 01 02 01 01 03 00 45 03 01 00 00",
        // binding not a SEQUENCE
        "30 29 02 01 00 04 06 70 75 62 6C 69 63 A2 1C 02 01 01 02 01 00 02 01 00 "
        "30 11 31 0F 06 08 2B 06 01 02 01 01 03 00 43 03 01 00 00",
        // identifier not an OBJECT IDENTIFIER
        "30 29 02 01 00 04 06 70 75 62 6C 69 63 A2 1C 02 01 01 02 01 00 02 01 00 "
        "30 11 30 0F 04 08 2B 06 01 02 01 01 03 00 43 03 01 00 00",
        // sub-identifier 65536
        "30 2B 02 01 00 04 06 70 75 62 6C 69 63 A2 1E 02 01 01 02 01 00 02 01 00 "
        "30 13 30 11 06 0A 2B 06 01 02 01 01 84 80 00 00 43 03 01 00 00",
        // NULL with content
        "30 28 02 01 00 04 06 70 75 62 6C 69 63 A2 1B 02 01 01 02 01 00 02 01 00 "
        "30 10 30 0E 06 08 2B 06 01 02 01 01 03 00 05 02 00 00",
        // high-tag-number value
        "30 29 02 01 00 04 06 70 75 62 6C 69 63 A2 1C 02 01 01 02 01 00 02 01 00 "
        "30 11 30 0F 06 08 2B 06 01 02 01 01 03 00 5F 03 01 00 00",
        // bytes left inside the binding after the value
        "30 2A 02 01 00 04 06 70 75 62 6C 69 63 A2 1D 02 01 01 02 01 00 02 01 00 "
        "30 12 30 10 06 08 2B 06 01 02 01 01 03 00 43 03 01 00 00 00",
        // truncated
        "30 29 02 01 00 04 06 70 75 62 6C 69 63 A2 1C 02 01 01 02 01 00 02 01 00 "
        "30 11 30 0F 06 08 2B 06 01 02 01 01 03 00 43 03 01 00",
    };
    for (const char* hex : bad) {
        Context ctx;
        auto in = Hex(hex);
        // The count is taken just before the parse, so a block kept from a refused message shows
        // up as a difference below.
        long before = MLLiveBlocks();
        EXPECT_EQ(SnmpParseMessage(&ctx, in.data(), static_cast<u16>(in.size())), -1) << hex;
        EXPECT_EQ(ctx.varBinds, nullptr) << hex;
        EXPECT_EQ(ctx.pduType, 0) << hex;
        EXPECT_EQ(MLLiveBlocks(), before);
    }
}

TEST(SnmpParse, SecondBindingFailsTheWholeMessage)
{
    // The second binding holds 15 bytes: 10 of identifier, 2 of value header and 3 more, yet the
    // value claims 6. Further bytes do follow in the input, so the check has to use the end of the
    // binding. The first binding is valid and must be dropped as well.
    auto in = Hex("30 3A 02 01 00 04 06 70 75 62 6C 69 63 A2 2D 02 01 01 02 01 00 02 01 00 "
                  "30 22 30 0F 06 08 2B 06 01 02 01 01 03 00 43 03 01 00 00 "
                  "30 0F 06 08 2B 06 01 02 01 01 03 00 43 06 01 00 00 00 00 00");
    Context ctx;
    EXPECT_EQ(SnmpParseMessage(&ctx, in.data(), static_cast<u16>(in.size())), -1);
    EXPECT_EQ(ctx.varBinds, nullptr);
}

TEST(SnmpParse, IdentifierLimits)
{
    // 64 sub-identifiers are read; 65 refuse the message.
    for (int n : {64, 65}) {
        // 2B stands for the first two sub-identifiers and each further one takes a byte, so n of
        // them give n - 1 content bytes.
        std::vector<u8> oid = {0x2B};
        for (int k = 2; k < n; ++k) {
            oid.push_back(0x01);
        }
        std::vector<u8> vb = {0x06, static_cast<u8>(oid.size())};
        vb.insert(vb.end(), oid.begin(), oid.end());
        vb.push_back(0x05);
        vb.push_back(0x00);
        std::vector<u8> list = {0x30, static_cast<u8>(vb.size())};
        list.insert(list.end(), vb.begin(), vb.end());
        std::vector<u8> pdu = Hex("02 01 01 02 01 00 02 01 00 30");
        // All lengths here stay below 128, 89 at the most, so a single length byte will do at each
        // level.
        pdu.push_back(static_cast<u8>(list.size()));
        pdu.insert(pdu.end(), list.begin(), list.end());
        std::vector<u8> msg = Hex("02 01 00 04 01 70 A2");
        msg.push_back(static_cast<u8>(pdu.size()));
        msg.insert(msg.end(), pdu.begin(), pdu.end());
        // The list in braces is evaluated before the insertion, so the size is that of the content
        // without this header.
        msg.insert(msg.begin(), {0x30, static_cast<u8>(msg.size())});
        Context ctx;
        EXPECT_EQ(SnmpParseMessage(&ctx, msg.data(), static_cast<u16>(msg.size())), n == 64 ? 0 : -1) << n;
        if (n == 64) {
            ASSERT_EQ(ctx.count(), 1);
            EXPECT_EQ(ctx.varBinds->oidLength, 64);
        }
    }
}

TEST(SnmpParse, NullValueAndPaddingAfterTheMessage)
{
    // The outer length 27 hex ends the message one byte before the input does; that last 00 is
    // padding and is ignored. The identifier has 9 content bytes and therefore 10 sub-identifiers.
    auto in = Hex("30 27 02 01 00 04 06 70 75 62 6C 69 63 A2 1A 02 01 01 02 01 02 02 01 01 "
                  "30 0F 30 0D 06 09 2B 06 01 02 01 01 03 00 00 05 00 00");
    Context ctx;
    ASSERT_EQ(SnmpParseMessage(&ctx, in.data(), static_cast<u16>(in.size())), 0);
    EXPECT_EQ(ctx.errorStatus, 2u);
    ASSERT_EQ(ctx.count(), 1);
    EXPECT_EQ(ctx.varBinds->valueType, SNMP_NULL);
    EXPECT_EQ(ctx.varBinds->value, nullptr);
    EXPECT_EQ(ctx.varBinds->valueLength, 0);
    EXPECT_EQ(ctx.varBinds->oidLength, 10);
}

TEST(SnmpParse, CommunityOfMoreThan128BytesFails)
{
    for (int n : {128, 129}) {
        std::vector<u8> msg = Hex("02 01 00 04 81");
        msg.push_back(static_cast<u8>(n));
        msg.insert(msg.end(), n, 'c');
        auto pdu = Hex("A0 0B 02 01 01 02 01 00 02 01 00 30 00");
        msg.insert(msg.end(), pdu.begin(), pdu.end());
        u16 len = static_cast<u16>(msg.size());
        // The content is 147 or 148 bytes, which needs the length form 81. The length is taken
        // before the header goes in, since the header does not count.
        msg.insert(msg.begin(), {0x30, 0x81, static_cast<u8>(len)});
        Context ctx;
        EXPECT_EQ(SnmpParseMessage(&ctx, msg.data(), static_cast<u16>(msg.size())), n == 128 ? 0 : -1) << n;
    }
}

TEST(SnmpParse, MemoryFailureRefusesTheMessageAndLeaksNothing)
{
    auto in = Hex("30 3A 02 01 00 04 06 70 75 62 6C 69 63 A2 2D 02 01 01 02 01 00 02 01 00 "
                  "30 22 30 0F 06 08 2B 06 01 02 01 01 03 00 43 03 01 00 00 "
                  "30 0F 06 08 2B 06 01 02 01 01 03 00 04 03 61 62 63");
    // Fail the first, second, ... allocation until the parse no longer meets a failure.
    unsigned failures = 0;
    for (unsigned n = 1; n < 20; ++n) {
        Context ctx;
        long before = MLLiveBlocks();
        // Makes the n-th allocation from here fail. The call with 0 below switches this off before
        // any check runs, so that nothing else meets the failure.
        MLTestFailAllocation(n);
        int rc = SnmpParseMessage(&ctx, in.data(), static_cast<u16>(in.size()));
        MLTestFailAllocation(0);
        // Success means that the parse needed fewer than n allocations, so every one of them has
        // been made to fail in an earlier round.
        if (rc == 0) {
            EXPECT_EQ(ctx.count(), 2);
            break;
        }
        ++failures;
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(ctx.varBinds, nullptr);
        EXPECT_EQ(MLLiveBlocks(), before);
    }
    EXPECT_GE(failures, 2u); // a failure in the first and in the second binding
}

TEST(SnmpParse, AppendsToBindingsAlreadyThere)
{
    Context ctx;
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_NULL, nullptr, 0), 0u);
    auto in = Hex("30 27 02 01 00 04 06 70 75 62 6C 69 63 A2 1A 02 01 01 02 01 00 02 01 00 "
                  "30 0F 30 0D 06 09 2B 06 01 02 01 01 03 00 00 05 00");
    // Parsing adds to the list instead of replacing it. To reuse a context for another reply, call
    // SnmpFreeVarBinds first, or old and new bindings mix.
    ASSERT_EQ(SnmpParseMessage(&ctx, in.data(), static_cast<u16>(in.size())), 0);
    EXPECT_EQ(ctx.count(), 2);
}

TEST(SnmpTrap, BuildAndParseWhenAllowed)
{
    Context ctx;
    ctx.pduType = SNMP_PDU_TRAP;
    const u16 enterprise[] = {1, 3, 6, 1, 4, 1, 26490, 1};
    std::memcpy(ctx.enterprise, enterprise, sizeof enterprise);
    // This counts sub-identifiers, not the 16 bytes copied above.
    ctx.enterpriseLength = 8;
    const u8 address[12] = {0, 0, 0, 1, 2, 0, 0, 0, 0, 1, 0x90, 0x10};
    std::memcpy(ctx.agentAddress, address, 12);
    ctx.agentAddressLength = 12;
    ctx.genericTrap = 6;
    ctx.specificTrap = 1;
    ctx.timeStamp = 4000000000u;
    u32 priority = 5;
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_INTEGER, &priority, 4), 0u);

    u8 out[484];
    u16 length = sizeof out;
    // The refused call must leave length usable, because the next call takes the same variable as
    // its capacity.
    EXPECT_EQ(SnmpBuildMessage("public", 6, &ctx, out, &length), -1);
    ASSERT_EQ(SnmpBuildMessageEx("public", 6, &ctx, out, &length, SNMP_ALLOW_TRAP), 0);
    // The PDU starts after the 2-byte outer header, the version with 3 bytes and the community
    // with 8. Its 54 content bytes, 36 hex, are 11 for the enterprise, 14 for the address, 3 and 3
    // for the trap numbers, 6 for the time and 17 for the bindings.
    EXPECT_EQ(ToHex(out + 13, 3), "A4 36 06");

    Context back;
    // Without the option a Trap-PDU is refused when parsing too. The same context then serves the
    // second parse, so the refusal must leave no bindings behind.
    EXPECT_EQ(SnmpParseMessage(&back, out, length), -1);
    ASSERT_EQ(SnmpParseMessageEx(&back, out, length, SNMP_ALLOW_TRAP), 0);
    EXPECT_EQ(back.pduType, SNMP_PDU_TRAP);
    ASSERT_EQ(back.enterpriseLength, 8);
    EXPECT_EQ(std::memcmp(back.enterprise, enterprise, sizeof enterprise), 0);
    EXPECT_EQ(back.agentAddressLength, 12);
    // The type of the address is kept along with its bytes, since 12 bytes travel as an OCTET
    // STRING.
    EXPECT_EQ(back.agentAddressType, SNMP_OCTET_STRING);
    EXPECT_EQ(std::memcmp(back.agentAddress, address, 12), 0);
    EXPECT_EQ(back.genericTrap, 6u);
    EXPECT_EQ(back.specificTrap, 1u);
    EXPECT_EQ(back.timeStamp, 4000000000u);
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(SnmpVarBindInteger(back.varBinds), 5u);

    // The options also parse ordinary PDUs.
    Context get;
    get.pduType = SNMP_PDU_GET;
    get.requestId = 3;
    auto msg = Build(get);
    Context getBack;
    ASSERT_EQ(SnmpParseMessageEx(&getBack, msg.data(), static_cast<u16>(msg.size()), SNMP_ALLOW_TRAP), 0);
    EXPECT_EQ(getBack.requestId, 3u);
}

TEST(SnmpTrap, AgentAddressOfMoreThan12BytesFails)
{
    auto in = Hex("30 2A 02 01 00 04 01 70 A4 22 06 03 2B 06 01 04 0D 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                  "02 01 06 02 01 01 43 01 00 30 00");
    Context ctx;
    EXPECT_EQ(SnmpParseMessageEx(&ctx, in.data(), static_cast<u16>(in.size()), SNMP_ALLOW_TRAP), -1);
}

TEST(SnmpVarBindGetters, CopyAndClear)
{
    Context ctx;
    std::string forty(40, 's');
    u32 number = 0x01020304;
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_OCTET_STRING, forty.data(), 40), 0u);
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_INTEGER, &number, 4), 0u);
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_OCTET_STRING, "ab", 2), 0u);
    char buf[40];
    std::memset(buf, 'z', sizeof buf);
    // The size leaves out the NUL: 32 of the 40 characters are copied and the NUL goes to buf[32],
    // so the buffer must have at least 33 bytes.
    EXPECT_EQ(SnmpVarBindString(ctx.at(0), buf, 32), 1);
    EXPECT_EQ(std::string(buf), std::string(32, 's'));
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(SnmpVarBindString(ctx.at(1), buf, 32), 0);
    // A binding of the wrong type returns 0 and clears all 33 bytes, so nothing of the earlier
    // content can be taken for a value.
    for (int i = 0; i <= 32; ++i) {
        EXPECT_EQ(buf[i], 0) << i;
    }
    EXPECT_EQ(SnmpVarBindOctets(ctx.at(2), buf, 8), 1);
    EXPECT_EQ(ToHex(reinterpret_cast<u8*>(buf), 8), "61 62 00 00 00 00 00 00");
    EXPECT_EQ(SnmpVarBindOctets(nullptr, buf, 8), 0);
    EXPECT_EQ(SnmpVarBindInteger(ctx.at(1)), 0x01020304u);
    EXPECT_EQ(SnmpVarBindInteger(nullptr), 0u);
    // A string binding also reads as 0; only valueType tells the cases apart.
    EXPECT_EQ(SnmpVarBindInteger(ctx.at(2)), 0u);
}

TEST(SnmpAddVarBind, MemoryFailureAppendsNothing)
{
    Context ctx;
    long before = MLLiveBlocks();
    MLTestFailAllocation(1);
    EXPECT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_OCTET_STRING, "abc", 3), ML_ERR_NO_MEMORY);
    MLTestFailAllocation(0);
    // The failed binding must not be linked into the list, not even without its value.
    EXPECT_EQ(ctx.varBinds, nullptr);
    EXPECT_EQ(MLLiveBlocks(), before);
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_OCTET_STRING, "abc", 3), 0u);
    // Just the first 4 bytes of the variable are taken, and their value does not matter: the test
    // counts blocks.
    ASSERT_EQ(SnmpAddVarBind(&ctx, kSysUpTime.data(), 9, SNMP_INTEGER, &before, 4), 0u);
    EXPECT_EQ(MLLiveBlocks(), before + 2); // one block per binding
    // The destructor of the context calls this again at the end of the test, so it must leave the
    // list empty and not merely freed.
    SnmpFreeVarBinds(&ctx);
    EXPECT_EQ(MLLiveBlocks(), before);
}
