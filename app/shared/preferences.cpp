// The preferences document: the device filtering types read from and written to their INI
// section.
#include "app/shared/preferences.h"

#include <cstring>
#include <vector>

#include "app/shared/strings.h"

namespace {

CString SectionName() { return Str(IDS_DEVICE_FILTER_TYPES_SECTION); }

// The key names of the section, NUL-separated, read whole however long the list is.
std::vector<char> ReadKeyList(LPCSTR section, LPCSTR path)
{
    std::vector<char> keys(8196);
    while (true) {
        // With a NULL key the call returns all key names, each ended by a NUL and the list by one
        // more. A list that does not fit is cut and answers the size less 2.
        DWORD n = GetPrivateProfileString(section, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), path);
        // In the first buffer of 8196 a cut list answers 8194, and 8194 + 2 is not below 8196, so
        // the buffer doubles to 16392 and the read is repeated. Keeping n + 2 characters preserves
        // the closing NULs that the caller's walk needs.
        if (n + 2 < keys.size()) {
            keys.resize(n + 2);
            return keys;
        }
        keys.resize(keys.size() * 2);
    }
}

} // namespace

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
    if (!ReadDeviceTypes(path)) {
        return FALSE;
    }
    // The title is the template's window title, not the name of the INI file; without a template
    // it is empty.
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
    // The framework's own version would also set the title from the file name, so it is not
    // called.
    m_strPathName = path;
}

BOOL CPreferencesDocument::ReadDeviceTypes(LPCSTR path)
{
    // The list is created before the path is checked, so even a read that fails leaves a list
    // behind, and SetDeviceTypes will then accept a new one.
    if (!m_DeviceTypes) {
        m_DeviceTypes = new CList(TRUE);
    }
    if (!path || !*path) {
        return FALSE;
    }
    CString section = SectionName();
    std::vector<char> keys = ReadKeyList(section, path);
    // Emptying the list makes a second read replace the types instead of adding to them. The list
    // object itself stays, so a pointer from GetDeviceTypes(FALSE) remains valid, but pointers to
    // its entries do not.
    m_DeviceTypes->DeleteAll();
    // Each step passes one name and its NUL, and the empty name at the end stops the walk: for AB,
    // C the key starts at 0, then 3, then 5, where the closing NUL stands.
    for (const char* key = keys.data(); *key; key += std::strlen(key) + 1) {
        // A name of 32 characters is kept; one of 33 is reported and skipped. As it is not in the
        // list, the next WriteDeviceTypes does not put it back into the file.
        if (std::strlen(key) > static_cast<std::size_t>(kMaxDeviceTypeLength)) {
            CString text;
            AfxFormatString2(text, IDP_INVALID_DEVICE_TYPE, key, path);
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
        // The document still owns this list, and SetDeviceTypes deletes it, so the pointer must
        // not be kept across that call.
        return m_DeviceTypes;
    }
    return m_DeviceTypes ? m_DeviceTypes->Clone() : new CList(TRUE);
}

BOOL CPreferencesDocument::SetDeviceTypes(const CList* list)
{
    if (!m_DeviceTypes) {
        return FALSE;
    }
    delete m_DeviceTypes;
    m_DeviceTypes = nullptr;
    // A NULL list drops the types in memory and leaves the file untouched. Later calls then answer
    // FALSE until ReadDeviceTypes creates a list again.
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
    // A NULL key deletes the whole section, so types taken out of the list do not linger in the
    // file as old keys.
    if (!WritePrivateProfileString(section, nullptr, nullptr, m_strPathName)) {
        return FALSE;
    }
    BOOL written = FALSE;
    for (int i = 0; i < m_DeviceTypes->GetCount(); ++i) {
        CString key = m_DeviceTypes->GetEntry(i)->GetText(0);
        if (key.IsEmpty()) {
            continue;
        }
        if (!WritePrivateProfileString(section, key, "", m_strPathName)) {
            return FALSE;
        }
        written = TRUE;
    }
    if (!written) {
        // No types: the section stays, empty, so that it is not taken for one never written.
        // The placeholder is longer than any type, so it cannot stand for one.
        const LPCSTR placeholder = "(no device filtering types are chosen)";
        // Writing the key creates the section, and writing it again with a NULL value removes the
        // key but leaves the section. At 38 characters the placeholder exceeds the limit of 32.
        if (!WritePrivateProfileString(section, placeholder, "", m_strPathName)
            || !WritePrivateProfileString(section, placeholder, nullptr, m_strPathName)) {
            return FALSE;
        }
    }
    return TRUE;
}

void CPreferencesDocument::OnUpdateFileSave(CCmdUI* cmdUI)
{
    // Both save commands stay disabled; SetDeviceTypes writes the file itself whenever the types
    // change.
    cmdUI->Enable(FALSE);
}
