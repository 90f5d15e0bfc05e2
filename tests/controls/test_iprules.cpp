// The IP address controls' rules as tables: reading text, typed dots, reserved
// addresses and masks.
#include "controls/iprules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(IPRules, TextIntoParts)
{
    struct {
        const char* text;
        short count;
        std::vector<int> bytes;
    } table[] = {
        { "", 0, {} },
        { "10.1.2.3", 4, { 10, 1, 2, 3 } },
        { "10.1..3", 2, { 10, 1 } },
        { "10.1.2.", 3, { 10, 1, 2 } },
        { "10.1.2.300", 3, { 10, 1, 2 } },
        { "10.1", 2, { 10, 1 } },
        { "255.255.255.255", 4, { 255, 255, 255, 255 } },
        { "256.1.1.1", 0, {} },
        { "1.2.3.4.5", 3, { 1, 2, 3 } },
        { "1.2.3.4x", 3, { 1, 2, 3 } },
        { "99999999999.1", 0, {} },
        { "001.02.3.4", 4, { 1, 2, 3, 4 } },
    };
    for (auto& t : table) {
        IPTextParts p = ParseIPText(t.text);
        EXPECT_EQ(p.count, t.count) << t.text;
        // Only the listed parts are compared; nothing is expected of the bytes past the count.
        for (std::size_t i = 0; i < t.bytes.size(); ++i) {
            EXPECT_EQ(p.bytes[i], t.bytes[i]) << t.text << " part " << i;
        }
    }
}

TEST(IPRules, DotAfter)
{
    struct {
        const char* text;
        bool allowed;
    } table[] = { { "", false }, { "10", true }, { "10.", false }, { "10.1.2", true }, { "10.1.2.3", false } };
    for (auto& t : table) {
        EXPECT_EQ(CanAddIPDot(t.text), t.allowed) << t.text;
    }
}

TEST(IPRules, ReservedAndMasks)
{
    struct {
        const char* text;
        bool reserved;
        bool badMask;
    } table[] = {
        { "127.0.0.1", true, true },
        { "0.1.2.3", true, true },
        { "224.1.1.1", true, true },
        { "234.1.1.1", true, true },
        { "192.0.0.5", true, true },
        { "192.0.1.5", false, true },
        { "128.0.4.4", true, true },
        { "191.255.1.1", true, true },
        { "223.255.255.9", true, true },
        { "10.1.2.3", false, true },
        { "255.255.255.0", true, false },
        { "255.255.128.0", true, false },
        { "255.192.0.0", true, false },
        { "255.0.255.0", true, true },
        { "254.0.0.0", true, true },
        { "255.160.0.0", true, true },
        { "255.255.255.255", true, false },
    };
    for (auto& t : table) {
        IPTextParts p = ParseIPText(t.text);
        // Both rules read four bytes, so a short parse ends the test here.
        ASSERT_EQ(p.count, 4) << t.text;
        EXPECT_EQ(IsReservedIPAddress(p.bytes), t.reserved) << t.text;
        EXPECT_EQ(IsBadIPMask(p.bytes), t.badMask) << t.text;
    }
}

} // namespace
