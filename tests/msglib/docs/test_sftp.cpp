// The file-transfer client's reply handling, sizes and receive path, without a network: the
// stream task's buffer is filled the way the SPX receive path fills it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "msglib/core/mlentry.h"
#include "msglib/core/mlmem.h"
#include "msglib/docs/uploadsink.h"
#include "msglib/net/mlframe.h"
#include "msglib/net/sftp.h"
#include "msglib/text/textcodec.h"

namespace {

// Checks how the transfer client classifies replies, names objects, reads sizes and accepts
// arriving data. The fixture gives each test one stream task with a made-up connection id. Arrive
// wraps bytes in an SPX message and passes it to SftpOnData, which finds the task by that id and
// appends to its unread bytes; SftpExpect, SftpTakeLine and SftpReadCount then read from there.
// Messages that must be refused are built by hand, because Arrive asserts success.
u32 g_status = 0;
// Reports success but delivers nothing, so a test has to preload every reply it expects to be
// read.
u32 NoReceive(u32, SPX_BUFFER*) { return 0; }

class Sftp : public ::testing::Test {
protected:
    void SetUp() override
    {
        MLShutdown();
        // Taken after the shutdown, so blocks left by an earlier test do not count against this
        // one.
        baseline = MLLiveBlocks();
        MLInit(0);
        ASSERT_EQ(MLCreateStreamTask(&task, nullptr, 0, 1, 1, ATOM_CONFIG, 0, MLIdleStep, nullptr, 512, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, 0),
                  0u);
        task->spxSlot = 3; // a connection as the log-in leaves it (never used: data are preloaded)
        task->spxConnection = 0x4242;
        task->replyStatus = &g_status;
    }
    void TearDown() override
    {
        // The task is unbound while it still exists; the block count is compared only after task
        // and library are gone.
        SftpUnbind(task);
        MLFreeTask(task);
        MLShutdown();
        EXPECT_EQ(MLLiveBlocks(), baseline);
    }
    // Puts bytes behind the unread ones, as one received message does.
    void Arrive(const std::string& bytes)
    {
        SPX_BUFFER b{};
        MLPutBE16(b.header + 2, static_cast<u16>(SPX_HEADER_SIZE + bytes.size()));
        // The id is copied in memory order, unlike the big-endian length, and must equal the
        // task's or the message is not taken as its own.
        std::memcpy(b.header + 34, &task->spxConnection, 2);
        std::memcpy(b.data, bytes.data(), bytes.size());
        ASSERT_EQ(SftpOnData(0, &b), 0u);
    }
    ML_TASK* task = nullptr;
    long baseline = 0;
};

TEST(SftpReplies, Classification)
{
    // The log-in refusal must match as a whole line, in either case, while "not found" counts only
    // in lower case. Even "+Will" gives an error here.
    struct Case {
        const char* line;
        u32 result;
    } cases[] = {
        {"-Not logged in", ML_ERR_LOGIN},
        {"-NOT LOGGED IN", ML_ERR_LOGIN},
        {"-Not logged in, try again", ML_ERR_SFTP},
        {"-could not allocate space", ML_ERR_TOO_LARGE},
        {"-Section Users not found", ML_ERR_UNKNOWN_SECTION},
        {"-Section Users NOT FOUND", ML_ERR_SFTP},
        {"-File busy", ML_ERR_SFTP},
        {"+Will", ML_ERR_SFTP},
        {" 12", ML_ERR_SFTP},
        {"", ML_ERR_SFTP},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SftpClassifyReply(c.line), c.result) << c.line;
    }
}

TEST(SftpReplies, ObjectNames)
{
    EXPECT_STREQ(SftpObjectName(TEXT_OBJECT_CONFIG, 200), "CONFIG");
    EXPECT_STREQ(SftpObjectName(TEXT_OBJECT_CONFIG, 3), "CONFIG");
    EXPECT_STREQ(SftpObjectName(TEXT_OBJECT_USER_LIST, 3), "USERS");
    for (u16 kind : {1, 2, 4}) {
        EXPECT_STREQ(SftpObjectName(TEXT_OBJECT_USER_LIST, kind), "ALL_USER");
    }
}

TEST_F(Sftp, ExpectMatchesByPrefixWithoutCaseAndConsumesTheReply)
{
    SftpBind(task, NoReceive);
    Arrive(std::string("+WILL append to file\0", 21));
    Arrive(std::string("-Section x not found\0", 21));
    // Both replies are already waiting, so this call must consume exactly the first 21 bytes, NUL
    // included, for the next to see "-Section".
    EXPECT_EQ(SftpExpect(task, "+Will", 0), 0u);
    EXPECT_EQ(SftpExpect(task, "+", 0), ML_ERR_UNKNOWN_SECTION);
    EXPECT_EQ(+task->stream->unread, 0u);
}

TEST_F(Sftp, ReplyLineIsCutAfter512Characters)
{
    Arrive(std::string(530, 'a') + std::string(1, '\0'));
    EXPECT_EQ(std::strlen(SftpTakeLine(task)), 512u);
}

TEST_F(Sftp, SizeReplies)
{
    // Digits are read up to the first other character, so "77 bytes" gives 77. The limit lies
    // below 16777217, and a number too big for 64 bits must not wrap into a valid size.
    struct Case {
        const char* reply;
        u32 result;
        u32 count;
        bool stays; // the line is left unread
    } cases[] = {
        {"1234", 0, 1234, false},
        {"0", 0, 0, false},
        {"77 bytes", 0, 77, false},
        {" 12", ML_ERR_SFTP, 0, true},
        {"-File CONFIG not found", ML_ERR_UNKNOWN_SECTION, 0, true},
        {"16777217", ML_ERR_TOO_LARGE, 0, false},
        {"99999999999999999999999", ML_ERR_TOO_LARGE, 0, false},
    };
    for (const Case& c : cases) {
        // Some cases leave their line unread; without the reset the next case would read that line
        // instead of its own.
        StreamBufferReset(task);
        task->streamCount = 0;
        Arrive(std::string(c.reply) + std::string(1, '\0'));
        EXPECT_EQ(SftpReadCount(task, NoReceive, &g_status), c.result) << c.reply;
        EXPECT_EQ(task->streamCount, c.count) << c.reply;
        EXPECT_EQ(+task->stream->unread != 0, c.stays) << c.reply;
    }
}

TEST_F(Sftp, DataBeyondTheAnnouncedSizeAreRefused)
{
    task->sftpState = SFTP_STATE_DATA;
    // Ten bytes announced and ten unread leave no room, so the single byte sent next must be
    // refused without changing the unread count.
    task->streamCount = 10;
    Arrive("0123456789");
    SPX_BUFFER b{};
    MLPutBE16(b.header + 2, SPX_HEADER_SIZE + 1);
    std::memcpy(b.header + 34, &task->spxConnection, 2);
    EXPECT_EQ(SftpOnData(0, &b), static_cast<u32>(ML_ERR_OVERRUN));
    EXPECT_EQ(+task->stream->unread, 10u);
}

TEST_F(Sftp, DataThatDoNotFitTheBufferAreRefused)
{
    // Outside a retrieval the buffer's capacity bounds what may arrive.
    std::string piece(SPX_MAX_DATA, 'x');
    u32 total = 0;
    u32 r = 0;
    // The total only stops the loop if nothing is ever refused; r is then still 0 and the check
    // below fails.
    while (r == 0 && total < 10000) {
        SPX_BUFFER b{};
        MLPutBE16(b.header + 2, static_cast<u16>(SPX_HEADER_SIZE + piece.size()));
        std::memcpy(b.header + 34, &task->spxConnection, 2);
        r = SftpOnData(0, &b);
        total += SPX_MAX_DATA;
    }
    EXPECT_EQ(r, static_cast<u32>(ML_ERR_OVERRUN));
    EXPECT_LE(+task->stream->unread, +task->stream->capacity);
}

TEST_F(Sftp, MessagesOfUnknownConnectionsAndTimeOuts)
{
    SPX_BUFFER b{};
    MLPutBE16(b.header + 2, SPX_HEADER_SIZE + 1);
    u16 other = 0x1111;
    std::memcpy(b.header + 34, &other, 2);
    EXPECT_EQ(SftpOnData(0, &b), ML_REPLY_WAITING);
    // The same unmatched message now comes with a driver error, which must be returned unchanged
    // rather than as waiting.
    EXPECT_EQ(SftpOnData(IPX_ERR_TIMEOUT, &b), static_cast<u32>(IPX_ERR_TIMEOUT));
}

} // namespace
