// The standard controls as models: window classes "STATIC", "BUTTON", "EDIT", "LISTBOX",
// "COMBOBOX" and "SCROLLBAR" answer their messages (BM_*, EM_*, LB_*, CB_*, SBM_*) and
// send their notifications (BN_*, EN_*, LBN_*, CBN_* through WM_COMMAND; WM_HSCROLL and
// WM_VSCROLL) as Windows' do. Changing a control through a message sends no notification,
// with one exception: WM_SETTEXT on an edit sends EN_CHANGE, so that a window following an
// edit's text sees a text set by the program too. The user's actions (ktw::Click and friends
// below, used by the renderer and the test driver) do notify.
//
// Sorted list and combo boxes (LBS_SORT, CBS_SORT) order their items by ktw::Collate1252:
//   1. Each byte gets a primary weight: control characters (below 0x20, 0x7F and the unused
//      0x81, 0x8D, 0x8F, 0x90, 0x9D) lowest, then blank, punctuation and symbols in code
//      order, then digits (superscripts 1, 2, 3 as digits), then letters in alphabetical
//      order without regard to case or accent (an accented CP1252 letter sorts with its
//      base letter; AE, OE and sharp s count as the two letters "ae", "oe", "ss"; eth as d,
//      thorn after z).
//   2. Texts compare by their primary weights, a text that is a prefix of another first.
//   3. Equal primary weights: the unaccented letter before the accented one, at the first
//      place where they differ.
//   4. Still equal (the texts differ only in case, or not at all): the texts are equal and a
//      new item goes after the equal items already in the list.
// LB_FINDSTRING / LB_FINDSTRINGEXACT (and the CB_ forms) compare without regard to case
// (CP1252 letters folded) but with regard to accents, search from the item after the
// start index to the end and then from the top, and answer LB_ERR when nothing matches.
// A list holds at most 32,767 items (ktw::SetListBoxCapacity changes that for tests);
// adding beyond it answers LB_ERRSPACE and sends LBN_ERRSPACE.
#pragma once
#include "platform/ui/core/window.h"

#include <string>
#include <vector>

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw); // previous position
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);

namespace ktw {

int Collate1252(const std::string& a, const std::string& b); // <0, 0, >0

// Item model shared by list boxes and the lists of combo boxes.
class ListModel {
public:
    enum class Mode { Single, Multiple, Extended };
    struct Item {
        std::string text;
        LPARAM data = 0;
        bool selected = false;
    };

    bool sorted = false;
    Mode mode = Mode::Single;

    int Count() const { return static_cast<int>(items_.size()); }
    int Add(const std::string& text);             // index, LB_ERRSPACE
    int Insert(int index, const std::string& text); // -1 = end; LB_ERR for a bad index
    int Delete(int index);                         // remaining count or LB_ERR
    void Reset();
    int Find(int start, const std::string& text, bool exact) const;
    const Item* At(int index) const;
    Item* At(int index);

    // Selection
    int CurSel() const;          // single: the selected item or LB_ERR; else the caret item
    int SetCurSel(int index);    // single only; -1 clears; answers index or LB_ERR
    int SetSel(bool select, int index); // multiple/extended only; -1 = all
    int GetSel(int index) const; // >0 selected, 0 not, LB_ERR bad index
    int SelCount() const;        // LB_ERR for single selection
    std::vector<int> SelItems() const;
    int SelectRange(bool select, int first, int last);
    int caret = -1;
    int anchor = -1;
    int top = 0;

private:
    std::vector<Item> items_;
    int single_ = -1;
};

void SetListBoxCapacity(int items); // 0 restores 32,767

// The model of a list box or a combo box's list (nullptr for other windows).
ListModel* ListOf(HWND control);

// Values a renderer needs that no control message returns.
std::vector<int> ListTabStops(HWND listBox); // in dialog units, as set
int ListHorizontalRange(HWND listBox);        // the furthest horizontal position, in pixels
std::vector<int> EditTabStops(HWND edit);
bool ComboDropped(HWND combo);

// The user's actions on controls, with the notifications they cause. Each answers false
// (doing nothing) when the control is not of that kind, or it or its window is disabled
// or hidden.
bool Click(HWND control);                        // button: press and release
bool ClickListRow(HWND list, int row, bool shift = false, bool ctrl = false);
bool DoubleClickListRow(HWND list, int row);
bool SelectComboRow(HWND combo, int row);        // choose a row from the drop-down list
bool TypeText(HWND control, const std::string& text); // characters at the caret (edit, combo's edit)
bool Scroll(HWND scrollBar, int code, int pos);

} // namespace ktw
