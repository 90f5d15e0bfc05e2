// Shared set-up of the device list tests: the window system under the test driver, a parent
// window and list boxes shaped as the device list view's.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devicelist/byteorder.h"
#include "devicelist/devicetable.h"
#include "platform/ui/core/messages.h"
#include "platform/ui/core/testdriver.h"
#include "platform/ui/core/window.h"
#include "tests/support/classwindow.h"
#include "tests/support/listrows.h"

namespace dltest {

class WindowTest : public ::testing::Test {
protected:
    WindowTest() : driver([](const std::string& m) { ADD_FAILURE() << m; })
    {
        parent = ktwtest::CreateClassWindow({ .className = "DeviceListTestParent", .title = "parent",
                                              .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 640, .height = 400 });
    }
    HWND ListBox(int id, DWORD extra = LBS_SORT)
    {
        return CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_USETABSTOPS | LBS_EXTENDEDSEL | extra, 10, 10,
                            400, 200, parent, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr,
                            nullptr);
    }
    static std::vector<std::string> Rows(HWND lb) { return ktwtest::ListRows(lb); }
    ktw::TestDriver driver;
    HWND parent = nullptr;
};

inline SapEntry Entry(const char* name, std::uint16_t type, std::uint32_t net, std::uint16_t socket,
                      std::uint16_t hops, std::uint8_t nodeLast = 1)
{
    SapEntry e{};
    PutNetWord(e.serverType, type);
    std::strncpy(e.serverName, name, 47);
    PutNetLong(e.network, net);
    e.node[5] = nodeLast;
    PutNetWord(e.socket, socket);
    PutNetWord(e.hops, hops);
    return e;
}

// An IPX header whose length field claims length and whose destination network is net.
inline std::vector<std::uint8_t> Header(std::uint16_t length, std::uint32_t net = 1)
{
    std::vector<std::uint8_t> h(30, 0);
    PutNetWord(h.data() + 2, length);
    PutNetLong(h.data() + 6, net);
    h[27] = 9; // source node
    return h;
}

inline std::string Fixture(const char* name) { return std::string(KTW_FIXTURE_DIR) + "/" + name; }

} // namespace dltest
