// The preferences window: its paged frame and the device filtering types page, on which
// types are added and removed before OK writes them to the document (app/shared/preferences.h).
#pragma once
#include "app/shared/preferences.h"
#include "controls/editlist.h"
#include "controls/pagedframe.h"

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
