// Message-map search, the wait cursor and the update of command items.
#include "platform/ui/framework/cmdtarget.h"

#include "platform/ui/framework/wnd.h"

// Handlers are found by walking static tables of entries, a class's own table first and then those
// of its bases, and the first match wins. OnCmdMsg serves commands, update requests, control
// notifications and grid events, while FindMessageEntry searches the same tables for private
// messages. CCmdUI::DoUpdate sends itself through OnCmdMsg as the extra argument, so that the
// handler can change the item through it. The flag m_bEnableChanged then tells DoUpdate whether
// the item still needs a default state.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The root of the chain: just the End entry that stops the entry loops, and a null base
    // pointer that stops the map loops.
    static const AFX_MSGMAP_ENTRY entries[] = { { AfxSig::End, 0, 0, 0, 0, nullptr, nullptr } };
    static const AFX_MSGMAP map = { nullptr, &entries[0] };
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

namespace {
// Both ends of the id range are inclusive. BN_CLICKED and CN_COMMAND are both 0, so a button click
// also matches a Command entry, and a command also matches a BN_CLICKED entry.
bool Matches(const AFX_MSGMAP_ENTRY& e, UINT id, int code, void* extra)
{
    if (id < e.id || id > e.lastId) {
        return false;
    }
    switch (e.sig) {
    case AfxSig::Command: return code == CN_COMMAND;
    case AfxSig::UpdateUI: return code == CN_UPDATE_COMMAND_UI;
    case AfxSig::Control: return code == e.code;
    case AfxSig::VbxEvent:
        // The atom is read through its pointer at match time because the tables are static and the
        // atom is registered at run time; while it is still 0 the entry matches nothing.
        return code == CN_VBXEVENT && extra && e.atom && *e.atom && static_cast<UINT>(static_cast<GRIDEVENT*>(extra)->event) == *e.atom;
    default: return false;
    }
}
} // namespace

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->sig != AfxSig::End; ++e) {
            if (!Matches(*e, id, code, extra)) {
                continue;
            }
            // A query stops here without running the handler, which lets DoUpdate ask about a
            // command without executing it.
            if (info) {
                info->target = this;
                return TRUE;
            }
            AFX_CMDARGS args;
            args.id = id;
            args.code = code;
            args.extra = extra;
            e->call(this, args);
            return TRUE;
        }
    }
    return FALSE;
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT msg) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->sig != AfxSig::End; ++e) {
            if (e->sig == AfxSig::Message && e->message == msg) {
                return e;
            }
        }
    }
    return nullptr;
}

void CCmdTarget::BeginWaitCursor() { AfxWaitCursor(+1); }
void CCmdTarget::EndWaitCursor() { AfxWaitCursor(-1); }
void CCmdTarget::RestoreWaitCursor() { AfxWaitCursor(0); }

void CCmdUI::Enable(BOOL on)
{
    if (m_hMenu) {
        EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    } else if (m_pOther && m_pOther->m_hWnd) {
        if (!on && GetFocus() == m_pOther->m_hWnd) {
            SetFocus(GetParent(m_pOther->m_hWnd)); // a control losing its state keeps no focus
        }
        ::EnableWindow(m_pOther->m_hWnd, on);
    }
    // Set even when there was no menu or window to change, since DoUpdate takes it as the sign
    // that the handler decided the state.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check)
{
    if (m_hMenu) {
        CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther && m_pOther->m_hWnd) {
        ::SendMessage(m_pOther->m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0);
    }
}

void CCmdUI::SetText(LPCSTR text)
{
    if (m_hMenu) {
        // ModifyMenu replaces the item's flags together with its text, so the grayed, disabled and
        // checked bits are read first and passed back in.
        UINT state = GetMenuState(m_hMenu, m_nIndex, MF_BYPOSITION);
        ModifyMenu(m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), m_nID,
                   text);
    } else if (m_pOther && m_pOther->m_hWnd) {
        ::SetWindowText(m_pOther->m_hWnd, text);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    // Cleared for every update, because one CCmdUI may serve several items and a flag left from
    // the previous one would suppress the default below.
    m_bEnableChanged = FALSE;
    m_bContinueRouting = FALSE;
    BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // A handler that calls just SetCheck(1) leaves the flag FALSE, so the item's enabling still
    // depends on whether its command has a handler.
    if (disableIfNoHandler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        // Enabled when some target of the route has a handler for the command itself.
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}
