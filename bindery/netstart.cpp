// Network start-up and shut-down.
#include "bindery/netstart.h"

#include "msglib/mlapi.h"
#include "msglib/ipxdrv.h"

// Brings up the network in layers, first the IPX driver and Message Library, then netware.drv,
// then the bindery library, and stops at the first layer that fails while keeping those below it.
// The flags gather on the way, so a full start gives 0x1 + 0x2 + 0x8 = 0xB. Handles and entry
// points are kept in g_network, which the bindery functions read and the shut-down clears.
NETWORK_STATE g_network;

namespace {

// The driver's answer when SPX is not installed; the Message Library then gets no transport.
constexpr u32 kSpxNotInstalled = 264;

// Gives a typed function pointer the form GetProcAddress answers, so one table can fill and clear
// pointers of different signatures.
template <typename F>
FARPROC* Slot(F& pointer)
{
    return reinterpret_cast<FARPROC*>(&pointer);
}

// The bindery entry points, in the order they are looked up.
struct EntryPoint {
    const char* name;
    FARPROC* slot;
};
const EntryPoint kEntryPoints[] = {
    {"ScanBinderyObject", Slot(g_network.ScanBinderyObject)},
    {"AddBinderyObjectToSet", Slot(g_network.AddBinderyObjectToSet)},
    {"IsBinderyObjectInSet", Slot(g_network.IsBinderyObjectInSet)},
    {"DeleteProperty", Slot(g_network.DeleteProperty)},
    {"GetConnectionNumber", Slot(g_network.GetConnectionNumber)},
    {"SetPreferredConnectionID", Slot(g_network.SetPreferredConnectionID)},
    {"AttachToFileServer", Slot(g_network.AttachToFileServer)},
    {"GetConnectionInformation", Slot(g_network.GetConnectionInformation)},
    {"LoginToFileServer", Slot(g_network.LoginToFileServer)},
    {"GetConnectionID", Slot(g_network.GetConnectionID)},
    {"CreateBinderyObject", Slot(g_network.CreateBinderyObject)},
    {"DeleteBinderyObjectFromSet", Slot(g_network.DeleteBinderyObjectFromSet)},
    {"CreateProperty", Slot(g_network.CreateProperty)},
    {"WritePropertyValue", Slot(g_network.WritePropertyValue)},
    {"ReadPropertyValue", Slot(g_network.ReadPropertyValue)},
};

void ForgetEntryPoints()
{
    for (const EntryPoint& e : kEntryPoints)
        *e.slot = nullptr;
}

} // namespace

DWORD InitNetworkAndBindery()
{
    // Set before the first step, so the shut-down also runs after a start that failed early.
    g_network.started = true;
    u32 driver = IpxDriverInit(4, 3, 0, 10, 5, 80);
    // Only the answer for missing SPX changes the argument; any other driver result leads to the
    // same start of the Message Library.
    if (MLInit(driver == kSpxNotInstalled ? 0 : 4) != 0)
        return 0;
    DWORD flags = NETSTART_MSGLIB;

    HINSTANCE drv = LoadLibrary("netware.drv");
    if (IsLoadError(drv))
        return flags;
    g_network.netwareDrv = drv;
    flags |= NETSTART_NETWARE_DRV;

    HINSTANCE api = LoadLibrary("NWNETAPI.DLL");
    if (IsLoadError(api))
        return flags;
    // A library without every entry point is not used: the bindery editor calls them all.
    bool complete = true;
    // The loop goes on after a missing name, so every slot is written: with its address, or with
    // null.
    for (const EntryPoint& e : kEntryPoints) {
        *e.slot = GetProcAddress(api, e.name);
        complete = complete && *e.slot;
    }
    if (!complete) {
        // Cleared before the library is freed, or the slots that were found would point into
        // unloaded code.
        ForgetEntryPoints();
        FreeLibrary(api);
        return flags;
    }
    // Stored only now, because a handle here tells the bindery functions that every entry point
    // can be called.
    g_network.nwNetApi = api;
    return flags | NETSTART_BINDERY;
}

void ShutdownNetworkAndBindery()
{
    if (!g_network.started)
        return;
    // Cleared first, which turns a second call into a plain return.
    g_network.started = false;
    // The Message Library runs over the driver, so it ends first, the reverse of the start.
    MLShutdown();
    IpxDriverShutdown();
    ForgetEntryPoints();
    if (g_network.nwNetApi) {
        FreeLibrary(g_network.nwNetApi);
        g_network.nwNetApi = nullptr;
    }
    if (g_network.netwareDrv) {
        FreeLibrary(g_network.netwareDrv);
        g_network.netwareDrv = nullptr;
    }
}
