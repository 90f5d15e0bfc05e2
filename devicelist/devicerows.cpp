// The device list box side of the SAP device table: filters, queries, ageing and rows.
#include <cstdio>
#include <cstring>

#include "devicelist/byteorder.h"
#include "devicelist/devicetable.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/core/messages.h"
#include "platform/win/cp1252.h"
#include "platform/win/ticks.h"

namespace {

// The values are in host order, so Refresh swaps each one before SendQuery copies it into the
// packet as it lies: 0x056B goes in as 0x6B05 and leaves a little-endian machine as the bytes 05
// 6B.
constexpr std::uint16_t kMakerTypes[] = {0x056B, 0x056A, 0x0752, 0x0751};

// The text cut one character at a time from its end until it is narrower than limit pixels.
void FitWidth(HDC dc, std::string& text, std::size_t from, int limit)
{
    // Characters before from are neither measured nor cut. A limit too small for even one
    // character leaves that part empty and ends the loop.
    while (text.size() > from) {
        SIZE sz{};
        GetTextExtentPoint(dc, text.c_str() + from, static_cast<int>(text.size() - from), &sz);
        if (sz.cx < limit)
            break;
        text.pop_back();
    }
}

} // namespace

// The base constructor has already opened the listeners, so a pollCount of zero can fall back on
// the number that really opened. The base units must be set before the first Refresh, because
// FormatRow cuts its texts by baseX_.
CDeviceElementList::CDeviceElementList(HWND listBox, std::uint16_t receiveBuffers, CDeviceTypeTable* types,
                                       CNetworkTable* networks, BOOL refreshEnabled, std::uint16_t deviceLookup,
                                       std::uint16_t mode, std::uint16_t pollCount, std::uint16_t queryWait,
                                       std::uint16_t ageingLimit, HWND header, HWND typeListBox)
    : CDeviceElementTable(receiveBuffers, mode), listBox_(listBox), header_(header), types_(types),
      networks_(networks), typeListBox_(typeListBox),
      pollCount_(pollCount ? pollCount : ReceiveBuffers()), queryWait_(queryWait), ageingLimit_(ageingLimit),
      refreshEnabled_(refreshEnabled), deviceLookup_(deviceLookup)
{
    LONG units = GetDialogBaseUnits();
    baseX_ = LOWORD(units);
    baseY_ = HIWORD(units);
    // Tab stops count quarters of an average character: 116 is 29 characters and 180 is 45.
    // FormatRow keeps the name under 28 and the type under 15, since a text running past its stop
    // would push the next column one stop further.
    int tabs[5] = {116, 180, 208, 248, 304};
    // The header scrolls with the rows: with an extent of its own its columns would stand off
    // the rows' once both are scrolled fully right.
    for (HWND box : {listBox_, header_}) {
        if (!box)
            continue;
        SendMessage(box, LB_SETHORIZONTALEXTENT, baseX_ * 75, 0);
        SendMessage(box, LB_SETTABSTOPS, 5, reinterpret_cast<LPARAM>(tabs));
    }
    if (refreshEnabled_)
        lastResult_ = Refresh(TRUE, 1);
    ageing_ = TRUE;
    lastAgeing_ = GetTickCount();
}

// Device objects go before the base destructor deletes the elements pointing to them. Detaching
// also clears the owner of busy devices, which outlive this list.
CDeviceElementList::~CDeviceElementList()
{
    ClearOldDeviceObjects(TRUE, TRUE);
    ClearDeviceObjects(TRUE, TRUE);
}

// The caller's choice is kept in redraw_, because Refresh and Poll switch drawing off for their
// own work and EndBatch has to return to it.
BOOL CDeviceElementList::SetRedraw(BOOL state)
{
    BOOL old = redraw_;
    redraw_ = state;
    SendMessage(listBox_, WM_SETREDRAW, state, 0);
    return old;
}

BOOL CDeviceElementList::SetRefreshEnabled(BOOL v)
{
    BOOL old = refreshEnabled_;
    refreshEnabled_ = v;
    return old;
}

// Drawing must be on for the invalidation to take effect; afterwards the box returns to the state
// the caller chose. A batch that changed no row causes no repaint.
void CDeviceElementList::EndBatch()
{
    SendMessage(listBox_, WM_SETREDRAW, TRUE, 0);
    if (rowsChanged_)
        InvalidateRect(listBox_, nullptr, TRUE);
    rowsChanged_ = false;
    SendMessage(listBox_, WM_SETREDRAW, redraw_, 0);
}

// The local network stays 0 until a packet has been accepted. Poll waits for a real number, while
// Refresh passes evenZero and hands over what it has at its end.
void CDeviceElementList::HandOverLocalNetwork(bool evenZero)
{
    if (networks_ && networks_->WantsLocal() && (evenZero || LocalNetwork() != 0))
        networks_->AddLocalNetwork(LocalNetwork(), TRUE, TRUE);
}

// The type must come in wire byte order, and a zero count or wait takes the default.
u32 CDeviceElementTable::QueryType(std::uint16_t storedType, std::uint16_t p, std::uint16_t w)
{
    std::uint16_t defaultPoll = 0, defaultWait = 0;
    QueryDefaults(&defaultPoll, &defaultWait);
    return QueryAndListen([&] { return SendQuery(storedType); }, p ? p : defaultPoll, w ? w : defaultWait);
}

// Answers 256 when refreshing is disabled, otherwise the first non-zero query result, which also
// ends the remaining passes. With all FALSE, mode 1 asks just for pending types if the state is
// TYPES_SELECTED, and for the maker types plus 0xFFFF if it is TYPES_ALL. Mode 0 asks for the
// maker types, and for 0xFFFF when deviceLookup_ is 2.
u32 CDeviceElementList::Refresh(BOOL all, int passes)
{
    if (!refreshEnabled_)
        return 256;
    SendMessage(listBox_, WM_SETREDRAW, FALSE, 0);
    PollNetwork(pollCount_);
    bool selectedState = types_ && types_->State() == TYPES_SELECTED;
    bool allState = types_ && types_->State() == TYPES_ALL;
    u32 r = 0;
    for (int pass = 0; pass < passes && r == 0; ++pass) {
        if (mode_ == 1 && selectedState) {
            for (DeviceTypeEntry* t = types_->First(); t && r == 0; t = t->next) {
                if (!t->queryPending)
                    continue;
                r = QueryType(t->type, pollCount_, queryWait_);
                // A failed query stays pending for the next Refresh, and a second pass does not
                // repeat one that succeeded.
                if (r == 0)
                    t->queryPending = 0;
            }
        }
        if (r == 0 && (all || mode_ == 0 || (mode_ == 1 && !selectedState))) {
            for (std::uint16_t t : kMakerTypes) {
                r = QueryType(SwapBytes16(t), pollCount_, queryWait_);
                if (r)
                    break;
            }
        }
        if (r == 0 && (((all || mode_ == 0) && deviceLookup_ == 2) || (mode_ == 1 && allState)))
            r = QueryType(0xFFFF, pollCount_, queryWait_);
    }
    HandOverLocalNetwork(true);
    SendMessage(listBox_, WM_SETREDRAW, TRUE, 0);
    SendMessage(listBox_, LB_SETTOPINDEX, 0, 0);
    EndBatch();
    return r;
}

void CDeviceElementList::Poll(std::uint16_t n)
{
    SendMessage(listBox_, WM_SETREDRAW, FALSE, 0);
    PollNetwork(n);
    DWORD now = GetTickCount();
    // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFF000 to 0x00002000 it
    // gives 12288, so ageing is due.
    if (now - lastAgeing_ > 10000) {
        AgeRows();
        lastAgeing_ = GetTickCount();
    }
    HandOverLocalNetwork(false);
    EndBatch();
}

// Ages in units of the tick count's high word, about 65.5 seconds each. With a limit of 3, a stamp
// of 10 expires when the word reaches 14, so 197 to 262 seconds after the last announcement.
// Elements without a row are not visited and stay in the table.
void CDeviceElementList::AgeRows()
{
    if (!ageing_)
        return;
    std::uint16_t now = HIWORD(GetTickCount());
    int n = static_cast<int>(SendMessage(listBox_, LB_GETCOUNT, 0, 0));
    // Going upwards from the last row, a removal shifts only rows already visited.
    for (int i = n - 1; i >= 0; --i) {
        LRESULT d = SendMessage(listBox_, LB_GETITEMDATA, i, 0);
        if (d == LB_ERR || d == 0)
            continue;
        DeviceElement* e = reinterpret_cast<DeviceElement*>(d);
        // The cast keeps the difference right across the wrap: now 1 and stamp 0xFFFF give 2.
        if (static_cast<std::uint16_t>(now - e->stamp) > ageingLimit_)
            RemoveElement(e, TRUE);
    }
}

// With keepBusy FALSE the device is deleted even if it has open documents. The row and the table
// link must go before the element is freed, since both steps still use it.
void CDeviceElementList::RemoveElement(DeviceElement* element, BOOL keepBusy)
{
    if (element->device && !(keepBusy && element->device->HasOpenDocuments())) {
        delete element->device;
        element->device = nullptr;
    }
    OnElementChanged(ELEMENT_REMOVED, element);
    Unlink(element);
    if (element->device && keepBusy)
        element->device = nullptr; // a busy device lives on with its open windows
    delete element;
}

// A missing type or network table hides nothing. Callers that admit or purge elements pass
// networksToo FALSE, so the network filter only hides rows and the elements stay available for a
// later rebuild.
BOOL CDeviceElementList::IsShown(DeviceElement* element, BOOL networksToo)
{
    if (types_ && !types_->IsTypeShown(element->entry.serverType[0] | (element->entry.serverType[1] << 8),
                                       DeviceElementIsKnownFamily(*element)))
        return FALSE;
    if (networksToo && networks_) {
        std::uint32_t net;
        std::memcpy(&net, element->entry.network, 4);
        return networks_->IsNetworkShown(net);
    }
    return TRUE;
}

// TRUE means there was a device, not that it was deleted: one with open documents survives and the
// element still points to it. Callers that give up the element must clear that pointer themselves.
BOOL CDeviceElementList::ReleaseDevice(DeviceElement* element, BOOL del, BOOL detach)
{
    if (!element->device)
        return FALSE;
    if (detach)
        element->device->SetOwner(nullptr);
    if (del && !element->device->HasOpenDocuments()) {
        delete element->device;
        element->device = nullptr;
    }
    return TRUE;
}

int CDeviceElementList::FindRow(const DeviceElement* element) const
{
    int n = static_cast<int>(SendMessage(listBox_, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        LRESULT d = SendMessage(listBox_, LB_GETITEMDATA, i, 0);
        if (d == LB_ERR)
            return -1;
        if (reinterpret_cast<const DeviceElement*>(d) == element)
            return i;
    }
    return -1;
}

std::string CDeviceElementList::FormatRow(const DeviceElement& e, unsigned columns) const
{
    HDC dc = GetDC(listBox_);
    // The name as announced may hold any bytes: a tab in it must not make columns of its own.
    std::string text = ktw::ShownText1252({e.Name(), strnlen(e.Name(), 28)});
    // With a base width of 8 the name ends below 214 pixels, short of the first tab stop at 232.
    FitWidth(dc, text, 0, 28 * baseX_ - 10);
    char buf[64];
    if (columns & COLUMN_TYPE) {
        std::uint16_t stored = SwapBytes16(e.Type());
        const char* name = types_ ? types_->GetTypeName(stored) : nullptr;
        std::string type;
        if (name) {
            type.assign(name, strnlen(name, 15));
        } else {
            // A type without a name shows its number in host order, such as [056B].
            std::snprintf(buf, sizeof buf, "[%04hX]", e.Type());
            type = buf;
        }
        FitWidth(dc, type, 0, 15 * baseX_);
        text += '\t';
        text += type;
    }
    if (columns & COLUMN_STATUS) {
        std::uint16_t s = DeviceElementStatus(e);
        text += s == DEVICE_DOWN ? "\tDown" : s == DEVICE_DOWNLOAD ? "\tDL" : "\tUp";
    }
    if (columns & COLUMN_NETWORK) {
        std::snprintf(buf, sizeof buf, "\t%08lX", static_cast<unsigned long>(e.Network()));
        text += buf;
    }
    if (columns & COLUMN_NODE) {
        const std::uint8_t* n = e.entry.node;
        std::snprintf(buf, sizeof buf, "\t%02hX%02hX%02hX%02hX%02hX%02hX", static_cast<unsigned short>(n[0]),
                      static_cast<unsigned short>(n[1]), static_cast<unsigned short>(n[2]),
                      static_cast<unsigned short>(n[3]), static_cast<unsigned short>(n[4]),
                      static_cast<unsigned short>(n[5]));
        text += buf;
    }
    if (columns & COLUMN_SOCKET) {
        std::snprintf(buf, sizeof buf, "\t%04X", e.Socket());
        text += buf;
    }
    ReleaseDC(listBox_, dc);
    return text;
}

// Keeps the selection, caret and scroll position steady while one row changes. A replacement
// deletes the row and inserts the new text at the same index; if no old row was found, the index
// -1 appends it at the end.
void CDeviceElementList::OnElementChanged(int mode, DeviceElement* element)
{
    if (mode != ELEMENT_REMOVED && !IsShown(element, TRUE))
        return; // keeps its old row until the next rebuild
    int top = static_cast<int>(SendMessage(listBox_, LB_GETTOPINDEX, 0, 0));
    int caret = static_cast<int>(SendMessage(listBox_, LB_GETCARETINDEX, 0, 0));
    int row = -1;
    LRESULT selected = 0;
    if (mode != ELEMENT_ADDED) {
        row = FindRow(element);
        if (row >= 0) {
            selected = SendMessage(listBox_, LB_GETSEL, row, 0);
            SendMessage(listBox_, LB_DELETESTRING, row, 0);
            element->hasRow = 0;
            rowsChanged_ = true;
            if (mode == ELEMENT_REMOVED) {
                // The top also moves when the row lies between it and the caret, so the caret
                // keeps its place on screen: top 10, caret 12 and removed row 11 become 9 and 11.
                // A top of 0 stays 0.
                if (top != 0 && (top >= row || caret >= row))
                    --top;
                if (caret != 0 && caret >= row)
                    --caret;
            }
        }
    }
    if (mode != ELEMENT_REMOVED) {
        std::string text = FormatRow(*element, COLUMN_ALL);
        LRESULT r = mode == ELEMENT_ADDED
                        ? SendMessage(listBox_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()))
                        : SendMessage(listBox_, LB_INSERTSTRING, row, reinterpret_cast<LPARAM>(text.c_str()));
        // If the box refuses the row, hasRow stays 0, so Rebuild will try to add it again. The
        // item data is what FindRow and AgeRows use to get from row to element.
        if (r != LB_ERR && r != LB_ERRSPACE) {
            if (mode == ELEMENT_REPLACED && selected > 0)
                SendMessage(listBox_, LB_SETSEL, TRUE, r);
            SendMessage(listBox_, LB_SETITEMDATA, r, reinterpret_cast<LPARAM>(element));
            element->hasRow = 1;
            rowsChanged_ = true;
            if (mode == ELEMENT_ADDED) {
                if (top != 0 && (top >= r || caret >= r))
                    ++top;
                if (caret != 0 && caret >= r)
                    ++caret;
            }
        }
    }
    // Setting the caret may scroll the box, so the top index is restored last.
    if (caret >= 0)
        SendMessage(listBox_, LB_SETCARETINDEX, caret, FALSE);
    if (top >= 0)
        SendMessage(listBox_, LB_SETTOPINDEX, top, 0);
}

// Leaves the hasRow flags alone; Reload and Rebuild reset them, or rows would not be added again.
void CDeviceElementList::ClearRows()
{
    SendMessage(listBox_, LB_RESETCONTENT, 0, 0);
    if (header_)
        SendMessage(header_, WM_HSCROLL, SB_TOP, 0);
    rowsChanged_ = true;
}

// Starts the list afresh but lets device objects survive: elements holding one wait in old_ until
// InsertOrUpdate hears the same name and type and takes the device over. Devices still unclaimed
// from the previous reload are released first.
u32 CDeviceElementList::Reload(int passes)
{
    ClearRows();
    ClearOldDeviceObjects(TRUE, FALSE);
    DeleteAll(old_, oldCount_);
    // Copying the bucket heads moves ownership, so table_ must be zeroed before anything walks or
    // frees it.
    std::memcpy(old_, table_, sizeof old_);
    oldCount_ = count_;
    std::memset(table_, 0, sizeof table_);
    count_ = 0;
    SetLocalNetwork(0);
    // The previous table keeps only the elements whose devices go to their successors.
    for (DeviceElement*& head : old_) {
        for (DeviceElement** link = &head; *link;) {
            DeviceElement* e = *link;
            e->hasRow = 0;
            if (e->device) {
                link = &e->next;
                continue;
            }
            *link = e->next;
            --oldCount_;
            delete e;
        }
    }
    lastResult_ = Refresh(FALSE, passes);
    return lastResult_;
}

// Purging works in mode 1 only and drops elements whose type is hidden; a refresh happens only
// along with it. Otherwise the rows are rebuilt from the elements at hand.
void CDeviceElementList::Rebuild(BOOL refresh, BOOL purge)
{
    SendMessage(listBox_, WM_SETREDRAW, FALSE, 0);
    ClearRows();
    for (DeviceElement* e = NextElement(nullptr); e; e = NextElement(e))
        e->hasRow = 0;
    if (purge && mode_ == 1) {
        for (DeviceElement* e = NextElement(nullptr); e;) {
            // The successor is fetched first because NextElement reads the element about to be
            // deleted.
            DeviceElement* next = NextElement(e);
            if (!IsShown(e, FALSE)) {
                ReleaseDevice(e, TRUE, FALSE);
                e->device = nullptr;
                Unlink(e);
                delete e;
            }
            e = next;
        }
        if (refresh)
            Refresh(FALSE, 1);
    }
    // Refresh may have added rows already, and the hasRow test prevents duplicates.
    for (DeviceElement* e = NextElement(nullptr); e; e = NextElement(e))
        if (!e->hasRow)
            OnElementChanged(ELEMENT_ADDED, e);
    if (rowsChanged_)
        InvalidateRect(listBox_, nullptr, TRUE);
    rowsChanged_ = false;
    SendMessage(listBox_, WM_SETREDRAW, TRUE, 0);
}

// With base units of 8 by 16 the list starts at 200, 30 and measures cx - 220 by cy - 50; a window
// no larger than those margins leaves the layout unchanged. The header starts at 16 and is 19
// high, so it reaches 5 pixels into the list's area.
void CDeviceElementList::LayoutListBox(int cx, int cy)
{
    int x = baseX_, y = baseY_;
    if (cx <= x * 110 / 4 || cy <= y * 25 / 8)
        return;
    MoveWindow(listBox_, x * 100 / 4, y * 15 / 8, cx - x * 110 / 4, cy - y * 25 / 8, TRUE);
    if (header_)
        MoveWindow(header_, x * 100 / 4, y * 15 / 8 - y + 2, cx - x * 110 / 4, y + 3, TRUE);
}
