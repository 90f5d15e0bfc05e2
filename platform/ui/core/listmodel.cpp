/*
 * Keeps the rows, selection and scroll position of a list box, and defines the order in which a
 * sorted list holds its rows. Collate1252 turns each text into weights and compares them in two
 * passes, letters first and accents second. Add uses that order to choose a place and hands over
 * to Insert, while Find compares without regard to case but does respect accents. Insert and
 * Delete also move the stored row numbers, so that selection, caret and anchor stay with their
 * rows. Failures come back as negative list box codes.
 */
#include "platform/ui/core/controls.h"

#include "platform/win/cp1252.h"

#include <algorithm>

namespace ktw {
namespace {

// One limit shared by all lists. It is tested only when a row is added, so lowering it leaves
// longer lists as they are.
int g_capacity = 32767;

// The primary value decides the order of characters; the secondary one only breaks ties between
// texts whose primaries all match.
struct Weight {
    int primary;
    int secondary;
};

// Letters: base letter (0-25, 26 for thorn) and accent number, or an expansion.
bool Letter(unsigned char c, std::vector<Weight>& out)
{
    // For example, e acute (0xE9) becomes { 0x304, 2 } and plain e { 0x304, 0 }: the same letter,
    // told apart only in the second pass.
    auto add = [&](char base, int accent) { out.push_back({ 0x300 + (base - 'a'), accent }); };
    // Folding first gives both cases of a letter the same weight, so the switch needs only the
    // lower-case codes.
    unsigned char l = FoldCase1252(c);
    if (l >= 'a' && l <= 'z') {
        add(static_cast<char>(l), 0);
        return true;
    }
    switch (l) {
    case 0xE0: add('a', 1); return true;
    case 0xE1: add('a', 2); return true;
    case 0xE2: add('a', 3); return true;
    case 0xE3: add('a', 4); return true;
    case 0xE4: add('a', 5); return true;
    case 0xE5: add('a', 6); return true;
    // Two weights for one character make it collate exactly like the letter pair "ae".
    case 0xE6: add('a', 0); add('e', 0); return true; // ae
    case 0xE7: add('c', 1); return true;
    case 0xE8: add('e', 1); return true;
    case 0xE9: add('e', 2); return true;
    case 0xEA: add('e', 3); return true;
    case 0xEB: add('e', 4); return true;
    case 0xEC: add('i', 1); return true;
    case 0xED: add('i', 2); return true;
    case 0xEE: add('i', 3); return true;
    case 0xEF: add('i', 4); return true;
    case 0xF0: add('d', 1); return true; // eth
    case 0xF1: add('n', 1); return true;
    case 0xF2: add('o', 1); return true;
    case 0xF3: add('o', 2); return true;
    case 0xF4: add('o', 3); return true;
    case 0xF5: add('o', 4); return true;
    case 0xF6: add('o', 5); return true;
    case 0xF8: add('o', 6); return true;
    case 0xF9: add('u', 1); return true;
    case 0xFA: add('u', 2); return true;
    case 0xFB: add('u', 3); return true;
    case 0xFC: add('u', 4); return true;
    case 0xFD: add('y', 1); return true;
    case 0xFF: add('y', 2); return true;
    case 0xFE: out.push_back({ 0x300 + 26, 0 }); return true; // thorn after z
    case 0xDF: add('s', 0); add('s', 0); return true;      // sharp s
    case 0x9A: add('s', 7); return true;                    // s caron
    case 0x9C: add('o', 0); add('e', 0); return true;      // oe
    case 0x9E: add('z', 7); return true;                    // z caron
    default: return false;
    }
}

// The primaries fall into bands: control characters below 0x100, other signs from 0x100, digits
// from 0x200 and letters from 0x300. The highest sign, 0x1FF, therefore still sorts before the
// digit 0.
void Weights(const std::string& s, std::vector<Weight>& out)
{
    out.clear();
    for (unsigned char c : s) {
        if (Letter(c, out)) {
            continue;
        }
        if (c >= '0' && c <= '9') {
            out.push_back({ 0x200 + (c - '0'), 0 });
        } else if (c == 0xB9) {
            // Superscript digits share the primary of the plain digit, so they sort beside it and
            // not among the signs.
            out.push_back({ 0x201, 1 });
        } else if (c == 0xB2) {
            out.push_back({ 0x202, 1 });
        } else if (c == 0xB3) {
            out.push_back({ 0x203, 1 });
        } else if (c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) {
            out.push_back({ c, 0 });
        } else {
            out.push_back({ 0x100 + c, 0 });
        }
    }
}

bool PrefixNoCase(const std::string& item, const std::string& prefix)
{
    // The length test must come first, since the comparison reads prefix.size() characters of the
    // item.
    return item.size() >= prefix.size() && EqualNoCase1252(item.data(), prefix.size(), prefix.data(), prefix.size());
}

} // namespace

// Accents count only after all primaries and the lengths are equal: "résumé" comes after "resume"
// but before "resumes". Texts that differ only in case give 0.
int Collate1252(const std::string& a, const std::string& b)
{
    std::vector<Weight> wa, wb;
    Weights(a, wa);
    Weights(b, wb);
    std::size_t n = std::min(wa.size(), wb.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (wa[i].primary != wb[i].primary) {
            return wa[i].primary < wb[i].primary ? -1 : 1;
        }
    }
    // These are counts of weights, not characters, so a ligature counts as two.
    if (wa.size() != wb.size()) {
        return wa.size() < wb.size() ? -1 : 1;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (wa[i].secondary != wb[i].secondary) {
            return wa[i].secondary < wb[i].secondary ? -1 : 1;
        }
    }
    return 0;
}

void SetListBoxCapacity(int items) { g_capacity = items > 0 ? items : 32767; }

const ListModel::Item* ListModel::At(int index) const
{
    return index >= 0 && index < Count() ? &items_[static_cast<std::size_t>(index)] : nullptr;
}

ListModel::Item* ListModel::At(int index)
{
    return index >= 0 && index < Count() ? &items_[static_cast<std::size_t>(index)] : nullptr;
}

int ListModel::Add(const std::string& text)
{
    // Insert makes the same test for direct callers; here it also spares a full list the search.
    if (Count() >= g_capacity) {
        return LB_ERRSPACE;
    }
    int index = Count();
    if (sorted) {
        // The binary search needs the rows to be in Collate1252 order already. upper_bound places
        // a new row after its equals, so these keep the order in which they were added.
        auto it = std::upper_bound(items_.begin(), items_.end(), text,
                                   [](const std::string& t, const Item& item) { return Collate1252(t, item.text) < 0; });
        index = static_cast<int>(it - items_.begin());
    }
    return Insert(index, text);
}

int ListModel::Insert(int index, const std::string& text)
{
    // Here -1 means the end of the list; other negative numbers are refused below.
    if (index == -1) {
        index = Count();
    }
    if (index < 0 || index > Count()) {
        return LB_ERR;
    }
    if (Count() >= g_capacity) {
        return LB_ERRSPACE;
    }
    items_.insert(items_.begin() + index, Item { text, 0, false });
    // Row numbers at or after the new row move up by one: with the caret on 2, an insert at 2
    // makes it 3. An unset -1 is always below index and stays.
    for (int* p : { &single_, &caret, &anchor }) {
        if (*p >= index) {
            ++*p;
        }
    }
    return index;
}

// Answers the number of rows left, not an index.
int ListModel::Delete(int index)
{
    if (!At(index)) {
        return LB_ERR;
    }
    items_.erase(items_.begin() + index);
    for (int* p : { &single_, &caret, &anchor }) {
        if (*p == index) {
            *p = -1;
        } else if (*p > index) {
            --*p;
        }
    }
    // The first visible row must still exist after the last rows are gone; an empty list goes back
    // to 0.
    if (top >= Count()) {
        top = std::max(0, Count() - 1);
    }
    return Count();
}

void ListModel::Reset()
{
    items_.clear();
    single_ = caret = anchor = -1;
    top = 0;
}

int ListModel::Find(int start, const std::string& text, bool exact) const
{
    int n = Count();
    if (n == 0) {
        return LB_ERR;
    }
    if (start < -1 || start >= n) {
        start = -1;
    }
    // The search starts after start, wraps round and looks at start itself last. With 5 rows and
    // start 3 the order is 4, 0, 1, 2, 3; with -1 it is 0 to 4.
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        const std::string& t = items_[static_cast<std::size_t>(i)].text;
        if (exact ? EqualNoCase1252(t, text) : PrefixNoCase(t, text)) {
            return i;
        }
    }
    return LB_ERR;
}

// Outside single mode this is the caret row, selected or not, and row 0 when a filled list has no
// valid caret.
int ListModel::CurSel() const
{
    if (mode == Mode::Single) {
        return single_ >= 0 ? single_ : LB_ERR;
    }
    if (caret >= 0 && caret < Count()) {
        return caret;
    }
    return Count() > 0 ? 0 : LB_ERR;
}

int ListModel::SetCurSel(int index)
{
    if (mode != Mode::Single) {
        return LB_ERR;
    }
    // An invalid index, such as -1, clears the selection and still answers LB_ERR; the caret stays
    // put.
    if (!At(index)) {
        single_ = -1;
        return LB_ERR;
    }
    single_ = caret = index;
    return index;
}

int ListModel::SetSel(bool select, int index)
{
    if (mode == Mode::Single) {
        return LB_ERR;
    }
    // Index -1 addresses all rows and does not move the caret, unlike a change to one row.
    if (index == -1) {
        for (auto& i : items_) {
            i.selected = select;
        }
        return LB_OKAY;
    }
    Item* item = At(index);
    if (!item) {
        return LB_ERR;
    }
    item->selected = select;
    caret = index;
    return LB_OKAY;
}

int ListModel::GetSel(int index) const
{
    const Item* item = At(index);
    if (!item) {
        return LB_ERR;
    }
    return mode == Mode::Single ? (index == single_ ? 1 : 0) : (item->selected ? 1 : 0);
}

int ListModel::SelCount() const
{
    if (mode == Mode::Single) {
        return LB_ERR;
    }
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.selected; }));
}

std::vector<int> ListModel::SelItems() const
{
    std::vector<int> out;
    if (mode == Mode::Single) {
        if (single_ >= 0) {
            out.push_back(single_);
        }
        return out;
    }
    for (int i = 0; i < Count(); ++i) {
        if (items_[static_cast<std::size_t>(i)].selected) {
            out.push_back(i);
        }
    }
    return out;
}

int ListModel::SelectRange(bool select, int first, int last)
{
    if (mode == Mode::Single) {
        return LB_ERR;
    }
    if (first > last) {
        std::swap(first, last);
    }
    // The range is cut to existing rows: 7 to 2 in a list of 5 becomes 2 to 4. A range wholly
    // outside changes nothing and still answers LB_OKAY.
    first = std::max(first, 0);
    last = std::min(last, Count() - 1);
    for (int i = first; i <= last; ++i) {
        items_[static_cast<std::size_t>(i)].selected = select;
    }
    return LB_OKAY;
}

} // namespace ktw
