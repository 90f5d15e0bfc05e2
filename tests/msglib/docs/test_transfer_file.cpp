// Document transfers with local files (atoms 56, 58, 60, 62): written and read back through
// the request entry, files replaced only by a complete write, owner-only files, and nothing
// left behind by a failure.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "msglib/core/mlentry.h"
#include "msglib/core/mlmem.h"
#include "msglib/core/mltask.h"
#include "msglib/text/textcodec.h"
#include "test_cfg_support.h"
#include "test_transfer_util.h"
#include "tests/msglib/fixture_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace transfertest;

std::string Fixture(const std::string& name) { return ReadAll(fs::path(kMsglibFixtures) / "text" / name); }

// Each test runs between two library shutdowns, with a folder of its own to work in. SetUp takes
// the block count while the library is down and TearDown compares it after its own shutdown, so a
// block that a test leaks fails that test.
class FileTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Shutting down first drops whatever an earlier test left running, so that baseline is
        // counted in the same state as the final count in TearDown.
        MLShutdown();
        baseline = MLLiveBlocks();
        MLInit(0);
        // The folder is named after the running test and emptied first. Tests that count directory
        // entries would otherwise also count files from an earlier run.
        dir = fs::path(KTW_BINARY_DIR) / "transfer-file" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // Whatever the test did: no task, no transfer context, no block, no temporary file.
        EXPECT_EQ(g_mlTasks.count, 1u);
        EXPECT_FALSE(TextCurrentTransfer().active);
        EXPECT_EQ(TextCurrentTransfer().task, nullptr);
        MLShutdown();
        EXPECT_EQ(MLLiveBlocks(), baseline);
        // A name that goes on after its extension, such as "users.txt.tmp", contains ".txt." and
        // is reported; the tests' own files end in ".txt" and pass. The loop doesn't enter
        // subfolders, so a test that uses one counts its entries itself.
        for (const auto& e : fs::directory_iterator(dir)) {
            EXPECT_EQ(e.path().string().find(".txt."), std::string::npos) << "left behind: " << e.path();
        }
    }
    std::string Path(const char* name) const { return (dir / name).string(); }
    fs::path dir;
    long baseline = 0;
};

// Reads a golden file, writes what came out of it to a second file and reads that again. The bytes
// of the two files, the users and the list-wide values must all agree.
TEST_F(FileTransfer, UserListFilesOfBothKindsRoundTrip)
{
    for (auto [atom, golden] : {std::pair<u8, const char*>{ATOM_USER_FILE_V3, "users_v3.txt"},
                                std::pair<u8, const char*>{ATOM_USER_FILE_V4, "users_v4.txt"}}) {
        std::string source = Path("source.txt");
        WriteAll(source, Fixture(golden));
        ScopedItems s;
        USER_LIST_RECORD record;
        ASSERT_EQ(Get(atom, &record, source.c_str()), 0u) << golden;
        // Guards the comparisons below: if the read had delivered no user, two empty lists would
        // compare equal and prove nothing.
        ASSERT_FALSE(s.items.Seen(TAG_USER).empty());
        // Moves the delivered records into the queues that the write draws from and clears the
        // seen list, so that the second read's users stand there alone.
        s.items.Replay();
        // A copy is needed because the write takes users off the queue until it is empty, and the
        // check after the second read still needs them.
        auto users = s.items.out[TAG_USER];

        std::string copy = Path("copy.txt");
        ASSERT_EQ(Set(atom, &record, nullptr, copy.c_str()), 0u) << golden;
        EXPECT_EQ(ReadAll(copy), Fixture(golden)) << golden;
        // The mask drops the set-id and sticky bits, leaving the nine access bits, which must be
        // exactly read and write for the owner (0600).
        EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

        USER_LIST_RECORD again;
        ASSERT_EQ(Get(atom, &again, copy.c_str()), 0u);
        auto back = s.items.Seen(TAG_USER);
        ASSERT_EQ(back.size(), users.size());
        // The expected users are in a deque and the new ones in a vector, which can't be compared
        // with each other directly, so they are compared one by one after the size check.
        for (std::size_t i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back[i], users[i]) << golden << " user " << i;
        }
        EXPECT_TRUE(again.kept == record.kept);
        EXPECT_EQ(again.pwAttempts, record.pwAttempts);
    }
}

TEST_F(FileTransfer, UserListsInMemoryReadAndWriteAsTheirFiles)
{
    for (auto [atom, kind] : {std::pair<u8, u16>{ATOM_USER_FILE_V3, 3}, std::pair<u8, u16>{ATOM_USER_FILE_V4, 4}}) {
        SCOPED_TRACE(kind);
        ScopedItems s;
        const auto users = {UserBytes("bob", USER_FLAG_DIAL_IN | USER_FLAG_NO_DIAL_BACK, ""),
                            UserBytes("carol", USER_FLAG_DIAL_OUT, "555 0101")};
        USER_LIST_RECORD record;
        record.pwAttempts = 3;
        // 22 is the byte count of the text: "[Custom]" and its line end take 10, "Color=blue" and
        // its line end take 12.
        ASSERT_EQ(record.kept.AssignText("[Custom]\r\nColor=blue\r\n", 22), 0u);

        // The same record and users written to a file and in memory give the same text; the
        // retained text goes with kind 4 only.
        s.items.out[TAG_USER] = users;
        std::string path = Path("users.txt");
        ASSERT_EQ(Set(atom, &record, nullptr, path.c_str()), 0u);
        // The file write has used up the queue and cleared firstUser. Both are set again so that
        // the in-memory write is given the same answers from the callback.
        s.items.out[TAG_USER] = users;
        s.items.firstUser = true;
        MemoryTextSink sink(true);
        ASSERT_EQ(UserWriteDocument(&record, nullptr, kind, &sink, 4096, ItemCallback), 0u);
        const std::string text = ReadAll(path);
        EXPECT_EQ(sink.text, text);
        EXPECT_EQ(text.find("[Custom]") != std::string::npos, kind == 4);

        // Read back from the file and from the text: the same users and list-wide values.
        USER_LIST_RECORD fromFile;
        ASSERT_EQ(Get(atom, &fromFile, path.c_str()), 0u);
        auto fileUsers = s.items.Seen(TAG_USER);
        // Forgets what the file read delivered; otherwise the comparison below would see the
        // file's users followed by those of the text.
        s.items.seen.clear();
        USER_LIST_RECORD fromText;
        ASSERT_EQ(UserReadDocument(text.data(), text.size(), kind, &fromText, ItemCallback), 0u);
        EXPECT_EQ(s.items.Seen(TAG_USER), fileUsers);
        ASSERT_EQ(fileUsers.size(), 2u);
        EXPECT_EQ(Name(fileUsers[1]), "carol");
        EXPECT_EQ(fromText.formatVersion, fromFile.formatVersion);
        EXPECT_EQ(fromText.pwAttempts, fromFile.pwAttempts);
        EXPECT_TRUE(fromText.kept == fromFile.kept);
        EXPECT_EQ(fromText.kept.empty(), kind != 4);
    }
}

// Pins the exact opening of a kind 3 file, with its blank line before each section header. rfind
// with position 0 succeeds only when the text starts with the string, so bob's options after the
// "=" are left open.
TEST_F(FileTransfer, Version3FileLayout)
{
    ScopedItems s;
    s.items.out[TAG_USER] = {UserBytes("bob", USER_FLAG_DIAL_IN | USER_FLAG_NO_DIAL_BACK)};
    USER_LIST_RECORD record;
    std::string path = Path("v3.txt");
    ASSERT_EQ(Set(ATOM_USER_FILE_V3, &record, nullptr, path.c_str()), 0u);
    EXPECT_EQ(ReadAll(path).rfind("\r\n[Version]\r\nFormatVersion=3\r\n\r\n[Users]\r\nbob=", 0), 0u) << ReadAll(path);
}

TEST_F(FileTransfer, ConfigurationFilesOfBothKindsRoundTrip)
{
    for (auto [atom, kind] : {std::pair<u8, u16>{ATOM_CONFIG_FILE, 200}, std::pair<u8, u16>{ATOM_CONFIG_FILE_V300, 300}}) {
        CfgRecord record = cfgtest::DefaultRecord();
        CfgSetText(record.data.systemName, sizeof record.data.systemName, "Router One");
        ASSERT_EQ(record.kept.AssignText("[Custom]\r\nColor=blue\r\n", 22), 0u);
        // What the codec makes of the same record in memory is what the file must hold.
        CfgRecord twin = record;
        std::string expected = cfgtest::Write(twin, nullptr, kind);
        // Both configuration kinds must carry the retained section, unlike user lists, where kind
        // 3 leaves it out. Checking it here makes the later equality with the file cover it too.
        ASSERT_NE(expected.find("\r\n[Custom]\r\nColor=blue\r\n"), std::string::npos);

        ScopedItems s;
        std::string path = Path("config.txt");
        ASSERT_EQ(Set(atom, &record, nullptr, path.c_str()), 0u);
        std::string text = ReadAll(path);
        EXPECT_EQ(text, expected) << kind;
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

        CfgRecord back;
        ASSERT_EQ(Get(atom, &back, path.c_str()), 0u);
        // The file's read is compared with an in-memory read of the same text, not with the record
        // that was written, so a difference can only come from the way the text was delivered.
        CfgRecord inMemory;
        ASSERT_EQ(cfgtest::Read(text, kind, inMemory), 0u);
        EXPECT_EQ(cfgtest::Differences(back.data, inMemory.data), "") << kind;
        EXPECT_EQ(std::string(back.data.systemName), "Router One");
        EXPECT_TRUE(back.kept == inMemory.kept);
        // Two empty retained texts would also be equal, so this shows that there was something to
        // compare.
        EXPECT_NE(back.kept.keptLength(), 0u);
    }
}

TEST_F(FileTransfer, FailedWriteKeepsTheOldFile)
{
    std::string path = Path("users.txt");
    WriteAll(path, "old contents\r\n");
    ScopedItems s;
    s.items.out[TAG_USER] = {UserBytes("bob", USER_FLAG_DIAL_IN), UserBytes("carol", USER_FLAG_DIAL_OUT)};
    // The callback hands out bob and then answers the second ask with ML_ERR_INVALID_DATA. The
    // failure therefore comes when the write already has a user in hand, not before it has begun.
    s.items.failAtUser = 2;
    USER_LIST_RECORD record;
    EXPECT_EQ(Set(ATOM_USER_FILE_V3, &record, nullptr, path.c_str()), static_cast<u32>(ML_ERR_INVALID_DATA));
    EXPECT_EQ(ReadAll(path), "old contents\r\n");
    // One entry means that the old users.txt is alone in the folder, whatever name a temporary
    // file might have had.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // The next transfer starts clean and replaces the file.
    s.items.failAtUser = 0;
    s.items.out[TAG_USER] = {UserBytes("dave", USER_FLAG_DIAL_IN)};
    ASSERT_EQ(Set(ATOM_USER_FILE_V3, &record, nullptr, path.c_str()), 0u);
    EXPECT_NE(ReadAll(path).find("dave="), std::string::npos);
}

TEST_F(FileTransfer, UnwritableFolder)
{
    fs::path locked = dir / "locked";
    fs::create_directories(locked);
    std::string old = (locked / "config.txt").string();
    WriteAll(old, "old\r\n");
    CfgRecord record = cfgtest::DefaultRecord();
    ScopedItems s;
    // A folder that cannot take a new file (as root, whom modes do not stop, one that does not exist).
    std::string path = ::geteuid() == 0 ? (dir / "missing" / "config.txt").string() : old;
    // Without the owner's write permission no file can be created in the folder, although the
    // existing one can still be read. Root isn't held back by this, which is why root gets a path
    // in a folder that doesn't exist; both cases must answer ML_ERR_FILE_OPEN.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Set(ATOM_CONFIG_FILE, &record, nullptr, path.c_str()), static_cast<u32>(ML_ERR_FILE_OPEN));
    // The folder gets its permissions back at once, since the next run's SetUp couldn't delete the
    // file inside it otherwise.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(ReadAll(old), "old\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
}

TEST_F(FileTransfer, EmptyAndMissingFiles)
{
    std::string empty = Path("empty.txt");
    WriteAll(empty, "");
    ScopedItems s;
    USER_LIST_RECORD users;
    // A recognisable value, here 7, shows that reading an empty file succeeds without touching the
    // caller's record. The system name "untouched" does the same for the configuration.
    users.pwAttempts = 7;
    EXPECT_EQ(Get(ATOM_USER_FILE_V4, &users, empty.c_str()), 0u);
    EXPECT_EQ(users.pwAttempts, 7u);
    CfgRecord config = cfgtest::DefaultRecord();
    CfgSetText(config.data.systemName, sizeof config.data.systemName, "untouched");
    EXPECT_EQ(Get(ATOM_CONFIG_FILE, &config, empty.c_str()), 0u);
    EXPECT_EQ(std::string(config.data.systemName), "untouched");
    EXPECT_TRUE(s.items.seen.empty());

    std::string missing = Path("missing.txt");
    EXPECT_EQ(Get(ATOM_USER_FILE_V3, &users, missing.c_str()), static_cast<u32>(ML_ERR_FILE_OPEN));
    EXPECT_EQ(Get(ATOM_CONFIG_FILE_V300, &config, missing.c_str()), static_cast<u32>(ML_ERR_FILE_OPEN));
}

TEST_F(FileTransfer, RequestsWithoutTheirBuffers)
{
    std::string path = Path("x.txt");
    WriteAll(path, "[Users]\r\nbob=/di\r\n");
    ScopedItems s;
    USER_LIST_RECORD users;
    CfgRecord config;
    EXPECT_EQ(Get(ATOM_USER_FILE_V3, nullptr, path.c_str()), static_cast<u32>(ML_ERR_NO_BUFFER));
    EXPECT_EQ(Get(ATOM_CONFIG_FILE, nullptr, path.c_str()), static_cast<u32>(ML_ERR_NO_BUFFER));
    // Set passes its second argument on as the second buffer and its third as the result buffer.
    // Here the record is null while a baseline is given, so the baseline must not be taken in its
    // place.
    EXPECT_EQ(Set(ATOM_CONFIG_FILE, nullptr, &config, path.c_str()), static_cast<u32>(ML_ERR_NO_BUFFER));
    // A user-list set without its record is refused too: the writers read it.
    EXPECT_EQ(Set(ATOM_USER_FILE_V4, nullptr, &users, path.c_str()), static_cast<u32>(ML_ERR_NO_BUFFER));
    EXPECT_EQ(ReadAll(path), "[Users]\r\nbob=/di\r\n");

    MLGetArgs cont{};
    // A non-zero state in otherwise zeroed arguments looks like the continuation of a task that
    // was never started. The handlers are called directly, because a request through MLRequest
    // starts from the beginning.
    cont.state = 5;
    for (ML_GET_HANDLER h : {MLGetHandler(ML_REQ_GET, ATOM_USER_FILE_V3), MLGetHandler(ML_REQ_GET, ATOM_CONFIG)}) {
        EXPECT_EQ(h(cont), static_cast<u32>(ML_ERR_BAD_TASK_ID));
    }
}

TEST_F(FileTransfer, CancelledOrPolledGetsEndClean)
{
    std::string path = Path("users.txt");
    WriteAll(path, Fixture("users_v4.txt"));
    ScopedItems s;
    USER_LIST_RECORD record;
    // Starts an asynchronous get that returns while it is still running. The record and the path
    // are captured by reference and must outlive the task, which goes on using them in later
    // steps.
    auto start = [&](u16* id) {
        ML_REQUEST r{};
        r.requestType = ML_REQ_GET;
        r.atom = ATOM_USER_FILE_V4;
        r.resultBuffer = &record;
        r.recordCallback = ItemCallback;
        r.fileName = path.c_str();
        r.async = 1;
        r.taskIdOut = id;
        r.retries = 1;
        return MLRequest(&r);
    };
    // Cancelled after its first step: the open file, the task and the text sink all go.
    u16 id = 0;
    ASSERT_EQ(start(&id), static_cast<u32>(ML_MORE_DATA)); // still running
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(TextCurrentTransfer().active);
    ML_REQUEST cancel{};
    cancel.requestType = ML_REQ_CANCEL;
    cancel.taskId = id;
    EXPECT_EQ(MLRequest(&cancel), 0u);
    EXPECT_FALSE(TextCurrentTransfer().active);
    EXPECT_EQ(g_mlTasks.count, 1u);
    // The cancelled get had not reached the callback, so the users counted further down all come
    // from the second get.
    EXPECT_TRUE(s.items.seen.empty());

    // Polled to its end by the scheduler: every user delivered, nothing left.
    ASSERT_EQ(start(&id), static_cast<u32>(ML_MORE_DATA)); // still running
    ML_REQUEST poll{};
    poll.requestType = ML_REQ_POLL;
    poll.stepCount = 1;
    // One task is left when the library is idle, so a count above 1 means that the get is still
    // running. The limit of 20 polls turns a get that never ends into a failed check instead of a
    // hang.
    for (int i = 0; i < 20 && g_mlTasks.count > 1; ++i) {
        MLRequest(&poll);
    }
    EXPECT_EQ(g_mlTasks.count, 1u);
    EXPECT_EQ(s.items.Seen(TAG_USER).size(), 4u);
    EXPECT_FALSE(TextCurrentTransfer().active);
}

TEST_F(FileTransfer, NoMemoryForTheTaskOrTheBuffer)
{
    std::string path = Path("users.txt");
    WriteAll(path, Fixture("users_v4.txt"));
    ScopedItems s;
    USER_LIST_RECORD record;
    // Fails the first allocation, then the second and so on, one per get. If a get makes fewer
    // than n allocations it succeeds, so 0 is accepted beside ML_ERR_NO_MEMORY; any other answer
    // is an error.
    for (int n = 1; n <= 6; ++n) {
        MLTestFailAllocation(n);
        u32 r = Get(ATOM_USER_FILE_V4, &record, path.c_str());
        // Disarms the failure before anything else allocates, since a get with fewer than n
        // allocations leaves it pending.
        MLTestFailAllocation(0);
        EXPECT_TRUE(r == 0 || r == ML_ERR_NO_MEMORY) << n << ": " << std::hex << r;
        EXPECT_EQ(g_mlTasks.count, 1u);
        EXPECT_FALSE(TextCurrentTransfer().active);
    }
}

} // namespace
