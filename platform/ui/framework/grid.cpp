// The grid's control object and its data exchange.
#include "platform/ui/framework/grid.h"

// Reads and writes a grid window's properties through the ktw::Grid calls, and moves values
// between grids and variables during data exchange. Access by number finds the property's name and
// then uses the by-name method, so both report failure the same way: a trace, then 0, an empty
// string or FALSE. The DDX functions first get the grid's object, making one if the window has
// none, and then copy in the direction that m_bSaveAndValidate gives.
IMPLEMENT_DYNAMIC(CVBControl, CWnd)

namespace {
LPCSTR NameOf(int number)
{
    LPCSTR name = ktw::GridPropertyName(number);
    if (!name) {
        TRACE("Warning: the grid has no property %d\n", number);
    }
    return name;
}
} // namespace

LONG CVBControl::GetNumProperty(LPCSTR name, int index) const
{
    LONG v = 0;
    // The 0 returned on failure looks the same as a stored 0; the trace is what tells them apart.
    if (!name || !ktw::GridGetNumber(m_hWnd, name, v, index)) {
        TRACE("Warning: no number property \"%s\"\n", name ? name : "");
        return 0;
    }
    return v;
}

BOOL CVBControl::SetNumProperty(LPCSTR name, LONG value, int index)
{
    if (!name || !ktw::GridSetNumber(m_hWnd, name, value, index)) {
        TRACE("Warning: number property \"%s\" not set\n", name ? name : "");
        return FALSE;
    }
    return TRUE;
}

CString CVBControl::GetStrProperty(LPCSTR name) const
{
    std::string v;
    if (!name || !ktw::GridGetText(m_hWnd, name, v)) {
        TRACE("Warning: no text property \"%s\"\n", name ? name : "");
        return CString();
    }
    return CString(v);
}

BOOL CVBControl::SetStrProperty(LPCSTR name, LPCSTR value)
{
    if (!name || !ktw::GridSetText(m_hWnd, name, value ? value : "")) {
        TRACE("Warning: text property \"%s\" not set\n", name ? name : "");
        return FALSE;
    }
    return TRUE;
}

LONG CVBControl::GetNumProperty(int number, int index) const
{
    LPCSTR n = NameOf(number);
    // NameOf has already traced an unknown number, so the by-name method is not called with null,
    // which would trace again.
    return n ? GetNumProperty(n, index) : 0;
}

BOOL CVBControl::SetNumProperty(int number, LONG value, int index)
{
    LPCSTR n = NameOf(number);
    return n && SetNumProperty(n, value, index);
}

CString CVBControl::GetStrProperty(int number) const
{
    LPCSTR n = NameOf(number);
    return n ? GetStrProperty(n) : CString();
}

BOOL CVBControl::SetStrProperty(int number, LPCSTR value)
{
    LPCSTR n = NameOf(number);
    return n && SetStrProperty(n, value);
}

void CVBControl::PostNcDestroy()
{
    // An object made in DDX_VBControl has no other owner. One that a program declares itself keeps
    // bound_ false and is left alone.
    if (bound_) {
        delete this;
    }
}

void DDX_VBControl(CDataExchange* dx, int id, CVBControl*& control)
{
    HWND c = dx->PrepareCtrl(id);
    if (!c || !ktw::GridOf(c)) {
        control = nullptr;
        return;
    }
    // A later exchange finds the object already attached to the window and hands it out again, so
    // repeated exchanges don't create a second one.
    if (CWnd* w = CWnd::FromHandlePermanent(c); w && w->IsKindOf(RUNTIME_CLASS(CVBControl))) {
        control = static_cast<CVBControl*>(w);
        return;
    }
    auto* grid = new CVBControl;
    grid->bound_ = true;
    grid->SubclassWindow(c); // its window's end deletes it
    control = grid;
}

namespace {
CVBControl* GridFor(CDataExchange* dx, int id)
{
    CVBControl* grid = nullptr;
    DDX_VBControl(dx, id, grid);
    return grid;
}
} // namespace

void DDX_VBInt(CDataExchange* dx, int id, int number, LONG& value)
{
    CVBControl* grid = GridFor(dx, id);
    if (!grid) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        // The lambda copies the old value when it is made, so this has to come before the
        // assignment: if 5 is replaced by 9, undoing puts 5 back.
        dx->AddUndo([&value, old = value] { value = old; });
        value = grid->GetNumProperty(number);
    } else {
        grid->SetNumProperty(number, value);
    }
}

void DDX_VBInt(CDataExchange* dx, int id, int number, short& value)
{
    LONG v = value;
    DDX_VBInt(dx, id, number, v);
    if (dx->m_bSaveAndValidate) {
        dx->AddUndo([&value, old = value] { value = old; });
        value = static_cast<short>(v);
    }
}

void DDX_VBText(CDataExchange* dx, int id, int number, CString& value)
{
    CVBControl* grid = GridFor(dx, id);
    if (!grid) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        dx->AddUndo([&value, old = value] { value = old; });
        value = grid->GetStrProperty(number);
    } else {
        grid->SetStrProperty(number, value);
    }
}
