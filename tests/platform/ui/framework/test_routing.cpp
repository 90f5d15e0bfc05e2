// Command routing, menu and toolbar states, the status bar and the window menu.
#include "console.h"

using namespace mini;

namespace {

// Six consecutive command ids are sent with no child, with a mini child active and with the other
// type's child active, and Route answers the name of the target that took the command. The tables
// are indexed by the offset from ID_ROUTE_FIRST.
TEST_F(Console, CommandsTakeTheRouteFromTheViewToTheApplicationAsWindowsOpenAndClose)
{
    // 32810 is handled by every target, 32811 by all but the view, and so on.
    const std::vector<std::string> withChild = { "view", "document", "template", "child frame", "main frame", "application" };
    // Without a child the first four targets do not exist, so commands 0 to 4 end at the main
    // frame. Only command 5, which the frame does not take, goes on to the application.
    const std::vector<std::string> without = { "main frame", "main frame", "main frame", "main frame", "main frame", "application" };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Route(ID_ROUTE_FIRST + i), without[static_cast<std::size_t>(i)]) << "no window, command " << i;
    }
    CMiniDoc* doc = NewMini();
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Route(ID_ROUTE_FIRST + i), withChild[static_cast<std::size_t>(i)]) << "child open, command " << i;
    }
    // A window of the other type has none of the mini targets.
    ASSERT_NE(app.otherTemplate->OpenDocumentFile(nullptr), nullptr);
    // The mini window is still open here, but the route starts at the active child, so its view is
    // not asked.
    EXPECT_EQ(Route(ID_ROUTE_FIRST), "main frame");
    Main()->MDIGetActive()->SendMessage(WM_CLOSE);
    EXPECT_EQ(Route(ID_ROUTE_FIRST), "view"); // the mini window is active again
    Main()->MDIGetActive()->SendMessage(WM_CLOSE);
    // Closing its last window also destroys the document.
    EXPECT_EQ(CMiniDoc::live, 0);
    EXPECT_EQ(Route(ID_ROUTE_FIRST + 1), "main frame");
}

// OpenPopup answers the popup as text: the id, then + for enabled or - for disabled. Get goes from
// "32774-" to "32774+" once a document is there to handle it.
TEST_F(Console, MenuItemsFollowTheirUpdateHandlersAndUnhandledCommandsAreDisabled)
{
    // Actions: Get (the document's), Long (the frame's), Nobody, Route.
    EXPECT_EQ(OpenPopup(1), "32774- 32775+ 32799- 32810+ ");
    NewMini();
    // The child's template menu shows while it is active.
    EXPECT_EQ(OpenPopup(1), "32801+ 32774+ ");
    // The log is emptied first, so that an empty log afterwards proves that no handler ran.
    Log().clear();
    Command(ID_NOBODY);
    EXPECT_TRUE(Log().empty());
    // The window menu lists the child, checked.
    HMENU window = ::GetSubMenu(::GetMenu(Main()->m_hWnd), 2);
    // 0xFF00 is the command id of the first child in the window list, so the lookup does not
    // depend on the items before it.
    char text[64] = {};
    ::GetMenuString(window, 0xFF00, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&1 Mini1");
    // A missing item would answer 0xFFFFFFFF, which has the checked bit too; the text comparison
    // before this shows that the item exists.
    EXPECT_NE(::GetMenuState(window, 0xFF00, MF_BYCOMMAND) & MF_CHECKED, 0u);
    Main()->MDIGetActive()->SendMessage(WM_CLOSE);
    EXPECT_EQ(OpenPopup(2), "57650- 57651- 57649- 59392+v 59393+v ");
}

TEST_F(Console, ToolbarAndStatusBarAreUpdatedInTheFirstIdlePass)
{
    // The buttons are child windows of the bar with the command as their control id, so a button's
    // state is whether its window is enabled.
    auto state = [&](UINT id) { return ::IsWindowEnabled(::GetDlgItem(Main()->toolBar.m_hWnd, static_cast<int>(id))) != 0; };
    app.OnIdle(0);
    EXPECT_TRUE(state(ID_FILE_NEW));
    EXPECT_FALSE(state(ID_GET));
    EXPECT_FALSE(state(ID_NOBODY));
    NewMini();
    // Opening the document does not settle the button by itself; the test runs an idle pass before
    // it reads the new state.
    app.OnIdle(0);
    EXPECT_TRUE(state(ID_GET));
    EXPECT_FALSE(state(ID_NOBODY));
    EXPECT_EQ(Main()->statusBar.GetPaneText(0), "Ready");
    EXPECT_EQ(Main()->statusBar.GetPaneText(1), "");
    ktw::SetKeyDown(0x14, true); // caps lock
    app.OnIdle(0);
    EXPECT_EQ(Main()->statusBar.GetPaneText(1), "CAP");
    // A toolbar button is a command as from the menu.
    Log().clear();
    ::SendMessage(::GetDlgItem(Main()->toolBar.m_hWnd, ID_GET), BM_CLICK, 0, 0);
    EXPECT_EQ(Log(), std::vector<std::string> { "doc get" });
    // Menu prompts go to the message pane.
    Main()->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_GET, 0), reinterpret_cast<LPARAM>(::GetMenu(Main()->m_hWnd)));
    EXPECT_EQ(Main()->statusBar.GetPaneText(0), "Gets the configuration");
    // Flags of 0xFFFF with no menu are how Windows reports that the menu has closed, and the idle
    // text comes back.
    Main()->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(Main()->statusBar.GetPaneText(0), "Ready");
}

TEST_F(Console, ViewToolbarHidesAndShowsTheBarAndTheReducedMenuHasNoWindowList)
{
    Command(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(Main()->toolBar.IsWindowVisible());
    Command(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(Main()->toolBar.IsWindowVisible());
    NewMini();
    Main()->SetMenuMode(FALSE);
    EXPECT_EQ(::GetMenu(Main()->m_hWnd), Main()->reducedMenu.m_hMenu);
    // GetMenuState answers 0xFFFFFFFF for an id that is not in the menu. The child's entry must
    // therefore be in the reduced menu while that is the frame's menu, and be gone from it after
    // the switch back.
    EXPECT_NE(::GetMenuState(Main()->reducedMenu.GetSubMenu(1)->m_hMenu, 0xFF00, MF_BYCOMMAND), 0xFFFFFFFFu);
    Main()->SetMenuMode(TRUE);
    EXPECT_EQ(::GetMenuState(Main()->reducedMenu.GetSubMenu(1)->m_hMenu, 0xFF00, MF_BYCOMMAND), 0xFFFFFFFFu);
}

TEST_F(Console, CascadeTileAndMaximisedChild)
{
    NewMini();
    NewMini();
    Command(ID_WINDOW_CASCADE);
    auto children = Main()->MDIChildren();
    ASSERT_EQ(children.size(), 2u);
    CRect a, b;
    children[0]->GetWindowRect(&a);
    children[1]->GetWindowRect(&b);
    EXPECT_EQ(b.left - a.left, 24);
    // Preset to TRUE, so that the check below fails unless MDIGetActive really writes FALSE.
    BOOL max = TRUE;
    EXPECT_EQ(Main()->MDIGetActive(&max), children[1]);
    EXPECT_FALSE(max);
    children[1]->MDIMaximize();
    Main()->MDIGetActive(&max);
    EXPECT_TRUE(max);
}

} // namespace

TEST_F(Console, ToolbarButtonsTakeTheBitmapsImagesInTurnPastTheGaps)
{
    // Image numbers run on from 0 to 4 across the gaps between the buttons: a gap uses up no
    // image.
    const UINT expected[][2] = { { ID_FILE_NEW, 0 }, { ID_FILE_OPEN, 1 }, { ID_FILE_SAVE, 2 }, { ID_GET, 3 }, { ID_NOBODY, 4 } };
    for (auto [id, image] : expected) {
        UINT bitmap = 0;
        // Neither start value is an expected answer, so a value left unwritten shows up as a
        // failure.
        int index = -1;
        ASSERT_TRUE(ktw::ButtonImage(::GetDlgItem(Main()->toolBar.m_hWnd, static_cast<int>(id)), &bitmap, &index)) << id;
        EXPECT_EQ(bitmap, 147u);
        EXPECT_EQ(index, static_cast<int>(image)) << id;
    }
}
