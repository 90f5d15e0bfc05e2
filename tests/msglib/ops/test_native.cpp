// Native device block, device summary, port users and the string list against the simulator:
// the native requests on the wire, the records, and short or missing replies.
#include <string>
#include <vector>

#include "ops_fixture.h"

namespace {

using namespace opstest;

// Drives native-block, summary, port-user and string-list requests through MLRequest against
// simulated routers, then checks the filled records and the traffic the simulator recorded. Native
// packets are compared as hex text, which NativeData extracts from the recorded entries. Strings
// arrive through a callback, so CollectString appends to two file-level vectors that SetUp empties
// before each test. Inside a test these vectors keep growing until they are cleared by hand.
// Several tests write to a router and read it back, so their steps depend on their order.
std::vector<u32> g_codes;
std::vector<std::string> g_strings;
// The text is copied into a std::string at once, because the request supplies one buffer for the
// whole list. The record must be non-null and zero-terminated. Answering 0 lets the delivery go on
// to the next entry.
u32 CollectString(u32 code, void* record)
{
    g_codes.push_back(code);
    g_strings.emplace_back(static_cast<const char*>(record));
    return 0;
}

class Native : public Ops {
protected:
    void SetUp() override
    {
        Ops::SetUp();
        g_codes.clear();
        g_strings.clear();
    }
    // Keeps the order in which Received returns the entries, so an index picks out one step of an
    // operation. The data is hex text: "10" is the single byte 0x10.
    std::vector<std::string> NativeData(const std::string& router)
    {
        std::vector<std::string> out;
        for (const auto& e : Received(router, "native")) {
            out.push_back(e.field("data"));
        }
        return out;
    }
};

TEST_F(Native, BlockExcerptIsReadAndWrittenBackWhole)
{
    ML_ADDRESS a = Address("RN");
    DeviceBlockExcerpt x{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_DEVICE_BLOCK, &a, &x);
    EXPECT_EQ(MLRequest(&r), 0u);
    EXPECT_EQ(x.last, 0x5A);
    EXPECT_EQ(std::vector<u8>(x.settings, x.settings + 8), (std::vector<u8>{1, 2, 3, 4, 5, 6, 7, 8}));

    // For a write, the first buffer receives the excerpt as it was before and the second supplies
    // the new values. That is why old.last comes out as 0x5A although 0x33 is being written.
    DeviceBlockExcerpt old{}, wanted{0x33, {9, 9, 9, 9, 9, 9, 9, 9}};
    ML_REQUEST s = Request(ML_REQ_SET, ATOM_DEVICE_BLOCK, &a, &old, &wanted);
    EXPECT_EQ(MLRequest(&s), 0u);
    EXPECT_EQ(old.last, 0x5A);
    auto sent = NativeData("RN");
    // The first request belongs to the read above. The write then makes two of its own: a fresh
    // read of the block, followed by the changed block.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], "10");
    std::vector<u8> write = ktw::sim::HexBytes(sent[2]);
    // Two leading bytes, 17 (0x11) and 0, precede a block of 528 bytes.
    ASSERT_EQ(write.size(), 530u);
    EXPECT_EQ(write[0], 17);
    EXPECT_EQ(write[1], 0);
    EXPECT_EQ(write[2 + 1], 'R'); // the rest of the block is carried as read
    // The settings start at block offset 66 and the excerpt's last byte is offset 527, the end of
    // the block. With the two leading bytes they sit at packet indexes 68 and 529.
    EXPECT_EQ(write[2 + 66], 9);
    EXPECT_EQ(write[2 + 527], 0x33);
    ML_REQUEST again = Request(ML_REQ_GET, ATOM_DEVICE_BLOCK, &a, &x);
    EXPECT_EQ(MLRequest(&again), 0u);
    EXPECT_EQ(x.last, 0x33);
}

TEST_F(Native, AShortBlockIsABadReplyAndIsNeverWrittenBack)
{
    // A reply cut to 100 could still hold the settings at offset 66 but not the byte at 527, so a
    // partly usable block has to be refused as well.
    sim->Fault("RN", R"({"kind": "truncate", "service": "native", "length": 100})");
    ML_ADDRESS a = Address("RN");
    DeviceBlockExcerpt x{}, wanted{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_DEVICE_BLOCK, &a, &x);
    EXPECT_EQ(MLRequest(&r), ML_ERR_SNMP);
    ML_REQUEST s = Request(ML_REQ_SET, ATOM_DEVICE_BLOCK, &a, &x, &wanted);
    EXPECT_EQ(MLRequest(&s), ML_ERR_SNMP);
    // Both entries are block reads, one from each request. The write gives up after its own read
    // fails, so no packet starting with 0x11 follows.
    EXPECT_EQ(NativeData("RN"), (std::vector<std::string>{"10", "10"}));
}

// The number of objects asked depends on the version bytes inside the block just read. With the
// simulator's block, whose first version byte is 2, there are seven and value2251 is not among
// them; with 1 and 3 there are eight.
TEST_F(Native, SummaryReadsTheBlockThenSevenObjectsBeforeImageOnePointOne)
{
    ML_ADDRESS a = Address("R1");
    DeviceSummaryRecord s{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_DEVICE_SUMMARY, &a, &s);
    EXPECT_EQ(MLRequest(&r), 0u);
    EXPECT_EQ(NativeData("R1"), (std::vector<std::string>{"10"}));
    EXPECT_EQ(Requests("R1").at(0), Es({"E.2.2.1.1.1.1.1", "E.2.2.1.1.1.2.1", "E.1.5.2.0", "E.2.2.2.1.1.1.1",
                                        "E.2.2.4.1.0", "E.2.2.3.1.0", "E.1.5.3.0"}));
    EXPECT_STREQ(s.portName, "Port 1");
    EXPECT_EQ(s.portTicks, 100u);
    EXPECT_EQ(s.value152, 31u);
    EXPECT_EQ(s.value22211, 32u);
    EXPECT_EQ(s.value2241, 33u);
    EXPECT_EQ(s.value2231, 34u);
    EXPECT_EQ(s.value2251, 0u);
    EXPECT_EQ(s.block[ML_BLOCK_IMAGE_VERSION], 2);

    // Image 1.3 adds the eighth object; the write sends the block and then the settings.
    s.block[ML_BLOCK_IMAGE_VERSION] = 1;
    s.block[ML_BLOCK_IMAGE_VERSION + 1] = 3;
    s.value2251 = 77;
    std::strcpy(s.portName, "Modem");
    // Empties the simulator's record so that at(0) below finds the write's own requests and not
    // those of the read above.
    sim->ClearRecord("R1");
    ML_REQUEST w = Request(ML_REQ_SET, ATOM_DEVICE_SUMMARY, &a, nullptr, &s);
    EXPECT_EQ(MLRequest(&w), 0u);
    EXPECT_EQ(NativeData("R1").at(0).substr(0, 4), "1100");
    EXPECT_EQ(Requests("R1", "set").at(0).size(), 8u);
    EXPECT_EQ(sim->Get("R1", E("E.2.2.5.1.0")), "integer 77");
    EXPECT_EQ(sim->Get("R1", E("E.2.2.1.1.1.1.1")), "octets hex:4D6F64656D");
    EXPECT_EQ(sim->Get("R1", E("E.1.5.3.0")), "octets hex:"); // an all-zero digest goes empty
    // The version bytes 1 and 3 were stored with the block, so this read finds them there and asks
    // for the eighth object by itself.
    ML_REQUEST back = Request(ML_REQ_GET, ATOM_DEVICE_SUMMARY, &a, &s);
    EXPECT_EQ(MLRequest(&back), 0u);
    EXPECT_EQ(Requests("R1").back().size(), 8u);
    EXPECT_EQ(s.value2251, 77u);
}

TEST_F(Native, ASummaryWriteStopsAtAFailedBlockWrite)
{
    // The fault silences the native service alone. SNMP could still answer, so the empty request
    // list shows that the settings were held back and not lost.
    sim->Fault("R1", R"({"kind": "silence", "service": "native"})");
    ML_ADDRESS a = Address("R1");
    DeviceSummaryRecord s{};
    ML_REQUEST w = Request(ML_REQ_SET, ATOM_DEVICE_SUMMARY, &a, nullptr, &s);
    EXPECT_EQ(MLRequest(&w), ML_ERR_COMMS);
    EXPECT_TRUE(Requests("R1").empty());
}

TEST_F(Native, PortUsersFillTheStatusHeaderFromTheBlock)
{
    ML_ADDRESS a = Address("RN");
    DeviceStatusBlock b{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_PORT_USERS, &a, &b);
    EXPECT_EQ(MLRequest(&r), 0u);
    // Two native requests are sent, 0x10 for the block and then 0x24. The port's own fields come
    // from three SNMP objects.
    EXPECT_EQ(NativeData("RN"), (std::vector<std::string>{"10", "24"}));
    EXPECT_EQ(Requests("RN").at(0), Es({"E.2.2.1.1.1.1.1", "E.2.2.1.1.1.5.1", "E.2.2.1.1.1.4.1"}));
    EXPECT_STREQ(b.name, "RN");
    EXPECT_EQ(b.mode, 4u);
    // The version fields are raw bytes that mix numbers with characters, so they are compared as
    // byte vectors and not as strings.
    EXPECT_EQ(std::vector<u8>(b.imageVersion, b.imageVersion + 4), (std::vector<u8>{2, 1, '.', 3}));
    EXPECT_EQ(std::vector<u8>(b.romVersion, b.romVersion + 4), (std::vector<u8>{1, 4, 'b', 2}));
    EXPECT_EQ(std::vector<u8>(b.hardwareVersion, b.hardwareVersion + 4), (std::vector<u8>{3, 30, 0, 1}));
    EXPECT_EQ(b.deviceTime, b.upTime);
    EXPECT_EQ(b.freeMemory, 1048576u);
    EXPECT_EQ(b.totalMemory, 4194304u);
    EXPECT_EQ(b.protocolFlags, 4u);
    EXPECT_EQ(b.functionFlags, 13u);
    EXPECT_EQ(b.portCount, 1u);
    EXPECT_STREQ(b.ports[0].portName, "Port 1");
    EXPECT_STREQ(b.ports[0].userName, "alice");
    EXPECT_EQ(+b.ports[0].state, 3u); // a packed field: compared as a value
}

TEST_F(Native, PortUsersAltGoesOnToTheObjectsAfterOneUnansweredBlockRead)
{
    sim->Fault("RN", R"({"kind": "silence", "service": "native"})");
    ML_ADDRESS a = Address("RN");
    DeviceStatusBlock b{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_PORT_USERS_ALT, &a, &b);
    EXPECT_EQ(MLRequest(&r), 0u);
    // One native request means that the block read is not repeated and that 0x24 is not sent
    // either.
    EXPECT_EQ(NativeData("RN").size(), 1u);
    EXPECT_EQ(Requests("RN").at(0), Es({"E.2.2.1.1.1.1.1", "E.2.2.1.1.1.5.1", "E.2.2.1.1.1.4.1"}));
    // The same three objects as in the plain read land in other fields here: the port name in
    // name, the user in digest and the state in mode.
    EXPECT_STREQ(b.name, "Port 1");
    EXPECT_STREQ(reinterpret_cast<const char*>(b.digest), "alice");
    EXPECT_EQ(b.mode, 3u);
    // Under the same fault the plain atom fails, so carrying on without the block belongs to the
    // alternative atom.
    ML_REQUEST plain = Request(ML_REQ_GET, ATOM_PORT_USERS, &a, &b);
    EXPECT_EQ(MLRequest(&plain), ML_ERR_TIMEOUT);
}

TEST_F(Native, StringListIsDeliveredEntryByEntryAndWrittenInOnePacket)
{
    ML_ADDRESS a = Address("RN");
    char s[ML_NATIVE_STRING_SIZE] = {};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_NATIVE_STRINGS, &a, s);
    r.recordCallback = CollectString;
    EXPECT_EQ(MLRequest(&r), ML_END_OF_LIST);
    EXPECT_EQ(NativeData("RN"), (std::vector<std::string>{"14030000"}));
    // The last string comes together with the end code, not in a separate call after it. Three
    // strings therefore give three calls, and the request itself returns the end code on success.
    EXPECT_EQ(g_codes, (std::vector<u32>{ML_MORE_DATA, ML_MORE_DATA, ML_END_OF_LIST}));
    EXPECT_EQ(g_strings, (std::vector<std::string>{"Tidewell", "K490", "Boot"}));

    const char* two[] = {"ab", ""};
    NativeStringsRecord list{2, two};
    ML_REQUEST w = Request(ML_REQ_SET, ATOM_NATIVE_STRINGS, &a, nullptr, &list);
    EXPECT_EQ(MLRequest(&w), 0u);
    // After the byte 0x15 a string goes out with its length in front: "ab" is 02 61 62.
    EXPECT_EQ(NativeData("RN").back(), "1502616200");

    // The list now ends at its empty string: one entry, no further callback.
    g_codes.clear();
    ML_REQUEST again = Request(ML_REQ_GET, ATOM_NATIVE_STRINGS, &a, s);
    again.recordCallback = CollectString;
    EXPECT_EQ(MLRequest(&again), ML_END_OF_LIST);
    EXPECT_EQ(g_codes, (std::vector<u32>{ML_END_OF_LIST}));

    const char* none[] = {""};
    NativeStringsRecord empty{1, none};
    ML_REQUEST clear = Request(ML_REQ_SET, ATOM_NATIVE_STRINGS, &a, nullptr, &empty);
    EXPECT_EQ(MLRequest(&clear), 0u);
    g_codes.clear();
    // With nothing left to deliver the callback is not called at all, yet the request still
    // returns the end code. A caller that waits for a final call would miss this case.
    EXPECT_EQ(MLRequest(&again), ML_END_OF_LIST);
    EXPECT_TRUE(g_codes.empty());
}

TEST_F(Native, StringWritesThatDoNotFitAreRefusedUnsent)
{
    ML_ADDRESS a = Address("RN");
    // A length of 256 is one more than a single length byte can hold. The strings of 200 would
    // each pass that limit, but three of them together make over 600 bytes.
    std::string longOne(256, 'x');
    std::string big(200, 'y');
    const char* tooLong[] = {longOne.c_str()};
    const char* tooMany[] = {big.c_str(), big.c_str(), big.c_str()};
    NativeStringsRecord lists[] = {{1, tooLong}, {3, tooMany}};
    for (NativeStringsRecord& list : lists) {
        ML_REQUEST w = Request(ML_REQ_SET, ATOM_NATIVE_STRINGS, &a, nullptr, &list);
        EXPECT_EQ(MLRequest(&w), ML_ERR_BUILD_PACKET);
    }
    EXPECT_TRUE(NativeData("RN").empty());
    // The remaining request types are accepted with 0 although they do nothing on the wire, so a
    // result of 0 does not prove that a request was sent.
    for (u8 type : {ML_REQ_GET_NEXT_ENTRY, ML_REQ_SET_ENTRY, ML_REQ_DELETE_ENTRY, ML_REQ_GET_EXACT_ENTRY}) {
        ML_REQUEST n = Request(type, ATOM_NATIVE_STRINGS, &a, nullptr);
        EXPECT_EQ(MLRequest(&n), 0u) << int(type);
    }
    EXPECT_TRUE(NativeData("RN").empty());
}

} // namespace
