// The modem databases: the line reader on its own, section names, the settings of a modem
// in the first or the second file, and the modem-name list over both files.
#include <string>
#include <vector>

#include "devices/config/lists/modemdb.h"
#include "lists_fixture.h"

namespace {

using liststest::ListsTest;
using liststest::TestFolder;
using liststest::WriteFile;

// Collects lines until ReadLine reports the end. The size is that of the caller's buffer including
// the terminator, so a small one shows how lines are cut. The check on Open is non-fatal because a
// fatal one cannot be used in a function that returns a value.
std::vector<std::string> Lines(const std::string& path, int size = CModemDatabaseReader::kLineSize)
{
    CModemDatabaseReader reader;
    EXPECT_TRUE(reader.Open(path.c_str()));
    std::vector<char> line(static_cast<std::size_t>(size));
    std::vector<std::string> out;
    while (reader.ReadLine(line.data(), size)) {
        out.emplace_back(line.data());
    }
    return out;
}

using ModemDatabase = ListsTest;

// The long cases straddle byte 1024. The 1020 letters and a line feed leave room for three of the
// ten b's, and the other seven follow after it. The 1023 letters put the line feed exactly on byte
// 1024.
TEST_F(ModemDatabase, LinesAreReadAcrossBlocksWithCarriageReturnsDroppedAndLongLinesCut)
{
    const auto dir = TestFolder();
    struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", "", {}},
        {"crlf", "[Hayes]\r\nAnswerInit=ATS0=1\r\n", {"[Hayes]", "AnswerInit=ATS0=1"}},
        {"no final line feed", "one\ntwo", {"one", "two"}},
        {"blank lines", "\n\r\n\n", {"", "", ""}},
        {"600 characters", std::string(600, 'x') + "\nnext\n", {std::string(511, 'x'), "next"}},
        {"a line across the first block", std::string(1020, 'a') + "\n" + std::string(10, 'b') + "\r\nlast",
         {std::string(511, 'a'), std::string(10, 'b'), "last"}},
        {"a line feed as the block's last byte", std::string(1023, 'c') + "\nd", {std::string(511, 'c'), "d"}},
    };
    for (const auto& c : cases) {
        // The same file is rewritten for each case. The reader is local to Lines, so it is gone
        // before the next write.
        std::string path = (dir / "lines.ini").string();
        WriteFile(path, c.bytes);
        EXPECT_EQ(Lines(path), c.lines) << c.name;
    }
    WriteFile(dir / "short.ini", "abcdef\n");
    // A size of 4 leaves room for three characters and the terminator. The rest of the line,
    // "def", is skipped and does not come back as a line of its own.
    EXPECT_EQ(Lines((dir / "short.ini").string(), 4), std::vector<std::string> {"abc"});
    CModemDatabaseReader missing;
    EXPECT_FALSE(missing.Open((dir / "none.ini").string().c_str()));
    char line[8] = "x";
    // Reading from a reader that failed to open simply reports the end.
    EXPECT_FALSE(missing.ReadLine(line, sizeof line));
}

// A section line has its bracket in the first column. Trailing blanks go first and then a closing
// bracket if it is last, so "[ Hayes ]   " becomes " Hayes " with its inner blanks, and in
// "[Hayes] x" the bracket stays.
TEST(ModemSections, NamesComeFromSectionLines)
{
    struct {
        const char* line;
        bool section;
        const char* name;
    } cases[] = {
        {"[Hayes Optima 288]", true, "Hayes Optima 288"},
        {"[ Hayes ]   ", true, " Hayes "}, // the leading blank kept, trailing blanks and the bracket cut
        {"[Hayes\t \t", true, "Hayes"},     // no closing bracket: the rest, trailing blanks cut
        {"[Hayes] x", true, "Hayes] x"},
        {"[]", true, ""},
        {"[", true, ""},
        {"[   ", true, ""},
        {" [Hayes]", false, ""},
        {"AnswerInit=ATA", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        CString name = "unchanged";
        EXPECT_EQ(GetModemSectionName(c.line, name) != FALSE, c.section) << c.line;
        // The name is compared for section lines alone. What it holds after a negative answer is
        // left open.
        if (c.section) {
            EXPECT_EQ(name, c.name) << c.line;
        }
    }
}

class ModemList : public ListsTest {
protected:
    // Gives the list a folder of its own to look in and a real combo box to fill. The tests decide
    // which of the two database files exist there.
    ModemList() : dir(TestFolder())
    {
        app.dataPath = (dir.string() + "\\").c_str(); // as the console keeps it: with a backslash
        parent = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
        // A child window needs a parent, hence the plain one above. The combo has no sort style,
        // so its rows stay in the order in which they were filled.
        combo.Attach(CreateWindow("COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 150, 100, parent, nullptr,
                                  nullptr, nullptr));
    }
    // Detach hands back the handle, so the wrapper no longer refers to a window when it is
    // destroyed itself. The combo goes before its parent.
    ~ModemList() override
    {
        ::DestroyWindow(combo.Detach());
        ::DestroyWindow(parent);
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < combo.GetCount(); ++i) {
            CString text;
            combo.GetLBText(i, text);
            rows.emplace_back(text);
        }
        return rows;
    }
    std::filesystem::path dir;
    liststest::TestApp app;
    HWND parent = nullptr;
    CComboBox combo;
};

// "Shared" has an empty answer string here, which sends the settings lookup on to the second file.
// The blanks around "Courier V.34" test the section names.
const char kFirst[] = "; modems of the K490 routers\r\n"
                      "[Hayes Optima 288]\r\nAnswerInit=ATS0=1\r\nBPSRate=38400\r\nFlowControl=Hardware\r\n"
                      "InitString=AT&F\r\nARAv1=1\r\n\r\n"
                      "[ Courier V.34 ]  \r\nAnswerInit=ATA\r\n"
                      "[Shared]\r\nAnswerInit=\r\n";
// Repeats the Hayes modem in small letters with another answer string, to show that the first file
// wins. The last line has no line feed.
const char kSecond[] = "[Zoom 2400]\r\nAnswerInit=ATS0=2\r\nBPSRate=2400\r\n"
                       "[hayes optima 288]\r\nAnswerInit=ATZ\r\n"
                       "[Shared]\r\nAnswerInit=ATS0=3\r\nFlowControl=Software\r\nARAv1=0";

TEST_F(ModemList, NamesOfBothFilesAreListedOnceBelowTheTopEntry)
{
    WriteFile(dir / "Modems.ktw", kFirst); // DOS names are case-blind
    WriteFile(dir / "MODEMS2.INI", kSecond);
    CModemDatabaseList list;
    // The count includes the top entry: one plus three names from the first file plus Zoom. The
    // Hayes and Shared sections of the second file repeat known names and are dropped, case being
    // ignored.
    EXPECT_EQ(list.FillComboBox(&combo), 5);
    EXPECT_EQ(Rows(), (std::vector<std::string> {"<No Modem Selected>", "Hayes Optima 288", " Courier V.34 ", "Shared",
                                                 "Zoom 2400"}));
    combo.ResetContent();
    EXPECT_EQ(list.FillComboBox(&combo), 5) << "the names are read once and kept";
    // Four, because the top entry is added to the combo box but is not one of the names.
    EXPECT_EQ(list.GetNames().GetCount(), 4);
    EXPECT_EQ(list.FillComboBox(nullptr), 0);
}

TEST_F(ModemList, AMissingFirstFileIsReportedOnceWithItsPathAndAMissingSecondIsNot)
{
    CModemDatabaseList nothing;
    driver.ExpectBox("Unable to find modem database file, (" + dir.string() +
                         "\\MODEMS.KTW).  The application may not have been installed properly.",
                     IDOK);
    // With no file at all the combo box stays empty, without even the top entry.
    EXPECT_EQ(nothing.FillComboBox(&combo), 0);
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(nothing.FillComboBox(&combo), 0); // no second message

    WriteFile(dir / "MODEMS2.INI", kSecond);
    CModemDatabaseList secondOnly;
    // The beginning of the message is enough for a match. Each new list object reports the absent
    // file afresh.
    driver.ExpectBox("Unable to find modem database file", IDOK);
    // The top entry and the three sections of the second file.
    EXPECT_EQ(secondOnly.FillComboBox(&combo), 4);
    std::filesystem::remove(dir / "MODEMS2.INI");
    WriteFile(dir / "MODEMS.KTW", kFirst);
    CModemDatabaseList firstOnly;
    combo.ResetContent();
    EXPECT_EQ(firstOnly.FillComboBox(&combo), 4);
    // Every announced box has appeared. The list with the first file alone raised none, so an
    // absent second file goes unreported.
    EXPECT_EQ(driver.PendingExpectations(), 0u);
}

// One file supplies all settings of a modem. "Shared" has an empty answer string in the first
// file, so its flow control, Software, comes from the second. Keys that are not there fall back to
// 9600, None, FALSE and an empty init string, as "Unknown" shows.
TEST_F(ModemList, SettingsComeFromTheFileThatHasTheAnswerString)
{
    WriteFile(dir / "MODEMS.KTW", kFirst);
    WriteFile(dir / "MODEMS2.INI", kSecond);
    CModemDatabaseList list;
    struct {
        const char* modem;
        const char* answer;
        const char* init;
        const char* rate;
        const char* flow;
        BOOL ara;
    } cases[] = {
        {"Hayes Optima 288", "ATS0=1", "AT&F", "38400", "Hardware", TRUE},
        {"Zoom 2400", "ATS0=2", "", "2400", "None", FALSE},
        {"Shared", "ATS0=3", "", "9600", "Software", FALSE}, // empty in the first file
        {"Unknown", "", "", "9600", "None", FALSE},
    };
    for (const auto& c : cases) {
        ModemSettings s = list.GetModemSettings(c.modem);
        EXPECT_EQ(s.answerInit, c.answer) << c.modem;
        EXPECT_EQ(s.initString, c.init) << c.modem;
        EXPECT_EQ(s.bpsRate, c.rate) << c.modem;
        EXPECT_EQ(s.flowControl, c.flow) << c.modem;
        EXPECT_EQ(s.araV1, c.ara) << c.modem;
    }
    // The data path already ends in a backslash, so the file name is appended with no second one.
    EXPECT_EQ(list.GetFirstPath(), CString((dir.string() + "\\MODEMS.KTW").c_str()));
    EXPECT_EQ(list.GetSecondPath(), CString((dir.string() + "\\MODEMS2.INI").c_str()));
}

} // namespace
