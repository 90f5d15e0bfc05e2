// New with its type chooser, Open by extension, saving (atomically), the question to save,
// and Exit with an edit still on a page.
#include "console.h"
#include "tests/platform/win/tempdir.h"

#include <fstream>
#include <sstream>

using namespace mini;

namespace {

// Follows documents from New and Open through saving to Exit, plus page switching, shell
// registration and focus in a hidden frame. The tests send the same commands a menu would, or call
// the document directly, and queue the answers to boxes and file dialogs on the driver beforehand.
// Files live in the fixture's own directory, and ReadAll fetches their raw bytes for comparison.
// Text typed on a page reaches the document only when the page is stored, which closing, ending
// the session and switching pages each have to bring about.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Documents : public Console {
protected:
    ktwtest::TempConfig dir;
    std::string Path(const char* name) const { return dir.File(name); }
    // Looks the control up on the active page at each call, so it follows a page switch. It needs
    // an open child window with an active view, since neither pointer is checked.
    HWND Edit(int id) const { return ::GetDlgItem(Main()->MDIGetActive()->GetActiveView()->m_hWnd, id); }
};

TEST_F(Documents, NewOffersEveryTemplateAndMakesTheChosenOne)
{
    HWND chooser = nullptr;
    driver.Then([&] {
        chooser = driver.Active();
        EXPECT_EQ(::SendDlgItemMessage(chooser, AFX_IDC_LISTBOX, LB_GETCOUNT, 0, 0), 2);
        // Rows count from 0, so this picks the second template, the one that makes COtherDoc.
        driver.SelectRow(AFX_IDC_LISTBOX, 1);
        driver.Click(IDOK);
    });
    Command(ID_FILE_NEW);
    ASSERT_NE(Main()->MDIGetActive(), nullptr);
    EXPECT_TRUE(Main()->MDIGetActive()->GetActiveDocument()->IsKindOf(RUNTIME_CLASS(COtherDoc)));
    EXPECT_EQ(Main()->MDIGetActive()->GetActiveDocument()->GetTitle(), "Other1");
    CString caption;
    Main()->GetWindowText(caption);
    EXPECT_EQ(caption, "Mini Console - Other1");
    driver.Then([&] { driver.Click(IDCANCEL); });
    Command(ID_FILE_NEW);
    // Cancelling the chooser makes nothing: the child from the first command is still the only
    // one.
    EXPECT_EQ(Main()->MDIChildren().size(), 1u);
}

TEST_F(Documents, OpenPicksTheTemplateByExtensionAndReadsTheFile)
{
    {
        CMiniDoc* doc = NewMini();
        doc->number = 321;
        doc->name = "HQ";
        ASSERT_TRUE(doc->OnSaveDocument(Path("a.mnd").c_str()));
        // Closed so that the open below has to read 321 and HQ from the file instead of finding a
        // live document.
        doc->OnCloseDocument();
    }
    // The contents do not matter, as COtherDoc reads nothing; only the extension chooses the
    // template.
    std::ofstream(Path("b.oth")) << "x";
    driver.ExpectOpen(Path("a.mnd"));
    Command(ID_FILE_OPEN);
    auto* doc = dynamic_cast<CMiniDoc*>(Main()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->number, 321);
    EXPECT_EQ(doc->name, "HQ");
    EXPECT_EQ(doc->GetTitle(), "a.mnd");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(app.OpenDocumentFile(Path("A.MND").c_str()), doc); // already open: its window again
    EXPECT_TRUE(app.OpenDocumentFile(Path("b.oth").c_str())->IsKindOf(RUNTIME_CLASS(COtherDoc)));
    // a.mnd was opened twice, in different letter case, and b.oth once, yet the list holds two
    // entries.
    EXPECT_EQ(app.RecentFiles().size(), 2u);
    // A file cut short is refused with a message and opens no window.
    std::ofstream(Path("short.mnd"), std::ios::binary) << "\x05";
    driver.ExpectBox("Unexpected end of file", IDOK);
    std::size_t before = Main()->MDIChildren().size();
    EXPECT_EQ(app.OpenDocumentFile(Path("short.mnd").c_str()), nullptr);
    EXPECT_EQ(Main()->MDIChildren().size(), before);
}

TEST_F(Documents, AFailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    std::ofstream(Path("keep.mnd")) << "old contents";
    CMiniDoc* doc = NewMini();
    doc->SetPathName(Path("keep.mnd").c_str());
    doc->SetModifiedFlag(TRUE);
    // Serialize now throws half-way through, after some output may have been produced; the file on
    // disk must not show it.
    doc->failSave = true;
    driver.ExpectBox("disk is full", IDOK);
    Command(ID_FILE_SAVE);
    EXPECT_EQ(ReadAll(Path("keep.mnd")), "old contents");
    EXPECT_TRUE(doc->IsModified());
    doc->failSave = false;
    // The same document saves normally once the fault is gone, so the failure left its path and
    // state usable.
    Command(ID_FILE_SAVE);
    EXPECT_NE(ReadAll(Path("keep.mnd")), "old contents");
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(Documents, SaveModifiedAsksAndFollowsTheAnswer)
{
    struct Case {
        int answer;
        // What SaveModified returns: TRUE lets the caller go on closing, FALSE stops it.
        BOOL result;
        bool written;
    };
    const Case cases[] = { { IDYES, TRUE, true }, { IDNO, TRUE, false }, { IDCANCEL, FALSE, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The Yes case leaves a file behind, which would make the later cases look as if they had
        // written one.
        std::remove(Path("ask.mnd").c_str());
        CMiniDoc* doc = NewMini();
        doc->SetPathName(Path("ask.mnd").c_str());
        doc->SetModifiedFlag(TRUE);
        driver.ExpectBox("Save changes to " + Path("ask.mnd") + "?", c.answer);
        EXPECT_EQ(doc->SaveModified(), c.result);
        EXPECT_EQ(ktw::LastMessageBoxHelpId(), static_cast<UINT>(AFX_IDP_ASK_TO_SAVE));
        EXPECT_EQ(std::ifstream(Path("ask.mnd")).good(), c.written);
        // Whatever the answer was, the close starts from an unmodified document.
        doc->SetModifiedFlag(FALSE);
        doc->OnCloseDocument();
    }
    // An untitled document asks for a name first.
    CMiniDoc* doc = NewMini();
    doc->SetModifiedFlag(TRUE);
    driver.ExpectBox("Save changes to Mini", IDYES);
    // Answers the file dialog that follows Yes, because this document has no path yet.
    driver.ExpectSave(Path("named.mnd"));
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_EQ(doc->GetPathName(), Path("named.mnd"));
}

TEST_F(Documents, ExitAsksAboutAnEditStillOnThePage)
{
    CMiniDoc* doc = NewMini();
    EXPECT_FALSE(doc->IsModified());
    ::SetWindowText(Edit(IDC_NUMBER), "42"); // typed, not yet stored
    driver.ExpectBox("Save changes to Mini", IDCANCEL);
    Command(ID_APP_EXIT);
    // 42 arrived although the answer was Cancel: the page is stored before the question, and that
    // store is what makes the document modified.
    EXPECT_EQ(doc->number, 42);
    EXPECT_NE(app.m_pMainWnd, nullptr); // Cancel: the program stays
    // The first attempt left the document modified, so closing asks again; No discards the change
    // and lets the program end.
    driver.ExpectBox("Save changes to Mini", IDNO);
    Main()->SendMessage(WM_CLOSE);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(CMiniDoc::live, 0);
}

TEST_F(Documents, AnEndOfSessionAsksThroughTheFramesToo)
{
    CMiniDoc* doc = NewMini();
    ::SetWindowText(Edit(IDC_NAME), "changed");
    driver.ExpectBox("Save changes to Mini", IDCANCEL);
    // Cancel turns into FALSE, which refuses the end of the session, but the typed name has
    // already been stored.
    EXPECT_EQ(Main()->SendMessage(WM_QUERYENDSESSION), FALSE);
    EXPECT_EQ(doc->name, "changed");
}

TEST_F(Documents, PagesLoadOnceAndKeepTheirDataInTheDocument)
{
    CMiniDoc* doc = NewMini();
    auto* frame = static_cast<CPagedFrame*>(Main()->MDIGetActive());
    EXPECT_EQ(frame->Page()->loads, 1); // one exchange at the initial update
    CString text;
    frame->Page()->GetDlgItemText(IDC_NUMBER, text);
    EXPECT_EQ(text, "5");
    ::SetWindowText(Edit(IDC_NUMBER), "77");
    // The page combo on the dialog bar switches pages through the frame.
    HWND combo = ::GetDlgItem(frame->bar.m_hWnd, IDC_PAGES);
    ::SendMessage(combo, CB_SETCURSEL, 1, 0);
    ::SendMessage(frame->bar.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PAGES, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    // Pages count from 0. Leaving page 0 stored 77 in the document before the second page
    // appeared.
    EXPECT_EQ(frame->page, 1);
    EXPECT_EQ(doc->number, 77);
    EXPECT_TRUE(frame->Page()->IsKindOf(RUNTIME_CLASS(CPageTwo)));
    ::SendMessage(combo, CB_SETCURSEL, 0, 0);
    ::SendMessage(frame->bar.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PAGES, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    frame->Page()->GetDlgItemText(IDC_NUMBER, text);
    EXPECT_EQ(text, "77");
    // A page that refuses keeps the combo on it.
    ::SetWindowText(Edit(IDC_NUMBER), "0");
    driver.ExpectBox("between 1 and 999", IDOK);
    ::SendMessage(combo, CB_SETCURSEL, 1, 0);
    ::SendMessage(frame->bar.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PAGES, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    // 0 is outside 1-999, so the store fails, the switch is dropped and the combo goes back from 1
    // to 0.
    EXPECT_EQ(frame->page, 0);
    EXPECT_EQ(::SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(Documents, ShellFileTypesAreRegistered)
{
    // Set before registering, because the name becomes part of the open command checked below.
    app.m_pszExeName = "K490MF.EXE";
    app.EnableShellOpen();
    app.RegisterShellFileTypes();
    char value[128] = {};
    LONG n = sizeof value;
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".mnd", value, &n), ERROR_SUCCESS);
    EXPECT_STREQ(value, "MiniDocType");
    // The call overwrites n with the length it returned, so the full buffer size must be set
    // again.
    n = sizeof value;
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "MiniDocType\\shell\\open\\command", value, &n), ERROR_SUCCESS);
    EXPECT_STREQ(value, "K490MF.EXE %1");
}

} // namespace

TEST_F(Documents, AViewInAHiddenFrameTakesNoFocusUntilItIsShown)
{
    NewMini();
    HWND focus = ::GetFocus();
    ASSERT_NE(focus, nullptr);
    CDocument* hidden = app.miniTemplate->OpenDocumentFile(nullptr, FALSE);
    ASSERT_NE(hidden, nullptr);
    POSITION pos = hidden->GetFirstViewPosition();
    CView* view = hidden->GetNextView(pos);
    CFrameWnd* frame = view->GetParentFrame();
    // Clearing the active view first makes the next call a real change of view, the moment at
    // which focus could be taken.
    frame->SetActiveView(nullptr, FALSE);
    frame->SetActiveView(view, TRUE);
    EXPECT_EQ(::GetFocus(), focus);
    frame->InitialUpdateFrame(hidden, TRUE);
    // The view is a form, so the focus may rest on one of its controls instead of the view itself.
    EXPECT_TRUE(::GetFocus() == view->m_hWnd || ::IsChild(view->m_hWnd, ::GetFocus()));
}
