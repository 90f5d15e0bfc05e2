// The list box of the network and device lists: its one-line header list box follows its
// horizontal scrolling, extent and tab stops.
#pragma once
#include "platform/ui/framework/framework.h"

class CDeviceListBox : public CListBox {
public:
    // Answers the previous header.
    CWnd* SetHeader(CWnd* header);
    CWnd* GetHeader() const { return header_; }
    // Scrolls a linked header back to its start.
    void ResetHeaderScroll();
    // The tab stops of the list box, then of its header; FALSE when either fails.
    BOOL SetTabStops(int count, const int* stops);
    void SetHorizontalExtent(int cx);

protected:
    void OnHScroll(UINT code, UINT position, CWnd* scrollBar) override;

private:
    CWnd* header_ = nullptr;
};
