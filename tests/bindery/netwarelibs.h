// The NetWare client's libraries put in a test's Windows system folder, where the console's
// file search finds them: none, the driver alone, both, or the driver with a bindery library
// that lacks an entry point or is no library at all.
#pragma once
#include <filesystem>
#include <string>

#include "tests/platform/win/tempdir.h"

namespace ktwtest {

enum class NetWareClient { None, DriverOnly, Full, PartialBindery, BrokenBindery };

// The system folder of the test: a folder of the temp configuration.
inline void InstallNetWareClient(TempConfig& temp, NetWareClient client)
{
    namespace fs = std::filesystem;
    const fs::path system = fs::path(temp.Path()) / "system";
    fs::remove_all(system);
    fs::create_directories(system);
    temp.Save("KTW_SYSTEM_DIR", system.string());
    const fs::path built = fs::path(KTW_BINARY_DIR) / "app";
    if (client == NetWareClient::None)
        return;
    fs::copy_file(built / "netware.drv", system / "NETWARE.DRV");
    if (client == NetWareClient::Full)
        fs::copy_file(built / "nwnetapi.dll", system / "NWNETAPI.DLL");
    if (client == NetWareClient::BrokenBindery)
        temp.Write("system/NWNETAPI.DLL", "not a library");
#ifdef KTW_PARTIAL_BINDERY_DIR
    if (client == NetWareClient::PartialBindery)
        fs::copy_file(fs::path(KTW_PARTIAL_BINDERY_DIR) / "nwnetapi.dll", system / "NWNETAPI.DLL");
#endif
}

} // namespace ktwtest
