// What the filter-list tests share: the console's resources loaded, the test driver, and an
// application that answers the data path and preferences document as the console does.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/shared/consoledata.h"
#include "app/shared/preferences.h"
#include "app/shared/resources.h"
#include "controls/resources.h"
#include "devices/config/lists/resources.h"
#include "platform/ui/core/testdriver.h"

namespace liststest {

class TestApp : public CWinApp, public CConsoleData {
public:
    TestApp() : CWinApp("K490 Management Facility") {}
    CString GetDataPath() const override { return dataPath; }
    CPreferencesDocument* GetPreferencesDoc() const override { return preferences; }
    CString dataPath;
    CPreferencesDocument* preferences = nullptr;
};

inline void LoadResources()
{
    ASSERT_TRUE(LoadSharedWindowResources());
    ASSERT_TRUE(LoadConsoleResources());
    std::string error;
    ASSERT_TRUE(LoadConfigListResources(nullptr, &error)) << error;
}

// A fresh folder of the build tree for one test.
inline std::filesystem::path TestFolder()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = std::filesystem::path(KTW_BINARY_DIR) / "config-lists" / info->test_suite_name() / info->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

class ListsTest : public ::testing::Test {
protected:
    ListsTest() { LoadResources(); }
    ktw::TestDriver driver {[](const std::string& m) { ADD_FAILURE() << m; }};
};

} // namespace liststest
