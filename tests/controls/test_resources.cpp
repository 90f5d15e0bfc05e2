// The shared windows' resource text parses, and the dialogs hold the controls their code
// binds by id.
#include "controls/resources.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Loads the text once, then looks up each dialog by number and compares its caption and control
// ids. A renumbered control fails here by name instead of at the code that binds it.
TEST(SharedResources, ParseAndHoldTheBoundControls)
{
    std::string error;
    ASSERT_TRUE(LoadSharedWindowResources(nullptr, &error)) << error;
    // The ids are a minimum: a dialog may hold further controls and still pass. 1 and 2 are IDOK
    // and IDCANCEL.
    struct {
        UINT dialog;
        const char* caption;
        std::set<int> ids;
    } table[] = {
        { 111, "", { 124 } },
        { 186, "", { 124 } },
        { 2071, "Selection List", { 2679, 2680, 1, 2 } },
        { 4006, "Multi-selection List", { 4007, 4008, 1, 2 } },
        { 118, "Status", { 143, 142, 2 } },
        { 4002, "IP Address Error", { 4000, 1, 2 } },
        { 185, "", { 194, 195, 196, 197, 1, 2 } },
    };
    for (auto& t : table) {
        const ktw::DialogTemplate* d = ktw::FindDialog(nullptr, MAKEINTRESOURCE(t.dialog));
        // Fatal, because the pointer is dereferenced next.
        ASSERT_NE(d, nullptr) << t.dialog;
        EXPECT_EQ(d->caption, t.caption);
        std::set<int> ids;
        for (const auto& item : d->items) {
            ids.insert(item.id);
        }
        for (int id : t.ids) {
            EXPECT_TRUE(ids.count(id)) << t.dialog << " lacks " << id;
        }
    }
    std::string text;
    ASSERT_TRUE(ktw::FindString(nullptr, 4004, text));
    // The placeholders must come back unfilled, while the escaped quotes and line break must
    // already be real characters.
    EXPECT_EQ(text, "The %1 \"%2\" already exists.");
    ASSERT_TRUE(ktw::FindString(nullptr, 4003, text));
    EXPECT_EQ(text, "%1 is not a legitimate mask.\nPress F1 for more help.");
}

} // namespace
