// The status dialog: a modeless, topmost progress window with a text, a meter and a
// Cancel button, shown while a long device operation runs inside a message handler.
// Every progress update lets one waiting message through, so the window repaints and
// Cancel can be pressed.
#pragma once
#include "platform/ui/framework/framework.h"

constexpr UINT IDD_STATUS = 118;

class CStatusDialog : public CDialog {
public:
    // Creates and shows the window at once; the owner ends it with DestroyWindow, which
    // deletes the object.
    CStatusDialog(CWnd* parent, LPCSTR text, int range, BOOL cancelAllowed);
    ~CStatusDialog() override;

    void SetRange(int range);
    void SetPosition(int position);
    void StepIt();
    void SetText(LPCSTR text);
    // Answers the previous setting.
    BOOL EnableCancel(BOOL allowed);
    BOOL IsCanceled();
    // Handles at most one waiting message; 0 when none waited (or only the end of the
    // program, which is left for the outer loop), else the dispatch result.
    LRESULT PumpMessage();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void PostNcDestroy() override;

private:
    HWND Meter() const;

    CString m_Text;
    int m_Range;
    BOOL m_CancelAllowed;
    BOOL m_Cancelled = FALSE;
};
