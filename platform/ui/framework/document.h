// Documents and their templates: CDocument (data, path, title, modified flag, views,
// load and save through CArchive), CDocTemplate and CMultiDocTemplate (document strings,
// creating documents and frames, opening files by extension), CCreateContext.
#pragma once
#include "platform/ui/framework/collections.h"
#include "platform/ui/framework/file.h"
#include "platform/ui/framework/wnd.h"

// Declares documents, which carry a path, a title and a modified state, and the templates that
// make them with their frames and views. A template names the classes to create at run time and
// keeps the resources that go with them; CMultiDocTemplate adds the list of open documents.
// Derived documents fill the empty hooks Serialize and DeleteContents, which the base class calls
// on its new, open, save and close paths.
class CDocument;
class CDocTemplate;
class CView;
class CFrameWnd;

// Passed to LoadFrame by CDocTemplate::CreateNewFrame, which fills every field but m_pLastView;
// the pointers own nothing.
struct CCreateContext {
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
    DECLARE_MESSAGE_MAP()
public:
    CDocument() = default;
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCSTR title);
    const CString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(LPCSTR path, BOOL addToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    // Views
    virtual POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
    // pos must not be NULL; it moves on to the next view and becomes NULL after the last one.
    virtual CView* GetNextView(POSITION& pos) const { return static_cast<CView*>(m_viewList.GetNext(pos)); }
    void AddView(CView* view);
    void RemoveView(CView* view);
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

    // The document's life
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCSTR path);
    // Writes the file and clears the modified flag but leaves the document's path alone; DoSave
    // sets that.
    virtual BOOL OnSaveDocument(LPCSTR path);
    virtual void OnCloseDocument();
    // Called before new or loaded contents, after a failed load and on closing, so an override
    // must cope with a document that is already empty.
    virtual void DeleteContents() {}
    virtual BOOL SaveModified();
    virtual BOOL CanCloseFrame(CFrameWnd* frame);
    virtual void PreCloseFrame(CFrameWnd*) {}
    virtual void OnChangedViewList();
    // Saves under path (NULL: ask for a name); replace: the document takes the new name.
    virtual BOOL DoSave(LPCSTR path, BOOL replace = TRUE);
    BOOL DoFileSave();
    // One method for both directions: OnOpenDocument calls it with a loading archive,
    // OnSaveDocument with a storing one.
    void Serialize(CArchive&) override {}
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

    BOOL m_bAutoDelete = TRUE;
    BOOL m_bEmbedded = FALSE;

protected:
    void OnFileClose();
    void OnFileSave();
    void OnFileSaveAs();
    void ReportSaveLoadException(LPCSTR path, CException* e, BOOL saving, UINT defaultId);

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    // The views are not owned: the destructor only clears their m_pDocument.
    CPtrList m_viewList;
    BOOL m_bModified = FALSE;
    friend class CDocTemplate;
    friend class CMultiDocTemplate;
};

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    // The values are field numbers in m_strDocStrings, counted from 0 as GetDocString does, so
    // their order must match the resource string.
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    // CDocTemplate::MatchDocType returns just the last three.
    enum Confidence { noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative,
                      yesAlreadyOpen };

    CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
    ~CDocTemplate() override;

    virtual BOOL GetDocString(CString& out, DocStringIndex index) const;
    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
    virtual CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) = 0;
    virtual Confidence MatchDocType(LPCSTR path, CDocument*& match);
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& pos) const = 0;
    virtual void AddDocument(CDocument* doc);
    virtual void RemoveDocument(CDocument* doc);
    virtual void SetDefaultTitle(CDocument* doc) = 0;
    virtual void LoadTemplate();
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL endSession);

    // One id serves the document strings, the menu, the accelerators and the frame's LoadFrame.
    UINT m_nIDResource;
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;
    CString m_strDocStrings;
    HMENU m_hMenuShared = nullptr;  // shown while a frame of this template is active
    HACCEL m_hAccelTable = nullptr;
};

class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
    ~CMultiDocTemplate() override;
    CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) override;
    POSITION GetFirstDocPosition() const override { return m_docList.GetHeadPosition(); }
    CDocument* GetNextDoc(POSITION& pos) const override { return static_cast<CDocument*>(m_docList.GetNext(pos)); }
    void AddDocument(CDocument* doc) override;
    void RemoveDocument(CDocument* doc) override;
    void SetDefaultTitle(CDocument* doc) override;

    // Documents in this list belong to the template, whose destructor deletes those still there.
    CPtrList m_docList;
    UINT m_nUntitledCount = 0;
};
