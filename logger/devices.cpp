// Device discovery through SAP and the Select Devices dialog with its two lists.
#include "logger/logger.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win/cp1252.h"

DeviceTableRecord DeviceTable;

namespace {

constexpr WORD kSapSocket = 0x0452;
constexpr WORD kNativeSocket = 0x829D;
constexpr WORD kFileSocket = 0x829E;
constexpr int kSapEntry = 64;
constexpr int kSapData = 514;

// Query times of the four router types, and the end of the discovery, in ms from its start.
struct TypeQuery {
    WORD serverType;
    DWORD atMs;
};
// The times must rise, because DiscoverDevices walks the table in order. The last query goes out
// at 1650 ms, which leaves as long again for replies before 3300.
const TypeQuery kQueries[] = {{0x056A, 0}, {0x056B, 550}, {0x0752, 1100}, {0x0751, 1650}};
constexpr DWORD kDiscoveryMs = 3300;

struct ModelText {
    WORD serverType;
    UINT stringId;
};
const ModelText kModels[] = {{0x056A, IDS_MODEL_002}, {0x056B, IDS_MODEL_001}, {0x0752, IDS_MODEL_012}, {0x0751, IDS_MODEL_011}};

bool g_devicesChanged = false;

bool IsRouterType(WORD type)
{
    for (const TypeQuery& q : kQueries) {
        if (q.serverType == type) {
            return true;
        }
    }
    return false;
}

// The list line of a table entry, found by the table index it carries.
int FindLine(HWND list, int tableIndex)
{
    int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        if (SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == tableIndex) {
            return i;
        }
    }
    return -1;
}

// Takes the line out of one list and adds it to the other, carrying the table index along as item
// data, since the line's position can differ between the lists. A device with no line in the
// source list is just added.
bool MoveDeviceLine(HWND to, HWND from, const DeviceEntry& entry, int tableIndex)
{
    int line = FindLine(from, tableIndex);
    if (line >= 0 && SendMessage(from, LB_DELETESTRING, static_cast<WPARAM>(line), 0) == LB_ERR) {
        return false;
    }
    std::string text = DeviceLineText(entry);
    LRESULT at = SendMessage(to, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (at == LB_ERR || at == LB_ERRSPACE) {
        ShowErrorText(IDS_OUTOFMEMORY, nullptr);
        return false;
    }
    SendMessage(to, LB_SETITEMDATA, static_cast<WPARAM>(at), tableIndex);
    return true;
}

void EnableMoveButtons(HWND dlg, bool add, bool remove)
{
    EnableWindow(GetDlgItem(dlg, IDC_ADD), add);
    EnableWindow(GetDlgItem(dlg, IDC_REMOVE), remove);
}

// Moves the selected lines of one list to the other, last first.
void MoveSelected(HWND dlg, bool add)
{
    HWND from = GetDlgItem(dlg, add ? IDC_NOTSELECTED : IDC_SELECTED);
    HWND to = GetDlgItem(dlg, add ? IDC_SELECTED : IDC_NOTSELECTED);
    // Each move deletes a line and shifts those below it, so going from the end keeps the
    // positions still to be visited valid.
    for (int i = static_cast<int>(SendMessage(from, LB_GETCOUNT, 0, 0)) - 1; i >= 0; --i) {
        if (SendMessage(from, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) {
            continue;
        }
        // The limit holds only for adding; removing is always possible.
        if (add && DeviceTable.selected >= kMaxSelected) {
            break;
        }
        int index = static_cast<int>(SendMessage(from, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (index < 0 || index >= DeviceTable.count) {
            continue;
        }
        DeviceEntry& e = *DeviceTable.entries[index];
        if (!MoveDeviceLine(to, from, e, index)) {
            break;
        }
        e.selectedNow = add ? 1 : 0;
        DeviceTable.selected += add ? 1 : -1;
    }
}

// Cancel keeps the dialog open, Yes applies and saves before closing, and No closes without
// saving. With nothing changed it closes without asking.
void CloseDevicesDialog(HWND dlg)
{
    if (g_devicesChanged) {
        char caption[128];
        GetWindowText(dlg, caption, sizeof caption);
        int answer = MessageBox(dlg, LoadText(IDS_SAVECHANGES), caption, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) {
            return;
        }
        if (answer == IDYES) {
            ApplyDeviceSelection(dlg);
            SaveLoggedDevices();
            g_devicesChanged = false;
        }
    }
    EndDialog(dlg, IDCANCEL);
}

// The entries of one SAP reply, counted over the bytes received.
void TakeReply(HWND dlg, const BYTE* header, const BYTE* data)
{
    // The length is high byte first and covers the 30-byte header, a two-byte operation and
    // 64-byte entries. A length of 160 gives (160 - 32) / 64 = 2 entries. The cap of 544 allows at
    // most 8, so the loop stays inside the data buffer.
    int length = (header[2] << 8) | header[3];
    if (length > 30 + kSapData) {
        length = 30 + kSapData;
    }
    if (length <= 32) {
        return;
    }
    const int entries = (length - 32) / kSapEntry;
    for (int i = 0; i < entries; ++i) {
        // An entry holds the type in 2 bytes, the name in 48, then network (4), node (6), socket
        // (2) and hops (2), which puts the address at offset 50.
        const BYTE* e = data + 2 + i * kSapEntry;
        const WORD type = static_cast<WORD>((e[0] << 8) | e[1]);
        const WORD socket = static_cast<WORD>((e[60] << 8) | e[61]);
        const WORD hops = static_cast<WORD>((e[62] << 8) | e[63]);
        // In SAP a hop count of 16 means the service is no longer reachable. Entries on the native
        // and file sockets are passed over too, as are server types that were not queried.
        if (hops >= 16 || socket == kNativeSocket || socket == kFileSocket || !IsRouterType(type)) {
            continue;
        }
        char name[48];
        std::memcpy(name, e + 2, 47);
        // The name field may fill all its bytes, so 47 are copied and the last is set to zero.
        name[47] = '\0';
        AddDiscoveredDevice(dlg, name, type, e + 50);
    }
}

// Replies copied out by the receive ECBs' service routine, which posts each listen again at
// once, so a burst of replies from many routers finds a listen for every one.
struct SapReply {
    BYTE header[30];
    BYTE data[kSapData];
};
std::vector<SapReply> g_replies;

void TakeSapEcb(ECB* ecb)
{
    if (ecb->completionCode == 0) {
        SapReply& r = g_replies.emplace_back();
        std::memcpy(r.header, ecb->fragmentDescriptor[0].address, sizeof r.header);
        std::memcpy(r.data, ecb->fragmentDescriptor[1].address, sizeof r.data);
    }
    // The listen is posted again even after a failed receive. DiscoverDevices therefore has to
    // detach this routine before it cancels the ECBs.
    IPXListenForPacket(g_logger.ipxTask, ecb);
}

} // namespace

std::string DeviceLineText(const DeviceEntry& entry)
{
    // The line's tab is the model's column: the name's own control characters show as marks.
    const std::string name = ktw::ShownText1252(entry.name);
    for (const ModelText& m : kModels) {
        if (m.serverType == entry.serverType) {
            char line[128];
            std::snprintf(line, sizeof line, LoadText(m.stringId), name.c_str());
            return line;
        }
    }
    // A server type without a model text shows the bare name, with no second column.
    return name;
}

// The table owns its entries, so they are deleted here. List lines carrying table indexes mean
// nothing after this until the lists are filled again.
void EmptyDeviceTable()
{
    for (int i = 0; i < DeviceTable.count; ++i) {
        delete DeviceTable.entries[i];
        DeviceTable.entries[i] = nullptr;
    }
    DeviceTable.count = 0;
    DeviceTable.selected = 0;
}

// Broadcasts one query per router type and collects replies until kDiscoveryMs has passed, adding
// devices to the table and the dialog's list on the way. FALSE means only that no socket could be
// opened; finding no router still returns TRUE.
BOOL DiscoverDevices(HWND dlg, bool showStatus)
{
    const DWORD task = g_logger.ipxTask;
    WORD socket = 0;
    if (IPXOpenSocket(task, &socket, 0) != 0) {
        ShowErrorText(IDS_NOSOCKET, nullptr);
        return FALSE;
    }
    struct Receive {
        ECB ecb{};
        BYTE header[30] = {};
        BYTE data[kSapData] = {};
    };
    // Static, because the ECBs and their buffers belong to IPX while a listen is posted. Each run
    // resets them before use.
    static Receive receives[8];
    for (Receive& r : receives) {
        r = Receive{};
        r.ecb.socketNumber = socket;
        r.ecb.ESRAddress = TakeSapEcb;
        r.ecb.fragmentCount = 2;
        r.ecb.fragmentDescriptor[0] = {r.header, sizeof r.header};
        r.ecb.fragmentDescriptor[1] = {r.data, sizeof r.data};
        IPXListenForPacket(task, &r.ecb);
    }
    BYTE sendHeader[30] = {};
    // The first two bytes are SAP's general query operation; the server type is filled in before
    // each send.
    BYTE query[4] = {0x00, 0x01, 0, 0};
    ECB send{};
    send.socketNumber = socket;
    std::memset(send.immediateAddress, 0xFF, 6);
    send.fragmentCount = 2;
    send.fragmentDescriptor[0] = {sendHeader, sizeof sendHeader};
    send.fragmentDescriptor[1] = {query, sizeof query};
    sendHeader[5] = 0;
    // Bytes 10 to 15 of the IPX header are the destination node, all ones for broadcast, and the
    // next two are the SAP socket, high byte first.
    std::memset(sendHeader + 10, 0xFF, 6);
    sendHeader[16] = kSapSocket >> 8;
    sendHeader[17] = kSapSocket & 0xFF;

    HWND status = showStatus ? ShowStatusWindow(dlg, LoadText(IDS_LOOKING)) : nullptr;
    const DWORD start = GetTickCount();
    std::size_t next = 0;
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= kDiscoveryMs) {
            break;
        }
        // All queries share one ECB and one buffer, so the next waits until the previous send is
        // finished, even when its time has come.
        if (next < std::size(kQueries) && elapsed >= kQueries[next].atMs && send.inUseFlag == 0) {
            query[2] = static_cast<BYTE>(kQueries[next].serverType >> 8);
            query[3] = static_cast<BYTE>(kQueries[next].serverType & 0xFF);
            IPXSendPacket(task, &send);
            ++next;
        }
        Relinquish();
        std::vector<SapReply> replies;
        // The batch is swapped out before it is read, so a reply that arrives meanwhile goes into
        // the empty vector and cannot move the elements being walked.
        replies.swap(g_replies);
        for (const SapReply& r : replies) {
            TakeReply(dlg, r.header, r.data);
        }
    }
    for (Receive& r : receives) {
        // With the routine detached, a cancelled or late receive is not posted again on a socket
        // about to be closed.
        r.ecb.ESRAddress = nullptr;
        if (r.ecb.inUseFlag) {
            IPXCancelEvent(task, &r.ecb);
        }
    }
    g_replies.clear();
    if (send.inUseFlag) {
        IPXCancelEvent(task, &send);
    }
    IPXCloseSocket(task, socket);
    if (status) {
        SetStatusText(status, LoadText(IDS_LOOKINGDONE));
        PauseMs(333);
        CloseStatusWindow(status);
    }
    return TRUE;
}

void AddDiscoveredDevice(HWND dlg, const char* name, WORD serverType, const BYTE* address)
{
    // One device per network and node: two routers of one name stay two.
    int index = -1;
    for (int i = 0; i < DeviceTable.count; ++i) {
        // Ten bytes cover network and node and leave out the socket, so replies that differ only
        // in socket count as one device.
        if (std::memcmp(DeviceTable.entries[i]->address, address, 10) == 0) {
            index = i;
            break;
        }
    }
    const bool isNew = index < 0;
    if (isNew) {
        if (DeviceTable.count >= kMaxDevices) {
            return;
        }
        auto* e = new (std::nothrow) DeviceEntry{};
        if (!e) {
            ShowErrorText(IDS_OUTOFMEMORY, nullptr);
            return;
        }
        index = DeviceTable.count++;
        DeviceTable.entries[index] = e;
        e->name = name;
    }
    // A device already known gets its type and full address refreshed, but its name and list line
    // stay those of the first reply.
    DeviceEntry& e = *DeviceTable.entries[index];
    e.seen = 1;
    e.serverType = serverType;
    std::memcpy(e.address, address, 12);
    if (isNew) {
        HWND list = GetDlgItem(dlg, IDC_NOTSELECTED);
        std::string text = DeviceLineText(e);
        LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (at >= 0) {
            SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), index);
        }
    }
}

// Marks the discovered devices that the ini file lists and moves their lines to the selected list.
// It needs the table filled first, and it stops once kMaxSelected are selected.
void LoadLoggedDevices(HWND dlg)
{
    for (int i = 0; i < DeviceTable.count && DeviceTable.selected < kMaxSelected; ++i) {
        DeviceEntry& e = *DeviceTable.entries[i];
        char key[13];
        // The key comes from the node alone, which starts after the four network bytes.
        FormatNodeKey(e.address + 4, key);
        char value[64];
        // A default that is no ordinary name tells a missing key from a key with an empty value,
        // which still counts as logged.
        const char* absent = "\x01";
        GetPrivateProfileString(kLoggedSection, key, absent, value, sizeof value, g_logger.iniPath);
        if (std::strcmp(value, absent) == 0) {
            continue;
        }
        e.listedSelected = e.selectedBefore = e.selectedNow = 1;
        ++DeviceTable.selected;
        MoveDeviceLine(GetDlgItem(dlg, IDC_SELECTED), GetDlgItem(dlg, IDC_NOTSELECTED), e, i);
    }
}

void SaveLoggedDevices()
{
    ForgetLoggedNames();
    // A null key deletes the whole section, so devices that were deselected do not linger; only
    // entries with selectedNow set are written back.
    WritePrivateProfileString(kLoggedSection, nullptr, nullptr, g_logger.iniPath);
    for (int i = 0; i < DeviceTable.count; ++i) {
        const DeviceEntry& e = *DeviceTable.entries[i];
        if (e.selectedNow) {
            char key[13];
            FormatNodeKey(e.address + 4, key);
            // The name is only shown again (in trap lines), so its shown form is kept: a line
            // break in the announced name would make the file refuse the device.
            WritePrivateProfileString(kLoggedSection, key, ktw::ShownText1252(e.name).c_str(), g_logger.iniPath);
        }
    }
    ForgetLoggedNames();
}

BOOL DEVICEPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        const int stops[] = {0, 131};
        for (int id : {IDC_SELECTED, IDC_NOTSELECTED}) {
            SendDlgItemMessage(dlg, id, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
        }
        // The order matters: the old entries go first, discovery fills the table, and only then
        // can the saved devices be matched against it.
        EmptyDeviceTable();
        DiscoverDevices(dlg, true);
        LoadLoggedDevices(dlg);
        g_devicesChanged = false;
        EnableMoveButtons(dlg, false, false);
        return TRUE;
    }
    case WM_CLOSE:
        CloseDevicesDialog(dlg);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        switch (id) {
        case IDC_SELECTED:
        case IDC_NOTSELECTED:
            if (code == LBN_SELCHANGE) {
                g_devicesChanged = true;
                const bool fromSelected = id == IDC_SELECTED;
                HWND other = GetDlgItem(dlg, fromSelected ? IDC_NOTSELECTED : IDC_SELECTED);
                if (SendDlgItemMessage(dlg, id, LB_GETSELCOUNT, 0, 0) > 0) {
                    EnableMoveButtons(dlg, !fromSelected, fromSelected);
                    // While one list has a selection the other is disabled, so a move has only one
                    // possible direction.
                    EnableWindow(other, FALSE);
                } else {
                    EnableMoveButtons(dlg, false, false);
                    EnableWindow(other, TRUE);
                }
            }
            return TRUE;
        case IDC_ADD:
        case IDC_REMOVE:
            MoveSelected(dlg, id == IDC_ADD);
            // Both lists are enabled before the focus is set, because a disabled window cannot
            // take it. The buttons go off, as the move used up the selection.
            EnableWindow(GetDlgItem(dlg, IDC_SELECTED), TRUE);
            EnableWindow(GetDlgItem(dlg, IDC_NOTSELECTED), TRUE);
            SetFocus(GetDlgItem(dlg, IDC_SELECTED));
            EnableMoveButtons(dlg, false, false);
            return TRUE;
        case IDOK:
            ApplyDeviceSelection(dlg);
            SaveLoggedDevices();
            g_devicesChanged = false;
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
            CloseDevicesDialog(dlg);
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}
