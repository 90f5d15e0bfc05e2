// The product's includes and library links follow folder-order.txt: no folder includes or
// links one above it or beside it, and outside the Message Library only its public folder is
// included. A small fixture tree shows the check failing on each kind of wrong include.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "layoutcheck.h"

namespace {

using layoutcheck::Fault;

// Picks the findings of the given kinds. Check lists all include findings before the link
// findings; sorting the texts lets a test compare them without depending on that order.
std::vector<std::string> Texts(const layoutcheck::Result& result, std::initializer_list<Fault> faults)
{
    std::vector<std::string> out;
    for (const auto& f : result.findings)
        if (std::find(faults.begin(), faults.end(), f.fault) != faults.end())
            out.push_back(f.text);
    std::sort(out.begin(), out.end());
    return out;
}

// Each text starts on a new line of its own, so the list stands below the failure message; no
// texts give an empty string.
std::string Lines(const std::vector<std::string>& texts)
{
    std::string out;
    for (const auto& t : texts)
        out += "\n  " + t;
    return out;
}

class ProductLayout : public ::testing::Test {
protected:
    // The tree is read once and both tests of the suite look at the same result. The members are
    // static because this runs before a fixture object exists.
    static void SetUpTestSuite()
    {
        std::string error;
        table = layoutcheck::Table::Read(std::string(KTW_SOURCE_DIR) + "/folder-order.txt", &error);
        // A bad table ends the setup here, so Check never runs against empty rows, where each file
        // would be reported as unlisted.
        ASSERT_EQ(error, "");
        result = layoutcheck::Check(KTW_SOURCE_DIR, table);
    }
    static inline layoutcheck::Table table;
    static inline layoutcheck::Result result;
};

TEST_F(ProductLayout, EveryFolderIncludesAndLinksOnlyFoldersBelowIt)
{
    // The whole product was read, not an empty corner of it.
    EXPECT_GT(result.files, 300);
    EXPECT_GT(result.includes, 600);
    EXPECT_GT(result.links, 20);
    // Tries the lookup on a real path: a table that lists only devices, or a lookup that let the
    // shorter name win, would give another answer.
    EXPECT_EQ(table.FolderOf("devices/core/korvadevice.h"), "devices/core");
    // Private findings are left to the next test, so a failure tells which of the two rules was
    // broken.
    auto faults = Texts(result, {Fault::Upward, Fault::SideBySide, Fault::Unlisted});
    EXPECT_TRUE(faults.empty()) << faults.size() << " includes and links against folder-order.txt:" << Lines(faults);
}

TEST_F(ProductLayout, OutsideTheMessageLibraryOnlyItsPublicFolderIsIncluded)
{
    // An empty result would pass here as well; the minimum counts in the test above show that the
    // tree was really read.
    auto faults = Texts(result, {Fault::Private});
    EXPECT_TRUE(faults.empty()) << faults.size() << " includes of the library's private folders:" << Lines(faults);
}

TEST(LayoutCheck, TheFixtureTreeFailsOnEachKindOfWrongIncludeAndLink)
{
    std::string root = std::string(KTW_FIXTURE_DIR) + "/tree";
    std::string error;
    layoutcheck::Table table = layoutcheck::Table::Read(root + "/folder-order.txt", &error);
    ASSERT_EQ(error, "");
    layoutcheck::Result result = layoutcheck::Check(root, table);
    EXPECT_EQ(Texts(result, {Fault::Upward}),
              (std::vector<std::string>{
                  "base/b.h:2: includes \"lib/api/lib.h\" of lib/, which stands above base/",
                  "base/base.cmake:3: base_lib links lib_lib of lib/, which stands above base/",
                  "mid/a.cpp:4: includes \"top/main.h\" of top/, which stands above mid/",
                  "mid/inner/i.h:2: includes \"../a.h\" of mid/, which stands above mid/inner/",
                  "mid/mid.cmake:2: mid_lib links top_lib of top/, which stands above mid/",
              }));
    EXPECT_EQ(Texts(result, {Fault::SideBySide}),
              (std::vector<std::string>{
                  "mid/a.cpp:5: includes \"right/r.h\" of right/, which stands beside mid/",
                  "mid/mid.cmake:2: mid_lib links right_lib of right/, which stands beside mid/",
              }));
    // This include is missing from the two lists above, so its direction is allowed; the public
    // folder is a rule apart from the rows.
    EXPECT_EQ(Texts(result, {Fault::Private}),
              std::vector<std::string>{
                  "top/main.cpp:5: includes \"lib/core/impl.h\": outside lib/ only lib/api/ is included"});
    // The two forms of this fault: a file outside the table is reported without a line number, an
    // include that leads outside it with one.
    EXPECT_EQ(Texts(result, {Fault::Unlisted}),
              (std::vector<std::string>{
                  "stray/s.cpp: stands in no folder of the table",
                  "top/gen.cpp:3: includes \"nowhere/x.h\", which stands in no folder of the table",
              }));
    // tests/ and the build folder are not read; the comment in mid/a.cpp is not an include.
    EXPECT_EQ(result.files, 11);
    // Includes of stray/s.cpp are not in this number, because an unlisted file is not read
    // further.
    EXPECT_EQ(result.includes, 16);
    // Three of the seven links are findings above; the other four are allowed, which shows that
    // correct links are counted too.
    EXPECT_EQ(result.links, 7);
}

TEST(LayoutCheck, AMalformedTableIsRefused)
{
    struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"app\nlib app\n", "t.txt:2: \"app\" is not a folder name, or is listed twice"},
        {"app/\n", "t.txt:1: \"app/\" is not a folder name, or is listed twice"},
        {"app ../lib\n", "t.txt:1: \"../lib\" is not a folder name, or is listed twice"},
        {"lib public: other/include\n", "t.txt:1: \"public:\" names no folder inside the folder before it"},
        {"lib public:\n", "t.txt:1: \"public:\" names no folder inside the folder before it"},
        {"public: lib/include\n", "t.txt:1: \"public:\" names no folder inside the folder before it"},
    };
    // The file must be called t.txt, because Read puts the bare file name in front of its errors
    // and the cases expect it there.
    std::string path = ::testing::TempDir() + "/t.txt";
    // Each case overwrites the same file. The stream ends with its own braces, so the text is
    // written out before Read opens the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        { std::ofstream(path) << c.text; }
        std::string error;
        layoutcheck::Table table = layoutcheck::Table::Read(path, &error);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(table.rows.empty());
    }
    std::string error;
    layoutcheck::Table::Read(::testing::TempDir() + "/missing.txt", &error);
    // Only the end of the message is looked for, since the temporary folder in front of it differs
    // between machines.
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

} // namespace
