// The paged frame: a two-page test frame over a test document, driven headless.
#include "controls/pagedframe.h"
#include "controls/resources.h"
#include "platform/ui/core/testdriver.h"

#include <gtest/gtest.h>

namespace {

// These ids must agree with the numbers written out in the resource text below: edit 100 sits in
// dialog 9101 and edit 200 in dialog 9102. 9199 must stay without a dialog there, since BrokenPage
// depends on its creation failing.
enum { kValue = 100, kName = 200, kDocTemplate = 9100, kPageOne = 9101, kPageTwo = 9102, kMissing = 9199 };

// The two dialogs differ in size, so a frame that wrongly fitted itself to page two would show in
// the maximised test. String and menu 9100 serve the document template, string and menu 9000 the
// main frame.
const char kTestResources[] = R"RES(
dialog 9101 0 0 120 60 style WS_CHILD
  control 100 EDIT "" 10 10 50 12 style ES_AUTOHSCROLL|WS_TABSTOP
end
dialog 9102 0 0 160 90 style WS_CHILD
  control 200 EDIT "" 10 10 80 12 style ES_AUTOHSCROLL|WS_TABSTOP
end
string 9100 "\nTest\nTest"
string 9000 "Paged"
menu 9000
  popup "&Window"
    item 57650 "&Cascade"
  end
end
menu 9100
  popup "&Window"
    item 57650 "&Cascade"
  end
end
)RES";

class TestDoc : public CDocument {
    DECLARE_DYNCREATE(TestDoc)
public:
    int value = 5;
    CString name = "first";
    // As the device documents do: a frame whose page refuses is not closed.
    BOOL CanCloseFrame(CFrameWnd* frame) override
    {
        // A zero answer ends the test at the &&, so the base class is not asked once the page has
        // refused.
        return frame->SendMessage(WM_QUERYPAGECHANGE, 0, 0) != 0 && CDocument::CanCloseFrame(frame);
    }
    // Answering TRUE at once keeps a save prompt from appearing, which no test here expects from
    // the driver.
    BOOL SaveModified() override { return TRUE; }
};
IMPLEMENT_DYNCREATE(TestDoc, CDocument)

class PageOne : public CPageFormView {
    DECLARE_DYNCREATE(PageOne)
public:
    PageOne() : CPageFormView(kPageOne) {}
    int value = 0;
    BOOL ExchangeWithDocument(BOOL toDocument) override
    {
        auto* doc = static_cast<TestDoc*>(GetDocument());
        if (toDocument) {
            doc->value = value;
        } else {
            value = doc->value;
        }
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override
    {
        CPageFormView::DoDataExchange(dx);
        DDX_Text(dx, kValue, value);
        // The check follows the DDX_Text of the same control, because a failing DDV call returns
        // the focus to the control exchanged last. Both ends are allowed: 1 and 99 pass, 0 and 500
        // bring up the message box.
        DDV_MinMaxInt(dx, value, 1, 99);
    }
};
IMPLEMENT_DYNCREATE(PageOne, CPageFormView)

class PageTwo : public CPageFormView {
    DECLARE_DYNCREATE(PageTwo)
public:
    PageTwo() : CPageFormView(kPageTwo) {}
    CString name;
    BOOL ExchangeWithDocument(BOOL toDocument) override
    {
        auto* doc = static_cast<TestDoc*>(GetDocument());
        if (toDocument) {
            doc->name = name;
        } else {
            name = doc->name;
        }
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override
    {
        CPageFormView::DoDataExchange(dx);
        DDX_Text(dx, kName, name);
    }
};
IMPLEMENT_DYNCREATE(PageTwo, CPageFormView)

// A page whose template does not exist: it cannot be created.
class BrokenPage : public CPageFormView {
    DECLARE_DYNCREATE(BrokenPage)
public:
    BrokenPage() : CPageFormView(kMissing) {}
    BOOL ExchangeWithDocument(BOOL) override { return TRUE; }
};
IMPLEMENT_DYNCREATE(BrokenPage, CPageFormView)

class TestFrame : public CPagedMDIChildWnd {
    DECLARE_DYNCREATE(TestFrame)
protected:
    // The order of the AddPage calls fixes the combo rows the tests use: 0 for One, 1 for Two, 2
    // for Broken. Only the first page is built here, and its failure stops the frame's creation;
    // the others are handed over as classes, so the broken one does no harm until it is switched
    // to.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override
    {
        CView* first = CreateView(RUNTIME_CLASS(PageOne), context, AFX_IDW_PANE_FIRST);
        if (!first) {
            return FALSE;
        }
        AddPage(first, context, "One");
        AddPage(RUNTIME_CLASS(PageTwo), context, "Two");
        AddPage(RUNTIME_CLASS(BrokenPage), context, "Broken");
        SetActivePage(0, TRUE);
        return TRUE;
    }
};
IMPLEMENT_DYNCREATE(TestFrame, CPagedMDIChildWnd)

class PagedFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadSharedWindowResources());
        std::string error;
        ASSERT_TRUE(ktw::LoadResourceText(nullptr, kTestResources, &error)) << error;
        main = new CMDIFrameWnd;
        // The resource text has to be loaded by now, as the frame's menu and title come from id
        // 9000.
        ASSERT_TRUE(main->LoadFrame(9000, WS_OVERLAPPEDWINDOW));
        main->ShowWindow(SW_SHOW);
        // Set before a document is opened, because an MDI child created without an explicit parent
        // takes the application's main window.
        app.m_pMainWnd = main;
        docTemplate = new CMultiDocTemplate(kDocTemplate, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame),
                                            RUNTIME_CLASS(PageOne));
        app.AddDocTemplate(docTemplate);
        // A null path makes a new, untitled document. The call also creates the TestFrame and,
        // through OnCreateClient, page one, so a view exists for the lines below.
        doc = static_cast<TestDoc*>(docTemplate->OpenDocumentFile(nullptr));
        ASSERT_NE(doc, nullptr);
        POSITION pos = doc->GetFirstViewPosition();
        frame = static_cast<TestFrame*>(doc->GetNextView(pos)->GetParentFrame());
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        // Documents are closed first, while the main window that holds their frames still exists.
        app.CloseAllDocuments(TRUE);
        if (IsWindow(main->m_hWnd)) {
            main->DestroyWindow();
        }
    }
    CComboBox* Combo() { return frame->GetPageControlBar()->GetComboBox(); }
    // Returns the page shown afterwards, not the row asked for: a refused change from page 0 to
    // row 1 gives 0.
    int Switch(int row)
    {
        ktw::SelectComboRow(Combo()->m_hWnd, row);
        driver.Drain();
        return frame->GetCurrentPage();
    }
    HWND Field(int id) { return driver.Control(frame->m_hWnd, id); }
    std::string FieldText(int id)
    {
        char text[64] = "";
        GetWindowText(Field(id), text, sizeof text);
        return text;
    }

    // Declared first, so it is constructed before the application object and outlives it.
    ktw::TestDriver driver { [](const std::string& m) { ADD_FAILURE() << m; } };
    CWinApp app { "Paged" };
    CMDIFrameWnd* main = nullptr;
    CMultiDocTemplate* docTemplate = nullptr;
    TestDoc* doc = nullptr;
    TestFrame* frame = nullptr;
};

TEST_F(PagedFrameTest, APageShownAgainHoldsTheDocumentsValues)
{
    EXPECT_EQ(frame->GetCurrentPage(), 0);
    ASSERT_EQ(Combo()->GetCount(), 3);
    EXPECT_EQ(Combo()->GetCurSel(), 0);
    EXPECT_EQ(FieldText(kValue), "5");
    SetWindowText(Field(kValue), "42");
    EXPECT_EQ(Switch(1), 1);
    EXPECT_EQ(doc->value, 42); // stored when left
    EXPECT_EQ(Field(kValue), nullptr); // only the current page exists
    EXPECT_EQ(FieldText(kName), "first");
    doc->value = 7; // the document changes while the page is away
    EXPECT_EQ(Switch(0), 0);
    EXPECT_EQ(FieldText(kValue), "7");
    EXPECT_EQ(Switch(0), 0); // the row of the page shown: nothing happens
    EXPECT_EQ(FieldText(kValue), "7");
}

TEST_F(PagedFrameTest, AFailedValidationKeepsThePageAndItsComboRow)
{
    SetWindowText(Field(kValue), "500");
    // Registered before the switch, since the box opens and must be answered while Switch is still
    // running.
    driver.ExpectBox("between 1 and 99", IDOK);
    EXPECT_EQ(Switch(1), 0);
    EXPECT_EQ(Combo()->GetCurSel(), 0);
    // The rejected text stays in the edit for the user to correct, while the document keeps its
    // initial 5.
    EXPECT_EQ(FieldText(kValue), "500");
    EXPECT_EQ(doc->value, 5);
}

TEST_F(PagedFrameTest, ARefusedCloseKeepsTheFrame)
{
    SetWindowText(Field(kValue), "0");
    driver.ExpectBox("between 1 and 99", IDOK);
    driver.Close(frame->m_hWnd);
    driver.Drain();
    ASSERT_TRUE(IsWindow(frame->m_hWnd));
    SetWindowText(Field(kValue), "3");
    // The handle is copied because an MFC frame object deletes itself with its window, so frame
    // must not be read after the close.
    HWND gone = frame->m_hWnd;
    driver.Close(gone);
    driver.Drain();
    EXPECT_FALSE(IsWindow(gone));
}

TEST_F(PagedFrameTest, AFailedCreationAnswersMinusOneAndKeepsTheOldPage)
{
    ASSERT_EQ(Switch(1), 1);
    LPARAM stored = Combo()->GetItemData(2);
    // Sent directly, with the row's own item data, because Switch would hide the -1 and report
    // only the current page.
    EXPECT_EQ(frame->SendMessage(WM_SWITCHPAGE, 2, stored), -1);
    EXPECT_EQ(frame->GetCurrentPage(), 1);
    EXPECT_EQ(Combo()->GetCurSel(), 1);
    EXPECT_NE(Field(kName), nullptr);
}

TEST_F(PagedFrameTest, AMaximisedFrameKeepsItsSize)
{
    frame->MDIMaximize();
    driver.Drain();
    RECT before;
    GetWindowRect(frame->m_hWnd, &before);
    EXPECT_EQ(Switch(1), 1);
    RECT after;
    GetWindowRect(frame->m_hWnd, &after);
    EXPECT_EQ(before.right - before.left, after.right - after.left);
    EXPECT_EQ(before.bottom - before.top, after.bottom - after.top);

    frame->MDIRestore();
    EXPECT_EQ(Switch(0), 0); // not maximised: sized to the page again
    auto* page = static_cast<CPageFormView*>(frame->GetActiveView());
    // An empty rectangle would reduce the checks below to the bar height and the constant 2.
    ASSERT_FALSE(page->GetInitialRect().IsRectEmpty());
    RECT client;
    GetClientRect(frame->m_hWnd, &client);
    // The client area exceeds the page by 2 each way, plus the control bar in height: a 200 by 100
    // page under a 24 high bar needs 202 by 126.
    EXPECT_EQ(client.right, page->GetInitialRect().Width() + 2);
    EXPECT_EQ(client.bottom, page->GetInitialRect().Height() + frame->GetControlBarHeight() + 2);
}

TEST_F(PagedFrameTest, F1AsksForTheCurrentPagesHelp)
{
    frame->SendMessage(WM_COMMANDHELP, 0, 0);
    // Stops here when no help call was recorded, as back() on an empty container is undefined.
    ASSERT_FALSE(app.m_helpCalls.empty());
    // The context is the page's dialog id added to 0x20000, so page one gives 131072 + 9101 =
    // 140173 and page two 140174.
    EXPECT_EQ(app.m_helpCalls.back().data, 0x20000u + kPageOne);
    EXPECT_EQ(app.m_helpCalls.back().cmd, static_cast<UINT>(HELP_CONTEXT));
    Switch(1);
    frame->SendMessage(WM_COMMANDHELP, 0, 0);
    EXPECT_EQ(app.m_helpCalls.back().data, 0x20000u + kPageTwo);
}

} // namespace
