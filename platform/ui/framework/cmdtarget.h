// Message maps and command routing: CCmdTarget with its map of commands, update-command-UI
// handlers, control notifications (id, code), grid events (id, event atom) and private
// messages; CCmdUI, through which an update handler enables, checks or renames an item.
#pragma once
#include "platform/ui/framework/ids.h"
#include "platform/ui/framework/text.h"
#include "platform/ui/core/spreadsheet.h"

class CCmdTarget;
class CCmdUI;
class CWnd;
class CMenu;

// Codes of OnCmdMsg besides a control's notification code.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;
constexpr int CN_VBXEVENT = -2;

// A grid control's event arrives as WM_GRIDEVENT (platform/ui/core/spreadsheet.h) at the
// control's parent and is routed as (control id, CN_VBXEVENT) with the GRIDEVENT record; map
// entries match it by the atom of the event's name (registered at start).

enum class AfxSig { End, Command, UpdateUI, Control, VbxEvent, Message };

struct AFX_CMDARGS {
    UINT id = 0;
    int code = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    void* extra = nullptr;
    LRESULT result = 0;
};

struct AFX_MSGMAP_ENTRY {
    AfxSig sig;
    UINT message;     // Message entries
    int code;         // Control entries: the notification code
    UINT id;          // first id (commands, update handlers, controls, grid events)
    UINT lastId;
    const UINT* atom; // VbxEvent entries: the variable holding the event's atom
    void (*call)(CCmdTarget* target, AFX_CMDARGS& args);
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Filled by OnCmdMsg when asked only whether a handler exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* target = nullptr;
};

#define DECLARE_MESSAGE_MAP()                          \
public:                                                \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }   \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                     \
    {                                                                                   \
        using ThisClass [[maybe_unused]] = theClass;                                    \
        using TheBaseClass = baseClass;                                                 \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                              \
    { AfxSig::End, 0, 0, 0, 0, nullptr, nullptr }                                      \
    }                                                                                  \
    ;                                                                                  \
    static const AFX_MSGMAP map = { &TheBaseClass::GetThisMessageMap, &entries[0] };   \
    return &map;                                                                       \
    }

#define AFX_THIS(t) static_cast<ThisClass*>(t)

#define ON_COMMAND(id, fn) \
    { AfxSig::Command, WM_COMMAND, 0, id, id, nullptr, [](CCmdTarget* t, AFX_CMDARGS&) { AFX_THIS(t)->fn(); } },
#define ON_COMMAND_RANGE(first, last, fn)                                                    \
    { AfxSig::Command, WM_COMMAND, 0, first, last, nullptr,                                   \
      [](CCmdTarget* t, AFX_CMDARGS& a) { AFX_THIS(t)->fn(a.id); } },
#define ON_UPDATE_COMMAND_UI(id, fn)                                                         \
    { AfxSig::UpdateUI, WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, nullptr,                    \
      [](CCmdTarget* t, AFX_CMDARGS& a) { AFX_THIS(t)->fn(static_cast<CCmdUI*>(a.extra)); } },
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, fn)                                          \
    { AfxSig::UpdateUI, WM_COMMAND, CN_UPDATE_COMMAND_UI, first, last, nullptr,               \
      [](CCmdTarget* t, AFX_CMDARGS& a) { AFX_THIS(t)->fn(static_cast<CCmdUI*>(a.extra)); } },
#define ON_CONTROL(code, id, fn) \
    { AfxSig::Control, WM_COMMAND, code, id, id, nullptr, [](CCmdTarget* t, AFX_CMDARGS&) { AFX_THIS(t)->fn(); } },
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
// fn(UINT id, int event, CWnd* control, LPVOID params): params is the GRIDEVENT record.
#define ON_VBXEVENT(atomVar, ctrlId, fn)                                                          \
    { AfxSig::VbxEvent, WM_GRIDEVENT, CN_VBXEVENT, ctrlId, ctrlId, &(atomVar),                     \
      [](CCmdTarget* t, AFX_CMDARGS& a) {                                                          \
          auto* e = static_cast<GRIDEVENT*>(a.extra);                                              \
          AFX_THIS(t)->fn(a.id, e->event, CWnd::FromHandle(e->control), e);                    \
      } },
// fn(WPARAM, LPARAM) answering LRESULT
#define ON_MESSAGE(msg, fn)                                                                       \
    { AfxSig::Message, msg, 0, 0, 0, nullptr,                                                      \
      [](CCmdTarget* t, AFX_CMDARGS& a) { a.result = AFX_THIS(t)->fn(a.wParam, a.lParam); } },

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // Runs the handler this target's map has for (id, code): commands (CN_COMMAND), update
    // handlers (CN_UPDATE_COMMAND_UI, extra = CCmdUI*), control notifications, grid events
    // (extra = AFX_VBXEVENT*). With info, only answers whether one exists.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info);

    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

protected:
    // A Message entry of the map chain for msg, or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT msg) const;
};

// The state of one command item being updated: a menu item, a toolbar button, a status-bar
// pane or a dialog-bar control.
class CCmdUI {
public:
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
    virtual void SetText(LPCSTR text);
    // Routes the update through target; an item nobody handles is disabled when asked.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    HMENU m_hMenu = nullptr;   // menu items
    CWnd* m_pOther = nullptr;  // bars and their controls
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    void ContinueRouting() { m_bContinueRouting = TRUE; }
};

// Records what an update handler said, without changing any item (commands are checked
// with it before they run).
class CTestCmdUI : public CCmdUI {
public:
    void Enable(BOOL on = TRUE) override
    {
        m_bEnabled = on;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check = 1) override { m_nCheck = check; }
    void SetText(LPCSTR text) override { m_strText = text; }
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
    CString m_strText;
};
