/*
 * Routes each library request to a handler chosen by request type and atom number. MLRequest
 * checks the request, repacks its fields into the argument structure of its kind and calls the
 * function in the matching table slot; the MLCall functions go to the same slots directly. Slots
 * are filled in three passes, first the not-supported answer, then the layers' handlers, then
 * outside registrations, so the later one wins. No slot is ever null, so callers need no test.
 * MLInit fills the tables and sets up the head task, and a nonzero idCounter in g_mlTasks marks
 * the library as started.
 */
#include <array>

#include "msglib/core/mlentry.h"
#include "msglib/core/mllayers.h"

namespace {

// Index of a get-style request type in the get tables.
int GetIndex(u8 type)
{
    // The results are row numbers of g_get and g_regGet, and kGetTypes in MLFillHandlerTables must
    // list the types in the same order. Callers have to test for -1 before indexing.
    switch (type) {
    case ML_REQ_GET: return 0;
    case ML_REQ_GET_ENTRY: return 1;
    case ML_REQ_GET_NEXT_ENTRY: return 2;
    case ML_REQ_GET_EXACT_ENTRY: return 3;
    default: return -1;
    }
}

template <typename H, H fn> constexpr std::array<H, ML_ATOM_COUNT> Filled()
{
    std::array<H, ML_ATOM_COUNT> t{};
    for (auto& s : t) {
        s = fn;
    }
    return t;
}

// The seven tables, answering MLNotSupported from the start.
constexpr ML_GET_HANDLER kNsGet = static_cast<ML_GET_HANDLER>(&MLNotSupported);
// MLNotSupported is overloaded on its argument type; the cast picks the overload that fits the
// table.
constexpr ML_SET_HANDLER kNsSet = static_cast<ML_SET_HANDLER>(&MLNotSupported);
constexpr ML_SET_ENTRY_HANDLER kNsSetEntry = static_cast<ML_SET_ENTRY_HANDLER>(&MLNotSupported);
constexpr ML_DELETE_ENTRY_HANDLER kNsDelete = static_cast<ML_DELETE_ENTRY_HANDLER>(&MLNotSupported);

std::array<std::array<ML_GET_HANDLER, ML_ATOM_COUNT>, 4> g_get = {
    Filled<ML_GET_HANDLER, kNsGet>(), Filled<ML_GET_HANDLER, kNsGet>(), Filled<ML_GET_HANDLER, kNsGet>(),
    Filled<ML_GET_HANDLER, kNsGet>()};
std::array<ML_SET_HANDLER, ML_ATOM_COUNT> g_set = Filled<ML_SET_HANDLER, kNsSet>();
std::array<ML_SET_ENTRY_HANDLER, ML_ATOM_COUNT> g_setEntry = Filled<ML_SET_ENTRY_HANDLER, kNsSetEntry>();
std::array<ML_DELETE_ENTRY_HANDLER, ML_ATOM_COUNT> g_delete = Filled<ML_DELETE_ENTRY_HANDLER, kNsDelete>();

// Handlers registered from outside the library; applied on every fill.
std::array<std::array<ML_GET_HANDLER, ML_ATOM_COUNT>, 4> g_regGet{};
// A null entry in the registration tables means that nothing is registered for that atom.
std::array<ML_SET_HANDLER, ML_ATOM_COUNT> g_regSet{};
std::array<ML_SET_ENTRY_HANDLER, ML_ATOM_COUNT> g_regSetEntry{};
std::array<ML_DELETE_ENTRY_HANDLER, ML_ATOM_COUNT> g_regDelete{};

// A null handler is ignored here and in the three functions below. That keeps slots callable and
// lets MLFillHandlerTables pass empty registrations without wiping out a layer's handler.
void PutGet(u8 type, u8 atom, ML_GET_HANDLER h)
{
    int i = GetIndex(type);
    if (i >= 0 && atom < ML_ATOM_COUNT && h) {
        g_get[i][atom] = h;
    }
}
void PutSet(u8 atom, ML_SET_HANDLER h)
{
    if (atom < ML_ATOM_COUNT && h) {
        g_set[atom] = h;
    }
}
void PutSetEntry(u8 atom, ML_SET_ENTRY_HANDLER h)
{
    if (atom < ML_ATOM_COUNT && h) {
        g_setEntry[atom] = h;
    }
}
void PutDelete(u8 atom, ML_DELETE_ENTRY_HANDLER h)
{
    if (atom < ML_ATOM_COUNT && h) {
        g_delete[atom] = h;
    }
}

MLGetArgs GetArgsOf(const ML_REQUEST& r)
{
    MLGetArgs a{};
    a.state = 0;
    a.task = nullptr;
    a.async = r.async;
    a.atom = r.atom;
    a.community = r.community;
    a.resultBuffer = r.resultBuffer;
    a.address = r.address;
    a.timeOut = r.timeOut;
    // The raw retry count of a request goes through MLRetries here, as it does for the set, delete
    // and probe requests.
    a.retries = MLRetries(r.retries);
    a.reserved = r.reserved;
    a.cancelCheck = r.cancelCheck;
    a.recordCallback = r.recordCallback;
    a.taskIdOut = r.taskIdOut;
    a.fileName = r.fileName;
    // The key is handed on for the entry types and secondBuffer for the next-entry type alone;
    // elsewhere they keep the empty value from the initialiser, whatever the request holds.
    if (r.requestType == ML_REQ_GET_ENTRY || r.requestType == ML_REQ_GET_EXACT_ENTRY) {
        a.key = r.key;
    } else if (r.requestType == ML_REQ_GET_NEXT_ENTRY) {
        a.key = r.key;
        a.secondBuffer = r.secondBuffer;
    }
    return a;
}

} // namespace

bool MLIsKnownResult(u32 code)
{
    // Zero is success. Error codes run from 0x8001 to 0x803B with three gaps, so 0x8033 is known
    // and 0x8034 is not.
    if (code == 0) {
        return true;
    }
    if (code < 0x8001 || code > 0x803B) {
        return false;
    }
    return code != 0x802D && code != 0x802E && code != 0x8034;
}

u32 MLNotSupported(const MLGetArgs&) { return ML_ERR_ILLEGAL_CALL; }
u32 MLNotSupported(const MLSetArgs&) { return ML_ERR_ILLEGAL_CALL; }
u32 MLNotSupported(const MLSetEntryArgs&) { return ML_ERR_ILLEGAL_CALL; }
u32 MLNotSupported(const MLDeleteEntryArgs&) { return ML_ERR_ILLEGAL_CALL; }
u32 MLNoOpHook(void*) { return 0; }

void MLFillHandlerTables()
{
    // Resetting every slot first removes what an earlier fill installed, so a repeated MLInit
    // starts from the same state.
    for (auto& t : g_get) {
        t.fill(kNsGet);
    }
    g_set.fill(kNsSet);
    g_setEntry.fill(kNsSetEntry);
    g_delete.fill(kNsDelete);

    const MLHandlerInstaller install{PutGet, PutSet, PutSetEntry, PutDelete};
    for (u16 i = 0; i < g_mlLayers.installerCount; ++i) {
        g_mlLayers.installers[i](install);
    }

    static const u8 kGetTypes[4] = {ML_REQ_GET, ML_REQ_GET_ENTRY, ML_REQ_GET_NEXT_ENTRY, ML_REQ_GET_EXACT_ENTRY};
    // The counter is a u8, so ML_ATOM_COUNT must stay below 256 or this loop would not end.
    for (u8 atom = 0; atom < ML_ATOM_COUNT; ++atom) {
        for (int i = 0; i < 4; ++i) {
            PutGet(kGetTypes[i], atom, g_regGet[i][atom]);
        }
        PutSet(atom, g_regSet[atom]);
        PutSetEntry(atom, g_regSetEntry[atom]);
        PutDelete(atom, g_regDelete[atom]);
    }
}

namespace {
// Keeps a registration and installs it (or MLNotSupported when it is removed).
template <typename H> u32 Register(H& kept, H& slot, H handler, H none)
{
    // kept outlives the next table fill, slot takes effect at once. Removing a registration with a
    // null handler puts the not-supported answer in the slot, even where a layer had its own
    // handler; that one returns with the next MLFillHandlerTables.
    kept = handler;
    slot = handler ? handler : none;
    return 0;
}
} // namespace

// The overloads differ in handler type, and each accepts only the request types its table serves.
// Registration works before MLInit too, since the fill there applies it again.
u32 MLRegisterHandler(u8 requestType, u8 atom, ML_GET_HANDLER handler)
{
    int i = GetIndex(requestType);
    if (i < 0 || atom >= ML_ATOM_COUNT) {
        return ML_ERR_ILLEGAL_CALL;
    }
    return Register(g_regGet[i][atom], g_get[i][atom], handler, kNsGet);
}

u32 MLRegisterHandler(u8 requestType, u8 atom, ML_SET_HANDLER handler)
{
    if (requestType != ML_REQ_SET || atom >= ML_ATOM_COUNT) {
        return ML_ERR_ILLEGAL_CALL;
    }
    return Register(g_regSet[atom], g_set[atom], handler, kNsSet);
}

u32 MLRegisterHandler(u8 requestType, u8 atom, ML_SET_ENTRY_HANDLER handler)
{
    if (requestType != ML_REQ_SET_ENTRY || atom >= ML_ATOM_COUNT) {
        return ML_ERR_ILLEGAL_CALL;
    }
    return Register(g_regSetEntry[atom], g_setEntry[atom], handler, kNsSetEntry);
}

u32 MLRegisterHandler(u8 requestType, u8 atom, ML_DELETE_ENTRY_HANDLER handler)
{
    if (requestType != ML_REQ_DELETE_ENTRY || atom >= ML_ATOM_COUNT) {
        return ML_ERR_ILLEGAL_CALL;
    }
    return Register(g_regDelete[atom], g_delete[atom], handler, kNsDelete);
}

// An unknown type or atom yields the not-supported handler rather than null, so the result can be
// called without a test.
ML_GET_HANDLER MLGetHandler(u8 requestType, u8 atom)
{
    int i = GetIndex(requestType);
    return i < 0 || atom >= ML_ATOM_COUNT ? kNsGet : g_get[i][atom];
}
ML_SET_HANDLER MLSetHandler(u8 atom) { return atom >= ML_ATOM_COUNT ? kNsSet : g_set[atom]; }
ML_SET_ENTRY_HANDLER MLSetEntryHandler(u8 atom) { return atom >= ML_ATOM_COUNT ? kNsSetEntry : g_setEntry[atom]; }
ML_DELETE_ENTRY_HANDLER MLDeleteEntryHandler(u8 atom) { return atom >= ML_ATOM_COUNT ? kNsDelete : g_delete[atom]; }

bool MLIsInitialised() { return g_mlTasks.idCounter != 0; }

// The order matters: old tasks are ended before the task list is reset, since clearing its
// pointers first would lose them. idCounter becomes nonzero before the head task is allocated and
// goes back to 0 if that fails.
u32 MLInit(u16 protocol)
{
    MLFillHandlerTables();
    MLNoOpHook(nullptr);

    // A second start without shut-down ends what the first one left.
    MLEndAllTasks();

    g_mlTasks.protocol = protocol;
    g_mlTasks.count = 0;
    g_mlTasks.cursor = nullptr;
    g_mlTasks.headTask = nullptr;
    g_mlTasks.idCounter = 1;

    ML_TASK* head = MLAllocTask(0);
    if (!head) {
        g_mlTasks.idCounter = 0; // refuse requests rather than run without a head task
        return ML_ERR_NO_MEMORY;
    }
    head->step = MLIdleStep;
    head->state = 0;
    MLLinkTask(head);

    // Selector 0 is refused without asking the transport. On this error the head task stays linked
    // and idCounter stays set, so MLIsInitialised answers true although MLInit reported a failure.
    if (protocol == 0 || g_mlLayers.protocolStatus(protocol) != 0) {
        return ML_ERR_PROTOCOL;
    }
    return 0;
}

// The handler tables and registrations are left alone; clearing idCounter is what makes MLRequest
// turn away later get, set and delete requests.
u32 MLShutdown()
{
    MLEndAllTasks();
    g_mlTasks.idCounter = 0;
    return 0;
}

u32 MLProbeDevice(const void* community, ML_ADDRESS* address, ML_BUFFER* request, ML_BUFFER* reply, u16 retries)
{
    return g_mlLayers.nativeExchange(community, address, request, reply, MLRetries(retries));
}

u32 MLPoll(u16 steps) { return MLRunSteps(steps); }

// These shortcuts go straight to the slot. The started check and the 16-bit mask on the result
// belong to MLRequest and do not apply here.
u32 MLCallGet(const MLGetArgs& a) { return MLGetHandler(ML_REQ_GET, a.atom)(a); }
u32 MLCallSet(const MLSetArgs& a) { return MLSetHandler(a.atom)(a); }
u32 MLCallGetEntry(const MLGetArgs& a) { return MLGetHandler(ML_REQ_GET_ENTRY, a.atom)(a); }
u32 MLCallGetNextEntry(const MLGetArgs& a) { return MLGetHandler(ML_REQ_GET_NEXT_ENTRY, a.atom)(a); }
u32 MLCallSetEntry(const MLSetEntryArgs& a) { return MLSetEntryHandler(a.atom)(a); }
u32 MLCallDeleteEntry(const MLDeleteEntryArgs& a) { return MLDeleteEntryHandler(a.atom)(a); }
u32 MLCallGetEntry2(const MLGetArgs& a) { return MLGetHandler(ML_REQ_GET_EXACT_ENTRY, a.atom)(a); }

u32 MLRequest(ML_REQUEST* request)
{
    if (!request) {
        return ML_ERR_ILLEGAL_CALL;
    }
    const ML_REQUEST& r = *request;
    // Types from ML_REQ_GET upwards address an atom and need a started library. The atom is tested
    // first, so a bad one gives ML_ERR_ILLEGAL_CALL even before MLInit.
    if (r.requestType >= ML_REQ_GET) {
        if (r.atom >= ML_ATOM_COUNT) {
            return ML_ERR_ILLEGAL_CALL;
        }
        if (!MLIsInitialised()) {
            return ML_ERR_NOT_INITIALISED;
        }
    }
    u32 result = ML_ERR_ILLEGAL_CALL;
    switch (r.requestType) {
    case ML_REQ_INIT: result = MLInit(r.protocolSelector); break;
    case ML_REQ_SHUTDOWN: result = MLShutdown(); break;
    case ML_REQ_CANCEL: result = MLCancelTask(r.taskId); break;
    case ML_REQ_PROBE:
        // A probe carries its outgoing data in resultBuffer and receives the reply in
        // secondBuffer.
        result = MLProbeDevice(r.community, r.address, static_cast<ML_BUFFER*>(r.resultBuffer),
                               static_cast<ML_BUFFER*>(r.secondBuffer), r.retries);
        break;
    case ML_REQ_POLL: result = MLPoll(r.stepCount); break;
    // These types are accepted and do nothing, with the same success answer as ML_REQ_NOOP.
    case 5:
    case 6:
    case 7:
    case ML_REQ_NOOP: result = 0; break;
    case ML_REQ_GET:
    case ML_REQ_GET_ENTRY:
    case ML_REQ_GET_NEXT_ENTRY:
    case ML_REQ_GET_EXACT_ENTRY: result = MLGetHandler(r.requestType, r.atom)(GetArgsOf(r)); break;
    case ML_REQ_SET: {
        // The argument structures are filled by position, so this list must follow the member
        // order of MLSetArgs; the same holds for the two cases below.
        MLSetArgs a{r.atom, r.community, r.resultBuffer, r.secondBuffer, r.address, r.timeOut,
                    MLRetries(r.retries), r.cancelCheck, r.recordCallback, r.fileName};
        result = MLSetHandler(r.atom)(a);
        break;
    }
    case ML_REQ_SET_ENTRY: {
        MLSetEntryArgs a{r.atom, r.community, r.resultBuffer, r.secondBuffer, r.key, r.address, r.timeOut,
                         MLRetries(r.retries), r.cancelCheck};
        result = MLSetEntryHandler(r.atom)(a);
        break;
    }
    case ML_REQ_DELETE_ENTRY: {
        MLDeleteEntryArgs a{r.atom, r.community, r.key, r.address, r.timeOut, MLRetries(r.retries), r.cancelCheck};
        result = MLDeleteEntryHandler(r.atom)(a);
        break;
    }
    default: result = ML_ERR_ILLEGAL_CALL; break;
    }
    // Callers get the low 16 bits only; a code such as 0x8035 passes unchanged.
    return result & 0xFFFFu;
}
