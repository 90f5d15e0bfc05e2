// Trap reception: eight listens on the trap socket, the queue between the event service
// routine and the window procedure, and the activity trap turned into a list line.
#include "logger/logger.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <vector>

#include "msglib/mlconstants.h"
#include "platform/win/cp1252.h"

namespace {

// The ECB keeps a pointer to the buffer beside it, so these objects must stay where they are while
// a listen is outstanding. 576 bytes is also the longest packet QueueTrapEcb accepts.
struct Listen {
    ECB ecb{};
    BYTE buffer[576] = {};
};
Listen g_listens[kListenCount];
// Once this is false, QueueTrapEcb neither queues a completed ECB nor posts it again.
bool g_listening = false;

// length covers the whole packet, the 30-byte IPX header included.
struct QueuedPacket {
    WORD length = 0;
    BYTE bytes[576];
};
std::deque<QueuedPacket> g_queue;

void PostListen(ECB* ecb) { IPXListenForPacket(g_logger.ipxTask, ecb); }

// [Logged Devices], read again only when the INI file changes; the file is looked at no more
// than every 100 ms (this program's own rewrite of the section forgets the cache at once).
struct NameCache {
    // iniPath is the name handed to the profile calls, path the host file that stat looks at. A
    // different iniPath or an empty path discards the whole cache.
    std::string iniPath;
    std::string path;
    timespec mtime{};
    off_t size = -1;
    bool valid = false;  // the file existed when last read
    bool loaded = false; // looked at since the cache was made
    DWORD checked = 0;
    std::map<std::string, std::string> names; // upper-case node key -> name
};
NameCache g_names;
constexpr DWORD kNameCheckMs = 100;

void LoadLoggedNames()
{
    if (g_names.iniPath != g_logger.iniPath || g_names.path.empty()) {
        g_names = NameCache{};
        g_names.iniPath = g_logger.iniPath;
        g_names.path = ktw::ProfileHostPath(g_logger.iniPath);
    } else if (g_names.loaded && GetTickCount() - g_names.checked < kNameCheckMs) {
        // Within 100 ms of the last look the names stand, even if the file has just changed. The
        // unsigned difference survives the wrap of GetTickCount: 20 - 4294967286 gives 30.
        return;
    }
    g_names.checked = GetTickCount();
    // Taken before loaded is set, so the first look cannot leave through the unchanged-file return
    // below.
    const bool first = !g_names.loaded;
    g_names.loaded = true;
    const std::string& host = g_names.path;
    struct stat st {};
    bool exists = ::stat(host.c_str(), &st) == 0;
    // Equal size and modification time, down to the nanosecond, count as unchanged. A file that
    // was missing last time is read at the next look that finds it.
    if (!first && g_names.valid && exists && st.st_size == g_names.size &&
        st.st_mtim.tv_sec == g_names.mtime.tv_sec && st.st_mtim.tv_nsec == g_names.mtime.tv_nsec) {
        return;
    }
    // Cleared before the existence test returns, so a deleted file leaves no old names behind.
    g_names.names.clear();
    g_names.valid = exists;
    g_names.size = exists ? st.st_size : -1;
    g_names.mtime = exists ? st.st_mtim : timespec{};
    if (!exists) {
        return;
    }
    std::vector<char> keys(32768);
    // A null key name asks for all key names of the section, each ended by a NUL; the loop steps
    // over one with its length plus 1.
    DWORD n = GetPrivateProfileString(kLoggedSection, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()),
                                      g_logger.iniPath);
    for (const char* k = keys.data(); k < keys.data() + n && *k; k += std::strlen(k) + 1) {
        char value[47] = {};
        GetPrivateProfileString(kLoggedSection, k, "", value, sizeof value, g_logger.iniPath);
        std::string key = k;
        for (char& c : key) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // emplace keeps the first entry when two keys differ only in case.
        g_names.names.emplace(key, value);
    }
}

} // namespace

// This empties path as well, so the next lookup reads the file even within the 100 ms.
void ForgetLoggedNames() { g_names = NameCache{}; }

namespace {

bool IsIntegerFamily(u8 type)
{
    return type == SNMP_INTEGER || type == SNMP_COUNTER || type == SNMP_GAUGE || type == SNMP_TIMETICKS;
}

// A binding of any other type counts as 0, which later shows as priority UNK or as the epoch time.
u32 BindingNumber(const SNMP_VARBIND* vb) { return IsIntegerFamily(vb->valueType) ? SnmpVarBindInteger(vb) : 0; }

} // namespace

bool PostTrapListens()
{
    for (Listen& l : g_listens) {
        // The ECB starts from zero on each call; the socket number goes in network byte order, as
        // IPX expects.
        l.ecb = ECB{};
        l.ecb.ESRAddress = RECEIVEESRHANDLER;
        l.ecb.socketNumber = htons(kTrapSocket);
        l.ecb.fragmentCount = 1;
        l.ecb.fragmentDescriptor[0] = {l.buffer, sizeof l.buffer};
        PostListen(&l.ecb);
    }
    g_listening = true;
    return true;
}

void CancelTrapListens()
{
    if (!g_listening) {
        return;
    }
    for (Listen& l : g_listens) {
        if (l.ecb.inUseFlag) {
            IPXCancelEvent(g_logger.ipxTask, &l.ecb);
        }
    }
    g_listening = false;
}

void RECEIVEESRHANDLER(ECB* ecb) { QueueTrapEcb(ecb); }

void QueueTrapEcb(ECB* ecb)
{
    if (!g_listening) {
        return;
    }
    // The packet is copied out and the listen posted again at once, so no trap is lost while
    // the window procedure is busy.
    if (g_logger.logging && ecb->completionCode == 0 && g_queue.size() < kTrapQueueMax) {
        const BYTE* p = static_cast<const BYTE*>(ecb->fragmentDescriptor[0].address);
        // Bytes 2 and 3 of the IPX header hold the packet length, high byte first: 0x01 0x2C gives
        // 300. Under 30 the header is incomplete, and over 576 the copy would overrun bytes.
        WORD length = static_cast<WORD>((p[2] << 8) | p[3]);
        if (length >= 30 && length <= 576) {
            QueuedPacket& q = g_queue.emplace_back();
            q.length = length;
            std::memcpy(q.bytes, p, length);
            // One message goes out for each queued packet, and OnTrapPacket takes one packet for
            // each message.
            PostMessage(g_logger.mainWindow, WM_TRAPPACKET, 0, 0);
        }
    }
    PostListen(ecb);
}

std::size_t QueuedTrapCount() { return g_queue.size(); }
void ClearTrapQueue() { g_queue.clear(); }

void OnTrapPacket(HWND hwnd)
{
    // ClearTrapQueue does not withdraw messages already posted, so one can arrive to an empty
    // queue.
    if (g_queue.empty()) {
        return;
    }
    QueuedPacket packet = g_queue.front();
    g_queue.pop_front();
    if (!g_logger.logging) {
        return;
    }
    auto* ctx = static_cast<SNMP_CONTEXT*>(std::calloc(1, sizeof(SNMP_CONTEXT)));
    if (!ctx) {
        ShowErrorText(IDS_OUTOFMEMORY, nullptr);
        DestroyWindow(hwnd);
        return;
    }
    if (SnmpParseMessageEx(ctx, packet.bytes + 30, static_cast<u16>(packet.length - 30), SNMP_ALLOW_TRAP) != 0) {
        // A parse that fails part way must not pass as a trap; whatever bindings it left are still
        // released at the end.
        ctx->pduType = 0;
    }
    // In the IPX header the source address starts at offset 18: 4 bytes of network, 6 of node, 2
    // of socket. The SNMP message follows at 30.
    const BYTE* source = packet.bytes + 18;
    if (ctx->pduType == SNMP_PDU_TRAP && IsActivityTrap(ctx)) {
        char nodeText[13];
        char name[47];
        LookUpDeviceName(source, nodeText, name);
        char line[256];
        TrapLineRecord record{};
        // The result is not needed: a trap with too few bindings still gets a line, with an
        // all-zero record.
        FormatTrapLine(ctx, line, &record, name, nodeText);
        HWND list = g_logger.trapList;
        LRESULT index = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        if (index == LB_ERR || index == LB_ERRSPACE) {
            SetLoggingState(g_logger.menu, false);
            ShowErrorText(IDS_LISTFULL, nullptr);
        } else {
            // The list item carries the handle of its record. If the copy fails, the line is taken
            // out again, so no line stays without one.
            HGLOBAL h = CopyTrapLineRecord(&record);
            if (h) {
                SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(h));
                if (LoggerSettings.autosave) {
                    ++g_logger.autosaveCounter;
                }
                if (LoggerSettings.alarm) {
                    RaiseAlarm(hwnd, record.priority, record.trapClass, static_cast<int>(index));
                }
            } else {
                SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
                SetLoggingState(g_logger.menu, false);
                ShowErrorText(IDS_LISTFULL, nullptr);
            }
            if (LoggerSettings.autosave) {
                // A messageCount of 0 counts as 1, a save after every line; with 10, the save
                // starts once the counter reaches 10 and no other save is running.
                unsigned count = LoggerSettings.messageCount < 1 ? 1u : LoggerSettings.messageCount;
                if (g_logger.autosaveCounter >= count && !g_logger.autosaving && g_logger.mainWindow) {
                    AutosaveLines(hwnd, static_cast<int>(g_logger.autosaveCounter));
                }
            }
            if (g_logger.mainWindow) {
                WidenListExtent(line);
            }
        }
    }
    SnmpFreeVarBinds(ctx);
    std::free(ctx);
}

BOOL IsActivityTrap(const SNMP_CONTEXT* ctx)
{
    // The comparison covers seven 16-bit numbers, 14 bytes; the length test before it also lets
    // longer enterprise identifiers with this prefix match.
    const u16 prefix[7] = {1, 3, 6, 1, 4, 1, ML_ENTERPRISE_NUMBER};
    return ctx->genericTrap == 6 && ctx->specificTrap == 1 && ctx->enterpriseLength >= 7 &&
           std::memcmp(ctx->enterprise, prefix, sizeof prefix) == 0;
}

void FormatNodeKey(const BYTE* node, char* out)
{
    // Each step writes two digits and a NUL that the next step overwrites, so out needs 13 bytes.
    // The digits are upper case to match the cache keys.
    for (int i = 0; i < 6; ++i) {
        std::snprintf(out + 2 * i, 3, "%02X", node[i]);
    }
}

void LookUpDeviceName(const BYTE* address, char* nodeText, char* name)
{
    // The 4 network bytes are skipped, so a device is known by its node alone. Without an entry
    // name stays empty, and FormatTrapLine shows nodeText instead.
    FormatNodeKey(address + 4, nodeText);
    name[0] = '\0';
    LoadLoggedNames();
    auto it = g_names.names.find(nodeText);
    if (it != g_names.names.end()) {
        std::snprintf(name, 47, "%s", it->second.c_str());
    }
}

BOOL FormatTrapLine(const SNMP_CONTEXT* ctx, char* line, TrapLineRecord* record, const char* name,
                    const char* nodeText)
{
    // The line's columns are its tabs: the name's own control characters show as marks.
    const std::string shown = ktw::ShownText1252(name[0] ? name : nodeText);
    const char* device = shown.c_str();
    const SNMP_VARBIND* vb[8] = {};
    int n = 0;
    for (const SNMP_VARBIND* v = ctx->varBinds; v && n < 8; v = v->next) {
        vb[n++] = v;
    }
    std::memset(record, 0, sizeof *record);
    // All eight bindings are needed, since they are read by position. The record has been zeroed
    // by now, so the caller never sees stale fields.
    if (n < 8) {
        std::snprintf(line, 256, LoadText(IDS_INVALIDTRAP), device);
        return FALSE;
    }
    record->column1 = BindingNumber(vb[0]);
    record->priority = BindingNumber(vb[1]);
    record->trapClass = BindingNumber(vb[2]);
    record->timeStamp = BindingNumber(vb[3]);
    record->column5 = BindingNumber(vb[4]);
    SnmpVarBindString(vb[6], record->port, sizeof record->port - 1);
    SnmpVarBindString(vb[7], record->user, sizeof record->user - 1);
    char message[128];
    SnmpVarBindString(vb[5], message, sizeof message - 1);
    char time[39];
    FormatTrapTime(record->timeStamp, time, sizeof time);
    std::snprintf(line, 256, "%s\t%s\t%s\t%s", time, device, PriorityName(record->priority), message);
    return TRUE;
}

void FormatTrapTime(std::uint32_t timeStamp, char* output, std::size_t size)
{
    std::time_t t = static_cast<std::time_t>(timeStamp);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) {
        std::time_t zero = 0;
        localtime_r(&zero, &tm);
    }
    // The tab in the format makes date and time two columns. When the text does not fit, strftime
    // returns 0 and leaves the buffer unspecified, hence the empty string.
    if (std::strftime(output, size, "%x\t%I:%M %p", &tm) == 0) {
        output[0] = '\0';
    }
}

HGLOBAL CopyTrapLineRecord(const TrapLineRecord* record)
{
    // GHND memory is movable and zeroed, so it has to be locked to get an address. The caller owns
    // the returned handle.
    HGLOBAL h = GlobalAlloc(GHND, sizeof(TrapLineRecord));
    if (!h) {
        return nullptr;
    }
    std::memcpy(GlobalLock(h), record, sizeof *record);
    GlobalUnlock(h);
    return h;
}

const char* PriorityName(std::uint32_t priority)
{
    static const char* const kNames[] = {"OFF", "EMERG", "ALERT", "CRIT", "ERROR", "WARN", "NOTICE", "INFO", "DEBUG"};
    // Priorities count from 1: 4 gives CRIT, while 0 and 10 both give UNK.
    return priority >= 1 && priority <= 9 ? kNames[priority - 1] : "UNK";
}
