/*
 * Runs the device commands on the selected rows of the device list and services the network tables
 * from the idle pass. A command comes in through the message map to DoDeviceCommand, which logs in
 * to one device after another and hands each to RunAction. Logins and dialogs dispatch messages,
 * so running_ turns away a second command meanwhile, and rows are looked up again by name and type
 * instead of being remembered as pointers. SetView must have linked a view with its tables first;
 * without them commands, polling and refresh do nothing.
 */
#include "devicelist/devicelistdoc.h"

#include <string>
#include <vector>

#include "app/shared/resourcecheck.h"
#include "devicelist/devicelistview.h"
#include "devices/dialogs/devicedialogs.h"
#include "devices/download/download.h"
#include "devices/core/korvadevice.h"
#include "platform/ipx/ipx.h"
#include "platform/ui/core/messages.h"
#include "platform/ui/core/modal.h"
#include "platform/win/cp1252.h"

namespace {

// The document constructed last, or the one given to SetCurrent; NULL again once that document is
// destroyed.
CKTWDeviceListDoc* g_deviceListDoc = nullptr;

CSetTimeDialog* NewSetTimeDialog(CKorvaDevice* device, BOOL several)
{
    return new CSetTimeDialog(nullptr, device, several);
}

CSetAdminPasswordDialog* NewSetAdminPasswordDialog(CKorvaDevice* device)
{
    return new CSetAdminPasswordDialog(nullptr, device, 3, FALSE);
}

// The device commands, as the menus and the toolbar send them.
constexpr UINT kDeviceCommands[] = {ID_GET_CONFIGURATION, ID_CLEAR_CONFIGURATION, ID_DOWNLOAD, ID_RESTART,
                                    ID_DISCONNECT_USER,   ID_GET_INFO,            ID_ROUTING_TABLE,
                                    ID_ACTIVITY_LOG,      ID_GET_USER_LIST,       ID_SET_ADMIN_PASSWORD,
                                    ID_SET_DATE_TIME,     ID_CLEAR_USER_LIST,     ID_CLEAR_ACTIVITY_LOG,
                                    ID_CLEAR_AND_DOWNLOAD, ID_RESET_PORTS};

bool IsDownload(UINT id) { return id == ID_DOWNLOAD || id == ID_CLEAR_AND_DOWNLOAD; }

// Commands after which a device without open windows forgets its login.
bool ForgetsLogin(UINT id)
{
    return id == ID_DISCONNECT_USER || id == ID_SET_DATE_TIME || id == ID_CLEAR_USER_LIST ||
           id == ID_CLEAR_ACTIVITY_LOG || id == ID_RESET_PORTS;
}

// The selected rows' elements of a list box, in row order (NULL for a row without one).
std::vector<DeviceElement*> SelectedElements(HWND listBox)
{
    // LB_GETSELCOUNT answers LB_ERR (-1) for a single-selection box, so the test below covers that
    // case as well as an empty selection.
    int n = static_cast<int>(::SendMessage(listBox, LB_GETSELCOUNT, 0, 0));
    if (n <= 0)
        return {};
    std::vector<int> rows(static_cast<std::size_t>(n), -1);
    // The answer is the number of rows written; n takes it over, so the loop reads only entries
    // that were filled in.
    n = static_cast<int>(::SendMessage(listBox, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(rows.data())));
    std::vector<DeviceElement*> out;
    for (int i = 0; i < n; ++i) {
        // LB_ERR is -1 and would pass for a pointer after the cast, so it is turned into NULL
        // here; item data of 0 becomes NULL by itself.
        LRESULT d = ::SendMessage(listBox, LB_GETITEMDATA, rows[static_cast<std::size_t>(i)], 0);
        out.push_back(d == LB_ERR ? nullptr : reinterpret_cast<DeviceElement*>(d));
    }
    return out;
}

// Every waiting message is dispatched, so the windows stay painted between devices.
void DispatchWaitingMessages()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PM_REMOVE has already taken WM_QUIT off the queue, so unless it is posted again the
        // program's main loop would not see it.
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam)); // for the outermost loop
            // Staying in the loop would fetch the reposted WM_QUIT again and again.
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

} // namespace

u32 (*CKTWDeviceListDoc::Download)(CDownloadContext*, BOOL, LPCSTR, DeviceElement*) = DownloadToDevice;
CSetTimeDialog* (*CKTWDeviceListDoc::MakeSetTimeDialog)(CKorvaDevice*, BOOL) = NewSetTimeDialog;
CSetAdminPasswordDialog* (*CKTWDeviceListDoc::MakeSetAdminPasswordDialog)(CKorvaDevice*) = NewSetAdminPasswordDialog;

// A range also covers the ids between its two ends, so DoDeviceCommand checks the id against
// kDeviceCommands once more before it acts.
IMPLEMENT_DYNCREATE(CKTWDeviceListDoc, CDocument)
BEGIN_MESSAGE_MAP(CKTWDeviceListDoc, CDocument)
    ON_COMMAND(ID_OPTIONS_REFRESH, OnRefreshDeviceList)
    ON_UPDATE_COMMAND_UI(ID_OPTIONS_REFRESH, OnUpdateRefreshDeviceList)
    ON_COMMAND(ID_EDIT_SELECT_ALL, OnSelectAll)
    ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, OnUpdateSelectAll)
    ON_COMMAND_RANGE(ID_GET_CONFIGURATION, ID_GET_CONFIGURATION, OnDeviceCommand)
    ON_COMMAND_RANGE(ID_CLEAR_CONFIGURATION, ID_DOWNLOAD, OnDeviceCommand)
    ON_COMMAND_RANGE(ID_RESTART, ID_DISCONNECT_USER, OnDeviceCommand)
    ON_COMMAND_RANGE(ID_GET_INFO, ID_GET_USER_LIST, OnDeviceCommand)
    ON_COMMAND_RANGE(ID_SET_ADMIN_PASSWORD, ID_SET_DATE_TIME, OnDeviceCommand)
    ON_COMMAND_RANGE(ID_CLEAR_USER_LIST, ID_CLEAR_USER_LIST, OnDeviceCommand)
    ON_COMMAND_RANGE(ID_CLEAR_ACTIVITY_LOG, ID_RESET_PORTS, OnDeviceCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_GET_CONFIGURATION, ID_GET_CONFIGURATION, OnUpdateDeviceCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_CLEAR_CONFIGURATION, ID_DOWNLOAD, OnUpdateDeviceCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_RESTART, ID_DISCONNECT_USER, OnUpdateDeviceCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_GET_INFO, ID_GET_USER_LIST, OnUpdateDeviceCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_SET_ADMIN_PASSWORD, ID_SET_DATE_TIME, OnUpdateDeviceCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_CLEAR_USER_LIST, ID_CLEAR_USER_LIST, OnUpdateDeviceCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_CLEAR_ACTIVITY_LOG, ID_RESET_PORTS, OnUpdateDeviceCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_FILE_CLOSE, ID_FILE_SAVE_AS, OnUpdateAlwaysOff)
END_MESSAGE_MAP()

CKTWDeviceListDoc::CKTWDeviceListDoc() { g_deviceListDoc = this; }

CKTWDeviceListDoc::~CKTWDeviceListDoc()
{
    // A document that is no longer current must not clear the pointer to the one that replaced it.
    if (g_deviceListDoc == this)
        g_deviceListDoc = nullptr;
}

CKTWDeviceListDoc* CKTWDeviceListDoc::Current() { return g_deviceListDoc; }

void CKTWDeviceListDoc::SetCurrent(CKTWDeviceListDoc* doc) { g_deviceListDoc = doc; }

BOOL CKTWDeviceListDoc::CheckResources(BOOL refresh) { return CheckSystemResources(refresh); }

// Hands the caller's own value back, so polling does not change whether more idle work is asked
// for.
BOOL CKTWDeviceListDoc::PollNetwork(BOOL more)
{
    // Comes before the view test, so the IPX client gets its time even when no view is linked.
    IPXRelinquishControl();
    if (!view_ || !view_->Devices())
        return more;
    CDeviceElementList* devices = view_->Devices();
    CNetworkList* networks = view_->Networks();
    // Drawing is off while both tables take their packets; the answers are kept so that each list
    // gets back the setting it had instead of a plain TRUE.
    BOOL devicesRedraw = devices->SetRedraw(FALSE);
    BOOL networksRedraw = networks->SetRedraw(FALSE);
    devices->Poll(5);
    networks->Poll(5);
    devices->SetRedraw(devicesRedraw);
    networks->SetRedraw(networksRedraw);
    // Deletions that came while a command pumped messages are carried out now.
    view_->DeletePendingDevices();
    return more;
}

// Works in two passes: the first turns down rows without a usable device and collects the
// statuses, the second asks each device with its own status and the ORed one. Two rows with
// statuses 0x01 and 0x02, say, give 0x03, from which a device can tell that the selection is
// mixed.
BOOL CKTWDeviceListDoc::IsCommandEnabled(UINT id)
{
    if (!CheckResources(TRUE))
        return FALSE;
    if (!view_ || !view_->Devices() || running_)
        return FALSE;
    std::vector<DeviceElement*> selected = SelectedElements(view_->DeviceListBox());
    if (selected.empty())
        return FALSE;
    // The statuses of all selected rows, ORed: some commands need every device in one state.
    std::uint16_t statuses = 0;
    for (DeviceElement* e : selected) {
        // The second pass uses e->device unchecked and relies on this test.
        if (!e || !e->device || !DeviceElementIsKnownFamily(*e))
            return FALSE;
        statuses |= DeviceElementStatus(*e);
    }
    for (DeviceElement* e : selected)
        if (!e->device->IsCommandAllowed(id, DeviceElementStatus(*e), statuses))
            return FALSE;
    return TRUE;
}

BOOL CKTWDeviceListDoc::ConfirmUsersConnected(CKorvaDevice* device)
{
    char user[33] = {};
    int users = device->CountConnectedUsers(user, -1);
    if (users == 0)
        return TRUE;
    // Two texts make up one box: the first says who is connected, by name for one user and by
    // number otherwise, the second asks whether to go on.
    CString text, question;
    if (users == 1)
        AfxFormatString2(text, IDP_DOWNLOAD_ONE_USER, user, device->GetShownName());
    else
        AfxFormatString2(text, IDP_DOWNLOAD_USERS, std::to_string(users).c_str(), device->GetShownName());
    question.LoadString(IDP_DOWNLOAD_CONTINUE);
    return AfxMessageBox(text + question, MB_OKCANCEL) == IDOK;
}

// Goes through four stages: note the targets, ask for the file of a download, work through the
// devices, then take restarted routers off the list. Until running_ is set nothing has been
// changed, so the early returns have nothing to undo except the download context.
void CKTWDeviceListDoc::DoDeviceCommand(UINT id)
{
    bool known = false;
    for (UINT c : kDeviceCommands)
        known = known || c == id;
    if (!known) {
        TRACE("CKTWDeviceListDoc::DoDeviceCommand - unexpected command %u\n", id);
        return;
    }
    if (!view_ || !view_->Devices() || running_)
        return;
    // Both buffers last for the whole command, so whatever one login leaves in them is handed to
    // the next.
    char user[48] = "root";
    char password[17] = {};

    // The rows are kept by their devices' names and types, not by row numbers: the list may
    // gain or lose rows while messages are dispatched between devices.
    struct Target {
        std::string name;
        std::uint16_t type = 0;
        bool notDone = false;
    };
    std::vector<Target> targets;
    std::vector<DeviceElement*> selected = SelectedElements(view_->DeviceListBox());
    if (selected.empty())
        return;
    // A row without an element still gets an entry, with an empty name that find never matches, so
    // targets[i] and selected[i] stay the same row.
    for (DeviceElement* e : selected)
        targets.push_back(e ? Target{e->Name(), e->Type()} : Target{});
    const std::size_t n = targets.size();
    const bool several = n > 1;
    CDeviceElementList* devices = view_->Devices();
    // The table's address is compared before devices is used, because the view or its tables may
    // have gone while messages were dispatched; NULL then stands for a lost row.
    auto find = [&](const Target& t) -> DeviceElement* {
        DeviceElement* e = nullptr;
        if (t.name.empty() || !view_ || view_->Devices() != devices || !devices->FindElement(t.name.c_str(), t.type, &e))
            return nullptr;
        return e;
    };

    // Download: the file first; Cancel touches no device.
    std::string file;
    CDownloadContext* context = nullptr;
    if (IsDownload(id)) {
        context = new CDownloadContext;
        CString title;
        if (n == 1 && selected[0] && selected[0]->device)
            AfxFormatString1(title, IDS_DOWNLOAD_TITLE_ONE, ktw::ShownText1252(selected[0]->Name()).c_str());
        else
            title.LoadString(IDS_DOWNLOAD_TITLE);
        std::string filter = "Packages (*.PKG) | *.PKG| Images (*.S) | *.S||";
        // The file dialog wants NUL-separated pairs of text and pattern with an extra NUL at the
        // end: every bar becomes a NUL, and the two closing bars form that end.
        for (char& c : filter)
            if (c == '|')
                c = '\0';
        char path[260] = {};
        OPENFILENAME ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr;
        ofn.lpstrFilter = filter.c_str();
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = path;
        ofn.nMaxFile = sizeof path;
        ofn.lpstrTitle = title;
        ofn.lpstrDefExt = "PKG";
        ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
        // Zero comes back for Cancel and for a dialog error alike.
        if (!::GetOpenFileName(&ofn)) {
            delete context;
            return;
        }
        file = path;
    }

    // Has to be cleared again at the end, or every later command would be refused; the loop below
    // therefore leaves with break and not with return.
    running_ = TRUE;
    view_->EnableControls(FALSE);
    // Created by RunAction for the first device and kept, so that the later devices are set from
    // the same dialog.
    CSetTimeDialog* timeDialog = nullptr;
    bool first = true;
    for (std::size_t i = 0; i < n; ++i) {
        // Tested anew before each device, since the windows opened for the earlier ones use
        // resources too. When they run short, this row and those after it count as not done.
        if (!CheckResources(TRUE)) {
            for (std::size_t j = i; j < n; ++j)
                targets[j].notDone = true;
            break;
        }
        // Dispatching comes before the lookup, because a message may remove the very element that
        // find would have answered.
        DispatchWaitingMessages();
        DeviceElement* element = find(targets[i]);
        CKorvaDevice* device = element ? element->device : nullptr;
        if (!device) {
            targets[i].notDone = true; // nothing was done to it, so it stays in the list
            continue;
        }
        // The device is held while it is worked on: a table change meanwhile detaches it
        // from its element instead of deleting it.
        device->AddHold();
        bool done = false, declined = false;
        // The password command goes straight to its dialog; all others reach RunAction only after
        // a successful login.
        if (id == ID_SET_ADMIN_PASSWORD || device->Authenticate(user, password, TRUE)) {
            // The login may have changed the table. An element that is gone or holds another
            // device is passed as NULL, which only the download commands mind.
            element = find(targets[i]);
            done = RunAction(id, device, element && element->device == device ? element : nullptr, first, several,
                             file.c_str(), context, timeDialog, declined);
            // Drops only once a device got as far as its action: if the first login fails, the
            // next device still asks the question that covers all.
            first = false;
        }
        device->ReleaseHold();
        element = find(targets[i]);
        if (!element || element->device != device) {
            // Its element went while it was held: nobody else will delete it.
            if (!device->HasOpenDocuments())
                delete device;
        } else if (ForgetsLogin(id) && !device->HasOpenDocuments()) {
            device->ForgetCredentials();
        }
        if (!done)
            targets[i].notDone = true;
        // The refusing device is included: with four targets and a refusal at i = 1, rows 1 to 3
        // are marked, while row 0 keeps its own result.
        if (declined) {
            for (std::size_t j = i; j < n; ++j)
                targets[j].notDone = true;
            break;
        }
    }

    // Still NULL when no device got as far as the dialog, which delete allows.
    if (id == ID_SET_DATE_TIME)
        delete timeDialog;
    if ((id == ID_DOWNLOAD || id == ID_RESTART || id == ID_CLEAR_AND_DOWNLOAD) && view_ && view_->Devices()) {
        // Restarted and downloaded routers leave the list until they advertise again.
        for (std::size_t i = n; i-- > 0;) {
            if (targets[i].notDone)
                continue;
            // Looked up once more, since the row may have left the list by itself in the meantime.
            if (DeviceElement* e = find(targets[i]))
                devices->RemoveElement(e, TRUE);
        }
        // Allows as many packets as there are receive buffers, instead of the 5 of the idle pass.
        devices->Poll(devices->ReceiveBuffers());
    }
    delete context;
    // Tested again because the window may have been destroyed during the command; its OnDestroy
    // takes the link away.
    if (view_)
        view_->EnableControls(TRUE);
    running_ = FALSE;
}

// For commands that open a window or dialog, true only says that it was called up, not what came
// of it. The others are done when the device answers 0.
bool CKTWDeviceListDoc::RunAction(UINT id, CKorvaDevice* device, DeviceElement* element, bool first, bool several,
                                  LPCSTR file, CDownloadContext* context, CSetTimeDialog*& timeDialog,
                                  bool& declined)
{
    // Only the first device worked on can end the whole command this way. The same result from a
    // later device counts as a failure of that device alone, and the loop goes on.
    auto questionDeclined = [&](u32 result) { return first && (result == 2 || result == ML_ERR_CANCELLED); };
    switch (id) {
    case ID_GET_CONFIGURATION:
        device->OpenConfigDocument();
        return true;
    case ID_CLEAR_CONFIGURATION: {
        u32 r = device->ClearConfiguration(first, several);
        declined = questionDeclined(r);
        return r == 0;
    }
    case ID_DOWNLOAD:
    case ID_CLEAR_AND_DOWNLOAD:
        if (!element)
            return false;
        // A download the user turns down for connected users is not done: the row stays.
        if (DeviceElementStatus(*element) == DEVICE_UP && !ConfirmUsersConnected(device))
            return false;
        return Download(context, id == ID_CLEAR_AND_DOWNLOAD, file, element) == 0;
    case ID_RESTART: {
        u32 r = device->Restart(first, several);
        declined = questionDeclined(r);
        return r == 0;
    }
    case ID_DISCONNECT_USER:
        device->OpenPortDialog(1);
        return true;
    case ID_GET_INFO:
        device->OpenGetInfoDocument();
        return true;
    case ID_ROUTING_TABLE:
        device->OpenRoutingDocument();
        return true;
    case ID_ACTIVITY_LOG:
        device->OpenActivityLogDocument();
        return true;
    case ID_GET_USER_LIST:
        device->OpenUserListDocument();
        return true;
    case ID_SET_ADMIN_PASSWORD: {
        CSetAdminPasswordDialog* dialog = MakeSetAdminPasswordDialog(device);
        // IDYES brings the dialog up again for the same device; any other answer ends it, and the
        // command counts as done either way.
        while (dialog && dialog->DoModal() == IDYES) {
        }
        delete dialog;
        return true;
    }
    case ID_SET_DATE_TIME:
        if (!timeDialog) {
            // The first device: the dialog sets its clock; Cancel ends the command.
            timeDialog = MakeSetTimeDialog(device, several);
            // After Cancel the dialog object stays in timeDialog; declined stops the loop before
            // it can be used for another device, and DoDeviceCommand deletes it.
            if (!timeDialog || timeDialog->DoModal() != IDOK) {
                declined = true;
                return false;
            }
            return true;
        }
        // Later devices are set without asking, with the time and GMT offset the dialog gives.
        return device->SetDateTime(timeDialog->GetDeviceTime(), timeDialog->GetGmtOffset()) == 0;
    case ID_CLEAR_USER_LIST: {
        u32 r = device->ClearUserListCommand(first, several);
        declined = questionDeclined(r);
        return r == 0;
    }
    case ID_CLEAR_ACTIVITY_LOG: {
        u32 r = device->ClearActivityLog(first, several);
        declined = questionDeclined(r);
        return r == 0;
    }
    case ID_RESET_PORTS:
        device->OpenPortDialog(2);
        return true;
    default:
        return false;
    }
}

void CKTWDeviceListDoc::OnUpdateRefreshDeviceList(CCmdUI* ui)
{
    CString text;
    text.LoadString(IDS_REFRESH_DEVICE_LIST);
    ui->SetText(text);
    ui->Enable(view_ && view_->NetworkRunning() && !running_);
}

void CKTWDeviceListDoc::OnRefreshDeviceList()
{
    if (!view_ || !view_->Devices())
        return;
    CNetworkList* nets = view_->Networks();
    CDeviceElementList* devices = view_->Devices();
    BOOL networksRedraw = nets->SetRedraw(FALSE);
    BOOL devicesRedraw = devices->SetRedraw(FALSE);
    // The type selection is recorded before the reloads below.
    if (view_->FiltersActive())
        view_->Types()->MarkSelectedRows();
    // The networks are reloaded first, with accepting switched off in the device table until they
    // are through; its own reload follows with accepting on.
    devices->SetAccepting(FALSE);
    nets->Reload(1);
    devices->SetAccepting(TRUE);
    devices->Reload(1);
    // The local network is handed over only when it is known.
    if (nets->LocalNetwork() != 0)
        nets->ShowNetwork(nets->LocalNetwork());
    devices->SetRedraw(devicesRedraw);
    nets->SetRedraw(networksRedraw);
    HWND combo = ::GetDlgItem(view_->m_hWnd, IDC_NETWORK_FILTER);
    ::SendMessage(combo, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL sends no notification, so it is sent by hand. The view's OnNetworkFilter then
    // reads index 1, all networks, and rebuilds the device list.
    view_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_NETWORK_FILTER, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

void CKTWDeviceListDoc::OnUpdateSelectAll(CCmdUI* ui)
{
    int f = view_ ? view_->FocusedList() : 0;
    ui->Enable(view_ && view_->NetworkRunning() && !running_ &&
               (f == IDC_TYPE_LIST || f == IDC_NETWORK_LIST || f == IDC_DEVICE_LIST));
}

void CKTWDeviceListDoc::OnSelectAll()
{
    if (!view_)
        return;
    int f = view_->FocusedList();
    if (f != IDC_TYPE_LIST && f != IDC_NETWORK_LIST && f != IDC_DEVICE_LIST)
        return;
    HWND lb = ::GetDlgItem(view_->m_hWnd, f);
    // Row -1 makes LB_SETSEL select every row of a multiple-selection box.
    if (::SendMessage(lb, LB_GETCOUNT, 0, 0) > 0)
        ::SendMessage(lb, LB_SETSEL, TRUE, -1);
    // LB_SETSEL does not notify the parent either; without this message the tables would not learn
    // of the new selection.
    view_->SendMessage(WM_COMMAND, MAKEWPARAM(f, LBN_SELCHANGE), reinterpret_cast<LPARAM>(lb));
}
