// DDEML client: instances, string and data handles, conversations with the one server,
// and the execute transaction with its time-out.
#include "platform/setupsys/ddeml.h"

#include "platform/setupsys/progman.h"
#include "platform/ui/core/window.h"

#include <cstring>
#include <map>
#include <set>
#include <strings.h>

namespace {

// Acts as the client half of DDE within one process: handles are plain numbers that key the maps
// below, and an execute ends in a direct call of ktw::ProgmanExecute. DdeInitialize gives out an
// instance id, DdeConnect checks two string handles and ties a new conversation to that instance,
// and DdeClientTransaction gets back from the conversation to the instance. Errors are kept per
// instance until DdeGetLastError fetches them.
struct Instance {
    PFNCALLBACK callback = nullptr;
    UINT lastError = DMLERR_NO_ERROR;
};

std::map<DWORD, Instance> g_instances;
DWORD g_nextInstance = 1;
// Strings and data are not tied to an instance and outlive DdeUninitialize; they go by their own
// free calls or, for data, by an execute that takes the handle.
std::map<std::uintptr_t, std::string> g_strings;
std::map<std::uintptr_t, std::string> g_data;
std::map<std::uintptr_t, DWORD> g_convs; // conversation -> instance
// One counter serves strings, data and conversations (0x90000, 0x90004 and so on), so a handle of
// one kind is not found in the map of another.
std::uintptr_t g_nextHandle = 0x90000;
const char* kWaitClass = "KtwDdeWait";

std::uintptr_t NewHandle()
{
    std::uintptr_t h = g_nextHandle;
    g_nextHandle += 4;
    return h;
}

template <typename H> std::uintptr_t Key(H h) { return reinterpret_cast<std::uintptr_t>(h); }

void SetError(DWORD inst, UINT error)
{
    // An unknown instance is ignored, so callers can report an error without checking the id
    // first.
    auto it = g_instances.find(inst);
    if (it != g_instances.end()) {
        it->second.lastError = error;
    }
}

bool IsProgman(HSZ hsz)
{
    // A null or freed handle is not in the map and so counts as no match.
    auto it = g_strings.find(Key(hsz));
    return it != g_strings.end() && strcasecmp(it->second.c_str(), "Progman") == 0;
}

LRESULT WaitProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TIMER) {
        // Only being non-null matters: the wait loop's condition looks for this property.
        SetProp(hwnd, "expired", reinterpret_cast<HANDLE>(1));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Waits for the time-out with the message loop running, as a synchronous transaction
// whose server does not answer.
void WaitForTimeout(DWORD timeout)
{
    WNDCLASS wc {};
    // The class stays registered after the first wait, so later waits find it and skip this.
    if (!GetClassInfo(nullptr, kWaitClass, &wc)) {
        wc.lpfnWndProc = WaitProc;
        wc.lpszClassName = kWaitClass;
        RegisterClass(&wc);
    }
    HWND w = CreateWindow(kWaitClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!w) {
        return;
    }
    SetTimer(w, 1, timeout, nullptr);
    // The window is tested too because messages run during the wait and may destroy it; its
    // property could then no longer appear.
    ktw::RunModalLoop(nullptr, nullptr, [w] { return !IsWindow(w) || GetProp(w, "expired") != nullptr; });
    KillTimer(w, 1);
    DestroyWindow(w);
}

} // namespace

UINT DdeInitialize(DWORD* inst, PFNCALLBACK callback, DWORD, DWORD)
{
    if (!inst || !callback) {
        return DMLERR_INVALIDPARAMETER;
    }
    if (*inst != 0) {
        return DMLERR_DLL_USAGE; // re-initialising an instance is not offered
    }
    *inst = g_nextInstance++;
    g_instances[*inst] = Instance { callback, DMLERR_NO_ERROR };
    return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD inst)
{
    // Conversations end with their instance, so a later transaction on one fails at the lookup.
    // erase hands back the next iterator, which keeps the walk valid.
    for (auto it = g_convs.begin(); it != g_convs.end();) {
        it = it->second == inst ? g_convs.erase(it) : std::next(it);
    }
    return g_instances.erase(inst) ? TRUE : FALSE;
}

HSZ DdeCreateStringHandle(DWORD inst, LPCSTR text, int)
{
    if (!g_instances.count(inst) || !text) {
        SetError(inst, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    std::uintptr_t h = NewHandle();
    g_strings[h] = text;
    return reinterpret_cast<HSZ>(h);
}

BOOL DdeFreeStringHandle(DWORD, HSZ hsz) { return g_strings.erase(Key(hsz)) ? TRUE : FALSE; }

HCONV DdeConnect(DWORD inst, HSZ service, HSZ topic, const CONVCONTEXT*)
{
    if (!g_instances.count(inst)) {
        return nullptr;
    }
    if (!IsProgman(service) || !IsProgman(topic) || ktw::detail::ProgmanRefusesConnection()) {
        SetError(inst, DMLERR_NO_CONV_ESTABLISHED);
        return nullptr;
    }
    std::uintptr_t h = NewHandle();
    g_convs[h] = inst;
    return reinterpret_cast<HCONV>(h);
}

BOOL DdeDisconnect(HCONV conv) { return g_convs.erase(Key(conv)) ? TRUE : FALSE; }

HDDEDATA DdeCreateDataHandle(DWORD inst, const void* data, DWORD cb, DWORD offset, HSZ, UINT, UINT)
{
    if (!g_instances.count(inst)) {
        return nullptr;
    }
    std::uintptr_t h = NewHandle();
    std::string bytes;
    // With cb 10 and offset 4, six bytes are copied. The test keeps the subtraction from wrapping;
    // otherwise the handle is still made, with empty contents.
    if (data && cb > offset) {
        bytes.assign(static_cast<const char*>(data) + offset, cb - offset);
    }
    g_data[h] = std::move(bytes);
    return reinterpret_cast<HDDEDATA>(h);
}

BOOL DdeFreeDataHandle(HDDEDATA data) { return g_data.erase(Key(data)) ? TRUE : FALSE; }

HDDEDATA DdeClientTransaction(const void* data, DWORD cb, HCONV conv, HSZ, UINT, UINT type, DWORD timeout,
                              DWORD* result)
{
    if (result) {
        *result = 0;
    }
    auto c = g_convs.find(Key(conv));
    // No error can be recorded here, since the instance is known only through the conversation.
    if (c == g_convs.end()) {
        return nullptr;
    }
    DWORD inst = c->second;
    if (type != XTYP_EXECUTE) {
        SetError(inst, DMLERR_NOTPROCESSED);
        return nullptr;
    }
    std::string bytes;
    if (cb == static_cast<DWORD>(-1)) {
        auto d = g_data.find(Key(data));
        if (d == g_data.end()) {
            SetError(inst, DMLERR_INVALIDPARAMETER);
            return nullptr;
        }
        bytes = d->second;
        // The handle is used up even if the transaction then times out or is refused, so the
        // caller must not free it afterwards.
        g_data.erase(d); // the transaction owns the handle
    } else if (data) {
        bytes.assign(static_cast<const char*>(data), cb);
    }
    // Bytes "ab", zero, "cd" become "ab". Data without a zero is kept whole, because c_str() adds
    // one at the end.
    bytes = bytes.substr(0, std::strlen(bytes.c_str())); // up to the terminating zero
    // Asked before the execute, so a server that does not answer runs no command.
    if (!ktw::detail::ProgmanAnswers()) {
        WaitForTimeout(timeout);
        SetError(inst, DMLERR_EXECACKTIMEOUT);
        return nullptr;
    }
    if (!ktw::ProgmanExecute(bytes)) {
        SetError(inst, DMLERR_NOTPROCESSED);
        return nullptr;
    }
    if (result) {
        *result = DDE_FACK;
    }
    // A success mark, not an entry in g_data: DdeFreeDataHandle answers FALSE for it.
    return reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(TRUE));
}

UINT DdeGetLastError(DWORD inst)
{
    auto it = g_instances.find(inst);
    if (it == g_instances.end()) {
        return DMLERR_DLL_USAGE;
    }
    UINT e = it->second.lastError;
    // Reading clears the error, so a second call answers DMLERR_NO_ERROR.
    it->second.lastError = DMLERR_NO_ERROR;
    return e;
}
