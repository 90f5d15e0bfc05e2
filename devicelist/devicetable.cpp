/*
 * Keeps the devices announced through SAP in a hash table of 128 buckets keyed by name and type.
 * Packets enter through the static listener callback, which passes them to Receive; that splits
 * them into entries for InsertOrUpdate, which adds or updates an element and reports the change
 * through OnElementChanged. A second table, old_, holds elements from before a reload until their
 * device objects pass to newly heard successors. The tables own their elements, while device
 * objects are released separately through ReleaseDevice.
 */
#include "devicelist/devicetable.h"

#include <cstring>
#include <strings.h>

#include "devicelist/byteorder.h"
#include "platform/win/ticks.h"

namespace {

// The listener callback gets no object pointer and finds the table here; the table constructed
// last receives the packets.
CDeviceElementTable* g_deviceTable = nullptr;

// Only a to z are folded, whatever the locale; bytes above 127 must match exactly.
bool SameName(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

// A hop count of 16 means unreachable in SAP, so 15 is still up.
bool IsDownHops(std::uint16_t hops) { return hops >= 16; }

} // namespace

CDeviceElementTable* CDeviceElementTable::Current() { return g_deviceTable; }

CDeviceElementTable::CDeviceElementTable(std::uint16_t receiveBuffers, std::uint16_t mode) : mode_(mode)
{
    g_deviceTable = this;
    if (receiveBuffers == 0)
        return;
    receive_.assign(std::size_t{receiveBuffers} * RECEIVE_BUFFER_SIZE, 0);
    for (std::uint16_t i = 0; i < receiveBuffers; ++i) {
        IPX_REQUEST_BLOCK* b = nullptr;
        // The listeners keep pointers into receive_, so it must not be resized afterwards. The
        // first failure ends the loop, and buffers_ counts only those opened.
        if (IpxListen(4, SAP_SOCKET, receive_.data() + std::size_t{i} * RECEIVE_BUFFER_SIZE, RECEIVE_BUFFER_SIZE,
                      &CDeviceElementTable::OnSapPacket, 5, 1, &b) != 0)
            break;
        listen_ = b;
        ++buffers_;
    }
}

CDeviceElementTable::~CDeviceElementTable()
{
    DeleteAll(table_, count_);
    DeleteAll(old_, oldCount_);
    if (listen_ && IpxIsInitialised())
        IpxCancelListen(listen_->slot); // after a shut-down the listeners are gone with the driver
    // A table constructed later may have taken the pointer over and must keep it.
    if (g_deviceTable == this)
        g_deviceTable = nullptr;
}

void CDeviceElementTable::DeleteAll(Buckets& t, int& count)
{
    for (DeviceElement*& head : t) {
        while (head) {
            DeviceElement* n = head->next;
            delete head;
            head = n;
        }
    }
    count = 0;
}

u32 CDeviceElementTable::OnSapPacket(u32 status, IPX_REQUEST_BLOCK* block)
{
    if (status == IPX_STATUS_TIMEOUT || !g_deviceTable || !block || !block->buffer)
        return 0;
    g_deviceTable->Receive(block->header, static_cast<std::uint8_t*>(block->buffer), RECEIVE_BUFFER_SIZE);
    // What a later, shorter packet leaves unwritten must not pass for its entries.
    std::memset(block->buffer, 0, RECEIVE_BUFFER_SIZE);
    return 0;
}

void CDeviceElementTable::Receive(const std::uint8_t* header, const std::uint8_t* data, std::size_t capacity)
{
    if (!accepting_ || capacity < 2)
        return;
    std::uint16_t op = NetWord(data);
    if (op != 0x0002 && op != 0x0004)
        return;
    if (localNetwork_ == 0)
        std::memcpy(&localNetwork_, header + 6, 4);
    // The length includes the 30-byte IPX header and the operation word, so 480 gives (480 - 32) /
    // 64 = 7 entries. A partial entry is dropped, and the buffer's capacity caps a length that
    // claims more.
    std::uint16_t length = NetWord(header + 2);
    std::size_t n = length < 32 ? 0 : (length - 32u) / 64u;
    n = std::min(n, (capacity - 2) / sizeof(SapEntry));
    for (std::size_t i = 0; i < n; ++i) {
        SapEntry e;
        std::memcpy(&e, data + 2 + i * sizeof(SapEntry), sizeof e);
        if (e.serverName[0] == 0 && NetWord(e.serverType) == 0)
            continue; // no entry: an unwritten part of the buffer
        InsertOrUpdate(e);
    }
}

// The type is copied unswapped, so callers must pass it in wire byte order.
u32 CDeviceElementTable::SendQuery(std::uint16_t storedType)
{
    ML_ADDRESS a;
    IPX_ROUTE route;
    BroadcastAddress(&a, &route, SAP_SOCKET);
    std::uint8_t packet[4];
    PutNetWord(packet, 0x0001);
    std::memcpy(packet + 2, &storedType, 2);
    return IpxSendDatagram(&a, SAP_SOCKET, packet, sizeof packet, 3, 0);
}

// Seven bits select one of 128 buckets: "AB" gives 65, then 130 ^ 66 = 192, masked to 64. Earlier
// characters are shifted out, so only the last seven count.
int CDeviceElementTable::HashName(const char* name)
{
    unsigned h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        h = (h * 2) ^ *p;
    return static_cast<int>(h & 0x7F);
}

BOOL CDeviceElementTable::Find(const Buckets& t, const char* name, std::uint16_t hostType, DeviceElement** element)
{
    for (DeviceElement* e = t[HashName(name)]; e; e = e->next) {
        if (e->Type() == hostType && SameName(e->Name(), name)) {
            if (element)
                *element = e;
            return TRUE;
        }
    }
    if (element)
        *element = nullptr;
    return FALSE;
}

BOOL CDeviceElementTable::FindElement(const char* name, std::uint16_t hostType, DeviceElement** element) const
{
    return Find(table_, name, hostType, element);
}

BOOL CDeviceElementTable::FindOldElement(const char* name, std::uint16_t hostType, DeviceElement** element) const
{
    return Find(old_, name, hostType, element);
}

// Answers 0 only when the type filter of mode 1 refuses the entry, and 1 even if nothing changed.
// The candidate is made first because IsShown needs an element.
int CDeviceElementTable::InsertOrUpdate(const SapEntry& entry)
{
    DeviceElement* candidate = nullptr;
    if (mode_ == 1) {
        candidate = new DeviceElement(entry);
        if (!IsShown(candidate, FALSE)) {
            delete candidate;
            return 0;
        }
    }
    SapEntry e = entry;
    e.serverName[47] = 0;
    std::uint16_t type = NetWord(e.serverType);
    std::uint16_t hops = NetWord(e.hops);
    DeviceElement* found = nullptr;
    if (Find(table_, e.serverName, type, &found)) {
        delete candidate;
        // The stamp is renewed before any of the returns below, so even a refused route keeps the
        // device from ageing.
        found->stamp = HIWORD(GetTickCount());
        std::uint16_t old = found->Hops();
        bool sameAddress = std::memcmp(found->entry.network, e.network, 10) == 0;
        bool sameSocket = std::memcmp(found->entry.socket, e.socket, 2) == 0;
        // From 2 hops, 5 is refused but 16 goes on to the checks below, since it may report the
        // device down.
        if (hops > old && !IsDownHops(hops))
            return 1; // a worse route is not taken
        if (sameAddress && sameSocket && IsDownHops(old) == IsDownHops(hops))
            return 1;
        // A down report for another socket at the same address does not take down an entry that is
        // up.
        if (sameAddress && !sameSocket && !IsDownHops(old) && IsDownHops(hops))
            return 1;
        found->Replace(e);
        // An element hidden by the network filter may have no row to replace.
        OnElementChanged(found->hasRow ? ELEMENT_REPLACED : ELEMENT_ADDED, found);
        return 1;
    }
    DeviceElement* el = candidate ? candidate : new DeviceElement(e);
    el->stamp = HIWORD(GetTickCount());
    int b = HashName(el->Name());
    el->next = table_[b];
    table_[b] = el;
    ++count_;
    DeviceElement* old = nullptr;
    if (oldCount_ > 0 && Find(old_, el->Name(), type, &old)) {
        el->device = old->device;
        // Clearing the old pointer leaves the new element as the device's one holder before the
        // old element is deleted.
        old->device = nullptr;
        DeviceElement** link = &old_[HashName(old->Name())];
        while (*link != old)
            link = &(*link)->next;
        *link = old->next;
        --oldCount_;
        delete old;
    }
    OnElementChanged(ELEMENT_ADDED, el);
    return 1;
}

// Null starts the walk. The next bucket is found by hashing the element's name, so the element
// must still be alive and linked.
DeviceElement* CDeviceElementTable::NextElement(DeviceElement* element) const
{
    int b = 0;
    if (element) {
        if (element->next)
            return element->next;
        b = HashName(element->Name()) + 1;
    }
    for (; b < 128; ++b)
        if (table_[b])
            return table_[b];
    return nullptr;
}

// Takes the element out without freeing it; one that is not in the table leaves the count alone.
void CDeviceElementTable::Unlink(DeviceElement* element)
{
    DeviceElement** link = &table_[HashName(element->Name())];
    while (*link && *link != element)
        link = &(*link)->next;
    if (*link) {
        *link = element->next;
        if (count_ > 0)
            --count_;
    }
}

// With del TRUE the pointer is cleared even for a busy device that ReleaseDevice left alive; with
// del FALSE it stays.
void CDeviceElementTable::ClearDeviceObjects(BOOL del, BOOL detach)
{
    for (DeviceElement* e = NextElement(nullptr); e; e = NextElement(e)) {
        if (e->device && ReleaseDevice(e, del, detach) && del)
            e->device = nullptr;
    }
}

void CDeviceElementTable::ClearOldDeviceObjects(BOOL del, BOOL detach)
{
    // NextElement walks only table_, so the previous table needs its own loops.
    for (DeviceElement* head : old_)
        for (DeviceElement* e = head; e; e = e->next)
            if (e->device && ReleaseDevice(e, del, detach) && del)
                e->device = nullptr;
}
