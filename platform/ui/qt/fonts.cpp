// Face names of the programs' fonts mapped to the fonts a Linux desktop has (DejaVu), sized
// in pixels as the LOGFONT asks.
#include "platform/ui/qt/fonts.h"

#include "platform/ui/qt/text.h"
#include "platform/win/cp1252.h"

#include <QFontMetrics>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace ktw::qt {

QFont QtFont(const LOGFONT& lf)
{
    std::string face = lf.lfFaceName;
    bool fixed = (lf.lfPitchAndFamily & 0x3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN ||
                 ktw::EqualNoCase1252(face, "Courier") || ktw::EqualNoCase1252(face, "Courier New") ||
                 ktw::EqualNoCase1252(face, "Terminal");
    QFont f(fixed ? "DejaVu Sans Mono" : "DejaVu Sans");
    int h = std::abs(lf.lfHeight);
    // A negative height is the character height; a positive one the cell height, a bit more.
    int px = h == 0 ? 12 : lf.lfHeight < 0 ? h : h * 4 / 5;
    f.setPixelSize(std::max(6, px));
    f.setWeight(lf.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    if (ktw::EqualNoCase1252(face, "System")) {
        f.setPixelSize(13);
        f.setWeight(QFont::Bold);
    }
    return f;
}

namespace {

// The same font as QtFont makes it: the fields it reads.
bool SameFont(const LOGFONT& a, const LOGFONT& b)
{
    return a.lfHeight == b.lfHeight && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut &&
           a.lfPitchAndFamily == b.lfPitchAndFamily && std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// Every measure of text asks a font's metrics as well (the extent's height); they are worked
// out once for each font, since a program uses only a few.
class DesktopMetrics : public ktw::TextMetricsService {
public:
    ktw::FontMetrics Metrics(const LOGFONT& font) override
    {
        for (const auto& [lf, known] : known_) {
            if (SameFont(lf, font)) {
                return known;
            }
        }
        QFontMetrics m(QtFont(font));
        int ave = std::max(1, m.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 52);
        ktw::FontMetrics metrics { m.height(), m.ascent(), ave, m.maxWidth(), m.leading() > 0 ? m.leading() : 0, 0 };
        known_.emplace_back(font, metrics);
        return metrics;
    }
    int TextWidth(const LOGFONT& font, const char* text, int count) override
    {
        return QFontMetrics(QtFont(font)).horizontalAdvance(FromCp1252(std::string(text, static_cast<std::size_t>(count))));
    }

private:
    std::vector<std::pair<LOGFONT, ktw::FontMetrics>> known_;
};

} // namespace

ktw::TextMetricsService& QtTextMetrics()
{
    static DesktopMetrics m;
    return m;
}

} // namespace ktw::qt
