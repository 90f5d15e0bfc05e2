// A program's top-level window publishes its class for the user's other programs, and comes
// to the top when one of them asks.
#include "helpers.h"
#include "platform/ui/core/otherprograms.h"
#include "tests/platform/win/tempdir.h"

#include <filesystem>

namespace {

TEST(OtherPrograms, WindowHoldsTheLockOfItsClassAndAnswersBringToTop)
{
    ktwtest::TempConfig config;
    ktw::TestDriver driver([](const std::string& m) { ADD_FAILURE() << m; });
    HWND other = CreateWindow("STATIC", "x", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 9, 9, nullptr, nullptr, nullptr, nullptr);
    HWND w = ktwtest::CreateClassWindow({ .className = "Test:Published", .title = "t",
                                          .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 9, .height = 9 });
    ASSERT_TRUE(w);
    std::size_t locks = 0;
    for (const auto& e : std::filesystem::directory_iterator(config.Path() + "/windows")) {
        locks += e.path().extension() == ".lock";
    }
    EXPECT_EQ(locks, 1u); // built-in classes publish nothing
    EXPECT_EQ(FindWindow("Test:Published", nullptr), w); // this program's own window
    ShowWindow(w, SW_MINIMIZE);
    SetActiveWindow(other);
    PostMessage(w, ktw::detail::kBringToTopMessage, 0, 0);
    driver.Drain();
    EXPECT_FALSE(IsIconic(w));
    EXPECT_EQ(GetActiveWindow(), w);
    DestroyWindow(w);
    EXPECT_EQ(FindWindow("Test:Published", nullptr), nullptr);
}

} // namespace
