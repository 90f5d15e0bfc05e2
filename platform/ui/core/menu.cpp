/*
 * Keeps menus and accelerator tables in memory behind numeric handles and turns key messages into
 * commands. A popup is an item whose id is the handle of another menu, so a menu tree is linked by
 * handles that are looked up at each use. M resolves a menu and FindItem an item, and the calls
 * that read or change items build on these two. Changes to items end in Touched, which informs the
 * top-level windows whose menu bar contains the menu. TranslateAccelerator checks the state of a
 * command in the window's menu before sending it.
 */
#include "platform/ui/core/menu.h"

#include "platform/ui/core/internal.h"
#include "platform/ui/core/resources.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace {

struct Item {
    UINT flags = 0;
    UINT_PTR id = 0; // command id, or the popup's handle with MF_POPUP
    std::string text;
};

struct Menu {
    std::vector<Item> items;
    bool popup = false;
};

// The map owns the menus. Erasing an entry frees its items, so pointers from M or FindItem must
// not be used after that.
std::map<std::uintptr_t, std::unique_ptr<Menu>> g_menus;
// Handles only count up, and neither DestroyMenu nor ResetMenus turns them back, so a stale handle
// does not come to name a newer menu.
std::uintptr_t g_nextMenu = 0x20000;
std::map<std::uintptr_t, std::vector<ACCEL>> g_accels;
std::uintptr_t g_nextAccel = 0x30000;

Menu* M(HMENU h)
{
    auto it = g_menus.find(reinterpret_cast<std::uintptr_t>(h));
    return it == g_menus.end() ? nullptr : it->second.get();
}

HMENU NewMenu(bool popup)
{
    std::uintptr_t h = g_nextMenu;
    g_nextMenu += 4;
    auto m = std::make_unique<Menu>();
    m->popup = popup;
    g_menus[h] = std::move(m);
    return reinterpret_cast<HMENU>(h);
}

// Finds an item by position or (searching popups too) by command; answers its menu.
Item* FindItem(HMENU menu, UINT item, UINT flags, Menu** owner = nullptr, std::size_t* pos = nullptr)
{
    Menu* m = M(menu);
    if (!m) {
        return nullptr;
    }
    // MF_BYCOMMAND is 0, so a missing MF_BYPOSITION means a search by command. A position refers
    // to this menu alone and never reaches into popups.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) {
            return nullptr;
        }
        if (owner) {
            *owner = m;
        }
        if (pos) {
            *pos = item;
        }
        return &m->items[item];
    }
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        Item& it = m->items[i];
        // Popups are searched where they stand, so with duplicate commands the first in menu order
        // wins. The popup item itself is not compared, as its id is a handle and no command.
        if (it.flags & MF_POPUP) {
            if (Item* sub = FindItem(reinterpret_cast<HMENU>(it.id), item, flags, owner, pos)) {
                return sub;
            }
        } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
            if (owner) {
                *owner = m;
            }
            if (pos) {
                *pos = i;
            }
            return &it;
        }
    }
    return nullptr;
}

bool Contains(HMENU root, HMENU menu, int depth = 0)
{
    if (root == menu) {
        return true;
    }
    Menu* m = M(root);
    // The depth limit ends the walk if popups lead back to one another.
    if (!m || depth > 16) {
        return false;
    }
    for (const auto& it : m->items) {
        if ((it.flags & MF_POPUP) && Contains(reinterpret_cast<HMENU>(it.id), menu, depth + 1)) {
            return true;
        }
    }
    return false;
}

// Windows whose menu bar holds the menu (directly or as a popup) hear of a change.
void Touched(HMENU menu)
{
    ktw::detail::ForEachTopLevel([menu](HWND hwnd, HMENU bar) {
        if (bar && Contains(bar, menu)) {
            ktw::NotifyChange(hwnd, ktw::Change::Menu);
        }
    });
}

Item MakeItem(UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    Item it;
    // These bits tell the call what to do and are not part of the item's state; kept, they would
    // show up in GetMenuState.
    it.flags = flags & ~(MF_BYPOSITION | MF_CHANGE | MF_APPEND | MF_DELETE | MF_REMOVE);
    it.id = idOrPopup;
    // For bitmap and owner-drawn items the text argument is a handle or a value of the program's
    // own, so it must not be read as a string.
    if (!(flags & MF_SEPARATOR) && text && !(flags & (MF_BITMAP | MF_OWNERDRAW))) {
        it.text = text;
    }
    if (flags & MF_POPUP) {
        // A menu made by CreateMenu becomes a popup once it is attached to an item.
        if (Menu* sub = M(reinterpret_cast<HMENU>(idOrPopup))) {
            sub->popup = true;
        }
    }
    return it;
}

} // namespace

namespace ktw::detail {
void ResetMenus()
{
    g_menus.clear();
    g_accels.clear();
}
} // namespace ktw::detail

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

// Destroys the whole tree below the menu, so a popup attached to an item belongs to that menu from
// then on.
BOOL DestroyMenu(HMENU menu)
{
    Menu* m = M(menu);
    if (!m) {
        return FALSE;
    }
    // The popup handles are copied first because the erase frees the items. Erasing before the
    // recursion also ends it if a popup leads back here, since the handle is no longer found.
    std::vector<HMENU> subs;
    for (const auto& it : m->items) {
        if (it.flags & MF_POPUP) {
            subs.push_back(reinterpret_cast<HMENU>(it.id));
        }
    }
    g_menus.erase(reinterpret_cast<std::uintptr_t>(menu));
    for (HMENU s : subs) {
        DestroyMenu(s);
    }
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return M(menu) != nullptr; }

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    Menu* m = M(menu);
    if (!m) {
        return FALSE;
    }
    m->items.push_back(MakeItem(flags, idOrPopup, text));
    Touched(menu);
    return TRUE;
}

// By position, the new item goes before the one at that place, or to the end when the position is
// too large. By command, it goes before the item found, which may be inside a popup, and fails if
// there is none.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    Menu* m = M(menu);
    if (!m) {
        return FALSE;
    }
    if (flags & MF_BYPOSITION) {
        if (position == 0xFFFFFFFFu || position >= m->items.size()) {
            m->items.push_back(MakeItem(flags, idOrPopup, text));
        } else {
            m->items.insert(m->items.begin() + position, MakeItem(flags, idOrPopup, text));
        }
        Touched(menu);
        return TRUE;
    }
    Menu* owner = nullptr;
    std::size_t pos = 0;
    if (!FindItem(menu, position, MF_BYCOMMAND, &owner, &pos)) {
        return FALSE;
    }
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(pos), MakeItem(flags, idOrPopup, text));
    Touched(menu);
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    Item* it = FindItem(menu, position, flags);
    if (!it) {
        return FALSE;
    }
    // A popup replaced by an ordinary item would no longer be reachable through the menu, so it is
    // destroyed with its own popups.
    if ((it->flags & MF_POPUP) && !(flags & MF_POPUP)) {
        DestroyMenu(reinterpret_cast<HMENU>(it->id));
    }
    *it = MakeItem(flags, idOrPopup, text);
    Touched(menu);
    return TRUE;
}

static BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroy)
{
    Menu* owner = nullptr;
    std::size_t pos = 0;
    Item* it = FindItem(menu, position, flags, &owner, &pos);
    if (!it) {
        return FALSE;
    }
    // Copied because the erase makes the pointer invalid, while the flags and the handle are still
    // needed.
    Item removed = *it;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(pos));
    if (destroy && (removed.flags & MF_POPUP)) {
        DestroyMenu(reinterpret_cast<HMENU>(removed.id));
    }
    Touched(menu);
    return TRUE;
}

// A popup attached to the item is destroyed with it.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }
// An attached popup stays alive, and the caller must destroy it or attach it again.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    Item* it = FindItem(menu, item, flags);
    if (!it) {
        return 0xFFFFFFFFu;
    }
    DWORD old = it->flags & MF_CHECKED;
    // MF_UNCHECKED is 0, so flags without MF_CHECKED clear the mark. The answer is the earlier
    // state, or 0xFFFFFFFF when there is no such item.
    it->flags = (it->flags & ~static_cast<UINT>(MF_CHECKED)) | (flags & MF_CHECKED);
    Touched(menu);
    return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    Item* it = FindItem(menu, item, flags);
    if (!it) {
        return -1;
    }
    BOOL old = static_cast<BOOL>(it->flags & (MF_GRAYED | MF_DISABLED));
    // MF_ENABLED is 0, so both bits are cleared first and then set only as asked.
    it->flags = (it->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    Touched(menu);
    return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    Item* it = FindItem(menu, item, flags);
    if (!it) {
        return 0xFFFFFFFFu;
    }
    if (it->flags & MF_POPUP) {
        Menu* sub = M(reinterpret_cast<HMENU>(it->id));
        // A popup's item count goes above the low byte: a plain popup with 3 items answers 0x0310.
        // Only a search by position gets here, as a search by command does not return popup items.
        return ((sub ? static_cast<UINT>(sub->items.size()) : 0) << 8) | (it->flags & 0xFF);
    }
    return it->flags;
}

int GetMenuItemCount(HMENU menu)
{
    Menu* m = M(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

// A popup answers 0xFFFFFFFF, like a bad position, because its id is a handle; a separator answers
// 0.
UINT GetMenuItemID(HMENU menu, int position)
{
    Menu* m = M(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) {
        return 0xFFFFFFFFu;
    }
    const Item& it = m->items[static_cast<std::size_t>(position)];
    if (it.flags & MF_POPUP) {
        return 0xFFFFFFFFu;
    }
    return (it.flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(it.id);
}

HMENU GetSubMenu(HMENU menu, int position)
{
    Menu* m = M(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) {
        return nullptr;
    }
    const Item& it = m->items[static_cast<std::size_t>(position)];
    return (it.flags & MF_POPUP) ? reinterpret_cast<HMENU>(it.id) : nullptr;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags)
{
    Item* it = FindItem(menu, item, flags);
    if (!it) {
        return 0;
    }
    // Without a buffer the full length is answered, so a caller can learn what size it needs, plus
    // one for the terminator.
    if (!buffer || size <= 0) {
        return static_cast<int>(it->text.size());
    }
    // Long text is cut to leave room for the terminator: "Open" with size 3 gives "Op" and answers
    // 2.
    int n = std::min<int>(static_cast<int>(it->text.size()), size - 1);
    std::memcpy(buffer, it->text.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

// A null menu takes the menu bar away. The previous menu is not destroyed and remains the caller's
// to free.
BOOL SetMenu(HWND hwnd, HMENU menu)
{
    ktw::detail::Window* w = ktw::detail::Get(hwnd);
    if (!w || (w->style & WS_CHILD) || (menu && !IsMenu(menu))) {
        return FALSE;
    }
    w->menu = menu;
    ktw::NotifyChange(hwnd, ktw::Change::Menu);
    return TRUE;
}

HMENU GetMenu(HWND hwnd)
{
    ktw::detail::Window* w = ktw::detail::Get(hwnd);
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

// System menus are not modelled, so callers must be ready for null.
HMENU GetSystemMenu(HWND, BOOL) { return nullptr; }

// Nothing is drawn here; the window's change notice is what brings the menu up to date on screen.
BOOL DrawMenuBar(HWND hwnd)
{
    if (!IsWindow(hwnd)) {
        return FALSE;
    }
    ktw::NotifyChange(hwnd, ktw::Change::Menu);
    return TRUE;
}

namespace {
void Build(HMENU menu, const std::vector<ktw::MenuItemTemplate>& items)
{
    for (const auto& t : items) {
        if (t.flags & MF_POPUP) {
            HMENU sub = CreatePopupMenu();
            // The popup is filled before it is attached, with deeper levels built the same way by
            // recursion.
            Build(sub, t.popup);
            AppendMenu(menu, t.flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), t.text.c_str());
        } else {
            AppendMenu(menu, t.flags, t.id, t.text.c_str());
        }
    }
}
} // namespace

// Each call builds a new menu tree, so changes to one loaded menu do not show in another.
HMENU LoadMenu(HINSTANCE inst, LPCSTR name)
{
    const auto* items = ktw::FindMenu(inst, name);
    return items ? ktw::CreateMenuFromTemplate(*items) : nullptr;
}

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count)
{
    std::uintptr_t h = g_nextAccel;
    g_nextAccel += 4;
    // The entries are copied, so the caller's array may go away afterwards. A negative count gives
    // an empty table.
    g_accels[h] = std::vector<ACCEL>(entries, entries + std::max(0, count));
    return reinterpret_cast<HACCEL>(h);
}

HACCEL LoadAccelerators(HINSTANCE inst, LPCSTR name)
{
    const auto* entries = ktw::FindAccelerators(inst, name);
    return entries ? CreateAcceleratorTable(entries->data(), static_cast<int>(entries->size())) : nullptr;
}

BOOL DestroyAcceleratorTable(HACCEL table) { return g_accels.erase(reinterpret_cast<std::uintptr_t>(table)) ? TRUE : FALSE; }

// An answer of 1 means that the message is used up and must not be translated or dispatched as
// well. The first entry that matches decides.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg)
{
    auto it = g_accels.find(reinterpret_cast<std::uintptr_t>(table));
    if (it == g_accels.end() || !msg || !IsWindow(hwnd)) {
        return 0;
    }
    bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool chr = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!key && !chr) {
        return 0;
    }
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    // The system key messages count as Alt even when the key state does not show it.
    bool alt = GetKeyState(VK_MENU) < 0 || msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR;
    for (const ACCEL& a : it->second) {
        // Virtual-key entries match key presses and need exactly the same modifiers: an entry for
        // Ctrl+S ignores Ctrl+Shift+S. Character entries compare only Alt, since Shift and Ctrl
        // have already shaped the character.
        if (a.fVirt & FVIRTKEY) {
            if (!key || a.key != msg->wParam) {
                continue;
            }
            if (static_cast<bool>(a.fVirt & FSHIFT) != shift || static_cast<bool>(a.fVirt & FCONTROL) != ctrl
                || static_cast<bool>(a.fVirt & FALT) != alt) {
                continue;
            }
        } else {
            if (!chr || a.key != msg->wParam || static_cast<bool>(a.fVirt & FALT) != alt) {
                continue;
            }
        }
        HMENU menu = GetMenu(hwnd);
        UINT state = menu ? GetMenuState(menu, a.cmd, MF_BYCOMMAND) : 0xFFFFFFFFu;
        // 0xFFFFFFFF means that the command is not in the menu. It has the disabled bits set too,
        // so it must be ruled out first; such a command is still sent.
        if (state != 0xFFFFFFFFu && (state & (MF_GRAYED | MF_DISABLED))) {
            return 1; // a disabled command's key does nothing
        }
        if (menu) {
            // Sent before the command, so the window can bring its menu up to date as it would
            // when a user opens it.
            SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        }
        // The 1 in the high word marks the command as coming from an accelerator; a menu choice
        // has 0 there.
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

namespace ktw {

HMENU CreateMenuFromTemplate(const std::vector<MenuItemTemplate>& items)
{
    HMENU m = CreateMenu();
    Build(m, items);
    return m;
}

// Answers a copy, which later changes to the table do not affect; an unknown handle gives an empty
// list.
std::vector<ACCEL> AcceleratorEntries(HACCEL table)
{
    auto it = g_accels.find(reinterpret_cast<std::uintptr_t>(table));
    return it == g_accels.end() ? std::vector<ACCEL> {} : it->second;
}

// Every popup counts as a menu of its own, so a menu bar with two popups adds 3.
std::size_t LiveMenuCount() { return g_menus.size(); }

} // namespace ktw
