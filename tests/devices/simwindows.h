// Shared set-up of the device windows' tests: simulated routers on a segment of their own,
// the IPX driver and the Message Library against them, an MDI main window for the device
// windows, the console's resources, and helpers that read the routers' documents.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shared/networkflags.h"
#include "app/shared/resources.h"
#include "controls/resources.h"
#include "devices/config/qd/resources.h"
#include "devices/config/qd2/resources.h"
#include "devices/core/resources.h"
#include "msglib/ipxdrv.h"
#include "msglib/mlapi.h"
#include "platform/ui/core/testdriver.h"
#include "platform/ui/framework/framework.h"
#include "platform/win/ticks.h"
#include "tests/sim/simproc.h"

namespace devtest {

// The application of the tests: its network runs (Set Configuration is enabled).
class TestApp : public CWinApp, public CNetworkFlags {
public:
    TestApp() : CWinApp("K490 Management Facility") {}
    DWORD NetworkFlags() const override { return flags; }
    DWORD flags = 1;
};

// A document's sections: header -> key -> value (the first of a key).
using Sections = std::map<std::string, std::map<std::string, std::string>>;

inline Sections ParseSections(const std::string& text)
{
    Sections out;
    std::string section;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = text.find_first_not_of("\r\n", end);
        if (at == std::string::npos)
            at = text.size();
        if (line.empty())
            continue;
        if (line[0] == '[') {
            section = line;
            out[section];
            continue;
        }
        std::size_t eq = line.find('=');
        std::string key = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
        out[section].emplace(key, value);
    }
    return out;
}

// The text of a JSON string whose opening quote is at text[at].
inline std::string JsonString(const std::string& text, std::size_t at)
{
    std::string out;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"')
            return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        char e = text[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            unsigned v = static_cast<unsigned>(std::stoul(text.substr(i + 1, 4), nullptr, 16));
            out += static_cast<char>(v < 256 ? v : '?');
            i += 4;
            break;
        }
        default: out += e; break;
        }
    }
    return out;
}

// Routers of one suite and the network of every test of it.
class SimWindows : public ::testing::Test {
protected:
    static void StartSim(std::vector<std::string> routers)
    {
        ktw::sim::SimOptions o;
        o.routers = std::move(routers);
        sim = new ktw::sim::SimProcess(o);
    }
    static void StopSim()
    {
        delete sim;
        sim = nullptr;
    }
    SimWindows() : driver([](const std::string& m) { ADD_FAILURE() << m; })
    {
        ktw::ClearTestClock(); // the exchanges run in real time against the routers
        EXPECT_TRUE(LoadConsoleResources());
        EXPECT_TRUE(LoadSharedWindowResources());
        EXPECT_TRUE(LoadDeviceCoreResources());
        EXPECT_TRUE(LoadQDConfigResources());
        EXPECT_TRUE(LoadQD2ConfigResources());
        if (sim) {
            ::setenv("KTW_IPX_SEGMENT_PORT", std::to_string(sim->SegmentPort()).c_str(), 1);
            EXPECT_EQ(IpxDriverInit(4, 3, 0, 10, 5, 80), 0u);
            EXPECT_EQ(MLInit(4), 0u);
        }
        main = new CMDIFrameWnd;
        EXPECT_TRUE(main->LoadFrame(2, WS_OVERLAPPEDWINDOW));
        main->ShowWindow(SW_SHOW);
        app.m_pMainWnd = main;
    }
    ~SimWindows() override
    {
        if (main && ::IsWindow(main->m_hWnd))
            main->DestroyWindow();
        if (sim) {
            MLShutdown();
            IpxDriverShutdown();
        }
        ::unsetenv("KTW_IPX_SEGMENT_PORT");
    }
    static ML_ADDRESS Address(const std::string& name)
    {
        for (const auto& r : sim->StartRouters()) {
            if (r.name != name)
                continue;
            ML_ADDRESS a{4, {}, {}, r.socket, nullptr, 0, r.serverType};
            std::memcpy(a.network, r.network.data(), 4);
            std::memcpy(a.node, r.node.data(), 6);
            return a;
        }
        ADD_FAILURE() << name;
        return {};
    }
    template <class T> std::unique_ptr<T> Make(const std::string& name, std::uint16_t kind = 1)
    {
        ML_ADDRESS a = Address(name);
        return std::make_unique<T>(nullptr, name.c_str(), &a, kind);
    }
    // A router's document as its file service holds it.
    static std::string RouterText(const std::string& router, const std::string& object = "CONFIG")
    {
        std::string json = sim->Command("files " + router + " " + object);
        std::size_t key = json.find("\"text\": ");
        return key == std::string::npos ? std::string() : JsonString(json, key + 8);
    }
    static Sections RouterSections(const std::string& router, const std::string& object = "CONFIG")
    {
        return ParseSections(RouterText(router, object));
    }
    // What an SNMP set of the record wrote: the identifiers and values of its bindings.
    static std::vector<std::string> SnmpSets(const std::string& router)
    {
        std::vector<std::string> out;
        for (const auto& e : sim->Record(router, "snmp"))
            if (e.direction == "rx" && e.field("pdu") == "set")
                out.push_back(e.field("oids") + "=" + e.field("vals"));
        return out;
    }

    static inline ktw::sim::SimProcess* sim = nullptr;
    ktw::TestDriver driver;
    TestApp app;
    CMDIFrameWnd* main = nullptr;
};

} // namespace devtest
