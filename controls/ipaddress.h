// Edit controls for an IP address or network mask in dotted-decimal form: they take
// digits and up to three dots, check the value when the focus leaves them, and explain a
// bad value in a message box or the reserved-address dialog.
#pragma once
#include "controls/iprules.h"
#include "platform/ui/framework/framework.h"

// Posted by a control to itself when the value it lost the focus with is bad.
constexpr UINT WM_IPFORMATERROR = WM_USER + 500;
constexpr UINT WM_IPRESERVEDADDRESS = WM_USER + 501;
constexpr UINT WM_IPMASKERROR = WM_USER + 502;

constexpr UINT IDD_IP_ADDRESS_ERROR = 4002;

class CIPAddress : public CEdit {
    DECLARE_MESSAGE_MAP()
public:
    CIPAddress() = default;

    // Valid: empty, or four parts that pass the check. A bad value posts its message to
    // the control unless noMessage is set.
    virtual BOOL IsValidIPAddress(BOOL noMessage);
    // Registers window class "IPedit" (a copy of "edit" whose windows get a control object).
    static BOOL RegisterControlClass();

    short GetPartCount() { ParseAddress(); return m_PartCount; }
    const BYTE* GetAddress() { ParseAddress(); return m_Address; }

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    LRESULT OnChar(WPARAM ch, LPARAM);
    LRESULT OnSetText(WPARAM, LPARAM text);
    LRESULT OnFormatError(WPARAM, LPARAM);
    LRESULT OnReservedAddress(WPARAM, LPARAM);

    void ParseAddress();
    BOOL CanAddDot();
    void RejectChar();
    // Selects and clears the text.
    void ClearText();
    // The check on losing the focus: with messages within the program, silently erasing a
    // bad value when the focus leaves it.
    void CheckOnKillFocus(CWnd* next, LPCSTR checkingTrace, LPCSTR otherAppTrace);
    CString Text() const;
    // Retry keeps the text (selected), Cancel clears it.
    void RetryOrClear(int answer);
    // The message of a bad value (%1 the text) with Retry and Cancel.
    void ExplainBadValue(UINT stringId);
    // The check shared by addresses and masks: isBad judges four parts, badMessage is
    // posted for four bad parts, the format error for fewer.
    BOOL CheckValue(BOOL noMessage, bool (*isBad)(const BYTE*), UINT badMessage);

    short m_PartCount = 0;
    BYTE m_Address[4] = {};

    static WNDPROC s_EditProc;
};

class CIPMask : public CIPAddress {
    DECLARE_MESSAGE_MAP()
public:
    BOOL IsValidIPAddress(BOOL noMessage) override;

protected:
    void OnKillFocus(CWnd* next) override;
    LRESULT OnMaskError(WPARAM, LPARAM);
};

// The object attached to a window of class "IPedit"; it deletes itself with its window.
class CIPAddressExported : public CIPAddress {
    DECLARE_MESSAGE_MAP()
public:
    static LRESULT WndProcHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    LRESULT OnNcCreate(WPARAM, LPARAM);
    void PostNcDestroy() override { delete this; }
};

// The modal "IP Address Error" dialog that lists the reserved addresses.
class CIPAddressErrorDialog : public CDialog {
public:
    CIPAddressErrorDialog(LPCSTR address, CWnd* parent) : CDialog(IDD_IP_ADDRESS_ERROR, parent), m_Address(address) {}

protected:
    BOOL OnInitDialog() override;

private:
    CString m_Address;
};
