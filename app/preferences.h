// The preferences: the device filtering types (AppleTalk NBP type names offered by the
// device filter dialog), kept as the keys of one INI section, with a one-page window on
// which types are added and removed.
#pragma once
#include "controls/editlist.h"
#include "controls/pagedframe.h"

constexpr UINT IDR_PREFERENCES = 176;
constexpr UINT IDD_PREFS_BAR = 186;
constexpr UINT IDD_PREFS_DEVICE_TYPES = 185;
// A type name is at most this long.
constexpr int kMaxDeviceTypeLength = 32;

class CPreferencesDocument : public CDocument {
    DECLARE_DYNCREATE(CPreferencesDocument)
    DECLARE_MESSAGE_MAP()
public:
    CPreferencesDocument();
    ~CPreferencesDocument() override;

    BOOL OnOpenDocument(LPCSTR path) override;
    // Keeps the path without adding it to the recent files.
    void SetPathName(LPCSTR path, BOOL addToMRU = TRUE) override;

    // Reads the section's keys of the file into the list; FALSE without a path.
    BOOL ReadDeviceTypes(LPCSTR path);
    // The document's own list, or a new owning clone that the caller deletes.
    CList* GetDeviceTypes(BOOL clone);
    // Keeps a clone of the list and writes the section at once; FALSE before a first read.
    BOOL SetDeviceTypes(const CList* list);
    // Rewrites the section from the list; FALSE without a path or when a write fails.
    BOOL WriteDeviceTypes();

protected:
    void OnUpdateFileSave(CCmdUI* cmdUI);

private:
    CList* m_DeviceTypes = nullptr;
};

class CPreferencesFrame : public CPagedMDIChildWnd {
    DECLARE_DYNCREATE(CPreferencesFrame)
public:
    CPreferencesFrame();

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
};

class CPrefsDeviceFilteringTypesView : public CPageFormView {
    DECLARE_DYNCREATE(CPrefsDeviceFilteringTypesView)
    DECLARE_MESSAGE_MAP()
public:
    CPrefsDeviceFilteringTypesView();
    ~CPrefsDeviceFilteringTypesView() override;

    BOOL ExchangeWithDocument(BOOL toDocument) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    void OnAdd();
    void OnRemove();
    void OnListSelChange();
    void OnTypeEditChange();
    void OnTypeCloseUp();
    void OnOK();
    void OnCancel();

private:
    CListBox m_ListBox;
    CString m_NewType;
    CList* m_List = nullptr;
    CEditList* m_EditList = nullptr;
};
