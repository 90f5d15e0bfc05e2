/*
 * Checks the system calls the program relies on: environment, version and mode flags, free
 * resources, beeps, cursor, global memory and the configuration folder. Much of this is state
 * shared by the whole process, so tests that change the version, the mode, the probe or the cursor
 * put it back before they end. Counters are either reset first or compared with their value at the
 * start, which keeps the tests independent of their order.
 */
#include "platform/win/system.h"

#include "tempdir.h"

#include <cstring>
#include <fstream>
#include <string>
#include <gtest/gtest.h>

namespace {

TEST(System, EnvironmentIsLookedUpAsNamedThenInUpperCase)
{
    ktwtest::TempConfig cfg;
    cfg.Save("VORNK490", "C:\\K490");
    // Saving a null value removes the variable, so the mixed-case name is absent and the lookup
    // has to fall back to VORNK490.
    cfg.Save("VornK490", nullptr);
    EXPECT_EQ(ktw::GetEnvironmentValue("VornK490").value_or(""), "C:\\K490");
    cfg.Save("VornK490", "C:\\Mixed");
    EXPECT_EQ(ktw::GetEnvironmentValue("VornK490").value_or(""), "C:\\Mixed");
    cfg.Save("VORNK490", nullptr);
    cfg.Save("VornK490", nullptr);
    EXPECT_FALSE(ktw::GetEnvironmentValue("VornK490"));

    cfg.Save("ktw_lower_name", "v");
    std::string block;
    // The block is a run of NUL-terminated strings closed by an empty one; adding the length plus
    // 1 steps over the NUL to the next string.
    for (const char* p = GetDOSEnvironment(); *p; p += std::strlen(p) + 1) {
        block += p;
        block += ";";
    }
    // The name is raised to upper case in the block while the value keeps its case.
    EXPECT_NE(block.find("KTW_LOWER_NAME=v;"), std::string::npos);
}

TEST(System, VersionAndModeFlags)
{
    EXPECT_EQ(GetVersion() & 0xFFFF, 0x0A03u); // 3.10: major in the low byte
    // The low byte is the major and the high byte the minor version, so 0x0003 is 3.0 and 0x0A03
    // is 3.10.
    ktw::SetWindowsVersion(0x0003);
    EXPECT_LT(GetVersion() & 0xFFFF, 0x030Au); // Windows 3.0 as the installer compares it
    ktw::SetWindowsVersion(0x0A03);
    EXPECT_TRUE(GetWinFlags() & WF_ENHANCED);
    ktw::SetEnhancedMode(false);
    EXPECT_FALSE(GetWinFlags() & WF_ENHANCED);
    ktw::SetEnhancedMode(true);
}

TEST(System, FreeResourcesComeFromTheProbe)
{
    UINT real = GetFreeSystemResources(GFSR_SYSTEMRESOURCES);
    EXPECT_LE(real, 100u);
    ktw::SetResourceProbe([] { return 14u; });
    EXPECT_EQ(GetFreeSystemResources(GFSR_SYSTEMRESOURCES), 14u);
    // A probe's answer above 100 is capped, as the result is a percentage.
    ktw::SetResourceProbe([] { return 250u; });
    EXPECT_EQ(GetFreeSystemResources(GFSR_SYSTEMRESOURCES), 100u);
    ktw::SetResourceProbe(nullptr);
}

// Without a probe the share is MemAvailable of MemTotal, measured afresh on every call.
TEST(System, FreeResourcesWithoutAProbeFollowMeminfo)
{
    auto expected = [] {
        std::ifstream in("/proc/meminfo");
        std::string key, unit;
        unsigned long long value = 0, total = 0, avail = 0;
        // One round reads a name and a number; getline then drops the unit, so the next round
        // starts at a new line.
        while (in >> key >> value) {
            std::getline(in, unit);
            if (key == "MemTotal:")
                total = value;
            else if (key == "MemAvailable:")
                avail = value;
        }
        // With no MemTotal found the share counts as 100, which also avoids a division by zero.
        return total ? static_cast<int>(avail * 100 / total) : 100;
    };
    for (int i = 0; i < 3; ++i) { // the kept file is read again from its start
        int want = expected();
        int got = static_cast<int>(GetFreeSystemResources(GFSR_SYSTEMRESOURCES));
        // Memory use can change between the two readings, so a difference of up to 2 points is
        // accepted.
        EXPECT_NEAR(got, want, 2) << "call " << i;
    }
}

TEST(System, BeepsAreCounted)
{
    ktw::ResetMessageBeeps();
    MessageBeep(0);
    MessageBeep(0x30);
    EXPECT_EQ(ktw::MessageBeepCount(), 2u);
    EXPECT_EQ(ktw::MessageBeepLog(), (std::vector<UINT> { 0, 0x30 }));
    ktw::ResetMessageBeeps();
    EXPECT_EQ(ktw::MessageBeepCount(), 0u);
}

TEST(System, WaitCursor)
{
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    EXPECT_TRUE(ktw::IsWaitCursor());
    SetCursor(old);
    EXPECT_FALSE(ktw::IsWaitCursor());
}

TEST(System, GlobalBlocks)
{
    std::size_t before = ktw::GlobalLiveBlocks();
    // GHND asks for a movable block filled with zeros, which is why its last byte can be checked
    // before anything is written.
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(p[15], 0);
    std::strcpy(p, "text");
    GlobalUnlock(h);
    // Five bytes hold exactly "text" and its NUL, so shrinking must keep the string whole and the
    // handle unchanged.
    EXPECT_EQ(GlobalReAlloc(h, 5, 0), h);
    EXPECT_EQ(GlobalSize(h), 5u);
    EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "text");
    GlobalUnlock(h);
    // GlobalFree answers null on success; the handle is dead afterwards and can no longer be
    // locked.
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(ktw::GlobalLiveBlocks(), before);
}

TEST(System, ConfigurationFolderFollowsTheSetting)
{
    ktwtest::TempConfig cfg;
    EXPECT_EQ(ktw::ConfigDir(), cfg.Path());
    // KTW_CONFIG_DIR goes first; once it is removed, the folder is k490 below XDG_CONFIG_HOME.
    cfg.Save("KTW_CONFIG_DIR", nullptr);
    cfg.Save("XDG_CONFIG_HOME", cfg.Path() + "/xdg");
    EXPECT_EQ(ktw::ConfigDir(), cfg.Path() + "/xdg/k490");
    char buf[260];
    EXPECT_GT(GetWindowsDirectory(buf, sizeof buf), 0u);
}

} // namespace
