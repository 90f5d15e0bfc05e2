// CString over code page 1252, the string table and profile files, and the collections.
#include "console.h"
#include "tests/platform/win/tempdir.h"

#include <fstream>

using namespace mini;

namespace {

// The same 128 bytes, 0x80 to 0xFF, go through a CString and an ini file, while a table string
// checks upper case and comparison under code page 1252. The window system is reset before and
// after, so that the loaded resources do not reach other tests.
TEST(Text, EveryByteAbove127SurvivesCStringAndTheStringTableAndTheIniFile)
{
    ktw::ResetWindowSystem();
    LoadResources();
    std::string all;
    for (int c = 0x80; c <= 0xFF; ++c) {
        all += static_cast<char>(c);
    }
    CString s(all);
    EXPECT_EQ(s.GetLength(), 128);
    EXPECT_EQ(s.str(), all);
    CString loaded;
    ASSERT_TRUE(loaded.LoadString(90));
    EXPECT_EQ(loaded.str(), "Gr\xFC\xDF \xE9t\xE9 \x80 \xC6\xD8\xC5");
    CString up = loaded;
    up.MakeUpper();
    EXPECT_EQ(up.str(), "GR\xDC\xDF \xC9T\xC9 \x80 \xC6\xD8\xC5"); // sharp s and the euro stay
    EXPECT_EQ(up.CompareNoCase(loaded), 0);
    EXPECT_GT(CString("\xE9").Compare("f"), 0); // unsigned: 0xE9 sorts after 'f'
    CString f;
    f.Format("%s|%d", LPCSTR(loaded), 3);
    EXPECT_EQ(f.str(), loaded.str() + "|3");
    // The placeholders are numbered, not taken in turn: %2 stands first and gets the second
    // argument.
    CString inserted = AfxFormatStrings("%2 and %1", "\xE4", "\xF6");
    EXPECT_EQ(inserted.str(), "\xF6 and \xE4");

    ktwtest::TempConfig dir;
    std::string ini = dir.File("cp.ini");
    ASSERT_TRUE(WritePrivateProfileString("Sect\xE9", "K\xE9y", s, ini.c_str()));
    char back[300] = {};
    // The names are asked for in upper case, 0xC9 for the 0xE9 written, so the lookup must ignore
    // case above 127 too.
    GetPrivateProfileString("SECT\xC9", "K\xC9Y", "", back, sizeof back, ini.c_str());
    EXPECT_EQ(std::string(back), all);
    ktw::ResetWindowSystem();
}

TEST(Text, ListPositionsStayValidAndArraysGrow)
{
    CObList list;
    // Made-up addresses will do, because the collections only store and compare the pointers here.
    CObject* a = reinterpret_cast<CObject*>(0x10);
    CObject* b = reinterpret_cast<CObject*>(0x20);
    CObject* c = reinterpret_cast<CObject*>(0x30);
    POSITION pa = list.AddTail(a);
    list.AddTail(c);
    // The list is now a, b, c. Removing a must leave pb pointing at b, although its neighbour is
    // gone.
    POSITION pb = list.InsertAfter(pa, b);
    list.RemoveAt(pa);
    EXPECT_EQ(list.GetAt(pb), b);
    std::vector<CObject*> order;
    for (POSITION p = list.GetHeadPosition(); p;) {
        // GetNext answers the element at p and moves p on; p is null after the tail, which ends
        // the loop.
        order.push_back(list.GetNext(p));
    }
    EXPECT_EQ(order, (std::vector<CObject*> { b, c }));
    EXPECT_EQ(list.Find(a), nullptr);
    CObArray arr;
    // Setting index 4 of an empty array makes five elements, with null in 0 to 3.
    arr.SetAtGrow(4, c);
    EXPECT_EQ(arr.GetSize(), 5);
    EXPECT_EQ(arr[2], nullptr);
    EXPECT_EQ(arr.GetAt(9), nullptr); // outside: nothing
    // The count of 10 is more than the five elements there, and the removal stops at the end.
    arr.RemoveAt(0, 10);
    EXPECT_EQ(arr.GetSize(), 0);
}

TEST(Text, TimeFormatsAndRectangles)
{
    CTime t(1994, 3, 7, 13, 5, 9);
    EXPECT_EQ(t.GetYear(), 1994);
    // Days count from 1 for Sunday.
    EXPECT_EQ(t.GetDayOfWeek(), 2); // a Monday
    EXPECT_EQ(t.Format("%d.%m.%Y %H:%M:%S"), "07.03.1994 13:05:09");
    CRect r(10, 20, 110, 70);
    r.OffsetRect(5, 5);
    EXPECT_EQ(r, CRect(15, 25, 115, 75));
    EXPECT_EQ(r.Width(), 100);
}

} // namespace

namespace {

TEST(Text, ArchivedTextKeepsEveryLengthAndAClaimedLengthBeyondTheFileIsRefused)
{
    ktwtest::TempConfig dir;
    std::string path = dir.File("texts.bin");
    // The lengths lie around the points where the stored length needs a wider form: 255 no longer
    // fits the one-byte form, nor 65535 the two-byte form.
    const int lengths[] = { 0, 254, 255, 65534, 65535, 70000 };
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        for (int n : lengths) {
            ar << CString('\xE9', n);
        }
        f.Close();
    }
    CFile f(path.c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    for (int n : lengths) {
        CString s;
        ar >> s;
        EXPECT_EQ(s.GetLength(), n);
    }
    // After the escape bytes comes the length, low byte first: F0 FF FF FF is 0xFFFFFFF0.
    const std::string bad("\xFF\xFF\xFF\xF0\xFF\xFF\xFFx", 8); // 4 GB claimed, one byte there
    {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before it is opened for reading.
        std::ofstream(dir.File("bad.bin"), std::ios::binary) << bad;
    }
    CFile g(dir.File("bad.bin").c_str(), CFile::modeRead);
    CArchive in(&g, CArchive::load);
    CString s;
    try {
        in >> s;
        ADD_FAILURE() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        // The exception is caught by pointer and has to be released by its own Delete.
        e->Delete();
    }
}

} // namespace
