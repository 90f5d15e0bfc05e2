// The installer's tests: every folder it may write to (the configuration folder with
// drive C:, the Windows and system folders, the desktop-menu folders) and the
// distribution disks on drive D: lie in a temporary folder; the window system is driven
// by the test driver.
#pragma once
#include "setup/filetable.h"
#include "setup/setup.h"

#include "platform/setupsys/progman.h"
#include "platform/ui/core/testdriver.h"
#include "tests/platform/win/tempdir.h"
#include "tests/run_command.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace setuptest {

namespace fs = std::filesystem;

// What the disks hold for a table name (the package is x.pkg).
inline std::string Contents(const std::string& name)
{
    std::string s = "contents of " + name + "\r\n";
    for (int i = 0; i < 50; ++i) {
        s += name + " line " + std::to_string(i) + "\r\n";
    }
    return s;
}

inline std::string WindowText(HWND hwnd)
{
    char buf[512] = {};
    GetWindowText(hwnd, buf, sizeof buf);
    return buf;
}

inline std::string DiskName(const SetupFileEntry& e) { return std::string(e.name) == "*.pkg" ? "x.pkg" : e.name; }

class SetupTest : public ::testing::Test {
protected:
    SetupTest()
        : driver([](const std::string& m) { ADD_FAILURE() << m; })
    {
        tmp.Save("HOME", tmp.File("home"));
        tmp.Save("XDG_DATA_HOME", tmp.File("data"));
        tmp.Save("XDG_CONFIG_HOME", tmp.File("config"));
        tmp.Save("VornK490", nullptr);
        tmp.Save("VORNK490", nullptr);
        fs::create_directories(tmp.File("c"));
        fs::create_directories(tmp.File("d/disk1"));
        fs::create_directories(tmp.File("d/disk2"));
        ktw::SetDriveFolder('C', tmp.File("c"));
        ktw::SetDriveFolder('D', tmp.File("d"));
        ktw::SetProgramFolder(tmp.File("d/disk1"));
        oldCwd = fs::current_path();
        fs::current_path(tmp.File("d"));
        ktw::ResetProgman();
        ktw::ResetMessageBeeps();
        ktw::SetWindowsVersion(0x0A03);
    }
    ~SetupTest() override
    {
        fs::current_path(oldCwd);
        ktw::ClearDriveFolders();
        ktw::SetProgramFolder("");
        ktw::ResetProgman();
        ktw::SetWindowsVersion(0x0A03);
    }

    // Every file of the table on its disk, as it is.
    void MakeDisks()
    {
        for (const SetupFileEntry& e : SetupFileTable) {
            tmp.Write(std::string("d/disk") + std::to_string(e.disk) + "/" + DiskName(e), Contents(DiskName(e)));
        }
    }
    // A disk file replaced by its form compressed with mscompress, named with "_" last.
    std::string CompressOnDisk(const std::string& name)
    {
        std::string plain = tmp.File("d/disk1/" + name);
        fs::remove(plain + "_");
        ktwtest::RunCommand("mscompress '" + plain + "'");
        std::string packed = plain.substr(0, plain.size() - 1) + "_";
        fs::rename(plain + "_", packed);
        fs::remove(plain);
        return packed;
    }

    // The state a started setup has, for tests that open one of its dialogs directly.
    void Prepare()
    {
        g_setup = SetupState {};
        g_setup.instance = ktw::ProgramInstance();
        ktw::LoadResourceText(g_setup.instance, kSetupResources);
        InitSetupPaths();
        RegisterSetupClasses();
    }

    std::string Install(const std::string& name) const { return tmp.Read("c/k490/" + name); }
    std::string Transcript() const { return driver.TranscriptText(); }

    ktwtest::TempConfig tmp;
    ktw::TestDriver driver;
    fs::path oldCwd;
};

} // namespace setuptest
