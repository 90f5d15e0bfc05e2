// The preferences document, its frame and its device filtering types page.
#include "app/preferences.h"

#include <memory>
#include <vector>

namespace {

constexpr UINT IDS_DEVICE_FILTER_TYPES_SECTION = 177;
constexpr UINT IDS_INVALID_DEVICE_TYPE = 178;
constexpr UINT IDS_PAGE_DEVICE_TYPES = 61289;

constexpr int IDC_TYPE_LIST = 194;
constexpr int IDC_NEW_TYPE = 195;
constexpr int IDC_REMOVE_TYPE = 196;
constexpr int IDC_ADD_TYPE = 197;

// The types the new-type combo offers; 0xC5 is the NBP wildcard.
const LPCSTR kOfferedTypes[] = { "AFP Server", "Swiftgate", "Tidewell\xC5", "LaserWriter", "Cablo\xC5" };

CString SectionName()
{
    CString section;
    section.LoadString(IDS_DEVICE_FILTER_TYPES_SECTION);
    return section;
}

// The key names of the section, NUL-separated, read whole however long the list is.
std::vector<char> ReadKeyList(LPCSTR section, LPCSTR path)
{
    // Zero-filled, so an empty section still leaves the two NULs that end a list.
    std::vector<char> keys(8196);
    while (true) {
        // A null key name asks for the names of all keys in the section instead of one value.
        DWORD n = GetPrivateProfileString(section, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), path);
        // A truncated list returns the buffer size less 2. With 8196 bytes that is 8194, and 8194
        // + 2 is not below 8196, so the buffer doubles to 16392 and the read is repeated. A
        // smaller count proves that the list fitted, and n + 2 keeps its closing NULs.
        if (n + 2 < keys.size()) {
            keys.resize(n + 2);
            return keys;
        }
        keys.resize(keys.size() * 2);
    }
}

} // namespace

// ------------------------------------------------------------------ document

IMPLEMENT_DYNCREATE(CPreferencesDocument, CDocument)

BEGIN_MESSAGE_MAP(CPreferencesDocument, CDocument)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateFileSave)
END_MESSAGE_MAP()

CPreferencesDocument::CPreferencesDocument()
{
    m_bAutoDelete = FALSE; // closing the window keeps the document
}

CPreferencesDocument::~CPreferencesDocument()
{
    delete m_DeviceTypes;
}

BOOL CPreferencesDocument::OnOpenDocument(LPCSTR path)
{
    // The path is passed on because the framework calls SetPathName only after this method
    // succeeds.
    if (!ReadDeviceTypes(path)) {
        return FALSE;
    }
    // The title comes from the template's strings, so the window is not named after the INI file.
    CString title;
    if (CDocTemplate* t = GetDocTemplate()) {
        t->GetDocString(title, CDocTemplate::windowTitle);
    }
    SetTitle(title);
    return TRUE;
}

void CPreferencesDocument::SetPathName(LPCSTR path, BOOL)
{
    ASSERT(path && *path);
    // WriteDeviceTypes later writes to this path. The base method is not called, as it would also
    // derive a title from the file name.
    m_strPathName = path;
}

BOOL CPreferencesDocument::ReadDeviceTypes(LPCSTR path)
{
    // The list is created even when the path turns out to be missing, so SetDeviceTypes can work
    // after a failed read.
    if (!m_DeviceTypes) {
        m_DeviceTypes = new CList(TRUE);
    }
    if (!path || !*path) {
        return FALSE;
    }
    CString section = SectionName();
    std::vector<char> keys = ReadKeyList(section, path);
    m_DeviceTypes->DeleteAll();
    // Each step skips one name and its NUL; the empty name at the end stops the loop. "AB\0CD\0\0"
    // yields AB and CD.
    for (const char* key = keys.data(); *key; key += std::strlen(key) + 1) {
        // A name of 32 characters is accepted; one of 33 is reported and skipped while the rest
        // still load. The skipped name leaves the file at the next write, which rebuilds the
        // section from the list.
        if (std::strlen(key) > static_cast<std::size_t>(kMaxDeviceTypeLength)) {
            CString text;
            AfxFormatString2(text, IDS_INVALID_DEVICE_TYPE, key, path);
            AfxMessageBox(text, MB_OK);
            continue;
        }
        m_DeviceTypes->AddEntry(new CStringListEntry(key));
    }
    return TRUE;
}

CList* CPreferencesDocument::GetDeviceTypes(BOOL clone)
{
    if (!clone) {
        return m_DeviceTypes;
    }
    return m_DeviceTypes ? m_DeviceTypes->Clone() : new CList(TRUE);
}

BOOL CPreferencesDocument::SetDeviceTypes(const CList* list)
{
    if (!m_DeviceTypes) {
        return FALSE;
    }
    // The argument must not be the document's own list, since that is deleted before the clone is
    // made. OnOK passes the page's separate copy.
    delete m_DeviceTypes;
    m_DeviceTypes = nullptr;
    // Null drops the list and leaves the file as it is. Later calls then return FALSE until a read
    // creates a list again.
    if (!list) {
        return TRUE;
    }
    m_DeviceTypes = list->Clone();
    return WriteDeviceTypes();
}

BOOL CPreferencesDocument::WriteDeviceTypes()
{
    if (m_strPathName.IsEmpty() || !m_DeviceTypes) {
        return FALSE;
    }
    CString section = SectionName();
    // A null key deletes the whole section, so types removed from the list do not survive in the
    // file.
    if (!WritePrivateProfileString(section, nullptr, nullptr, m_strPathName)) {
        return FALSE;
    }
    BOOL written = FALSE;
    for (int i = 0; i < m_DeviceTypes->GetCount(); ++i) {
        CString key = m_DeviceTypes->GetEntry(i)->GetText(0);
        if (key.IsEmpty()) {
            continue;
        }
        // The type is the key itself and its value stays empty. The value must be "" and not null,
        // because null would delete the key.
        if (!WritePrivateProfileString(section, key, "", m_strPathName)) {
            return FALSE;
        }
        written = TRUE;
    }
    if (!written) {
        // No types: the section stays, empty, so that it is not taken for one never written.
        // The placeholder is longer than any type, so it cannot stand for one.
        const LPCSTR placeholder = "(no device filtering types are chosen)";
        // The first write creates the section and the second deletes the key but leaves the
        // heading. If only the first succeeds, the 38-character placeholder exceeds the limit of
        // 32 and ReadDeviceTypes rejects it.
        if (!WritePrivateProfileString(section, placeholder, "", m_strPathName)
            || !WritePrivateProfileString(section, placeholder, nullptr, m_strPathName)) {
            return FALSE;
        }
    }
    return TRUE;
}

void CPreferencesDocument::OnUpdateFileSave(CCmdUI* cmdUI)
{
    // The types are written when OK is pressed, so neither save command applies.
    cmdUI->Enable(FALSE);
}

// ------------------------------------------------------------------ frame

IMPLEMENT_DYNCREATE(CPreferencesFrame, CPagedMDIChildWnd)

CPreferencesFrame::CPreferencesFrame()
{
    m_BarTemplateId = IDD_PREFS_BAR;
    m_CaptionId = -1;
}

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
    ON_BN_CLICKED(IDC_ADD_TYPE, OnAdd)
    ON_BN_CLICKED(IDC_REMOVE_TYPE, OnRemove)
    ON_LBN_SELCHANGE(IDC_TYPE_LIST, OnListSelChange)
    ON_CBN_EDITCHANGE(IDC_NEW_TYPE, OnTypeEditChange)
    ON_CONTROL(CBN_CLOSEUP, IDC_NEW_TYPE, OnTypeCloseUp)
    ON_BN_CLICKED(IDOK, OnOK)
    ON_BN_CLICKED(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CPrefsDeviceFilteringTypesView::CPrefsDeviceFilteringTypesView() : CPageFormView(IDD_PREFS_DEVICE_TYPES) {}

CPrefsDeviceFilteringTypesView::~CPrefsDeviceFilteringTypesView()
{
    // The editor works on m_List, so it goes before the list does.
    delete m_EditList;
    delete m_List;
}

BOOL CPrefsDeviceFilteringTypesView::ExchangeWithDocument(BOOL toDocument)
{
    if (toDocument) {
        return TRUE; // only OK stores the page's list
    }
    CDocument* doc = GetDocument();
    if (!doc || !doc->IsKindOf(RUNTIME_CLASS(CPreferencesDocument))) {
        return TRUE;
    }
    // The page edits a clone, so Cancel can discard the changes without touching the document.
    CList* fresh = static_cast<CPreferencesDocument*>(doc)->GetDeviceTypes(TRUE);
    if (m_EditList) {
        m_EditList->SetList(fresh, TRUE); // the bound list is replaced, not left dangling
    } else {
        delete m_List;
    }
    m_List = fresh;
    return TRUE;
}

void CPrefsDeviceFilteringTypesView::DoDataExchange(CDataExchange* dx)
{
    CPageFormView::DoDataExchange(dx);
    // Ties m_ListBox to the dialog's control, which the editor needs before it can fill the list.
    DDX_Control(dx, IDC_TYPE_LIST, m_ListBox);
    DDX_Text(dx, IDC_NEW_TYPE, m_NewType);
}

void CPrefsDeviceFilteringTypesView::OnInitialUpdate()
{
    if (CWnd* combo = GetDlgItem(IDC_NEW_TYPE)) {
        for (LPCSTR type : kOfferedTypes) {
            combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type));
        }
    }
    CPageFormView::OnInitialUpdate();
    // The editor needs both m_List, set by ExchangeWithDocument, and the bound list box, so it is
    // created after the base update. The second test keeps one editor when the initial update runs
    // again.
    if (m_List && !m_EditList) {
        m_EditList = new CEditList(m_List, &m_ListBox, IDC_ADD_TYPE, -1, IDC_REMOVE_TYPE, -1, IDC_NEW_TYPE);
        m_EditList->UpdateButtons(TRUE);
        m_EditList->FillListBox();
    }
    // Typed names cannot exceed the length that ReadDeviceTypes accepts, so what is added here can
    // be read back.
    LimitControlText(IDC_NEW_TYPE, kMaxDeviceTypeLength);
}

void CPrefsDeviceFilteringTypesView::OnAdd()
{
    // UpdateData(TRUE) brings the combo's text into m_NewType, so the test for an empty name must
    // follow it.
    if (!m_EditList || !UpdateData(TRUE) || m_NewType.IsEmpty()) {
        return;
    }
    // Until the list accepts the entry, this pointer owns it and frees it on a refusal.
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

void CPrefsDeviceFilteringTypesView::OnTypeEditChange()
{
    if (m_EditList) {
        m_EditList->EnableAddButton(TRUE);
    }
    // Enter now adds the typed type.
    SendDlgItemMessage(IDOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendDlgItemMessage(IDC_ADD_TYPE, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void CPrefsDeviceFilteringTypesView::OnTypeCloseUp()
{
    // Choosing an item from the drop-down sends no edit-change notification, so the Add button is
    // enabled here. Closing without a choice enables it too, and OnAdd ignores an empty name.
    if (CWnd* add = GetDlgItem(IDC_ADD_TYPE)) {
        add->EnableWindow(TRUE);
    }
}

void CPrefsDeviceFilteringTypesView::OnOK()
{
    CDocument* doc = GetDocument();
    if (doc && doc->IsKindOf(RUNTIME_CLASS(CPreferencesDocument))) {
        // The document stores its own clone, so m_List still belongs to the page.
        static_cast<CPreferencesDocument*>(doc)->SetDeviceTypes(m_List);
    }
    // Posted, not sent, so this handler returns before the close destroys the window.
    PostMessage(WM_COMMAND, ID_FILE_CLOSE);
}

void CPrefsDeviceFilteringTypesView::OnCancel()
{
    // The document's list and the file stay as they were; the edited copy is deleted with the
    // page.
    PostMessage(WM_COMMAND, ID_FILE_CLOSE);
}
