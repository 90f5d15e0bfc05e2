// Modal and modeless dialogs and dialog data exchange.
#include "console.h"

using namespace mini;

namespace {

// Drives the settings dialog through refused and accepted input, then checks control lookup, a
// modeless dialog's lifetime, creation by class name and a view whose window cannot be made.
// DoModal blocks, so the modal tests queue their steps with driver.Then first, and the steps run
// while the dialog waits. Boxes are announced before the click that raises them.
TEST_F(Console, AFieldThatFailsShowsItsMessageKeepsTheDialogOpenAndTheMemberAsItWas)
{
    struct Case {
        const char* number;
        const char* name;
        const char* message;
        // The control that must hold the focus after the refused OK.
        int focus;
    };
    // 0 and 1000 lie just outside the range 1-999, and 123456789 is one character over the limit
    // of 8.
    const Case cases[] = {
        { "abc", "ok", "Please enter an integer.", IDC_NUMBER },
        { "0", "ok", "Please enter an integer between 1 and 999.", IDC_NUMBER },
        { "1000", "ok", "Please enter an integer between 1 and 999.", IDC_NUMBER },
        { "12", "123456789", "Please enter no more than 8 characters.", IDC_NAME },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " / " + c.name);
        CSettingsDlg dlg;
        driver.Then([&] {
            HWND d = driver.Active();
            driver.SetText(IDC_NUMBER, c.number);
            driver.SetText(IDC_NAME, c.name);
            driver.ExpectBox(c.message, IDOK);
            driver.Click(IDOK);
            EXPECT_TRUE(IsWindow(d) && IsWindowVisible(d)); // still open
            EXPECT_EQ(GetFocus(), ::GetDlgItem(d, c.focus));
            EXPECT_EQ(dlg.number, 7);
            EXPECT_EQ(dlg.name, "keep");
            // Ends the dialog; until then the DoModal below does not return.
            driver.Click(IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.number, 7);
        EXPECT_EQ(dlg.name, "keep");
    }
    CSettingsDlg dlg;
    driver.Then([&] {
        // The largest values that pass: 999 with blanks around it, which are ignored, and exactly
        // 8 characters.
        driver.SetText(IDC_NUMBER, " 999 ");
        driver.SetText(IDC_NAME, "12345678");
        driver.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.number, 999);
    EXPECT_EQ(dlg.name, "12345678");
}

TEST_F(Console, GetDlgItemOfAMissingControlIsNullAndSettersDoNothing)
{
    CSettingsDlg dlg;
    driver.Then([&] {
        CWnd* d = CWnd::FromHandle(driver.Active());
        EXPECT_EQ(d->GetDlgItem(4711), nullptr);
        d->SetDlgItemText(4711, "x");
        d->CheckDlgButton(4711, 1);
        auto* edit = dynamic_cast<CEdit*>(d->GetDlgItem(IDC_NUMBER));
        ASSERT_NE(edit, nullptr); // a temporary object of the control's own class
        edit->SetSel(0, -1);
        driver.Click(IDCANCEL);
    });
    dlg.DoModal();
}

TEST_F(Console, AModelessDialogDeletesItselfWhenItsWindowGoes)
{
    // Must come from the heap, because PostNcDestroy deletes the object.
    auto* status = new CStatusDlg;
    ASSERT_TRUE(status->Create(301, Main()));
    status->SetTopmost();
    status->CenterWindow();
    EXPECT_NE(status->GetExStyle() & WS_EX_TOPMOST, 0u);
    status->ShowWindow(SW_SHOW);
    EXPECT_EQ(CStatusDlg::live, 1);
    // Cancel runs OnCancel, DestroyWindow and then PostNcDestroy, so status dangles from here on.
    driver.Click(IDCANCEL);
    EXPECT_EQ(CStatusDlg::live, 0);
}

TEST_F(Console, RunTimeClassesAreFoundByNameAndMadeDynamically)
{
    CRuntimeClass* c = CRuntimeClass::FromName("CPageTwo");
    ASSERT_EQ(c, RUNTIME_CLASS(CPageTwo));
    EXPECT_TRUE(c->IsDerivedFrom(RUNTIME_CLASS(CFormView)));
    EXPECT_FALSE(c->IsDerivedFrom(RUNTIME_CLASS(CDocument)));
    EXPECT_EQ(CRuntimeClass::FromName("CNothing"), nullptr);
    // The caller owns the new object, hence the delete below.
    CObject* o = CRuntimeClass::CreateObject("CMiniDoc");
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(CDocument)));
    delete o;
    EXPECT_EQ(RUNTIME_CLASS(CPageView)->CreateObject(), nullptr); // not dynamic
}

} // namespace

namespace {

// A page whose template does not exist.
class CBrokenPage : public CFormView {
    DECLARE_DYNCREATE(CBrokenPage)
public:
    CBrokenPage() : CFormView(999) {}
    static int live;
    ~CBrokenPage() override { --live; }
};
int CBrokenPage::live = 0;
// Written by hand so that it can count: the count rises here and falls in the destructor.
CObject* CBrokenPage::CreateObject()
{
    ++live;
    return new CBrokenPage;
}
AFX_IMPLEMENT_CLASS(CBrokenPage, CFormView, CBrokenPage::CreateObject)

TEST_F(Console, AViewThatCannotBeMadeFreesItselfAndTheFrameKeepsItsPage)
{
    CMiniDoc* doc = NewMini();
    auto* frame = Main()->MDIGetActive();
    CView* page = frame->GetActiveView();
    CCreateContext c;
    c.m_pNewViewClass = RUNTIME_CLASS(CBrokenPage);
    c.m_pCurrentDoc = doc;
    EXPECT_EQ(frame->CreateView(&c, AFX_IDW_PANE_FIRST + 1), nullptr);
    // Back to 0 although CreateObject raised it to 1, so the failed view was deleted and the test
    // must not delete it.
    EXPECT_EQ(CBrokenPage::live, 0);
    EXPECT_EQ(frame->GetActiveView(), page);
    POSITION pos = doc->GetFirstViewPosition();
    doc->GetNextView(pos);
    EXPECT_EQ(pos, nullptr); // the document has its one view
}

} // namespace
