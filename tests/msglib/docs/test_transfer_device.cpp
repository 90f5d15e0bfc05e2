// Document transfers with a simulated router (atoms 55, 57, 59): the router simulator runs as
// its own process and speaks the file-transfer protocol on socket 0x829E; our IPX layer carries
// the SPX connection over loopback. The simulator's store shows, parsed by its own parser,
// what arrived.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "msglib/core/mlentry.h"
#include "msglib/core/mlmem.h"
#include "msglib/core/mltask.h"
#include "msglib/net/ipxdrv.h"
#include "msglib/net/sftp.h"
#include "msglib/password.h"
#include "msglib/text/textcodec.h"
#include "platform/ipx/ipx.h"
#include "platform/win/ticks.h"
#include "test_cfg_support.h"
#include "test_transfer_util.h"
#include "tests/run_command.h"
#include "tests/sim/simproc.h"

namespace {

namespace fs = std::filesystem;
using namespace transfertest;
using ktw::sim::SimOptions;
using ktw::sim::SimProcess;

// A big configuration object on the router, for the faults that cut or overfill a transfer.
std::string BigConfig()
{
    std::string text = "[System]\\r\\nName=R1\\r\\n[Custom]\\r\\n";
    for (int i = 0; i < 150; ++i) {
        text += "Key" + std::to_string(i) + "=value\\r\\n";
    }
    return text;
}

// Turns a stalled transfer into passing time: while a retrieval has had no new data for 20 ms
// of real time, the test clock jumps by a second at every wait, so the connection's inactivity
// limit ends it without the test waiting for it.
std::chrono::steady_clock::time_point g_lastProgress;
u32 g_lastUnread = 0;
void AdvanceWhenStalled()
{
    for (ML_TASK* t = g_mlTasks.headTask; t; t = t->next) {
        if (t->stream && t->sftpState == SFTP_STATE_DATA) {
            auto now = std::chrono::steady_clock::now();
            if (t->stream->unread != g_lastUnread) {
                g_lastUnread = t->stream->unread;
                g_lastProgress = now;
            } else if (now - g_lastProgress > std::chrono::milliseconds(20)) {
                ktw::AdvanceTestClock(1000);
            }
        }
    }
}


class DeviceTransfer : public ::testing::Test {
protected:
    void Start(const std::string& capture = "")
    {
        dir = fs::path(KTW_BINARY_DIR) / "transfer-device" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        SimOptions o;
        o.routers = {R"({"name": "R1", "type": "K490-002", "sap_interval": 0, "users": {"root": "secret"},
                         "files": {"CONFIG": ")" + BigConfig() + R"("}})",
                     // R2 holds no configuration at all.
                     R"({"name": "R2", "type": "K490-011", "sap_interval": 0, "users": {"root": "secret"},
                         "files": {"CONFIG": ""}})"};
        sim = std::make_unique<SimProcess>(o);
        ::setenv("KTW_IPX_SEGMENT_PORT", std::to_string(sim->SegmentPort()).c_str(), 1);
        if (!capture.empty()) {
            ::setenv("KTW_IPX_CAPTURE", (dir / capture).string().c_str(), 1);
        }
        ASSERT_EQ(IpxDriverInit(4, 3, 0, 10, 5, 80), 0u);
        MLShutdown();
        baseline = MLLiveBlocks();
        ASSERT_EQ(MLInit(ML_PROTOCOL_IPX), 0u);
        const auto& r1 = sim->StartRouters()[0];
        address = ML_ADDRESS{4, {}, {}, r1.socket, nullptr, 0, r1.serverType};
        std::memcpy(address.network, r1.network.data(), 4);
        std::memcpy(address.node, r1.node.data(), 6);
        ASSERT_EQ(MLBuildCredentials(&credentials, "root", "secret"), 0u);
    }
    void SetUp() override { Start(); }
    void TearDown() override
    {
        // Whatever the transfer did: no task, no transfer context, no SPX slot, no block.
        EXPECT_EQ(g_mlTasks.count, 1u);
        EXPECT_FALSE(TextCurrentTransfer().active);
        EXPECT_EQ(IpxDriverCounts().usedSpxSlots, 0u);
        MLShutdown();
        EXPECT_EQ(MLLiveBlocks(), baseline);
        IpxDriverShutdown();
        ::unsetenv("KTW_IPX_CAPTURE");
        ::unsetenv("KTW_IPX_SEGMENT_PORT");
        ktw::ipx::SetRelinquishHook(nullptr);
        ktw::ClearTestClock();
        if (sim) {
            sim->Stop();
        }
    }
    // The router's store: the document's text as the simulator's parser holds it.
    std::string Stored(const char* object)
    {
        std::string json = sim->Command(std::string("files R1 ") + object);
        // {"NAME": {"text": "...", ...}}: the text value, JSON escapes of CR and LF undone.
        std::size_t at = json.find("\"text\": \"");
        if (at == std::string::npos) {
            return "?";
        }
        std::string out;
        for (std::size_t i = at + 9; i < json.size() && json[i] != '"'; ++i) {
            if (json[i] == '\\' && i + 1 < json.size()) {
                char c = json[++i];
                out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
            } else {
                out += json[i];
            }
        }
        return out;
    }
    u32 GetConfig(CfgRecord* record) { return Get(ATOM_CONFIG, record, nullptr, &address, &credentials); }

    fs::path dir;
    std::unique_ptr<SimProcess> sim;
    ML_ADDRESS address{};
    ML_CREDENTIALS credentials{};
    long baseline = 0;
};

std::vector<u8> User3(const char* name, u32 flags, const char* dialBack = "")
{
    std::vector<u8> u = UserBytes(name, flags | USER_FLAG_NO_DIAL_BACK, dialBack);
    reinterpret_cast<USER_ENTRY*>(u.data())->formatVersion = 3;
    return u;
}

TEST_F(DeviceTransfer, UserListOfKind3GoesToTheRouterAndComesBackEqual)
{
    ScopedItems s;
    std::vector<std::vector<u8>> users = {User3("alice", USER_FLAG_DIAL_IN | USER_FLAG_DIAL_OUT),
                                          User3("bob", USER_FLAG_LAN_TO_LAN, "5550100"),
                                          User3("carol", USER_FLAG_SHELL)};
    s.items.out[TAG_USER] = {users.begin(), users.end()};
    s.items.version = 3;
    USER_LIST_RECORD record;
    ASSERT_EQ(Set(ATOM_USER_LIST, &record, nullptr, nullptr, &address, &credentials), 0u);
    std::string stored = Stored("USERS");
    EXPECT_NE(stored.find("alice=/di/do"), std::string::npos) << stored;
    EXPECT_NE(stored.find("bob="), std::string::npos) << stored;
    EXPECT_NE(stored.find("carol="), std::string::npos) << stored;

    USER_LIST_RECORD back;
    ASSERT_EQ(Get(ATOM_USER_LIST, &back, nullptr, &address, &credentials), 0u);
    auto got = s.items.Seen(TAG_USER);
    ASSERT_EQ(got.size(), users.size());
    for (std::size_t i = 0; i < users.size(); ++i) {
        EXPECT_EQ(got[i], users[i]) << Name(users[i]);
    }

    // The log-in carried the password in its scrambled-text form only.
    for (const auto& e : sim->Record("R1", "spx")) {
        EXPECT_EQ(e.field("data").find("736563726574"), std::string::npos); // "secret"
    }
}

TEST_F(DeviceTransfer, ManyUsersTravelInChunksOfFullMessages)
{
    ScopedItems s;
    std::vector<std::vector<u8>> users;
    for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "user%03d", i);
        users.push_back(User3(name, USER_FLAG_DIAL_IN, "5550100"));
    }
    s.items.out[TAG_USER] = {users.begin(), users.end()};
    s.items.version = 3;
    USER_LIST_RECORD record;
    ASSERT_EQ(Set(ATOM_USER_LIST, &record, nullptr, nullptr, &address, &credentials), 0u);
    USER_LIST_RECORD back;
    ASSERT_EQ(Get(ATOM_USER_LIST, &back, nullptr, &address, &credentials), 0u);
    auto got = s.items.Seen(TAG_USER);
    ASSERT_EQ(got.size(), users.size());
    for (std::size_t i = 0; i < users.size(); ++i) {
        ASSERT_EQ(got[i], users[i]) << Name(users[i]);
    }
    // What the router received: the log-in of "root" in one message of 4 + 38 bytes, chunks of
    // up to 4096 bytes announced with SIZE and sent in messages of at most 534 bytes.
    std::vector<std::string> texts;
    std::vector<std::size_t> lengths;
    for (const auto& e : sim->Record("R1", "spx")) {
        auto d = e.data();
        if (e.direction == "rx" && d.size() >= 12 && !(d[0] & 0x80) && d[1] != 0xFE) {
            lengths.push_back(d.size() - 12);
            texts.emplace_back(d.begin() + 12, d.end());
        }
    }
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].rfind("USER root", 0), 0u);
    EXPECT_EQ(lengths[0], 42u);
    std::size_t full = 0;
    std::size_t sizes = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        full += lengths[i] == 534;
        EXPECT_LE(lengths[i], 534u);
        if (texts[i].rfind("SIZE ", 0) == 0) {
            ++sizes;
            if (sizes == 1) {
                // The first chunk is filled with whole lines up to the chunk size.
                std::size_t n = std::stoul(texts[i].substr(5));
                EXPECT_GT(n, 4096u - 64);
                EXPECT_LE(n, 4096u);
                std::size_t k = 1;
                for (; n > 534; n -= 534, ++k) {
                    EXPECT_EQ(lengths[i + k], 534u);
                }
                EXPECT_EQ(lengths[i + k], n);
            }
        }
    }
    EXPECT_GE(sizes, 2u);
    EXPECT_GE(full, 7u);
}

TEST_F(DeviceTransfer, ConfigurationOfKind200GoesToTheRouterAndComesBackEqual)
{
    ASSERT_NE(Stored("CONFIG").find("Key149=value\r\n"), std::string::npos);
    ScopedItems s;
    CfgRecord record = cfgtest::DefaultRecord();
    CfgSetText(record.data.systemName, sizeof record.data.systemName, "Router One");
    // The router's root logs in with the password the document stores: it stays "secret".
    ASSERT_EQ(PasswordEncode(VERSION_3, "secret", record.data.adminPassword), 27u);
    ASSERT_EQ(Set(ATOM_CONFIG, &record, nullptr, nullptr, &address, &credentials), 0u);
    std::string stored = Stored("CONFIG");
    EXPECT_NE(stored.find("[System]\r\nName=Router One\r\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("[SNMP]\r\n"), std::string::npos) << stored;

    CfgRecord back;
    ASSERT_EQ(GetConfig(&back), 0u);
    // What the codec itself reads from the document it wrote: the device must give the same.
    CfgRecord twin = record;
    std::string text = cfgtest::Write(twin, nullptr, 200);
    CfgRecord expected;
    ASSERT_EQ(cfgtest::Read(text, 200, expected), 0u);
    // The router also held a section of its own: it is the received record's retained text.
    expected.data.keptLength = back.data.keptLength;
    expected.data.keptSize = back.data.keptSize;
    EXPECT_EQ(cfgtest::Differences(back.data, expected.data), "");
    EXPECT_EQ(std::string(back.data.systemName), "Router One");
    // The router's own keys, unknown to the codec, came back as retained text.
    EXPECT_NE(std::string(back.kept.keptText() ? back.kept.keptText() : "").find("Key149=value"), std::string::npos);

    // A delta against what was received stores only what changed.
    CfgRecord changed = back;
    CfgSetText(changed.data.systemName, sizeof changed.data.systemName, "Router Two");
    sim->Command("clear-record R1");
    ASSERT_EQ(Set(ATOM_CONFIG, &changed, &back, nullptr, &address, &credentials), 0u);
    CfgRecord again;
    ASSERT_EQ(GetConfig(&again), 0u);
    EXPECT_EQ(std::string(again.data.systemName), "Router Two");
    EXPECT_NE(Stored("CONFIG").find("Name=Router Two"), std::string::npos);
}

TEST_F(DeviceTransfer, EmptyListReplacesTheRoutersUsers)
{
    for (u8 atom : {ATOM_USER_LIST, ATOM_USER_LIST_V4}) {
        const char* object = atom == ATOM_USER_LIST ? "USERS" : "ALL_USER";
        ScopedItems s;
        s.items.out[TAG_USER] = {User3("alice", USER_FLAG_DIAL_IN)};
        s.items.version = atom == ATOM_USER_LIST ? 3 : 4;
        USER_LIST_RECORD record;
        ASSERT_EQ(Set(atom, &record, nullptr, nullptr, &address, &credentials), 0u);
        ASSERT_NE(Stored(object).find("alice="), std::string::npos) << object;
        // No user at all: the router's list ends up empty, as the first user would have made it.
        s.items.out.clear();
        ASSERT_EQ(Set(atom, &record, nullptr, nullptr, &address, &credentials), 0u);
        EXPECT_EQ(Stored(object).find("alice="), std::string::npos) << Stored(object);
        USER_LIST_RECORD back;
        ASSERT_EQ(Get(atom, &back, nullptr, &address, &credentials), 0u);
        EXPECT_TRUE(s.items.Seen(TAG_USER).empty()) << object;
    }
}

// What the callback was handed back with a non-zero result: the user the writer refused.
std::vector<std::pair<u32, std::string>> g_refused;
u32 NotingRefusals(u32 result, void* p)
{
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    if (result != 0) {
        g_refused.emplace_back(result, item->record ? static_cast<const USER_ENTRY*>(item->record)->name : "");
        return 0;
    }
    return ItemCallback(result, p);
}

TEST_F(DeviceTransfer, SendsThatCannotCompleteLeaveTheRoutersUsers)
{
    auto plainPassword = [](const char* name, const char* password) {
        std::vector<u8> u = User3(name, USER_FLAG_DIAL_IN);
        std::strncpy(reinterpret_cast<char*>(reinterpret_cast<USER_ENTRY*>(u.data())->password), password, 28);
        return u;
    };
    for (u8 atom : {ATOM_USER_LIST, ATOM_USER_LIST_V4}) {
        const char* object = atom == ATOM_USER_LIST ? "USERS" : "ALL_USER";
        ScopedItems s;
        s.items.version = atom == ATOM_USER_LIST ? 3 : 4;
        for (const char* name : {"alice", "bob", "carol"}) {
            s.items.out[TAG_USER].push_back(User3(name, USER_FLAG_DIAL_IN));
        }
        USER_LIST_RECORD record;
        ASSERT_EQ(Set(atom, &record, nullptr, nullptr, &address, &credentials), 0u);
        const std::string before = Stored(object);
        ASSERT_NE(before.find("carol="), std::string::npos) << object;

        // No record callback: nothing to send, and nothing deleted.
        EXPECT_EQ(Set(atom, &record, nullptr, nullptr, &address, &credentials, 5, nullptr), 0u) << object;
        EXPECT_EQ(Stored(object), before) << object;

        // A user the document cannot hold (a plain password of 17 characters), met after a
        // first user that asks for the router's users to be replaced.
        s.items.firstUser = true;
        s.items.out[TAG_USER] = {User3("dave", USER_FLAG_DIAL_IN), plainPassword("erin", "12345678901234567"),
                                 User3("frank", USER_FLAG_DIAL_IN)};
        g_refused.clear();
        EXPECT_EQ(Set(atom, &record, nullptr, nullptr, &address, &credentials, 5, NotingRefusals),
                  static_cast<u32>(ML_ERR_INVALID_DATA))
            << object;
        EXPECT_EQ(Stored(object), before) << object;
        EXPECT_EQ(g_refused, (std::vector<std::pair<u32, std::string>>{{ML_ERR_INVALID_DATA, "erin"}})) << object;
    }
}

TEST_F(DeviceTransfer, EmptyObjectsEndWithStop)
{
    const auto& r2 = sim->StartRouters()[1];
    ML_ADDRESS other{4, {}, {}, r2.socket, nullptr, 0, r2.serverType};
    std::memcpy(other.network, r2.network.data(), 4);
    std::memcpy(other.node, r2.node.data(), 6);
    ScopedItems s;
    CfgRecord record = cfgtest::DefaultRecord();
    ASSERT_EQ(record.kept.AssignText("[Old]\r\nA=1\r\n", 13), 0u);
    record.data.documentKind = 300;
    ASSERT_EQ(Get(ATOM_CONFIG, &record, nullptr, &other, &credentials), 0u);
    // Reset as the reading of an empty document resets it.
    EXPECT_EQ(+record.data.documentKind, 200);
    EXPECT_TRUE(record.kept.empty());
    USER_LIST_RECORD users;
    users.pwAttempts = 9;
    ASSERT_EQ(Get(ATOM_USER_LIST_V4, &users, nullptr, &other, &credentials), 0u);
    EXPECT_EQ(users.pwAttempts, 9u); // an empty list leaves the record as it was
    EXPECT_TRUE(s.items.seen.empty());
    std::vector<std::string> commands;
    for (const auto& e : sim->Record("R2", "spx")) {
        auto d = e.data();
        if (e.direction == "rx" && d.size() > 12 && !(d[0] & 0x80)) {
            commands.emplace_back(reinterpret_cast<const char*>(d.data() + 12));
        }
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"USER root", "RETR CONFIG", "STOP", "USER root",
                                                  "RETR ALL_USER", "STOP"}));
}

TEST_F(DeviceTransfer, Failures)
{
    struct Case {
        const char* fault; // null: a wrong password
        u32 result;
    } cases[] = {
        {R"({"kind": "refuse_login", "service": "sftp", "count": 1})", ML_ERR_LOGIN},
        {nullptr, ML_ERR_LOGIN},
        {R"({"kind": "bad_size", "service": "sftp", "count": 1})", ML_ERR_TOO_LARGE},
        {R"({"kind": "bad_size", "service": "sftp", "count": 1, "size": 16777217})", ML_ERR_TOO_LARGE},
        {R"({"kind": "oversend", "service": "sftp", "count": 1})", ML_ERR_OVERRUN},
    };
    for (const Case& c : cases) {
        ML_CREDENTIALS wrong{};
        ASSERT_EQ(MLBuildCredentials(&wrong, "root", "guess"), 0u);
        if (c.fault) {
            sim->Fault("R1", c.fault);
        }
        CfgRecord record;
        EXPECT_EQ(Get(ATOM_CONFIG, &record, nullptr, &address, c.fault ? &credentials : &wrong), c.result)
            << (c.fault ? c.fault : "wrong password");
        EXPECT_EQ(g_mlTasks.count, 1u);
        EXPECT_EQ(IpxDriverCounts().usedSpxSlots, 0u);
        EXPECT_FALSE(TextCurrentTransfer().active);
    }
    // And the router then serves the next transfer as usual.
    CfgRecord record;
    EXPECT_EQ(GetConfig(&record), 0u);
    EXPECT_EQ(std::string(record.data.systemName), "R1");
}

TEST_F(DeviceTransfer, ConnectionDroppedMidTransferTimesOut)
{
    ktw::ScopedTestClock clock;
    g_lastUnread = 0;
    g_lastProgress = std::chrono::steady_clock::now();
    ktw::ipx::SetRelinquishHook(AdvanceWhenStalled);
    sim->Fault("R1", R"({"kind": "drop_transfer", "service": "sftp", "count": 1, "after": 600})");
    CfgRecord record;
    EXPECT_EQ(Get(ATOM_CONFIG, &record, nullptr, &address, &credentials, 2), static_cast<u32>(ML_ERR_TIMEOUT));
    ktw::ipx::SetRelinquishHook(nullptr);
}

TEST_F(DeviceTransfer, RouterEndingTheConnectionMidTransferEndsItAtOnce)
{
    // The clock moves only while nothing arrives; a wait for the inactivity limit would end
    // in a time-out instead.
    ktw::ScopedTestClock clock;
    g_lastUnread = 0;
    g_lastProgress = std::chrono::steady_clock::now();
    ktw::ipx::SetRelinquishHook(AdvanceWhenStalled);
    sim->Fault("R1", R"({"kind": "drop_transfer", "service": "sftp", "count": 1, "after": 600, "how": "terminate"})");
    CfgRecord record;
    EXPECT_EQ(Get(ATOM_CONFIG, &record, nullptr, &address, &credentials, 2), static_cast<u32>(ML_ERR_NO_STREAM));
    ktw::ipx::SetRelinquishHook(nullptr);
}

TEST_F(DeviceTransfer, RepliesSplitOverMessagesAreReadWhole)
{
    // The log-in's three replies, the size of the object ("2345" as "23", "45") and the
    // replies of a send's commands, each in messages of two bytes.
    CfgRecord whole;
    ASSERT_EQ(GetConfig(&whole), 0u);
    for (const char* pdu : {"login", "retr"}) {
        sim->Fault("R1", std::string(R"({"kind": "split_reply", "service": "sftp", "size": 2, "pdu": ")") + pdu +
                             R"("})");
        CfgRecord record;
        ASSERT_EQ(GetConfig(&record), 0u) << pdu;
        EXPECT_EQ(std::string(record.data.systemName), "R1") << pdu;
        EXPECT_TRUE(record.kept == whole.kept) << pdu;
        sim->ClearFaults("R1");
    }
    sim->Fault("R1", R"({"kind": "split_reply", "service": "sftp", "size": 3})");
    ScopedItems s;
    s.items.out[TAG_USER] = {User3("alice", USER_FLAG_DIAL_IN)};
    s.items.version = 3;
    USER_LIST_RECORD record;
    ASSERT_EQ(Set(ATOM_USER_LIST, &record, nullptr, nullptr, &address, &credentials), 0u);
    EXPECT_NE(Stored("USERS").find("alice="), std::string::npos);
}

TEST_F(DeviceTransfer, NoRouterToConnectTo)
{
    ML_ADDRESS nowhere = address;
    nowhere.node[5] ^= 0x55;
    ktw::ScopedTestClock clock;
    ktw::ipx::SetRelinquishHook([] { ktw::AdvanceTestClock(50); });
    CfgRecord record;
    EXPECT_EQ(Get(ATOM_CONFIG, &record, nullptr, &nowhere, &credentials, 1), static_cast<u32>(ML_ERR_NO_STREAM));
    ktw::ipx::SetRelinquishHook(nullptr);
}

class DeviceCapture : public DeviceTransfer {
protected:
    void SetUp() override { Start("console.pcap"); }
};

TEST_F(DeviceCapture, TransferDissectsAsSpxWithReadableCommands)
{
    ScopedItems s;
    CfgRecord record;
    ASSERT_EQ(GetConfig(&record), 0u);
    CfgRecord small = cfgtest::DefaultRecord();
    ASSERT_EQ(Set(ATOM_CONFIG, &small, nullptr, nullptr, &address, &credentials), 0u);
    MLShutdown();
    IpxDriverShutdown(); // closes the capture
    std::string file = (dir / "console.pcap").string();
    // Every frame is SPX: each has its connection ids dissected.
    std::string ids = ktwtest::RunCommand("tshark -n -r '" + file + "' -T fields -e spx.src 2>/dev/null");
    std::size_t frames = 0;
    std::size_t spx = 0;
    for (std::size_t at = 0, end; (end = ids.find('\n', at)) != std::string::npos; at = end + 1) {
        ++frames;
        spx += end > at;
    }
    EXPECT_GT(frames, 20u);
    EXPECT_EQ(spx, frames) << ids;
    EXPECT_NE(ktwtest::RunCommand("tshark -n -r '" + file + "' -V -c 1 2>/dev/null").find("Sequenced Packet eXchange"),
              std::string::npos);
    // The log-in message: the name, then "PASS " and the scrambled text (never the password).
    std::string hex = ktwtest::RunCommand("tshark -n -r '" + file + "' -Y 'spx && data' -T fields -e data.data 2>/dev/null");
    EXPECT_NE(hex.find("5553455220726f6f7400504153532"), std::string::npos) << hex; // USER root\0PASS
    EXPECT_EQ(hex.find("736563726574"), std::string::npos);                           // secret
    std::string text = ktwtest::RunCommand("tshark -n -r '" + file + "' -o data.show_as_text:TRUE -Y 'spx && data' -T fields -e data.text 2>/dev/null");
    for (const char* command : {"USER root", "+Korva SFTP Service", "+Password?", "!Logged in", "RETR CONFIG",
                                "SEND", "STOR APP CONFIG", "SIZE ", "+Will", "+Saved"}) {
        EXPECT_NE(text.find(command), std::string::npos) << command << "\n" << text;
    }
    std::string expert = ktwtest::RunCommand("tshark -n -r '" + file + "' -q -z expert,warn 2>/dev/null");
    EXPECT_EQ(expert.find("Malformed"), std::string::npos) << expert;
    ::unsetenv("KTW_IPX_CAPTURE");
    ASSERT_EQ(IpxDriverInit(4, 3, 0, 10, 5, 80), 0u);
    ASSERT_EQ(MLInit(ML_PROTOCOL_IPX), 0u);
}

} // namespace
