/*
 * Collects the IPX networks announced in RIP replies in 128 hash chains and mirrors them in a list
 * box. The listen callback finds the current table through a global pointer, Receive splits the
 * packet, and Update adds, improves or drops an entry and reports it through OnNetworkChanged.
 * Network numbers travel as raw network-order values, while Update takes hops and ticks in host
 * order and stores them swapped. The list override keeps rows sorted by network number, with the
 * entry pointer as item data, so rows must go before their entries.
 */
#include "devicelist/networktable.h"

#include <cstdio>
#include <cstring>

#include "devicelist/byteorder.h"
#include "devicelist/element.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/core/messages.h"

namespace {

CNetworkTable* g_networkTable = nullptr;

// Copies the four bytes unchanged, so the result is in network order; memcpy also copes with an
// unaligned packet address.
std::uint32_t Stored(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

std::uint32_t NetworkEntry::Network() const { return NetLong(network); }
std::uint16_t NetworkEntry::HostHops() const { return SwapBytes16(hops); }
std::uint16_t NetworkEntry::HostTicks() const { return SwapBytes16(ticks); }

CNetworkTable* CNetworkTable::Current() { return g_networkTable; }

CNetworkTable::CNetworkTable(std::uint16_t specificMode, std::uint16_t receiveBuffers) : specific_(specificMode)
{
    // Set before the first listen, so that a packet arriving at once finds its table.
    g_networkTable = this;
    if (receiveBuffers == 0)
        return;
    // All buffers are slices of one allocation whose addresses go to the listens, so the vector
    // must not be resized afterwards.
    receive_.assign(std::size_t{receiveBuffers} * RECEIVE_BUFFER_SIZE, 0);
    for (std::uint16_t i = 0; i < receiveBuffers; ++i) {
        IPX_REQUEST_BLOCK* b = nullptr;
        // The first listen that fails ends the loop; buffers_ then counts those that succeeded.
        if (IpxListen(4, RIP_SOCKET, receive_.data() + std::size_t{i} * RECEIVE_BUFFER_SIZE, RECEIVE_BUFFER_SIZE,
                      &CNetworkTable::OnRipPacket, 5, 1, &b) != 0)
            break;
        listen_ = b;
        ++buffers_;
    }
}

CNetworkTable::~CNetworkTable()
{
    Clear();
    if (listen_ && IpxIsInitialised())
        IpxCancelListen(listen_->slot); // after a shut-down the listeners are gone with the driver
    // A newer table may have taken over the pointer, and it must keep it.
    if (g_networkTable == this)
        g_networkTable = nullptr;
}

int CNetworkTable::Bucket(std::uint32_t stored)
{
    // Folds both halves together and keeps seven bits: 0x12345678 gives 0x5678 + 0x1234 = 0x68AC,
    // which is bucket 0x2C or 44.
    return static_cast<int>(((stored & 0xFFFF) + (stored >> 16)) & 0x7F);
}

u32 CNetworkTable::OnRipPacket(u32 status, IPX_REQUEST_BLOCK* block)
{
    // A timeout brings no packet, and a callback may also come when no table exists.
    if (status == IPX_STATUS_TIMEOUT || !g_networkTable || !block || !block->buffer)
        return 0;
    g_networkTable->Receive(block->header, static_cast<std::uint8_t*>(block->buffer), RECEIVE_BUFFER_SIZE);
    // What a later, shorter packet leaves unwritten must not pass for its entries.
    std::memset(block->buffer, 0, RECEIVE_BUFFER_SIZE);
    return 0;
}

void CNetworkTable::Receive(const std::uint8_t* header, const std::uint8_t* data, std::size_t capacity)
{
    // Only operation 2, a RIP response, is taken; requests from other stations are ignored.
    if (!accepting_ || capacity < 2 || NetWord(data) != 0x0002)
        return;
    // Offset 6 of the IPX header is the destination network, which for a packet received here is
    // the local one.
    if (wantsLocal_)
        AddLocalNetwork(Stored(header + 6), TRUE, TRUE);
    std::uint16_t length = NetWord(header + 2);
    // The IPX length counts the 30-byte header and the 2-byte operation, then 8 bytes per network:
    // a length of 48 means two entries.
    std::size_t n = length < 32 ? 0 : (length - 32u) / 8u;
    // The length comes from the packet, so it is capped by what the buffer can hold: 68 entries in
    // 546 bytes.
    n = std::min(n, (capacity - 2) / 8);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* e = data + 2 + 8 * i;
        std::uint32_t net = Stored(e);
        // Zero marks unused space in the cleared buffer. Header offset 22 is the sender's node,
        // the router to reach this network through.
        if (net != 0)
            Update(net, NetWord(e + 4), NetWord(e + 6), header + 22);
    }
}

u32 CNetworkTable::SendRequest(std::uint32_t hostNetwork)
{
    ML_ADDRESS a;
    IPX_ROUTE route;
    BroadcastAddress(&a, &route, RIP_SOCKET);
    std::uint8_t packet[10];
    // Operation 1 is a RIP request; hops and ticks are sent as 0xFFFF because the answer is to
    // supply them.
    PutNetWord(packet, 0x0001);
    PutNetLong(packet + 2, hostNetwork);
    PutNetWord(packet + 6, 0xFFFF);
    PutNetWord(packet + 8, 0xFFFF);
    return IpxSendDatagram(&a, RIP_SOCKET, packet, sizeof packet, 3, 0);
}

BOOL CNetworkTable::FindNetwork(std::uint32_t stored, NetworkEntry** entry) const
{
    for (NetworkEntry* e = buckets_[Bucket(stored)]; e; e = e->next) {
        if (Stored(e->network) == stored) {
            if (entry)
                *entry = e;
            return TRUE;
        }
    }
    if (entry)
        *entry = nullptr;
    return FALSE;
}

int CNetworkTable::Update(std::uint32_t stored, std::uint16_t hops, std::uint16_t ticks, const std::uint8_t* node)
{
    std::uint16_t sHops = SwapBytes16(hops);
    std::uint16_t sTicks = SwapBytes16(ticks);
    NetworkEntry* e = nullptr;
    bool known = FindNetwork(stored, &e);
    bool replaced = false;
    if (known && hops >= 16) {
        // Zero hops marks the local network, so losing it makes the next response teach the local
        // number again.
        if (e->hops == 0) {
            wantsLocal_ = 1;
            localNetwork_ = 0;
        }
        // Reported before unlinking and deleting, since the list still needs the entry to find its
        // row.
        OnNetworkChanged(NETWORK_REMOVED, e);
        NetworkEntry** link = &buckets_[Bucket(stored)];
        // Walking the links rather than the entries lets the first entry of a chain be removed in
        // the same way as a later one.
        while (*link != e)
            link = &(*link)->next;
        *link = e->next;
        delete e;
        --count_;
        return 0;
    }
    if (known) {
        // Only a strictly faster route replaces a known one: with 3 ticks stored, a report of 5 or
        // 3 is ignored and 2 is taken.
        if (ticks >= e->HostTicks())
            return 0; // compared in host order
        replaced = true;
    } else {
        if (hops >= 16)
            return 0;
        // In specific mode a new network is accepted only if it is the requested one, which is why
        // AddLocalNetwork sets requested_ around its call.
        if (specific_ && stored != requested_)
            return 0;
        e = new NetworkEntry;
        std::memcpy(e->network, &stored, 4);
        e->next = buckets_[Bucket(stored)];
        buckets_[Bucket(stored)] = e;
        ++count_;
    }
    // A faster route reported for the local network must not overwrite its zero hops, which
    // identify it.
    if (!(replaced && e->hops == 0)) {
        e->hops = sHops;
        e->ticks = sTicks;
    }
    // The local network is reached without a router, so none is recorded for it.
    if (node && e->hops != 0)
        std::memcpy(e->router, node, 6);
    OnNetworkChanged(replaced ? NETWORK_REPLACED : NETWORK_ADDED, e);
    return 1;
}

int CNetworkTable::AddLocalNetwork(std::uint32_t stored, BOOL settle, BOOL dropNetworkZero)
{
    requested_ = stored;
    // Zero hops and one tick beat a routed entry of, say, 2 ticks, which then becomes the local
    // one.
    int r = Update(stored, 0, 1, nullptr);
    if (r == 1) {
        // Sixteen hops makes Update remove the entry for network 0, the placeholder used while the
        // real number is unknown.
        if (dropNetworkZero)
            Update(0, 16, 0, nullptr);
        // Must follow the removal above: dropping a zero-hop entry sets wantsLocal_ and clears
        // localNetwork_, and these lines settle both again.
        if (settle) {
            wantsLocal_ = 0;
            localNetwork_ = stored;
        }
    }
    requested_ = 0;
    return r;
}

BOOL CNetworkTable::IsNetworkShown(std::uint32_t stored) const
{
    // Network 0 and an empty table pass the filter; otherwise an unknown network is hidden.
    if (allNetworks_ || stored == 0 || count_ == 0)
        return TRUE;
    NetworkEntry* e = nullptr;
    return FindNetwork(stored, &e) ? e->selected != 0 : FALSE;
}

// Deletes without calling OnNetworkChanged, so a list must empty its box itself, as Reload does.
void CNetworkTable::Clear()
{
    for (NetworkEntry*& head : buckets_) {
        while (head) {
            NetworkEntry* n = head->next;
            delete head;
            head = n;
        }
    }
    count_ = 0;
}

void CNetworkTable::SetNetworkSelected(std::uint32_t stored, bool selected)
{
    NetworkEntry* e = nullptr;
    if (FindNetwork(stored, &e))
        e->selected = selected ? 1 : 0;
}

// The order is by bucket, not by number, and the pointers last only while their entries stay in
// the table.
std::vector<NetworkEntry*> CNetworkTable::Entries() const
{
    std::vector<NetworkEntry*> out;
    for (NetworkEntry* head : buckets_)
        for (NetworkEntry* e = head; e; e = e->next)
            out.push_back(e);
    return out;
}

// The list.

CNetworkList::CNetworkList(HWND listBox, std::uint16_t specificMode, std::uint16_t receiveBuffers,
                           BOOL refreshEnabled, std::uint16_t pollCount, std::uint16_t queryWait, HWND header)
    : CNetworkTable(specificMode, receiveBuffers), listBox_(listBox), header_(header),
      pollCount_(pollCount ? pollCount : static_cast<std::uint16_t>(2 * ReceiveBuffers())), queryWait_(queryWait),
      refreshEnabled_(refreshEnabled)
{
    LONG units = GetDialogBaseUnits();
    baseX_ = LOWORD(units);
    baseY_ = HIWORD(units);
    int tabs[2] = {44, 56};
    SendMessage(listBox_, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(tabs));
    if (header_)
        SendMessage(header_, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(tabs));
    // Runs in the derived constructor, where OnNetworkChanged already reaches the list's own
    // version.
    if (refreshEnabled_) {
        redraw_ = TRUE;
        lastResult_ = Refresh(1);
    } else {
        SetWantsLocal(FALSE);
    }
}

BOOL CNetworkList::SetRedraw(BOOL state)
{
    BOOL old = redraw_;
    redraw_ = state;
    SendMessage(listBox_, WM_SETREDRAW, state, 0);
    return old;
}

void CNetworkList::EndBatch()
{
    // Redraw is switched on so the box can be invalidated, then put back to redraw_, so a caller's
    // SetRedraw(FALSE) outlasts the batch.
    SendMessage(listBox_, WM_SETREDRAW, TRUE, 0);
    if (rowsChanged_)
        InvalidateRect(listBox_, nullptr, TRUE);
    rowsChanged_ = false;
    SendMessage(listBox_, WM_SETREDRAW, redraw_, 0);
}

u32 CNetworkList::RequestNetwork(std::uint32_t storedNetwork, std::uint16_t p, std::uint16_t w)
{
    if (!p)
        p = pollCount_;
    if (!w)
        w = queryWait_;
    PollNetwork(p);
    // SendRequest takes host order, hence the swap; the general request 0xFFFFFFFF is the same
    // either way.
    return QueryAndListen([&] { return SendRequest(SwapBytes32(storedNetwork)); }, p, w);
}

u32 CNetworkList::Refresh(int passes)
{
    if (!refreshEnabled_)
        return 256;
    if (SpecificMode())
        return 0; // only requested networks are taken; no general request
    SendMessage(listBox_, WM_SETREDRAW, FALSE, 0);
    PollNetwork(pollCount_);
    u32 r = 0;
    // Stops at the first pass that returns an error and hands that result back.
    for (int i = 0; i < passes && r == 0; ++i)
        r = RequestNetwork(0xFFFFFFFFu, 0, 0);
    EndBatch();
    return r;
}

u32 CNetworkList::Reload(int passes)
{
    // The rows go first because they point to the entries that Clear deletes.
    SendMessage(listBox_, LB_RESETCONTENT, 0, 0);
    rowsChanged_ = false;
    Clear();
    // Clear leaves the local number in place, so the local network can be entered again before any
    // answer arrives.
    AddLocalNetwork(LocalNetwork(), TRUE, TRUE);
    lastResult_ = Refresh(passes);
    return lastResult_;
}

void CNetworkList::Poll(std::uint16_t n)
{
    SendMessage(listBox_, WM_SETREDRAW, FALSE, 0);
    PollNetwork(n);
    EndBatch();
}

// Returns 1 with the entry's own row, 2 with the row to insert before, or 0 with -1. With rows 10
// and 30, looking for an absent 20 gives 2 and row 1.
int CNetworkList::FindRow(const NetworkEntry* entry, BOOL exactOnly, int* row) const
{
    int n = static_cast<int>(SendMessage(listBox_, LB_GETCOUNT, 0, 0));
    int greater = -1;
    for (int i = 0; i < n; ++i) {
        LRESULT d = SendMessage(listBox_, LB_GETITEMDATA, i, 0);
        if (d == LB_ERR)
            break;
        const NetworkEntry* e = reinterpret_cast<const NetworkEntry*>(d);
        if (e == entry) {
            *row = i;
            return 1;
        }
        if (greater < 0 && e && e->Network() > entry->Network())
            greater = i;
    }
    if (!exactOnly && greater >= 0) {
        *row = greater;
        return 2;
    }
    *row = -1;
    return 0;
}

void CNetworkList::ShowNetwork(std::uint32_t stored)
{
    NetworkEntry* e = nullptr;
    int row = -1;
    if (FindNetwork(stored, &e) && FindRow(e, TRUE, &row) == 1) {
        SendMessage(listBox_, LB_SETTOPINDEX, row, 0);
        SendMessage(listBox_, LB_SETCARETINDEX, row, FALSE);
    }
}

void CNetworkList::LayoutListBox(int cx, int cy)
{
    (void)cx;
    // The list keeps its place under the network filter and its header (form units 120 and
    // 110); moving it up to unit 95 would put it over the filter combo box.
    int x = baseX_, y = baseY_;
    int top = y * 120 / 8;
    // Leaves the box alone when the window is too low: with a base height of 16 the top is 240 and
    // 20 more are kept free below, so it must be higher than 260.
    if (cy <= top + y * 10 / 8)
        return;
    MoveWindow(listBox_, x * 9 / 4, top, x * 77 / 4, cy - top - y * 10 / 8, TRUE);
    if (header_)
        MoveWindow(header_, x * 9 / 4, top - y + 2, x * 77 / 4, y + 3, TRUE);
}

BOOL CNetworkList::SetRefreshEnabled(BOOL v)
{
    BOOL old = refreshEnabled_;
    refreshEnabled_ = v;
    return old;
}

void CNetworkList::OnNetworkChanged(int mode, NetworkEntry* entry)
{
    // Top row and caret are saved because deleting and inserting rows can move them, and are
    // restored at the end.
    int top = static_cast<int>(SendMessage(listBox_, LB_GETTOPINDEX, 0, 0));
    int caret = static_cast<int>(SendMessage(listBox_, LB_GETCARETINDEX, 0, 0));
    int row = -1;
    int found = FindRow(entry, FALSE, &row);
    LRESULT selected = 0;
    if (found == 1) {
        selected = SendMessage(listBox_, LB_GETSEL, row, 0);
        SendMessage(listBox_, LB_DELETESTRING, row, 0);
        rowsChanged_ = true;
        if (mode == NETWORK_REMOVED) {
            // Removing a row above shifts the rest up by one: with top 5 and row 2 removed, the
            // same rows stay in view at top 4.
            if (top != 0 && (top >= row || caret >= row))
                --top;
            if (caret != 0 && caret >= row)
                --caret;
        }
    }
    if (mode != NETWORK_REMOVED) {
        char text[32];
        std::snprintf(text, sizeof text, "%08lX\t%2i\t%5i", static_cast<unsigned long>(entry->Network()),
                      entry->HostHops(), entry->HostTicks());
        // A replaced entry returns to its old row, since its number is unchanged. A new one goes
        // before the first larger number, or last when row is -1.
        LRESULT r = SendMessage(listBox_, LB_INSERTSTRING, row, reinterpret_cast<LPARAM>(text));
        if (r != LB_ERR && r != LB_ERRSPACE) {
            // Deleting the old row lost its selection, so it is set again on the new one.
            if (selected > 0)
                SendMessage(listBox_, LB_SETSEL, TRUE, r);
            SendMessage(listBox_, LB_SETITEMDATA, r, reinterpret_cast<LPARAM>(entry));
            rowsChanged_ = true;
            // Only an added row shifts the others down; a replacement leaves the row count as it
            // was.
            if (mode == NETWORK_ADDED) {
                if (top != 0 && (top >= r || caret >= r))
                    ++top;
                if (caret != 0 && caret >= r)
                    ++caret;
            }
        }
    }
    if (caret >= 0)
        SendMessage(listBox_, LB_SETCARETINDEX, caret, FALSE);
    if (top >= 0)
        SendMessage(listBox_, LB_SETTOPINDEX, top, 0);
}
