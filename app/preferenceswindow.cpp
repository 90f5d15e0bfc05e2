// The preferences window: its frame and its device filtering types page.
#include "app/preferenceswindow.h"

#include <memory>

namespace {

// The types the new-type combo offers; 0xC5 is the NBP wildcard.
const LPCSTR kOfferedTypes[] = { "AFP Server", "Swiftgate", "Tidewell\xC5", "LaserWriter", "Cablo\xC5" };

} // namespace

// Made through its runtime class, so the frame needs the default constructor below; OnCreateClient
// then gives it its page.
IMPLEMENT_DYNCREATE(CPreferencesFrame, CPagedMDIChildWnd)

CPreferencesFrame::CPreferencesFrame()
{
    m_BarTemplateId = IDD_PREFS_BAR;
    m_CaptionId = -1;
}

// Builds the single page, registers it under its tab title and shows it. Returning FALSE when the
// view can't be made makes the creation of the whole frame fail.
BOOL CPreferencesFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    CView* view = CreateView(RUNTIME_CLASS(CPrefsDeviceFilteringTypesView), context, AFX_IDW_PANE_FIRST);
    if (!view) {
        return FALSE;
    }
    AddPage(view, context, IDS_PAGE_DEVICE_TYPES);
    SetActivePage(0, TRUE);
    return TRUE;
}

// ------------------------------------------------------------------ page

IMPLEMENT_DYNCREATE(CPrefsDeviceFilteringTypesView, CPageFormView)

BEGIN_MESSAGE_MAP(CPrefsDeviceFilteringTypesView, CPageFormView)
    ON_BN_CLICKED(IDC_PREFS_ADD_TYPE, OnAdd)
    ON_BN_CLICKED(IDC_PREFS_REMOVE_TYPE, OnRemove)
    ON_LBN_SELCHANGE(IDC_PREFS_TYPE_LIST, OnListSelChange)
    ON_CBN_EDITCHANGE(IDC_PREFS_NEW_TYPE, OnTypeEditChange)
    ON_CONTROL(CBN_CLOSEUP, IDC_PREFS_NEW_TYPE, OnTypeCloseUp)
    ON_BN_CLICKED(IDOK, OnOK)
    ON_BN_CLICKED(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CPrefsDeviceFilteringTypesView::CPrefsDeviceFilteringTypesView() : CPageFormView(IDD_PREFS_DEVICE_TYPES) {}

// The edit list was built on m_List, so it goes first; deleting either is harmless while it is
// still null.
CPrefsDeviceFilteringTypesView::~CPrefsDeviceFilteringTypesView()
{
    delete m_EditList;
    delete m_List;
}

// Loads the page's working list from the document. A missing document, or one of another class,
// also answers TRUE and leaves the present list as it was.
BOOL CPrefsDeviceFilteringTypesView::ExchangeWithDocument(BOOL toDocument)
{
    if (toDocument) {
        return TRUE; // only OK stores the page's list
    }
    CDocument* doc = GetDocument();
    if (!doc || !doc->IsKindOf(RUNTIME_CLASS(CPreferencesDocument))) {
        return TRUE;
    }
    // The page owns the list it gets here: the destructor deletes it.
    CList* fresh = static_cast<CPreferencesDocument*>(doc)->GetDeviceTypes(TRUE);
    if (m_EditList) {
        m_EditList->SetList(fresh, TRUE); // the bound list is replaced, not left dangling
    } else {
        delete m_List;
    }
    // m_List and the edit list must name the same object, because additions and removals go
    // through m_EditList while OnOK stores m_List.
    m_List = fresh;
    return TRUE;
}

void CPrefsDeviceFilteringTypesView::DoDataExchange(CDataExchange* dx)
{
    CPageFormView::DoDataExchange(dx);
    DDX_Control(dx, IDC_PREFS_TYPE_LIST, m_ListBox);
    DDX_Text(dx, IDC_PREFS_NEW_TYPE, m_NewType);
}

void CPrefsDeviceFilteringTypesView::OnInitialUpdate()
{
    // These are suggestions only; OnAdd takes whatever text the field holds.
    if (CWnd* combo = GetDlgItem(IDC_PREFS_NEW_TYPE)) {
        for (LPCSTR type : kOfferedTypes) {
            combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type));
        }
    }
    CPageFormView::OnInitialUpdate();
    // Stands after the base call because the edit list works on m_ListBox, which DoDataExchange
    // has to attach first. The second test keeps a repeated call from making another edit list.
    if (m_List && !m_EditList) {
        m_EditList = new CEditList(m_List, &m_ListBox, IDC_PREFS_ADD_TYPE, -1, IDC_PREFS_REMOVE_TYPE, -1, IDC_PREFS_NEW_TYPE);
        m_EditList->UpdateButtons(TRUE);
        m_EditList->FillListBox();
    }
    LimitControlText(IDC_PREFS_NEW_TYPE, kMaxDeviceTypeLength);
}

void CPrefsDeviceFilteringTypesView::OnAdd()
{
    // The order matters: UpdateData fills m_NewType from the field, and only then can the empty
    // test judge the current text.
    if (!m_EditList || !UpdateData(TRUE) || m_NewType.IsEmpty()) {
        return;
    }
    // If the edit list refuses the entry, the unique_ptr frees it on return.
    auto entry = std::make_unique<CStringListEntry>(m_NewType);
    if (m_EditList->AddWithMessages(entry.get())) {
        entry.release(); // the list holds it now
    }
}

void CPrefsDeviceFilteringTypesView::OnRemove()
{
    if (m_EditList) {
        m_EditList->RemoveWithConfirm();
    }
}

void CPrefsDeviceFilteringTypesView::OnListSelChange()
{
    if (m_EditList) {
        m_EditList->OnSelChange();
    }
}

// Windows sends this notification for typing, not for a choice from the drop-down list, which
// OnTypeCloseUp handles.
void CPrefsDeviceFilteringTypesView::OnTypeEditChange()
{
    if (m_EditList) {
        m_EditList->EnableAddButton(TRUE);
    }
    // Enter now adds the typed type.
    SendDlgItemMessage(IDOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendDlgItemMessage(IDC_PREFS_ADD_TYPE, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// Runs whenever the drop-down closes, even with nothing chosen; OnAdd then ignores the empty text.
void CPrefsDeviceFilteringTypesView::OnTypeCloseUp()
{
    if (CWnd* add = GetDlgItem(IDC_PREFS_ADD_TYPE)) {
        add->EnableWindow(TRUE);
    }
}

void CPrefsDeviceFilteringTypesView::OnOK()
{
    CDocument* doc = GetDocument();
    if (doc && doc->IsKindOf(RUNTIME_CLASS(CPreferencesDocument))) {
        static_cast<CPreferencesDocument*>(doc)->SetDeviceTypes(m_List);
    }
    // Posted rather than sent, so that this handler has returned before the close command is
    // carried out.
    PostMessage(WM_COMMAND, ID_FILE_CLOSE);
}

// Changes made so far are only in the page's own list, so closing without SetDeviceTypes drops
// them.
void CPrefsDeviceFilteringTypesView::OnCancel()
{
    PostMessage(WM_COMMAND, ID_FILE_CLOSE);
}
