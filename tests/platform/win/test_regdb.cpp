/*
 * Drives the registration database through the Windows calls and checks both the answers and the
 * text file behind them. A temporary configuration folder is set up first in a test, so the
 * database starts empty or from a file the test writes itself. Values are read back through one
 * helper that turns a failed query into a marker string, so an absent key and an empty value stay
 * distinguishable.
 */
#include "platform/win/regdb.h"

#include "tempdir.h"

#include <gtest/gtest.h>

namespace {

std::string Query(HKEY key, const char* sub)
{
    char buf[64];
    LONG cb = sizeof buf;
    if (RegQueryValue(key, sub, buf, &cb) != ERROR_SUCCESS) {
        return "<none>";
    }
    return std::string(buf);
}

TEST(RegistrationDatabase, KeysAndValues)
{
    ktwtest::TempConfig cfg;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "KorvaTarnwick\\options\\UserList\\lastMetaUser", &key), ERROR_SUCCESS);
    EXPECT_EQ(Query(key, nullptr), "");
    EXPECT_EQ(RegSetValue(key, nullptr, REG_SZ, "5", 1), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_BADKEY);

    // Found without regard to case, and kept in the file.
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "korvatarnwick\\OPTIONS\\userlist\\LastMetaUser"), "5");
    // A line of the file is the path in the case it was created with, a tab, an equals sign and
    // the value.
    EXPECT_NE(cfg.Read("registration.db").find("KorvaTarnwick\\options\\UserList\\lastMetaUser\t=5"), std::string::npos);

    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Vexil", REG_SZ, "Vexil Connection File", 0), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".qv", REG_SZ, "Vexil", 0), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Vexil\\shell\\open\\command", REG_SZ, "pellix.exe %1", 0), ERROR_SUCCESS);
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Vexil\\shell\\open\\command"), "pellix.exe %1");

    char name[32];
    std::vector<std::string> top;
    // The index runs until the call fails, which marks the end. Keys come in order of creation,
    // and deeper ones such as Vexil\shell do not appear.
    for (DWORD i = 0; RegEnumKey(HKEY_CLASSES_ROOT, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
        top.push_back(name);
    }
    EXPECT_EQ(top, (std::vector<std::string> { "KorvaTarnwick", "Vexil", ".qv" }));

    HKEY open = nullptr;
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Missing\\Key", &open), ERROR_BADKEY);
    // Deleting takes the whole subtree, again without regard to case. The .qv key stays, since its
    // value "Vexil" is plain text and no link.
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "vexil"), ERROR_SUCCESS);
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Vexil\\shell\\open\\command"), "<none>");
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, ".qv"), "Vexil");
}

TEST(RegistrationDatabase, ValuesWithControlCharactersSurviveTheFile)
{
    ktwtest::TempConfig cfg;
    // Tab and newline separate fields and lines in the file and % begins an escape, so a value
    // holding them tests the escaping.
    const char* value = "a\tb\nc%d\r\xE9";
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "T", REG_SZ, value, 0), ERROR_SUCCESS);
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "T"), value);
    // Short buffers are cut and say how much they got.
    char small[3];
    LONG cb = sizeof small;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "T", small, &cb), ERROR_SUCCESS);
    EXPECT_STREQ(small, "a\t");
    // The count includes the closing NUL: "a", the tab and the NUL make 3.
    EXPECT_EQ(cb, 3);
}

TEST(RegistrationDatabase, ABadFileLosesNothingElse)
{
    ktwtest::TempConfig cfg;
    // %zz is no valid escape, so the name is taken literally. The empty line and the line without
    // a name must not stop the reading.
    cfg.Write("registration.db", "Good\t=1\n%zz\t=bad escape kept\n\n\t=no name\n");
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Good"), "1");
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "%zz"), "bad escape kept");
}

} // namespace
