// CPoint, CSize and CRect over the window system's POINT, SIZE and RECT.
#pragma once
#include "platform/ui/framework/object.h"

// Derives from the window system's plain structs without adding data, so these objects serve
// wherever a POINT, SIZE or RECT is wanted. A rectangle is its four edges, and nothing here
// reorders them: crossed edges simply give a negative width or height.
class CPoint : public POINT {
public:
    CPoint() : POINT { 0, 0 } {}
    CPoint(int x0, int y0) : POINT { x0, y0 } {}
    CPoint(POINT p) : POINT(p) {}
};

class CSize : public SIZE {
public:
    CSize() : SIZE { 0, 0 } {}
    CSize(int cx0, int cy0) : SIZE { cx0, cy0 } {}
};

class CRect : public RECT {
public:
    CRect() : RECT { 0, 0, 0, 0 } {}
    CRect(int l, int t, int r, int b) : RECT { l, t, r, b } {}
    CRect(const RECT& r) : RECT(r) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    // Crossed edges count as empty too: (10, 0, 4, 5) has width -6. A rectangle can be empty
    // without being null, as (3, 3, 3, 3) is.
    BOOL IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    void SetRect(int l, int t, int r, int b) { *this = CRect(l, t, r, b); }
    void SetRectEmpty() { *this = CRect(); }
    void OffsetRect(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void InflateRect(int dx, int dy)
    {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    // The right and bottom edges are outside, so side-by-side rectangles don't both hold a point
    // on their shared edge.
    BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    operator LPRECT() { return this; }
    operator const RECT*() const { return this; }
    friend bool operator==(const CRect& a, const CRect& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};
