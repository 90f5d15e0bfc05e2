/*
 * Shows the type, network and device lists with their filters and looks after the device objects
 * behind the rows. OnInitialUpdate builds the three tables on the list boxes; a filter or
 * selection change is first written into the type or network table, then the device table is
 * rebuilt from them. Device objects are made on demand and deleted through WM_DELETEDEVICE, at
 * once or, while the document runs a command, in a later idle pass. SetSettings has to be called
 * before the view is initialised, because the settings are read then.
 */
#include "devicelist/devicelistview.h"

#include <string>
#include <strings.h>

#include "app/shared/strings.h"
#include "devicelist/byteorder.h"
#include "devicelist/devicelistdoc.h"
#include "devices/core/devicefactory.h"
#include "devices/core/deviceregister.h"
#include "platform/ui/core/messages.h"
#include "platform/win/cp1252.h"
#include "platform/win/profile.h"

namespace {

std::string g_iniPath;
// The seven controls of the form.
constexpr int kControls[] = {IDC_TYPE_FILTER,    IDC_TYPE_LIST,     IDC_NETWORK_LIST,  IDC_DEVICE_LIST,
                             IDC_NETWORK_FILTER, IDC_DEVICE_HEADER, IDC_NETWORK_HEADER};
BOOL g_networkRunning = FALSE;

// A [Lookups] value compared without regard to letter case.
bool LookupIs(UINT keyId, UINT valueId)
{
    // Holds 63 characters; a longer value is cut before it is compared.
    char value[64] = {};
    GetPrivateProfileString(Str(IDS_LOOKUPS_SECTION), Str(keyId), "", value, sizeof value, g_iniPath.c_str());
    return strcasecmp(value, Str(valueId)) == 0;
}

} // namespace

// The path is copied, so the caller's buffer need not last. A view already open keeps the network
// flag it read in its initial update.
void CKTWDeviceListView::SetSettings(const char* iniPath, BOOL networkRunning)
{
    g_iniPath = iniPath ? iniPath : "";
    g_networkRunning = networkRunning;
}

IMPLEMENT_DYNCREATE(CKTWDeviceListView, CFormView)
BEGIN_MESSAGE_MAP(CKTWDeviceListView, CFormView)
    ON_CBN_SELCHANGE(IDC_TYPE_FILTER, OnTypeFilter)
    ON_CBN_SELCHANGE(IDC_NETWORK_FILTER, OnNetworkFilter)
    ON_LBN_SELCHANGE(IDC_TYPE_LIST, OnTypeSelection)
    ON_LBN_SELCHANGE(IDC_NETWORK_LIST, OnNetworkSelection)
    ON_LBN_SELCHANGE(IDC_DEVICE_LIST, OnDeviceSelection)
    ON_LBN_DBLCLK(IDC_DEVICE_LIST, OnDeviceDoubleClick)
    ON_MESSAGE(WM_DELETEDEVICE, OnDeleteDevice)
    ON_CONTROL(LBN_SETFOCUS, IDC_TYPE_LIST, OnTypeListFocus)
    ON_CONTROL(LBN_SETFOCUS, IDC_NETWORK_LIST, OnNetworkListFocus)
    ON_CONTROL(LBN_SETFOCUS, IDC_DEVICE_LIST, OnDeviceListFocus)
    ON_CONTROL(LBN_KILLFOCUS, IDC_TYPE_LIST, OnListFocusLost)
    ON_CONTROL(LBN_KILLFOCUS, IDC_NETWORK_LIST, OnListFocusLost)
    ON_CONTROL(LBN_KILLFOCUS, IDC_DEVICE_LIST, OnListFocusLost)
    ON_CONTROL(LBN_SETFOCUS, IDC_DEVICE_HEADER, OnDeviceHeaderFocus)
    ON_CONTROL(LBN_SETFOCUS, IDC_NETWORK_HEADER, OnNetworkHeaderFocus)
END_MESSAGE_MAP()

std::function<CKorvaDevice*(CKTWDeviceListView*, DeviceElement*, const ML_ADDRESS&)> CKTWDeviceListView::DeviceFactory;

CKTWDeviceListView::CKTWDeviceListView() : CFormView(IDD_DEVICE_LIST) {}

CKTWDeviceListView::~CKTWDeviceListView()
{
    if (auto* doc = CKTWDeviceListDoc::Current(); doc && doc->GetView() == this)
        doc->SetView(nullptr); // a view whose window never got its destroy message
    // The device table was given pointers to the other two, so it goes first.
    devices_.reset();
    networks_.reset();
    types_.reset();
}

HWND CKTWDeviceListView::Item(int id) const { return ::GetDlgItem(m_hWnd, id); }

void CKTWDeviceListView::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_TYPE_FILTER, typeFilterBox_);
    DDX_Control(dx, IDC_TYPE_LIST, typeList_);
    DDX_Control(dx, IDC_NETWORK_FILTER, networkFilterBox_);
    DDX_Control(dx, IDC_NETWORK_HEADER, networkHeader_);
    DDX_Control(dx, IDC_DEVICE_HEADER, deviceHeader_);
    // The two lists take their own scroll messages, so that their headers follow.
    if (!networkList_.m_hWnd)
        networkList_.SubclassDlgItem(IDC_NETWORK_LIST, this);
    // Data exchange can run many times, but a control may be hooked only once; a handle already
    // present shows that it was done.
    if (!deviceList_.m_hWnd)
        deviceList_.SubclassDlgItem(IDC_DEVICE_LIST, this);
    DDX_CBIndex(dx, IDC_TYPE_FILTER, typeFilter_);
    DDX_CBIndex(dx, IDC_NETWORK_FILTER, networkFilter_);
}

void CKTWDeviceListView::ReadLookups()
{
    // Any value other than the one compared gives the fallback: 2 here, FALSE for the two below.
    deviceLookup_ = LookupIs(IDS_LOOKUP_DEVICES, IDS_LOOKUP_DEVICES_KORVA) ? 1 : 2;
    filtersActive_ = LookupIs(IDS_LOOKUP_FILTERS, IDS_LOOKUP_FILTERS_ACTIVE) ? TRUE : FALSE;
    specificNetworks_ = LookupIs(IDS_LOOKUP_NETWORKS, IDS_LOOKUP_NETWORKS_SPECIFIC) ? TRUE : FALSE;
}

// The order matters: combo entries, base class, tables, filters, and last the link to the
// document, so that polling and commands cannot reach a half-built view.
void CKTWDeviceListView::OnInitialUpdate()
{
    HWND typeCombo = Item(IDC_TYPE_FILTER), netCombo = Item(IDC_NETWORK_FILTER);
    // Filled before the base class runs its data exchange, which selects entries by index. The
    // order of the ids fixes what an index means to the handlers: 0 is selected types and 2 all
    // types.
    for (UINT id : {IDS_SELECTED_DEVICE_TYPES, IDS_K490_DEVICE_TYPES, IDS_ALL_DEVICE_TYPES})
        ::SendMessage(typeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(Str(id))));
    // Here 0 is selected networks and 1 all networks.
    for (UINT id : {IDS_SELECTED_NETWORKS, IDS_ALL_NETWORKS})
        ::SendMessage(netCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(Str(id))));
    BeginWaitCursor();
    CFormView::OnInitialUpdate();
    // The header objects got their windows from the data exchange in the base class call above.
    networkList_.SetHeader(&networkHeader_);
    deviceList_.SetHeader(&deviceHeader_);
    if (CFrameWnd* frame = GetParentFrame()) {
        if (HMENU sys = ::GetSystemMenu(frame->m_hWnd, FALSE))
            ::EnableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    }
    networkRunning_ = g_networkRunning;
    // Without a network the tables are built with no receive buffers.
    std::uint16_t buffers = networkRunning_ ? 15 : 0;
    ReadLookups();
    // The type and network tables are made first, because the device table takes pointers to both.
    types_ = std::make_unique<CDeviceTypeList>(Item(IDC_TYPE_LIST), g_iniPath.empty() ? nullptr : g_iniPath.c_str());
    networks_ = std::make_unique<CNetworkList>(Item(IDC_NETWORK_LIST), specificNetworks_ ? 1 : 0, buffers,
                                               networkRunning_, 0, 5, Item(IDC_NETWORK_HEADER));
    devices_ = std::make_unique<CDeviceElementList>(Item(IDC_DEVICE_LIST), buffers, types_.get(), networks_.get(),
                                                    networkRunning_, deviceLookup_, filtersActive_ ? 1 : 0, 0, 5, 5,
                                                    Item(IDC_DEVICE_HEADER), Item(IDC_TYPE_LIST));
    // With no types there is nothing to select from, so the filter goes to index 2, all types, and
    // both type controls are locked.
    if (types_->Count() == 0) {
        typeFilter_ = 2;
        ::EnableWindow(typeCombo, FALSE);
        ::EnableWindow(Item(IDC_TYPE_LIST), FALSE);
    }
    ::SendMessage(typeCombo, CB_SETCURSEL, typeFilter_, 0);
    ::SendMessage(netCombo, CB_SETCURSEL, networkFilter_, 0);
    // CB_SETCURSEL sends no notification, so the handlers are called directly to bring the tables
    // into step. initialUpdateDone_ is still FALSE here, which is passed on to this first Rebuild.
    OnTypeFilter();
    OnNetworkFilter();
    ::SendMessage(Item(IDC_DEVICE_HEADER), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(Str(IDS_DEVICE_HEADER))));
    ::SendMessage(Item(IDC_NETWORK_HEADER), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(Str(IDS_NETWORK_HEADER))));
    initialUpdateDone_ = TRUE;
    ResizeParentToFit(FALSE);
    if (auto* doc = dynamic_cast<CKTWDeviceListDoc*>(GetDocument()))
        doc->SetView(this);
    IPX_OWN_ADDRESS own{};
    // In IPX a network number of zero means that the local network's number is not known; ageing
    // of the device entries is switched off in that case.
    if (networkRunning_ && IpxGetOwnAddress(4, &own) == 0 && NetLong(own.network) == 0)
        devices_->SetAgeing(FALSE);
    if (!networkRunning_) {
        for (int id : kControls)
            ::EnableWindow(Item(id), FALSE);
    }
    EndWaitCursor();
}

// Calls come in pairs: FALSE notes the state of each control in kControls order and disables it,
// TRUE puts the states back. A second FALSE in between would note all of them as disabled.
// Controls that the filters had locked therefore stay locked after a command.
void CKTWDeviceListView::EnableControls(BOOL enable)
{
    if (!enable) {
        enabledBefore_.clear();
        for (int id : kControls) {
            enabledBefore_.push_back(::IsWindowEnabled(Item(id)));
            ::EnableWindow(Item(id), FALSE);
        }
        return;
    }
    // Each control gets back the state it had.
    for (std::size_t i = 0; i < enabledBefore_.size() && i < std::size(kControls); ++i)
        ::EnableWindow(Item(kControls[i]), enabledBefore_[i]);
    enabledBefore_.clear();
}

void CKTWDeviceListView::OnDestroy()
{
    // Unlinked before the devices are cleared, so the document no longer leads anyone to a view
    // that is closing.
    if (auto* doc = dynamic_cast<CKTWDeviceListDoc*>(GetDocument()); doc && doc->GetView() == this)
        doc->SetView(nullptr);
    if (devices_) {
        TRACE("CKTWDeviceListView::OnDestroy - calling ClearOldDeviceObjects(FALSE, TRUE)\n");
        // Cleared while the list boxes still exist, since WM_DESTROY reaches a parent before its
        // children are destroyed. The tables themselves last until the destructor.
        devices_->ClearOldDeviceObjects(FALSE, TRUE);
        TRACE("CKTWDeviceListView::OnDestroy - calling ClearDeviceObjects(FALSE, TRUE)\n");
        devices_->ClearDeviceObjects(FALSE, TRUE);
    }
    CFormView::OnDestroy();
}

BOOL CKTWDeviceListView::PreTranslateMessage(MSG* msg)
{
    // The window cannot be closed with Ctrl+F4.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F4)
        return TRUE;
    return CFormView::PreTranslateMessage(msg);
}

void CKTWDeviceListView::OnActivateView(BOOL activate, CView* activated, CView* deactivated)
{
    CFormView::OnActivateView(activate, activated, deactivated);
    // Comes after the base class, which gives the focus to the form itself.
    if (activate && activated == this)
        ::SetFocus(Item(IDC_DEVICE_LIST));
}

void CKTWDeviceListView::OnTypeFilter()
{
    // A notification may arrive before OnInitialUpdate has made the tables.
    if (!types_)
        return;
    int sel = static_cast<int>(::SendMessage(Item(IDC_TYPE_FILTER), CB_GETCURSEL, 0, 0));
    // CB_ERR, which is negative, means that nothing is selected; the last choice stays in force.
    if (sel < 0)
        sel = typeFilter_;
    typeFilter_ = sel;
    // The type list can be used only with the selected types filter. An empty table is passed
    // over, so that its list stays locked.
    if (types_->Count() != 0)
        ::EnableWindow(Item(IDC_TYPE_LIST), sel == 0);
    // Applies only when coming back from another filter, so State must be read before SetState
    // overwrites it below.
    if (filtersActive_ && sel == 0 && types_->State() != 0)
        types_->MarkSelectedRows();
    types_->SetState(static_cast<std::uint16_t>(sel));
    devices_->Rebuild(initialUpdateDone_, TRUE);
}

void CKTWDeviceListView::OnNetworkFilter()
{
    if (!networks_)
        return;
    int sel = static_cast<int>(::SendMessage(Item(IDC_NETWORK_FILTER), CB_GETCURSEL, 0, 0));
    if (sel < 0)
        sel = networkFilter_;
    networkFilter_ = sel;
    ::EnableWindow(Item(IDC_NETWORK_LIST), sel == 0);
    ::EnableWindow(Item(IDC_NETWORK_HEADER), sel == 0);
    // Index 1 is the all networks entry; the list and its header are usable only with index 0.
    networks_->SetAllNetworks(sel == 1);
    devices_->Rebuild(FALSE, FALSE);
}

// The notification does not say which row changed, so the state of every row is copied into its
// entry before a single rebuild.
void CKTWDeviceListView::OnTypeSelection()
{
    HWND lb = Item(IDC_TYPE_LIST);
    int n = static_cast<int>(::SendMessage(lb, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        LRESULT d = ::SendMessage(lb, LB_GETITEMDATA, i, 0);
        if (d != LB_ERR && d != 0)
            types_->SetEntrySelected(reinterpret_cast<DeviceTypeEntry*>(d), ::SendMessage(lb, LB_GETSEL, i, 0) > 0);
    }
    devices_->Rebuild(initialUpdateDone_, TRUE);
}

void CKTWDeviceListView::OnNetworkSelection()
{
    HWND lb = Item(IDC_NETWORK_LIST);
    int n = static_cast<int>(::SendMessage(lb, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        LRESULT d = ::SendMessage(lb, LB_GETITEMDATA, i, 0);
        // LB_GETSEL answers LB_ERR (-1) on failure, which the test for > 0 takes as not selected.
        if (d != LB_ERR && d != 0)
            reinterpret_cast<NetworkEntry*>(d)->selected = ::SendMessage(lb, LB_GETSEL, i, 0) > 0 ? 1 : 0;
    }
    devices_->Rebuild(FALSE, FALSE);
}

void CKTWDeviceListView::OnSize(UINT type, int cx, int cy)
{
    CFormView::OnSize(type, cx, cy);
    if (!devices_)
        return; // the controls are laid out once the tables exist
    devices_->LayoutListBox(cx, cy);
    networks_->LayoutListBox(cx, cy);
    // The filters line up with the network list's left and right edges.
    RECT list{};
    ::GetWindowRect(Item(IDC_NETWORK_LIST), &list);
    // Measured after LayoutListBox has moved the network list, so the filters take its new edges.
    for (int id : {IDC_TYPE_FILTER, IDC_TYPE_LIST, IDC_NETWORK_FILTER}) {
        HWND c = Item(id);
        RECT r{};
        ::GetWindowRect(c, &r);
        // GetWindowRect gives screen coordinates, while MoveWindow wants those of the parent's
        // client area. With the list from x = 210 to 410 and the client area starting at 200, each
        // control lands at x = 10 with a width of 200; its top and height stay as they were.
        POINT tl{list.left, r.top};
        ::ScreenToClient(m_hWnd, &tl);
        ::MoveWindow(c, tl.x, tl.y, list.right - list.left, r.bottom - r.top, TRUE);
    }
}

// Every row added carries a bare element pointer as item data, valid only as long as the element
// stays in the table.
int CKTWDeviceListView::FillDeviceListBox(HWND listBox, std::uint32_t familyMask, std::uint16_t statusMask)
{
    int added = 0;
    if (!devices_)
        return 0;
    for (DeviceElement* e = devices_->NextElement(nullptr); e; e = devices_->NextElement(e)) {
        // One common bit is enough for each mask: typeBits 0x04 passes a familyMask of 0x06, while
        // a mask of 0 lets no device through.
        if (!devices_->IsShown(e, FALSE) || !(e->typeBits & familyMask) || !(DeviceElementStatus(*e) & statusMask))
            continue;
        std::string text = devices_->FormatRow(*e, 0x03);
        // The answer is the row the text went to, which in a sorted box need not be the last, so
        // the item data is set by it.
        LRESULT r = ::SendMessage(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (r == LB_ERR || r == LB_ERRSPACE)
            continue;
        ::SendMessage(listBox, LB_SETITEMDATA, r, reinterpret_cast<LPARAM>(e));
        ++added;
    }
    return added;
}

void CKTWDeviceListView::BuildDeviceAddress(ML_ADDRESS* address, IPX_ROUTE* route, DeviceElement* element)
{
    // Set before anything else, so no old route pointer is left behind; for a NULL element it is
    // the only field written.
    address->route = nullptr;
    if (!element)
        return;
    address->protocolSelector = 4;
    std::memcpy(address->network, element->entry.network, 4);
    std::memcpy(address->node, element->entry.node, 6);
    address->socket = element->Socket();
    std::uint32_t stored;
    // Copied byte for byte, so the number stays in network order for the table calls below.
    std::memcpy(&stored, element->entry.network, 4);
    NetworkEntry* n = nullptr;
    // With specific networks the table may lack this one. It is then requested by number, the
    // requested number is reset to 0, and the lookup is tried once more.
    if (networks_ && !networks_->FindNetwork(stored, &n) && specificNetworks_) {
        networks_->SetRequestedNetwork(stored);
        networks_->RequestNetwork(stored, 0, 0);
        networks_->SetRequestedNetwork(0);
        networks_->FindNetwork(stored, &n);
    }
    // A network that is still unknown leaves address->route NULL. Otherwise it points to the
    // caller's record, so that record must outlive the use of the address.
    if (n) {
        route->network = n->Network();
        route->hops = n->HostHops();
        route->transportTime = n->HostTicks();
        std::memcpy(route->immediateNode, n->router, 6);
        address->route = route;
    }
    address->packetType = 0;
    address->serverType = element->Type();
}

void CKTWDeviceListView::OnDeviceDoubleClick()
{
    HWND lb = Item(IDC_DEVICE_LIST);
    // Also leaves on LB_ERR; the single-row buffer further down relies on exactly one selected
    // row.
    if (::SendMessage(lb, LB_GETSELCOUNT, 0, 0) != 1)
        return;
    char user[48] = "root";
    char password[17] = {};
    auto* doc = dynamic_cast<CKTWDeviceListDoc*>(GetDocument());
    if (doc && !doc->CheckResources(TRUE))
        return;
    // Must come before IsCommandEnabled, which turns down a row that has no device object.
    CreateSelectedDeviceObjects();
    int row = -1;
    ::SendMessage(lb, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&row));
    LRESULT d = row < 0 ? LB_ERR : ::SendMessage(lb, LB_GETITEMDATA, row, 0);
    if (d == LB_ERR || d == 0)
        return;
    auto* e = reinterpret_cast<DeviceElement*>(d);
    if (doc && doc->IsCommandEnabled(ID_GET_CONFIGURATION)) {
        BeginWaitCursor();
        // After the login only the held device is used and no longer e, whose element may have
        // gone while messages were dispatched.
        if (CKorvaDevice* device = e->device) {
            device->AddHold(); // the login dispatches messages
            if (device->Authenticate(user, password, TRUE))
                device->OpenConfigDocument();
            device->ReleaseHold();
        }
        EndWaitCursor();
        return;
    }
    // No configuration window for this row: say why.
    CString text;
    // A device that is up cannot be configured from here at all; one in another state gets the
    // text that speaks of the present moment.
    if (DeviceElementStatus(*e) == DEVICE_UP) {
        CString title;
        title.LoadString(IDR_MAINFRAME);
        AfxFormatString2(text, IDP_NOT_CONFIGURABLE, ktw::ShownText1252(e->Name()).c_str(), title);
    } else {
        AfxFormatString1(text, IDP_NOT_CONFIGURABLE_NOW, ktw::ShownText1252(e->Name()).c_str());
    }
    AfxMessageBox(text, MB_OK);
}

void CKTWDeviceListView::CreateSelectedDeviceObjects()
{
    HWND lb = Item(IDC_DEVICE_LIST);
    int n = static_cast<int>(::SendMessage(lb, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        if (::SendMessage(lb, LB_GETSEL, i, 0) <= 0)
            continue;
        LRESULT d = ::SendMessage(lb, LB_GETITEMDATA, i, 0);
        if (d == LB_ERR || d == 0)
            continue;
        auto* e = reinterpret_cast<DeviceElement*>(d);
        // An existing object is kept, as open windows may be using it. Elements of an unknown
        // family stay without one.
        if (!e->device && DeviceElementIsKnownFamily(*e))
            e->device = CreateDeviceObject(e);
    }
}

CKorvaDevice* CKTWDeviceListView::CreateDeviceObject(DeviceElement* element)
{
    // The route record lives only while the device copies it.
    ML_ADDRESS address{};
    IPX_ROUTE route{};
    BuildDeviceAddress(&address, &route, element);
    // When a factory has been set, its answer is used as it is, even NULL, and no family device is
    // made.
    if (DeviceFactory) {
        CKorvaDevice* device = DeviceFactory(this, element, address);
        TRACE("Creating scripted device - %p\n", static_cast<void*>(device));
        return device;
    }
    return MakeFamilyDevice(element->makerFamily, this, element->Name(), &address, element->medium);
}

// The caller must have filled in address->serverType, since name and type together find the
// element. When none is found, both records stay unchanged.
void CKTWDeviceListView::RefreshDeviceAddress(LPCSTR name, ML_ADDRESS* address, IPX_ROUTE* route)
{
    DeviceElement* e = nullptr;
    if (!devices_ || !devices_->FindElement(name, address->serverType, &e))
        return;
    BuildDeviceAddress(address, route, e);
}

// Takes the force flag in wParam and the device in lParam. The answer 1 does not mean that the
// device was deleted: it is also given for an unregistered pointer, a postponed deletion and a
// device that is kept.
LRESULT CKTWDeviceListView::OnDeleteDevice(WPARAM force, LPARAM lParam)
{
    auto* device = reinterpret_cast<CKorvaDevice*>(lParam);
    if (!device)
        return 0;
    // Only a live device object of the register is looked at: any other pointer is not
    // touched at all.
    CDeviceRegister* live = CDeviceRegister::Get();
    if (!live || !live->IsDeviceRegistered(device))
        return 1;
    // While a command dispatches messages the device is deleted at the next idle pass.
    auto* doc = dynamic_cast<CKTWDeviceListDoc*>(GetDocument());
    if (doc && doc->CommandRunning()) {
        // The force flag is stored along with the device, so the later deletion follows the same
        // rules.
        pendingDeletes_.emplace_back(device, static_cast<BOOL>(force));
        return 1;
    }
    DeleteDevice(device, static_cast<BOOL>(force));
    return 1;
}

void CKTWDeviceListView::DeletePendingDevices()
{
    CDeviceRegister* live = CDeviceRegister::Get();
    std::vector<std::pair<CKorvaDevice*, BOOL>> pending;
    // The list is emptied before the loop, so a deletion queued while a device is being deleted
    // goes into the new list and cannot disturb the iteration.
    pending.swap(pendingDeletes_);
    for (const auto& [device, force] : pending)
        if (live && live->IsDeviceRegistered(device)) // it may have gone meanwhile
            DeleteDevice(device, force);
}

// May decide to keep the device: a selected row protects it unless force is set, while open
// documents or a hold protect it even then.
void CKTWDeviceListView::DeleteDevice(CKorvaDevice* device, BOOL force)
{
    TRACE("examining %p for deletion\n", static_cast<void*>(device));
    DeviceElement* element = nullptr;
    bool selected = false;
    int row = -1;
    HWND lb = Item(IDC_DEVICE_LIST);
    if (devices_ && (!devices_->FindElement(device->GetName(), device->GetServerType(), &element) ||
                     element->device != device)) {
        // The element of that name holds another device (or there is none): an element that
        // still holds this one must not keep a deleted pointer.
        for (DeviceElement* e = devices_->NextElement(nullptr); e; e = devices_->NextElement(e))
            if (e->device == device)
                element = e;
    }
    // An element hidden by the filters has no row and so cannot count as selected.
    if (element && element->hasRow) {
        row = devices_->FindRow(element);
        selected = row >= 0 && ::SendMessage(lb, LB_GETSEL, row, 0) > 0;
    }
    if (!force && selected)
        return; // a device whose row is selected is kept
    if (device->HasOpenDocuments())
        return; // busy: its windows or a running command still use it
    // Only a forced deletion gets here with a selected row.
    if (selected)
        ::SendMessage(lb, LB_SETSEL, FALSE, row);
    // The element forgets only its own device.
    if (element && element->device == device)
        element->device = nullptr;
    // Comes after the element has let go of the pointer, so the table never refers to a deleted
    // device.
    delete device;
    TRACE("SHOCK: deleting %p\n", static_cast<void*>(device));
}
