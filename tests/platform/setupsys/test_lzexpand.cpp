// LZEXPAND over SZDD: files compressed by Debian's mscompress expand as its msexpand
// expands them; bad data answer the error codes and leave the destination as it was.
#include "platform/setupsys/lzexpand.h"

#include "tests/platform/win/tempdir.h"
#include "tests/run_command.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using ktwtest::RunCommand;
using ktwtest::TempConfig;

// Expands SZDD files through LZOpenFile, LZSeek and LZCopy and compares the results with the
// msexpand command, which serves as the reference. A test packs bytes with Compress, may damage
// them, then runs Copy on names in the temporary folder mapped as D:. The answer is checked
// together with the destination's contents, since a failed copy must leave the old file in place.
// Both commands have to be installed for the comparisons to work.
class LzTest : public ::testing::Test {
protected:
    LzTest() { ktw::SetDriveFolder('D', tmp.Path()); }
    ~LzTest() override { ktw::ClearDriveFolders(); }

    // The bytes compressed by mscompress, stored as name.
    std::string Compress(const std::string& plain, const std::string& name)
    {
        tmp.Write("plain.bin", plain);
        std::filesystem::remove(tmp.File("plain.bin_")); // mscompress keeps an old one
        RunCommand("mscompress " + tmp.File("plain.bin"));
        std::string packed = tmp.Read("plain.bin_");
        tmp.Write(name, packed);
        return packed;
    }
    std::string MsExpand(const std::string& name) { return RunCommand("msexpand < " + tmp.File(name)); }

    // LZCopy from source to destination (DOS names on drive D:), answering its result.
    LONG Copy(const std::string& source, const std::string& destination, LONG* size = nullptr)
    {
        OFSTRUCT so {}, dof {};
        // The -100 and -101 answers lie outside the small negative LZERROR codes, so a failed open
        // cannot pass for a failed copy.
        HFILE in = LZOpenFile(("d:\\" + source).c_str(), &so, OF_READ | OF_SHARE_DENY_WRITE);
        if (in == HFILE_ERROR) {
            return -100;
        }
        HFILE out = LZOpenFile(("d:\\" + destination).c_str(), &dof, OF_CREATE | OF_WRITE | OF_SHARE_EXCLUSIVE);
        if (out == HFILE_ERROR) {
            LZClose(in);
            return -101;
        }
        // Origin 2 is the end of the file, and the position returned there is the expanded size,
        // not the packed one. The seek back to 0 is then needed, or the copy would start at the
        // end.
        if (size) {
            *size = LZSeek(in, 0, 2);
        }
        LZSeek(in, 0, 0);
        LONG n = LZCopy(in, out);
        LZClose(in);
        LZClose(out);
        return n;
    }

    // Counts the direct entries of the temporary folder, subfolders included, to show whether a
    // copy left something behind.
    std::size_t FilesIn() const
    {
        std::size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(tmp.Path())) {
            (void)e;
            ++n;
        }
        return n;
    }

    TempConfig tmp;
};

// The same seed gives the same bytes on every call, so a test can rebuild its input instead of
// keeping it. The bytes run from 0 to alphabet - 1: 3 gives long repeats, 256 gives every byte
// value.
std::string Random(std::size_t n, unsigned seed, int alphabet)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) {
        c = static_cast<char>(gen() % static_cast<unsigned>(alphabet));
    }
    return s;
}

TEST_F(LzTest, FilesCompressedByMscompressExpandAsMsexpandExpandsThem)
{
    std::string text;
    // The text repeats every 37 lines, or 1,137 bytes, so matches lie within the window, while the
    // whole 12,290 bytes pass its end about three times.
    for (int i = 0; i < 400; ++i) {
        text += "Line " + std::to_string(i % 37) + " of the release notes.\r\n";
    }
    struct Case {
        const char* what;
        std::string plain;
    } cases[] = {
        { "blanks, which match the window's first contents", std::string(5000, ' ') },
        { "repeating text past the 4,096-byte window", text },
        { "binary", Random(20000, 7, 256) },
        { "few symbols, long matches", Random(30000, 9, 3) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Compress(c.plain, "file.da_");
        // Checks the reference tools against each other first, so a later mismatch points at
        // LZCopy. Comparing inside ASSERT_TRUE also keeps thousands of raw bytes out of the
        // failure message.
        ASSERT_TRUE(MsExpand("file.da_") == c.plain) << "mscompress and msexpand disagree";
        LONG size = 0;
        EXPECT_EQ(Copy("file.da_", "file.dat", &size), static_cast<LONG>(c.plain.size()));
        EXPECT_EQ(size, static_cast<LONG>(c.plain.size()));
        EXPECT_TRUE(tmp.Read("file.dat") == c.plain);
    }
}

// mscompress packs files of a few bytes wrongly; what counts is that they expand as
// msexpand expands them, up to the stated size.
TEST_F(LzTest, TinyFilesExpandAsMsexpandExpandsThemUpToTheStatedSize)
{
    for (std::string plain : { std::string(), std::string("x"), std::string("release notes") }) {
        SCOPED_TRACE(plain);
        Compress(plain, "tiny.da_");
        EXPECT_EQ(Copy("tiny.da_", "tiny.dat"), static_cast<LONG>(plain.size()));
        EXPECT_EQ(tmp.Read("tiny.dat"), MsExpand("tiny.da_").substr(0, plain.size()));
    }
}

TEST_F(LzTest, ANameNotFoundIsOpenedByItsCompressedName)
{
    std::string notes = "Management Facility release notes, version 1.";
    Compress(notes, "readme.wr_");
    // Only readme.wr_ exists, so the open has to fall back to the name with its last character
    // replaced by an underscore.
    EXPECT_EQ(Copy("readme.wri", "out.wri"), static_cast<LONG>(notes.size()));
    EXPECT_EQ(tmp.Read("out.wri"), notes);
}

TEST_F(LzTest, AFileWithoutTheHeaderIsCopiedAsItIs)
{
    // Shares only the first four bytes with the eight-byte signature, so a check of "SZDD" alone
    // would wrongly try to expand it.
    std::string plain = "SZDD but not the rest of the header";
    tmp.Write("plain.txt", plain);
    EXPECT_EQ(Copy("plain.txt", "copy.txt"), static_cast<LONG>(plain.size()));
    EXPECT_EQ(tmp.Read("copy.txt"), plain);
}

TEST_F(LzTest, BadDataAnswerTheirCodesAndTheOldFileStays)
{
    std::string packed = Compress(Random(3000, 3, 4), "good.da_");
    std::string otherMethod = packed;
    // Byte 8 holds the compression method, which is 'A' in a normal file.
    otherMethod[8] = 'B';
    std::string truncated = packed.substr(0, packed.size() / 2);
    std::string longer = packed;
    // Bytes 10 to 13 hold the expanded size, low byte first. 3000 is B8 0B 00 00, so changing the
    // first two bytes to 100 and 0 states a size of 100.
    longer[10] = 100; // a stated size below the data's: exactly the stated size is written
    longer[11] = 0;
    struct Case {
        const char* what;
        std::string bytes;
        LONG result;
    } cases[] = {
        { "method B", otherMethod, LZERROR_UNKNOWNALG },
        { "data ending early", truncated, LZERROR_READ },
        { "header only", packed.substr(0, 14), LZERROR_READ },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tmp.Write("bad.da_", c.bytes);
        tmp.Write("target.dat", "old contents");
        // Counted after both files are written, so only the copy itself can change the number.
        std::size_t before = FilesIn();
        EXPECT_EQ(Copy("bad.da_", "target.dat"), c.result);
        // Copy opens the target with OF_CREATE, yet the old contents must survive, so neither the
        // open nor the failed expansion may empty the file.
        EXPECT_EQ(tmp.Read("target.dat"), "old contents");
        EXPECT_EQ(FilesIn(), before) << "no temporary file is left";
    }
    tmp.Write("short.da_", longer);
    EXPECT_EQ(Copy("short.da_", "short.dat"), 100);
    EXPECT_EQ(tmp.Read("short.dat"), Random(3000, 3, 4).substr(0, 100));
}

TEST_F(LzTest, ADestinationThatIsAFolderOrInAMissingFolderIsNotOpened)
{
    // A folder already holds the name, so opening it for creation has to fail in LZOpenFile,
    // before there is a handle to copy to.
    std::filesystem::create_directory(tmp.File("folder.dat"));
    OFSTRUCT of {};
    EXPECT_EQ(LZOpenFile("d:\\folder.dat", &of, OF_CREATE | OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(LZOpenFile("d:\\missing\\x.dat", &of, OF_CREATE | OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(LZOpenFile("d:\\nothing.da?", &of, OF_READ), HFILE_ERROR);
}

} // namespace
