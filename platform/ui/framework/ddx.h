// Dialog data exchange: CDataExchange moves values between a window's controls and its
// members (m_bSaveAndValidate: controls to members, with validation). A value that fails
// shows its message, puts the focus in its control and throws CUserException*, which
// UpdateData catches: the members keep their old values (those exchanged before the failing
// field too) and the window stays open.
#pragma once
#include "platform/ui/framework/file.h"
#include "platform/ui/framework/wnd.h"

#include <functional>
#include <vector>

class CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
};

class CDataExchange {
public:
    CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    // The control of id (the failure's focus from now on); NULL when the window has none.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // The control prepared last (a validation that follows its exchange acts on it).
    HWND LastControl() const { return last_; }
    // Every member this exchange changed goes back to its old value, the focus to the last
    // prepared control (its text selected), then CUserException*.
    [[noreturn]] void Fail();
    // How to put a member back, for Fail.
    void AddUndo(std::function<void()> undo) { undo_.push_back(std::move(undo)); }

private:
    std::vector<std::function<void()>> undo_;
    HWND last_ = nullptr;
    bool edit_ = false;
};

// A member object bound to the control (messages go on to the control's own procedure).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
// Validations follow the exchange of their control; they check only when saving.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT min, UINT max);
void DDV_MinMaxLong(CDataExchange* dx, long value, long min, long max);
