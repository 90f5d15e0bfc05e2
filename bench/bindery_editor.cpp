// The bindery editor on a large file server: opened on a bindery of 5,000 users and 200
// groups with 1,000 members in K490_DIALIN, then Add of 500 selected users, against the same
// sequence of library calls made bare through the bound entry points (the scans, the
// membership tests, the set adds), in the same run and each on a fresh copy of the store.
// Target: the editor at most 1.5 times the bare calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bindery/binderydlg.h"
#include "bindery/netstart.h"
#include "tests/bindery/netwarelibs.h"
#include "tests/run_command.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUsers = 5000;   // SUPERVISOR and USER0001 ... USER4999
constexpr int kGroups = 200;   // the two partner groups and GROUP001 ... GROUP198
constexpr int kMembers = 1000; // USER0001 ... USER1000 in K490_DIALIN
constexpr int kAdded = 500;    // USER2001 ... USER2500

std::string UserName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "USER%04d", i);
    return name;
}

// The store seeded once; every run starts from a copy of it.
struct Rig {
    ktwtest::TempConfig temp;
    std::string seeded = temp.File("seeded.db");
    std::string db = temp.File("bindery.db");

    Rig()
    {
        std::ofstream seed(temp.File("seed.txt"));
        seed << "init\nserver add FS1\nuser add FS1 SUPERVISOR\n";
        for (int i = 1; i < kUsers; ++i)
            seed << "user add FS1 " << UserName(i) << "\n";
        seed << "group add FS1 K490_DIALIN\ngroup add FS1 K490_DIALOUT\n";
        for (int g = 1; g <= kGroups - 2; ++g)
            seed << "group add FS1 GROUP" << g << "\n";
        for (int i = 1; i <= kMembers; ++i)
            seed << "member add FS1 K490_DIALIN " << UserName(i) << "\n";
        seed << "station FS1 SUPERVISOR --preferred\n";
        seed.close();
        int status = 0;
        ktwtest::RunCommand(std::string(KTW_NWBINDERY) + " --db " + seeded + " seed " + temp.File("seed.txt"), &status);
        if (status != 0)
            std::fprintf(stderr, "bindery_editor: seeding the store failed\n");
        temp.Save("KTW_BINDERY_DB", db);
        ktwtest::InstallNetWareClient(temp, ktwtest::NetWareClient::Full);
        LoadBinderyResources();
    }
    // A fresh copy of the store and a fresh library over it.
    void Restart()
    {
        ShutdownNetworkAndBindery();
        std::filesystem::copy_file(seeded, db, std::filesystem::copy_options::overwrite_existing);
        if (InitNetworkAndBindery() != (NETSTART_MSGLIB | NETSTART_NETWARE_DRV | NETSTART_BINDERY))
            std::fprintf(stderr, "bindery_editor: the bindery library is not bound\n");
    }
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The editor: opened, 500 users selected (not timed: the user's clicks), Add.
double EditorRun(Rig& rig, int* members)
{
    rig.Restart();
    CBinderyDialog editor;
    const auto a = Clock::now();
    editor.Create(IDD_BINDERY);
    const auto opened = Clock::now();
    const HWND users = GetDlgItem(editor.m_hWnd, IDC_BINDERY_USERS);
    for (int i = 2001; i < 2001 + kAdded; ++i) {
        const std::string name = UserName(i);
        const LRESULT row = SendMessage(users, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(name.c_str()));
        SendMessage(users, LB_SETSEL, TRUE, row);
    }
    const auto b = Clock::now();
    SendMessage(editor.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BINDERY_ADD, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(editor.m_hWnd, IDC_BINDERY_ADD)));
    const auto c = Clock::now();
    *members = static_cast<int>(SendMessage(GetDlgItem(editor.m_hWnd, IDC_BINDERY_MEMBERS), LB_GETCOUNT, 0, 0));
    editor.DestroyWindow();
    return Seconds(opened - a) + Seconds(c - b);
}

// One scan from the start; answers the names.
int Scan(std::uint16_t type, const std::function<void(const char*)>& each)
{
    std::uint32_t id = 0xFFFFFFFF;
    char name[48];
    std::uint16_t found = 0;
    std::uint8_t props = 0, flag = 0, security = 0;
    int n = 0;
    while (g_network.ScanBinderyObject("*", type, &id, name, &found, &props, &flag, &security) == 0 && name[0]) {
        each(name);
        ++n;
    }
    return n;
}

int MemberScan()
{
    int members = 0;
    Scan(NW_OT_USER, [&](const char* user) {
        if (g_network.IsBinderyObjectInSet("K490_DIALIN", NW_OT_GROUP, "GROUP_MEMBERS", user, NW_OT_USER) == 0)
            ++members;
    });
    return members;
}

// The same library calls, bare.
double BareRun(Rig& rig, int* members)
{
    rig.Restart();
    const auto a = Clock::now();
    Scan(NW_OT_FILE_SERVER, [](const char*) {});
    Scan(NW_OT_GROUP, [](const char*) {});
    Scan(NW_OT_USER, [](const char*) {});
    MemberScan();
    for (int i = 2001; i < 2001 + kAdded; ++i) {
        const std::string user = UserName(i);
        g_network.AddBinderyObjectToSet("K490_DIALIN", NW_OT_GROUP, "GROUP_MEMBERS", user.c_str(), NW_OT_USER);
        g_network.AddBinderyObjectToSet(user.c_str(), NW_OT_USER, "GROUPS_I'M_IN", "K490_DIALIN", NW_OT_GROUP);
        g_network.AddBinderyObjectToSet(user.c_str(), NW_OT_USER, "SECURITY_EQUALS", "K490_DIALIN", NW_OT_GROUP);
    }
    *members = MemberScan();
    return Seconds(Clock::now() - a);
}

void BM_BinderyEditor(benchmark::State& state)
{
    static Rig rig;
    double editor = 1e9, bare = 1e9;
    int editorMembers = 0, bareMembers = 0;
    for (auto _ : state) {
        editor = std::min(editor, EditorRun(rig, &editorMembers));
        bare = std::min(bare, BareRun(rig, &bareMembers));
    }
    ShutdownNetworkAndBindery();
    if (editorMembers != kMembers + kAdded || bareMembers != kMembers + kAdded)
        state.SkipWithError("the runs did not add the 500 users");
    state.counters["editor_over_bare"] = editor / bare; // target <= 1.5
    state.counters["editor_ms"] = editor * 1000;
    state.counters["bare_ms"] = bare * 1000;
}

} // namespace

BENCHMARK(BM_BinderyEditor)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
