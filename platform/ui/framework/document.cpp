// Documents, templates and opening and saving files.
#include "platform/ui/framework/document.h"

#include "platform/ui/framework/app.h"
#include "platform/ui/framework/ddx.h"
#include "platform/ui/framework/frame.h"
#include "platform/ui/framework/view.h"

#include <new>

// Runs a document from creation to deletion and ties it to its views, frames and template.
// CMultiDocTemplate::OpenDocumentFile makes the document, then a frame that learns of it through a
// CCreateContext, then fills the document and gives the frame its first update. Loading and saving
// both go through the virtual Serialize, on an archive over a CFile. Document and view point at
// each other, as do document and template, and the add and remove methods keep both ends in step.
// Removing the last view can delete the document, so the order of calls around m_bAutoDelete
// matters.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::~CDocument()
{
    // Views still open lose their document.
    for (POSITION pos = m_viewList.GetHeadPosition(); pos;) {
        static_cast<CView*>(m_viewList.GetNext(pos))->m_pDocument = nullptr;
    }
    if (m_pDocTemplate) {
        m_pDocTemplate->RemoveDocument(this);
    }
}

void CDocument::SetTitle(LPCSTR title)
{
    m_strTitle = title;
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        if (CFrameWnd* f = GetNextView(pos)->GetParentFrame()) {
            f->OnUpdateFrameTitle(TRUE);
        }
    }
}

void CDocument::SetPathName(LPCSTR path, BOOL addToMRU)
{
    m_strPathName = path;
    CString name = m_strPathName;
    // ReverseFind gives -1 for an absent separator, so the largest of the three ends the folder
    // part: C:\DOCS\A.TXT gives 7 and the title A.TXT, a bare A.TXT gives -1 and Mid(0), the whole
    // name.
    int slash = std::max(name.ReverseFind('\\'), std::max(name.ReverseFind('/'), name.ReverseFind(':')));
    SetTitle(name.Mid(slash + 1));
    if (addToMRU && AfxGetApp()) {
        AfxGetApp()->AddToRecentFileList(path);
    }
}

void CDocument::AddView(CView* view)
{
    // A second add of the same view is ignored, so one RemoveView is enough to take it out.
    if (!view || m_viewList.Find(view)) {
        return;
    }
    m_viewList.AddTail(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view)
{
    POSITION pos = m_viewList.Find(view);
    if (!pos) {
        return;
    }
    m_viewList.RemoveAt(pos);
    view->m_pDocument = nullptr;
    // This stays last: when the list has become empty the call can delete this document, and no
    // member may be touched after it.
    OnChangedViewList();
}

// Losing the last view ends a document whose m_bAutoDelete is set. Code that removes views but
// still needs the document must clear the flag first, as OnCloseDocument and OpenDocumentFile do.
void CDocument::OnChangedViewList()
{
    if (m_viewList.IsEmpty() && m_bAutoDelete) {
        OnCloseDocument();
    }
}

// The sender is left out of the update; with NULL every view gets OnUpdate.
void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* v = GetNextView(pos);
        if (v != sender) {
            v->OnUpdate(sender, hint, hintObject);
        }
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// A CUserException, a NULL e or an exception without text leads to the message defaultId with the
// path filled in. The exception is not freed here, since callers also pass one that lives on their
// stack; a caught one is deleted by the catch block.
void CDocument::ReportSaveLoadException(LPCSTR path, CException* e, BOOL, UINT defaultId)
{
    CString text;
    if (e && !e->IsKindOf(RUNTIME_CLASS(CUserException))) {
        char buf[512];
        e->GetErrorMessage(buf, sizeof buf);
        text = buf;
    }
    if (text.IsEmpty()) {
        AfxFormatString1(text, defaultId, path);
    }
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}

BOOL CDocument::OnOpenDocument(LPCSTR path)
{
    CFileException fe;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &fe)) {
        ReportSaveLoadException(path, &fe, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    // The contents go only after the file has opened, so a path that cannot be opened leaves the
    // present data as it was.
    DeleteContents();
    SetModifiedFlag(TRUE); // dirty while loading: a failure leaves nothing that looks saved
    try {
        CArchive ar(&file, CArchive::load);
        BeginWaitCursor();
        Serialize(ar);
        EndWaitCursor();
        file.Abort();
    } catch (CException* e) {
        EndWaitCursor();
        file.Abort();
        // Serialize may have filled the document in part before it threw, and that part is
        // dropped. The modified flag stays TRUE.
        DeleteContents();
        ReportSaveLoadException(path, e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        e->Delete();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR path)
{
    CFileException fe;
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe)) {
        ReportSaveLoadException(path, &fe, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    try {
        CArchive ar(&file, CArchive::store);
        BeginWaitCursor();
        Serialize(ar);
        file.Close(); // the old file is replaced only now, whole
        EndWaitCursor();
    } catch (CException* e) {
        EndWaitCursor();
        file.Abort();
        ReportSaveLoadException(path, e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        e->Delete();
        return FALSE;
    }
    // A failure in Serialize or Close never gets here and leaves the flag as it was, so
    // SaveModified still asks.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    BOOL autoDelete = m_bAutoDelete;
    // Otherwise the last RemoveView would enter OnCloseDocument again through OnChangedViewList
    // and delete the document inside this loop.
    m_bAutoDelete = FALSE; // not while the frames go
    // Each round starts at the head, because destroying one frame can take several views out of
    // the list and a kept position would then be stale.
    while (POSITION pos = GetFirstViewPosition()) {
        CView* v = GetNextView(pos);
        CFrameWnd* f = v->GetParentFrame();
        if (f) {
            PreCloseFrame(f);
            f->DestroyWindow();
        } else {
            v->DestroyWindow();
        }
        // A view still listed would be found at the head again, and the loop would not end.
        if (m_viewList.Find(v)) {
            RemoveView(v); // a view whose window was already gone
        }
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete) {
        delete this;
    }
}

// TRUE means the caller may go on: nothing was changed, the user said no, or the save succeeded.
// Cancel gives FALSE, and so does a yes whose save fails or whose file name prompt is cancelled.
BOOL CDocument::SaveModified()
{
    if (!IsModified()) {
        return TRUE;
    }
    CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
    if (name.IsEmpty()) {
        name.LoadString(AFX_IDS_UNTITLED);
    }
    CString prompt;
    AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL, AFX_IDP_ASK_TO_SAVE)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* frame)
{
    // Another frame of this document stays: nothing is lost.
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CFrameWnd* f = GetNextView(pos)->GetParentFrame();
        if (f && f != frame) {
            return TRUE;
        }
    }
    return SaveModified();
}

BOOL CDocument::DoFileSave()
{
    return DoSave(m_strPathName.IsEmpty() ? nullptr : LPCSTR(m_strPathName));
}

BOOL CDocument::DoSave(LPCSTR path, BOOL replace)
{
    // A copy, since DoFileSave passes a pointer into m_strPathName, which SetPathName rewrites
    // below.
    CString name = path ? CString(path) : CString();
    if (name.IsEmpty()) {
        name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
        CString ext;
        if (m_pDocTemplate) {
            m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt);
        }
        if (m_strPathName.IsEmpty() && !ext.IsEmpty()) {
            // A title is no file name: blanks and such go, the extension comes.
            CString clean;
            // Keeps at most eight characters of the title: My Report #12 becomes MyReport, and
            // with the extension .txt the proposal is MyReport.txt.
            for (int i = 0; i < name.GetLength() && clean.GetLength() < 8; ++i) {
                char c = name[i];
                if (c != ' ' && c != '#' && c != '%' && c != ';' && c != '/' && c != '\\' && c != ':' && c != ',' && c != '.') {
                    clean += c;
                }
            }
            name = clean + ext;
        }
        if (!AfxGetApp()->DoPromptFileName(name, AFX_IDS_SAVEFILE, FALSE, m_pDocTemplate)) {
            return FALSE;
        }
    }
    if (!OnSaveDocument(name)) {
        return FALSE;
    }
    // Only a save that worked renames the document, and SetPathName then also puts the path in the
    // recent file list.
    if (replace) {
        SetPathName(name);
    }
    return TRUE;
}

void CDocument::OnFileClose()
{
    // The frame decides (a paged frame first stores its page).
    POSITION pos = GetFirstViewPosition();
    CFrameWnd* f = pos ? GetNextView(pos)->GetParentFrame() : nullptr;
    if (f ? !CanCloseFrame(f) : !SaveModified()) {
        return;
    }
    OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }
void CDocument::OnFileSaveAs() { DoSave(nullptr); }

// The document's own message map comes first, so it can handle a command before its template sees
// it.
BOOL CDocument::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    if (CCmdTarget::OnCmdMsg(id, code, extra, info)) {
        return TRUE;
    }
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(id, code, extra, info);
}

// ---- templates ------------------------------------------------------------------------------

CDocTemplate::CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass)
{
    // Called from the constructor, this runs CDocTemplate's own LoadTemplate even when a derived
    // class overrides it.
    LoadTemplate();
}

CDocTemplate::~CDocTemplate()
{
    if (m_hMenuShared) {
        ::DestroyMenu(m_hMenuShared);
    }
}

// Menu and accelerators are looked up before they are loaded, so a template without them keeps
// NULL handles. A later call fills only what is still missing and does not load a second menu over
// the first.
void CDocTemplate::LoadTemplate()
{
    if (m_strDocStrings.IsEmpty()) {
        m_strDocStrings.LoadString(m_nIDResource);
    }
    if (!m_hMenuShared && ktw::FindMenu(nullptr, MAKEINTRESOURCE(m_nIDResource))) {
        m_hMenuShared = ::LoadMenu(nullptr, MAKEINTRESOURCE(m_nIDResource));
    }
    if (!m_hAccelTable && ktw::FindAccelerators(nullptr, MAKEINTRESOURCE(m_nIDResource))) {
        m_hAccelTable = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(m_nIDResource));
    }
}

// Cuts one field out of the newline-separated document strings. With "Main\nNote\nNote\nNotes
// (*.not)\n.not", filterExt is 4 and out becomes .not. TRUE with an empty out is an empty field,
// FALSE a field the string does not have.
BOOL CDocTemplate::GetDocString(CString& out, DocStringIndex index) const
{
    out.Empty();
    const CString& s = m_strDocStrings;
    int field = 0;
    int start = 0;
    // i runs up to the length itself, so that the last field, which has no newline after it, is
    // found too.
    for (int i = 0; i <= s.GetLength(); ++i) {
        if (i == s.GetLength() || s[i] == '\n') {
            if (field == index) {
                out = s.Mid(start, i - start);
                return TRUE;
            }
            ++field;
            start = i + 1;
        }
    }
    return FALSE;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass) {
        return nullptr;
    }
    CObject* o = m_pDocClass->CreateObject();
    if (!o || !o->IsKindOf(RUNTIME_CLASS(CDocument))) {
        TRACE("Warning: Dynamic create of document type %s failed\n", m_pDocClass->m_lpszClassName);
        delete o;
        return nullptr;
    }
    auto* doc = static_cast<CDocument*>(o);
    AddDocument(doc);
    return doc;
}

// The context lives on the stack and is valid only during LoadFrame; whoever needs its values
// later must copy them.
CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other)
{
    CCreateContext context;
    context.m_pCurrentFrame = other;
    context.m_pCurrentDoc = doc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* o = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    if (!o || !o->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
        TRACE("Warning: Dynamic create of frame failed\n");
        delete o;
        return nullptr;
    }
    auto* frame = static_cast<CFrameWnd*>(o);
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        TRACE("Warning: CDocTemplate couldn't create a frame.\n");
        return nullptr; // the frame deleted itself with its window
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible)
{
    frame->InitialUpdateFrame(doc, makeVisible);
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCSTR path, CDocument*& match)
{
    match = nullptr;
    for (POSITION pos = GetFirstDocPosition(); pos;) {
        CDocument* d = GetNextDoc(pos);
        if (!d->GetPathName().IsEmpty() && d->GetPathName().CompareNoCase(path) == 0) {
            match = d;
            return yesAlreadyOpen;
        }
    }
    CString ext;
    GetDocString(ext, filterExt);
    CString p = path;
    int dot = p.ReverseFind('.');
    // Mid(dot) keeps the dot, so the template's extension needs one as well: with .txt, C:\A.TXT
    // gives yesAttemptNative, while A.DOC or a name without an extension gives yesAttemptForeign.
    if (!ext.IsEmpty() && dot >= 0 && p.Mid(dot).CompareNoCase(ext) == 0) {
        return yesAttemptNative;
    }
    return yesAttemptForeign;
}

void CDocTemplate::AddDocument(CDocument* doc) { doc->m_pDocTemplate = this; }
void CDocTemplate::RemoveDocument(CDocument* doc) { doc->m_pDocTemplate = nullptr; }

BOOL CDocTemplate::SaveAllModified()
{
    for (POSITION pos = GetFirstDocPosition(); pos;) {
        CDocument* d = GetNextDoc(pos);
        // Through a frame when there is one, so that it stores its current page first.
        POSITION vp = d->GetFirstViewPosition();
        CFrameWnd* f = vp ? d->GetNextView(vp)->GetParentFrame() : nullptr;
        if (f ? !d->CanCloseFrame(f) : !d->SaveModified()) {
            return FALSE;
        }
    }
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // A copy of the list, because OnCloseDocument deletes a document with m_bAutoDelete set, and
    // that takes its entry out of the list being walked.
    std::vector<CDocument*> docs;
    for (POSITION pos = GetFirstDocPosition(); pos;) {
        docs.push_back(GetNextDoc(pos));
    }
    for (CDocument* d : docs) {
        d->OnCloseDocument();
    }
}

CMultiDocTemplate::CMultiDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                     CRuntimeClass* viewClass)
    : CDocTemplate(resourceId, docClass, frameClass, viewClass)
{
}

CMultiDocTemplate::~CMultiDocTemplate()
{
    while (!m_docList.IsEmpty()) {
        auto* d = static_cast<CDocument*>(m_docList.RemoveHead());
        // Cleared first so that the document's destructor does not call RemoveDocument on the
        // template that is being destroyed.
        d->m_pDocTemplate = nullptr;
        delete d;
    }
}

void CMultiDocTemplate::AddDocument(CDocument* doc)
{
    CDocTemplate::AddDocument(doc);
    m_docList.AddTail(doc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* doc)
{
    if (POSITION pos = m_docList.Find(doc)) {
        m_docList.RemoveAt(pos);
    }
    CDocTemplate::RemoveDocument(doc);
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* doc)
{
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty()) {
        name.LoadString(AFX_IDS_UNTITLED);
    }
    CString n;
    // The count rises before use and is not lowered on closing, so with the name Doc the titles
    // run Doc1, Doc2, even after Doc1 is closed.
    n.Format("%u", ++m_nUntitledCount);
    doc->SetTitle(name + n);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR path, BOOL makeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (!doc) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return nullptr;
    }
    BOOL autoDelete = doc->m_bAutoDelete;
    // If the frame failed after its view was attached, removing that view would delete the
    // document, and the delete below would free it twice.
    doc->m_bAutoDelete = FALSE; // not while the frame is made
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        delete doc;
        return nullptr;
    }
    if (!path) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            TRACE("CDocument::OnNewDocument returned FALSE.\n");
            // No delete of doc here: m_bAutoDelete is back, and when the last view leaves the list
            // OnChangedViewList closes and deletes the document.
            frame->DestroyWindow();
            return nullptr;
        }
    } else {
        BeginWaitCursor();
        BOOL ok = doc->OnOpenDocument(path);
        EndWaitCursor();
        if (!ok) {
            TRACE("CDocument::OnOpenDocument returned FALSE.\n");
            frame->DestroyWindow();
            return nullptr;
        }
        // After the load, so a file that fails to open reaches neither the title nor the recent
        // file list.
        doc->SetPathName(path);
    }
    // Last, so that the first update of the views finds the data in place.
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}
