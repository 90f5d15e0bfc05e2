// Exchanges and validations of dialog fields.
#include "platform/ui/framework/ddx.h"

#include "platform/ui/framework/app.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

// Moves values between dialog controls and member variables, in the direction given by
// m_bSaveAndValidate. An exchange first prepares its control, which also marks it as the place for
// the focus on failure; when saving, it records an undo step and then writes the member. A
// validation runs after its exchange, when the member already holds the new value, so a rejection
// depends on those undo steps. FailWith shows the message and calls Fail, which rolls back and
// throws.
IMPLEMENT_DYNAMIC(CUserException, CException)

HWND CDataExchange::PrepareCtrl(int id)
{
    // Replaced even when the lookup fails, so a later Fail does not send the focus to an earlier,
    // unrelated control.
    last_ = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    edit_ = false;
    if (!last_) {
        TRACE("Error: no data exchange control with ID 0x%04X\n", static_cast<unsigned>(id));
    }
    return last_;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND c = PrepareCtrl(id);
    edit_ = c != nullptr;
    return c;
}

void CDataExchange::Fail()
{
    // Newest first, so a member exchanged twice ends at its oldest value: if 1 became 5 and then
    // 7, the steps restore 5 and then 1.
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
        (*it)();
    }
    undo_.clear();
    if (last_ && IsWindow(last_)) {
        ::SetFocus(last_);
        if (edit_) {
            ::SendMessage(last_, EM_SETSEL, 0, -1);
        }
    }
    // Thrown as a pointer to a heap object, so whoever catches it is responsible for releasing it.
    throw new CUserException;
}

namespace {

CString ControlText(HWND c)
{
    CString t;
    if (CWnd* w = CWnd::FromHandle(c)) {
        w->GetWindowText(t);
    }
    return t;
}

// The message box comes before Fail because the box takes the focus itself; Fail then puts it back
// in the control. Callers rely on this not returning, as they go on to use the value without
// another check.
[[noreturn]] void FailWith(CDataExchange* dx, UINT id, LPCSTR a1 = nullptr, LPCSTR a2 = nullptr)
{
    CString text;
    AfxFormatString2(text, id, a1, a2);
    AfxMessageBox(text, MB_ICONEXCLAMATION, id);
    dx->Fail();
}

// Whole text as a number of the type's range: blanks around it, a sign only when signed.
template <typename T>
bool ParseNumber(const CString& text, T& out)
{
    CString t = text;
    t.TrimLeft();
    t.TrimRight();
    if (t.IsEmpty()) {
        return false;
    }
    const char* s = t;
    char* end = nullptr;
    // strtoll and strtoull set errno on overflow but do not clear it on success, so an old error
    // would reject a good number.
    errno = 0;
    if constexpr (std::numeric_limits<T>::is_signed) {
        long long v = std::strtoll(s, &end, 10);
        // A nonzero *end means text was left over, as in "12abc" or a lone "-". The range test
        // catches what fits long long but not T: 3000000000 is refused for a 32-bit int.
        if (errno || *end || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
            return false;
        }
        out = static_cast<T>(v);
    } else {
        // strtoull accepts a minus sign and wraps the result, so "-1" would otherwise become a
        // huge positive number.
        if (s[0] == '-') {
            return false;
        }
        unsigned long long v = std::strtoull(s, &end, 10);
        if (errno || *end || v > std::numeric_limits<T>::max()) {
            return false;
        }
        out = static_cast<T>(v);
    }
    return true;
}

template <typename T>
void ExchangeNumber(CDataExchange* dx, int id, T& value, LPCSTR format)
{
    HWND c = dx->PrepareEditCtrl(id);
    if (!c) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        T v {};
        if (!ParseNumber(ControlText(c), v)) {
            FailWith(dx, AFX_IDP_PARSE_INT);
        }
        // The lambda keeps a reference to the member and a copy of its old value, so it must be
        // added before the assignment, and the member must outlive the exchange object.
        dx->AddUndo([&value, old = value] { value = old; });
        value = v;
    } else {
        CString t;
        t.Format(format, value);
        ::SetWindowText(c, t);
    }
}

} // namespace

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // Binding happens once, in whichever direction runs first; later exchanges find the handle set
    // and leave the object and the prepared control as they are.
    if (control.m_hWnd) {
        return;
    }
    if (HWND c = dx->PrepareCtrl(id)) {
        control.Attach(c);
    }
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND c = dx->PrepareEditCtrl(id);
    if (!c) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        dx->AddUndo([&value, old = value] { value = old; });
        value = ControlText(c);
    } else {
        ::SetWindowText(c, value);
    }
}

void DDX_Text(CDataExchange* dx, int id, int& value) { ExchangeNumber(dx, id, value, "%d"); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { ExchangeNumber(dx, id, value, "%u"); }
void DDX_Text(CDataExchange* dx, int id, long& value) { ExchangeNumber(dx, id, value, "%ld"); }

// The value is the button's check state: 0 unchecked, 1 checked, and 2 for the indeterminate state
// of a three-state box.
void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND c = dx->PrepareCtrl(id);
    if (!c) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        dx->AddUndo([&value, old = value] { value = old; });
        value = static_cast<int>(::SendMessage(c, BM_GETCHECK, 0, 0));
    } else {
        ::SendMessage(c, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

// With no row selected, CB_GETCURSEL gives CB_ERR, so index becomes -1; sending -1 back clears the
// selection.
void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    HWND c = dx->PrepareCtrl(id);
    if (!c) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        dx->AddUndo([&index, old = index] { index = old; });
        index = static_cast<int>(::SendMessage(c, CB_GETCURSEL, 0, 0));
    } else {
        ::SendMessage(c, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

// As with combo boxes, -1 stands for no selection in a single-selection list, in both directions.
void DDX_LBIndex(CDataExchange* dx, int id, int& index)
{
    HWND c = dx->PrepareCtrl(id);
    if (!c) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        dx->AddUndo([&index, old = index] { index = old; });
        index = static_cast<int>(::SendMessage(c, LB_GETCURSEL, 0, 0));
    } else {
        ::SendMessage(c, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

// Prepared as a plain control, so a failed validation gives the combo box the focus without
// selecting its text.
void DDX_CBString(CDataExchange* dx, int id, CString& value)
{
    HWND c = dx->PrepareCtrl(id);
    if (!c) {
        return;
    }
    if (dx->m_bSaveAndValidate) {
        dx->AddUndo([&value, old = value] { value = old; });
        value = ControlText(c);
        return;
    }
    // The row that begins with the text, else the text itself in the edit field.
    LRESULT row = ::SendMessage(c, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(LPCSTR(value)));
    // CB_SELECTSTRING matches by prefix, ignoring case: with a row "Alpha", the value "al" selects
    // it and the field shows "Alpha". A value that matches no row gives CB_ERR and is written as
    // plain text.
    if (row == CB_ERR) {
        ::SetWindowText(c, value);
    }
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars)
{
    // A length equal to maxChars passes; the limit is turned into text to fill the message.
    if (dx->m_bSaveAndValidate && value.GetLength() > maxChars) {
        CString n;
        n.Format("%d", maxChars);
        FailWith(dx, AFX_IDP_PARSE_STRING_SIZE, n);
    }
}

namespace {
template <typename T>
void MinMax(CDataExchange* dx, T value, T min, T max, LPCSTR format)
{
    // Both bounds are allowed: with 1 and 10, the value 10 passes, while 11 fails with "1" and
    // "10" in the message.
    if (!dx->m_bSaveAndValidate || (value >= min && value <= max)) {
        return;
    }
    CString a, b;
    a.Format(format, min);
    b.Format(format, max);
    FailWith(dx, AFX_IDP_PARSE_INT_RANGE, a, b);
}
} // namespace

void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max) { MinMax(dx, value, min, max, "%d"); }
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT min, UINT max) { MinMax(dx, value, min, max, "%u"); }
void DDV_MinMaxLong(CDataExchange* dx, long value, long min, long max) { MinMax(dx, value, min, max, "%ld"); }
