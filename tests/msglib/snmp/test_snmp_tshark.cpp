// tshark dissects the messages the encoder writes, carried in IPX to the SNMP socket 0x900F.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "msglib/snmp/snmp.h"
#include "pcap_writer.h"
#include "snmp_test_util.h"



namespace {

// One message to encode and what tshark must show for it. An empty wantName or wantInt is still
// compared and demands an empty column, whereas a wantOctets of 0 skips the check.
struct Case {
    std::string name;
    std::string community;
    std::vector<u16> oid;       // empty: no binding
    u8 type;
    std::vector<u8> value;      // the value in memory
    // What tshark shows for the packet's fields.
    std::string wantName;
    std::string wantInt;
    std::size_t wantOctets;     // length of snmp.value.octets; 0: not checked
};

// Copies the number in the host's byte order, since SnmpAddVarBind is given the value as it lies
// in memory and not as it is encoded.
std::vector<u8> Int(u32 v)
{
    std::vector<u8> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

std::vector<Case> Cases()
{
    const std::vector<u16> e = {1, 3, 6, 1, 4, 1, 26490, 2, 2, 1, 3, 0};
    const std::string es = "1.3.6.1.4.1.26490.2.2.1.3.0";
    // A community of 69 binary bytes. Its length travels with the string, so bytes that are not
    // text reach the encoder unchanged.
    std::string block(69, '\0');
    block[0] = 1;
    for (int i = 1; i < 69; ++i) {
        block[i] = static_cast<char>(i * 37);
    }
    // The cases sit on both sides of encoding limits. 127 fits one content byte, while 128 needs
    // 00 80 because 80 alone would read as -128. Lengths up to 127 take one byte, 128 to 255 take
    // 81 and one byte, and 256 takes 82 01 00.
    std::vector<Case> c = {
        {"int 0", "public", e, SNMP_INTEGER, Int(0), es, "0", 0},
        {"int 127", "public", e, SNMP_INTEGER, Int(127), es, "127", 0},
        {"int 128", "public", e, SNMP_INTEGER, Int(128), es, "128", 0},
        {"int -1", "public", e, SNMP_INTEGER, Int(0xFFFFFFFF), es, "-1", 0},
        {"int 0x80000000", "public", e, SNMP_INTEGER, Int(0x80000000), es, "-2147483648", 0},
        {"octets 127", "public", e, SNMP_OCTET_STRING, std::vector<u8>(127, 'a'), es, "", 127},
        {"octets 128", "public", e, SNMP_OCTET_STRING, std::vector<u8>(128, 'b'), es, "", 128},
        {"octets 255", "public", e, SNMP_OCTET_STRING, std::vector<u8>(255, 'c'), es, "", 255},
        {"octets 256", "public", e, SNMP_OCTET_STRING, std::vector<u8>(256, 'd'), es, "", 256},
        // 10 bytes of identifier, 04 74 and 116 bytes: a binding of exactly 128 content bytes.
        {"binding 128", "public", {1, 3, 6, 1, 2, 1, 1, 3, 0}, SNMP_OCTET_STRING, std::vector<u8>(116, 'e'),
         "1.3.6.1.2.1.1.3.0", "", 116},
        {"sub-identifiers 300 and 65535", "public", {1, 3, 6, 1, 4, 1, 300, 65535, 0}, SNMP_NULL, {},
         "1.3.6.1.4.1.300.65535.0", "", 0},
        {"no bindings", "public", {}, 0, {}, "", "", 0},
        {"credential block", block, e, SNMP_NULL, {}, es, "", 0},
    };
    return c;
}

// Empty fields in the middle are kept, but getline yields nothing after a final separator:
// "a\t\tb\t" gives "a", "" and "b". Output ending in a newline therefore adds no extra line.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) {
        out.push_back(cur);
    }
    return out;
}

} // namespace

TEST(SnmpTshark, DissectsEveryEncodedMessageWithoutError)
{
    const std::string pcap = snmptest::TempPath("snmp_codec.pcap");
    const auto cases = Cases();
    {
        // The writer lives only in this block, so it is gone before tshark opens the capture.
        snmptest::PcapWriter w(pcap);
        ASSERT_TRUE(w.ok());
        // Ids count up from 1000 in case order, which lets the field check below tie packet i to
        // request 1000 + i.
        u32 id = 1000;
        for (const auto& c : cases) {
            // This is the plain structure with no destructor, so the bindings are freed by hand,
            // and only after the message has been built from them.
            SNMP_CONTEXT ctx{};
            ctx.pduType = SNMP_PDU_SET;
            ctx.requestId = id++;
            // An empty identifier means the message goes out with an empty binding list, which
            // must be dissected without error too.
            if (!c.oid.empty()) {
                ASSERT_EQ(SnmpAddVarBind(&ctx, c.oid.data(), static_cast<u16>(c.oid.size()), c.type,
                                         c.value.empty() ? nullptr : c.value.data(), static_cast<u16>(c.value.size())),
                          0u);
            }
            std::vector<u8> out(546);
            u16 length = static_cast<u16>(out.size());
            ASSERT_EQ(SnmpBuildMessage(c.community.data(), static_cast<u16>(c.community.size()), &ctx, out.data(),
                                       &length),
                      0)
                << c.name;
            SnmpFreeVarBinds(&ctx);
            out.resize(length);
            w.Add(out);
        }
    }

    int status = 0;
    // Standard error is merged in so that a failed run explains itself in the assertion message.
    std::string verbose = snmptest::RunCommand("tshark -r " + pcap + " -V 2>&1", &status);
    ASSERT_EQ(status, 0) << verbose;
    EXPECT_EQ(verbose.find("Malformed"), std::string::npos) << verbose;
    EXPECT_EQ(verbose.find("Expert Info (Error"), std::string::npos) << verbose;
    // Warnings fail the test as well as errors: a message may decode and still be encoded in a way
    // the dissector objects to.
    EXPECT_EQ(verbose.find("Expert Info (Warning"), std::string::npos) << verbose;

    // The order of the -e options fixes the indexes f[0] to f[10] used below, so a new field
    // belongs at the end or the checks must be renumbered. Standard error is dropped here because
    // stray text would upset the line count.
    std::string fields = snmptest::RunCommand("tshark -r " + pcap +
                             " -T fields -E separator=/t -E occurrence=a"
                             " -e frame.number -e ipx.dst.socket -e snmp.version -e snmp.request_id"
                             " -e snmp.name -e snmp.value.int -e snmp.value.octets -e snmp.value.null"
                             " -e snmp.community -e _ws.malformed -e _ws.expert.severity 2>/dev/null",
                             &status);
    ASSERT_EQ(status, 0) << fields;
    auto lines = Split(fields, '\n');
    // Lines and cases are paired by position, so the counts must agree before anything is indexed.
    ASSERT_EQ(lines.size(), cases.size()) << fields;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        auto f = Split(lines[i], '\t');
        // Split drops an empty last column, which is the normal state of the severity field.
        // Padding to 11 makes every index valid.
        f.resize(11);
        SCOPED_TRACE(c.name + ": " + lines[i]);
        EXPECT_EQ(f[0], std::to_string(i + 1));
        EXPECT_EQ(f[1], "0x900f");
        // Version 0 on the wire means SNMPv1.
        EXPECT_EQ(f[2], "0");
        EXPECT_EQ(f[3], std::to_string(1000 + i));
        EXPECT_EQ(f[4], c.wantName);
        EXPECT_EQ(f[5], c.wantInt);
        if (c.wantOctets) {
            // The octets are shown as two hex digits each, so 127 bytes give 254 characters.
            EXPECT_EQ(f[6].size(), 2 * c.wantOctets);
        }
        if (c.type == SNMP_NULL && !c.oid.empty()) {
            EXPECT_FALSE(f[7].empty());
        }
        if (c.community == "public") {
            EXPECT_EQ(f[8], "public");
        } else {
            // How tshark renders a binary community is left open; it only has to show something.
            EXPECT_FALSE(f[8].empty());
        }
        EXPECT_EQ(f[9], "");
        EXPECT_EQ(f[10], "");
    }
}
