// The desktop's text metrics: each font answers its own, however often and in whatever order
// the fonts are asked.
#include "qtfixture.h"

#include "platform/ui/qt/fonts.h"

#include <QFontMetrics>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using namespace ktwqt;

namespace {

LOGFONT Font(LONG height, const char* face, LONG weight = FW_NORMAL, BYTE italic = 0, BYTE pitch = 0)
{
    LOGFONT lf {};
    // A negative height asks for a character height, a positive one for the height of the whole
    // cell.
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfPitchAndFamily = pitch;
    // The structure starts zeroed and the last byte is not copied to, so a long face name is cut
    // and still ends in a null.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

class Fonts : public QtTest {};

TEST_F(Fonts, EachFontAnswersItsOwnMetricsAskedAgainAndAgain)
{
    // The next five differ from the first in one property: height, weight, italic, pitch or face.
    // A service that ignored one of these when telling fonts apart could give one font another's
    // answer.
    const LOGFONT fonts[] = {
        Font(-11, "MS Sans Serif"),
        Font(-16, "MS Sans Serif"),
        Font(-11, "MS Sans Serif", FW_BOLD),
        Font(-11, "MS Sans Serif", FW_NORMAL, 1),
        Font(-11, "MS Sans Serif", FW_NORMAL, 0, FIXED_PITCH),
        Font(-11, "Courier"),
        Font(16, "System"),
    };
    ktw::TextMetricsService& service = ktw::qt::QtTextMetrics();
    std::vector<ktw::FontMetrics> first;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < std::size(fonts); ++i) {
            const LOGFONT& lf = fonts[i];
            // A fresh QFontMetrics is the reference in each round, independent of what the service
            // remembers.
            QFontMetrics m(ktw::qt::QtFont(lf));
            ktw::FontMetrics got = service.Metrics(lf);
            std::string which = std::string(lf.lfFaceName) + " #" + std::to_string(i) + " round " + std::to_string(round);
            EXPECT_EQ(got.height, m.height()) << which;
            EXPECT_EQ(got.ascent, m.ascent()) << which;
            EXPECT_EQ(got.maxCharWidth, m.maxWidth()) << which;
            if (round == 0) {
                first.push_back(got);
                continue;
            }
            // These two are not compared with Qt, only with the answers of round 0.
            EXPECT_EQ(got.aveCharWidth, first[i].aveCharWidth) << which;
            EXPECT_EQ(got.internalLeading, first[i].internalLeading) << which;
        }
    }
    EXPECT_LT(first[0].height, first[1].height); // the fonts are not all one
}

} // namespace
