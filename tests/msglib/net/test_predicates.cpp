// The device predicates: socket classes and model groups, at and beside the edges of every
// range, each answering 1 or 0.
#include <gtest/gtest.h>

#include "msglib/net/mlframe.h"

namespace {

TEST(DevicePredicates, SocketClasses)
{
    // The values sit on both sides of each edge. 0x4000 stands alone in the first class, 0x4001 to
    // 0x7FFE form the second, and 0x7FFF is in neither. 0x829D and 0x829E belong to a class as
    // well but are not agents.
    struct Case {
        u16 socket;
        int first, second, agent, secondAgent, stream, native;
    } cases[] = {
        {0x0000, 0, 0, 0, 0, 0, 0}, {0x3FFF, 0, 0, 0, 0, 0, 0}, {0x4000, 1, 0, 1, 0, 0, 0},
        {0x4001, 0, 1, 0, 1, 0, 0}, {0x5A5A, 0, 1, 0, 1, 0, 0}, {0x7FFE, 0, 1, 0, 1, 0, 0},
        {0x7FFF, 0, 0, 0, 0, 0, 0}, {0x829C, 0, 0, 0, 0, 0, 0}, {0x829D, 1, 0, 0, 0, 0, 1},
        {0x829E, 0, 1, 0, 0, 1, 0}, {0x829F, 0, 0, 0, 0, 0, 0}, {0x900F, 0, 0, 0, 0, 0, 0},
        {0xFFFF, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.socket);
        // Compared with the exact numbers, so a predicate that returned some other non-zero value
        // for true would fail.
        EXPECT_EQ(MLIsFirstGeneration(c.socket), c.first);
        EXPECT_EQ(MLIsSecondGeneration(c.socket), c.second);
        EXPECT_EQ(MLIsSnmpAgent(c.socket), c.agent);
        EXPECT_EQ(MLIsSecondGenerationAgent(c.socket), c.secondAgent);
        EXPECT_EQ(MLIsStreamSocket(c.socket), c.stream);
        EXPECT_EQ(MLIsNativeSocket(c.socket), c.native);
    }
}

TEST(DevicePredicates, ModelGroups)
{
    // The groups are not exclusive: 0x056D is in both. The neighbours of each member are listed so
    // that a range test in place of single values would show.
    struct Case {
        u16 serverType;
        int a, b;
    } cases[] = {
        {0x01CA, 0, 0}, {0x01CB, 0, 1}, {0x01CC, 0, 1}, {0x01CD, 1, 0}, {0x01CE, 0, 0}, {0x0569, 0, 0},
        {0x056A, 0, 1}, {0x056B, 1, 0}, {0x056C, 0, 0}, {0x056D, 1, 1}, {0x056E, 0, 0}, {0x0000, 0, 0},
        {0xFFFF, 0, 0}, {0x11CD, 0, 0}, // the whole word is compared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.serverType);
        EXPECT_EQ(MLIsModelGroupA(c.serverType), c.a);
        EXPECT_EQ(MLIsModelGroupB(c.serverType), c.b);
    }
}

} // namespace
