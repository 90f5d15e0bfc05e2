// CP1252 to and from Qt's text, by the code page's table.
#include "platform/ui/qt/text.h"

#include <gtest/gtest.h>

namespace {

TEST(QtText, CodePageTableBothWays)
{
    struct Case {
        std::string cp1252;
        const char* utf8;
    };
    const Case cases[] = {
        { "Gr\xF6\xDF" "e", "Größe" },
        { "\x80 \x85 \x8A\x9F", "€ … ŠŸ" },    // the typographic block, not Latin-1's controls
        { "\x93quoted\x94 \x96 \x99", "“quoted” – ™" },
        { "\xA0\xFF", "\u00A0ÿ" },
        { "\x81\x8D", "\u0081\u008D" },         // unused places pass through
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ktw::qt::FromCp1252(c.cp1252), QString::fromUtf8(c.utf8)) << c.utf8;
        EXPECT_EQ(ktw::qt::ToCp1252(QString::fromUtf8(c.utf8)), c.cp1252) << c.utf8;
    }
}

TEST(QtText, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach)
{
    EXPECT_EQ(ktw::qt::ToCp1252(QString::fromUtf8("a\u0416b\U0001F600c")), "a?b?c");
}

} // namespace
