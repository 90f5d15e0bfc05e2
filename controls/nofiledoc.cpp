// A document that refuses to read or write its file.
#include "controls/nofiledoc.h"

// Turns each open or save request into a message and a FALSE result, without touching the file.
IMPLEMENT_DYNAMIC(CNoFileDocument, CDocument)

void CNoFileDocument::Refuse(UINT id, LPCSTR name) const
{
    CString kind;
    // A document without a template leaves the kind empty in the message.
    if (m_pDocTemplate)
        m_pDocTemplate->GetDocString(kind, CDocTemplate::docName);
    CString text;
    AfxFormatString2(text, id, name, kind);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

BOOL CNoFileDocument::OnOpenDocument(LPCSTR path)
{
    Refuse(IDP_FILE_NOT_READ, path);
    return FALSE;
}

BOOL CNoFileDocument::OnSaveDocument(LPCSTR path)
{
    Refuse(IDP_FILE_NOT_WRITTEN, path);
    return FALSE;
}

BOOL CNoFileDocument::DoSave(LPCSTR path, BOOL)
{
    // Names the given path, else the document's own path, else its title for a document never
    // saved.
    CString name = path && *path ? CString(path) : m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
    Refuse(IDP_FILE_NOT_WRITTEN, name);
    return FALSE;
}
