// The grid control's object (CVBControl) over the core's "SpreadSheet" windows: properties by
// name, by name and index, and by number; and the data exchange that binds a grid and moves
// values through its numbered properties.
#pragma once
#include "platform/ui/framework/ddx.h"

class CVBControl : public CWnd {
    DECLARE_DYNAMIC(CVBControl)
public:
    // Numbers: 0 for an unknown name (a trace says which).
    LONG GetNumProperty(LPCSTR name, int index = 0) const;
    BOOL SetNumProperty(LPCSTR name, LONG value, int index = 0);
    CString GetStrProperty(LPCSTR name) const;
    BOOL SetStrProperty(LPCSTR name, LPCSTR value);
    // The same by the property's number.
    LONG GetNumProperty(int number, int index = 0) const;
    BOOL SetNumProperty(int number, LONG value, int index = 0);
    CString GetStrProperty(int number) const;
    BOOL SetStrProperty(int number, LPCSTR value);
    BOOL Refresh() { return ktw::GridRefresh(m_hWnd); }

protected:
    void PostNcDestroy() override;
    friend void DDX_VBControl(CDataExchange* dx, int id, CVBControl*& control);
    bool bound_ = false; // made by DDX_VBControl: goes with its window
};

// control: the grid of id, bound once (the object lives as long as the window); NULL when the
// window has no such grid.
void DDX_VBControl(CDataExchange* dx, int id, CVBControl*& control);
// Values through the grid's numbered properties.
void DDX_VBInt(CDataExchange* dx, int id, int number, LONG& value);
void DDX_VBInt(CDataExchange* dx, int id, int number, short& value);
void DDX_VBText(CDataExchange* dx, int id, int number, CString& value);
