// The console's toolbar images, drawn as characters: each character one pixel, in the
// colours of the table below ('.' is the button face).
#include "app/shared/toolbarbitmap.h"

#include <array>
#include <cstring>

#include "app/shared/ids.h"

namespace {

// Taken from the framework's button image width, so each picture fills one cell of the strip. The
// row strings below must have exactly this many characters; ToolbarBitmap checks that before it
// reads them.
constexpr int kWidth = ktw::kButtonImageWidth;
// Also the size of each Picture. A sixteenth row would not compile, but a picture given fewer rows
// would, with null pointers for the rest, and strlen must not be handed those: give every picture
// all fifteen, blank ones included.
constexpr int kHeight = 15;
using Picture = std::array<const char*, kHeight>;

// Letters are case-sensitive: 'g' is grey and 'G' is green.
COLORREF Colour(char c)
{
    switch (c) {
    case 'k': return RGB(0, 0, 0);
    case 'w': return RGB(255, 255, 255);
    case 'g': return RGB(128, 128, 128);
    case 'y': return RGB(255, 255, 0);
    case 'b': return RGB(0, 0, 128);
    case 'c': return RGB(0, 128, 128);
    case 'r': return RGB(192, 0, 0);
    case 'G': return RGB(0, 128, 0);
    // Takes '.' and any letter without a case of its own, so a mistyped letter comes out in the
    // button face colour and does not make the strip empty.
    default: return RGB(192, 192, 192);
    }
}

// In the order of the buttons: New, Open, Save, Get Configuration, Set Configuration,
// Set Date/Time, Get User List, Set User List, Get Info, Routing Table, Activity Log, Print,
// About.
const Picture kPictures[] = {
    {"................", "...kkkkkkkk.....", "...kwwwwwwkk....", "...kwwwwwwkwk...", "...kwwwwwwkkkk..",
     "...kwwwwwwwwwk..", "...kwwwwwwwwwk..", "...kwwwwwwwwwk..", "...kwwwwwwwwwk..", "...kwwwwwwwwwk..",
     "...kwwwwwwwwwk..", "...kwwwwwwwwwk..", "...kwwwwwwwwwk..", "...kkkkkkkkkkk..", "................"},
    {"................", "................", "..kkkk..........", ".kyyyyk.........", ".kyyyyykkkkkkk..",
     ".kyyyyyyyyyyyk..", ".kyyyyyyyyyyyk..", ".kyyyyyyyyyyyk..", ".kyyyyyyyyyyyk..", ".kyyyyyyyyyyyk..",
     ".kyyyyyyyyyyyk..", ".kyyyyyyyyyyyk..", ".kkkkkkkkkkkkk..", "................", "................"},
    {"................", ".kkkkkkkkkkkkk..", ".kbkwwwwwwwkbk..", ".kbkwwwwwwwkbk..", ".kbkwwwwwwwkbk..",
     ".kbkwwwwwwwkbk..", ".kbbkkkkkkkbbk..", ".kbbbbbbbbbbbk..", ".kbbkkkkkkkbbk..", ".kbbkggkwwkbbk..",
     ".kbbkggkwwkbbk..", ".kbbkggkwwkbbk..", ".kkkkkkkkkkkkk..", "................", "................"},
    {"................", ".kkkkkkkkkkkkkk.", ".kggggggggggggk.", ".kgGgGgGggggggk.", ".kkkkkkkkkkkkkk.",
     "......kGGk......", "......kGGk......", "......kGGk......", "...kkkkGGkkkk...", "....kGGGGGGk....",
     ".....kGGGGk.....", "......kGGk......", ".......kk.......", "................", "................"},
    {"................", ".kkkkkkkkkkkkkk.", ".kggggggggggggk.", ".kgGgGgGggggggk.", ".kkkkkkkkkkkkkk.",
     ".......kk.......", "......krrk......", ".....krrrrk.....", "....krrrrrrk....", "...kkkkrrkkkk...",
     "......krrk......", "......krrk......", "......krrk......", "......kkkk......", "................"},
    {"................", ".....kkkkkk.....", "...kkwwwwwwkk...", "..kwwwwkwwwwwk..", "..kwwwwkwwwwwk..",
     ".kwwwwwkwwwwwwk.", ".kwwwwwkwwwwwwk.", ".kkwwwwkkkkwwkk.", ".kwwwwwwwwwwwwk.", ".kwwwwwwwwwwwwk.",
     "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "...kkwwwwwwkk...", ".....kkkkkk.....", "................"},
    {"................", "....kkk.....kk..", "...kyyyk...kGGk.", "...kyyyk...kGGk.", "...kyyyk...kGGk.",
     "....kkk....kGGk.", "..kkkkkkk.kkGGkk", ".kbbbbbbbk.kGGk.", ".kbbbbbbbk..kk..", ".kbbbbbbbk......",
     ".kbbbbbbbk......", ".kbbbbbbbk......", ".kkkkkkkkk......", "................", "................"},
    {"................", "....kkk.....kk..", "...kyyyk...krrk.", "...kyyyk..krrrrk", "...kyyyk..kkrrkk",
     "....kkk....krrk.", "..kkkkkkk..krrk.", ".kbbbbbbbk.krrk.", ".kbbbbbbbk.krrk.", ".kbbbbbbbk.kkkk.",
     ".kbbbbbbbk......", ".kbbbbbbbk......", ".kkkkkkkkk......", "................", "................"},
    {"................", ".....kkkkkk.....", "...kkbbbbbbkk...", "..kbbbbwwbbbbk..", "..kbbbbwwbbbbk..",
     ".kbbbbbbbbbbbbk.", ".kbbbbwwwbbbbbk.", ".kbbbbbwwbbbbbk.", ".kbbbbbwwbbbbbk.", ".kbbbbbwwbbbbbk.",
     "..kbbbbwwbbbbk..", "..kbbbwwwwbbbk..", "...kkbbbbbbkk...", ".....kkkkkk.....", "................"},
    {"................", ".kkkk......kkkk.", ".kcck......kcck.", ".kcckkkkkkkkcck.", ".kkkk......kkkk.",
     "...k........k...", "....k......k....", ".....k....k.....", "......k..k......", "......kkkk......",
     "......kcck......", "......kcck......", "......kkkk......", "................", "................"},
    {"................", "..kkkkkkkkkkk...", "..kwwwwwwwwwk...", "..kwkkkkkkwwk...", "..kwwwwwwwwwk...",
     "..kwkkkkkwwwk...", "..kwwwwwwwwwk...", "..kwkkkkkkkwk...", "..kwwwwwwwwwk...", "..kwkkkkwwwwk...",
     "..kwwwwwwwwwk...", "..kwkkkkkkwwk...", "..kwwwwwwwwwk...", "..kkkkkkkkkkk...", "................"},
    {"................", "....kkkkkkkk....", "....kwwwwwwk....", "....kwkkkkwk....", "....kwwwwwwk....",
     "..kkkkkkkkkkkk..", ".kggggggggggggk.", ".kggggggggGGggk.", ".kggggggggggggk.", ".kkkkkkkkkkkkkk.",
     ".kgkwwwwwwwwkgk.", "..kkwkkkkkkwkk..", "....kwwwwwwk....", "....kkkkkkkk....", "................"},
    {"................", ".....kkkkkk.....", "....kbbbbbbk....", "...kbbkkkkbbk...", "...kbbk..kbbk...",
     "....kk..kbbk....", ".......kbbk.....", "......kbbk......", "......kbbk......", ".......kk.......",
     "................", "......kkkk......", "......kbbk......", "......kkkk......", "................"},
};

// Follows the table, so a picture added there widens the strip with no other change here. The
// thirteen pictures at 16 pixels each give a strip 208 wide.
constexpr int kCount = static_cast<int>(std::size(kPictures));

} // namespace

// Lays the pictures side by side in one image, built anew on each call. A picture's place in the
// table decides its cell, so inserting or moving one shifts the images after it and must go with
// the same change in the buttons' order.
ktw::BitmapImage ToolbarBitmap()
{
    ktw::BitmapImage strip;
    strip.width = kWidth * kCount;
    strip.height = kHeight;
    // Sized in full before the loops, which write by index and never append. For 208 by 15 that is
    // 3120 pixels.
    strip.pixels.resize(static_cast<std::size_t>(strip.width) * kHeight);
    for (int i = 0; i < kCount; ++i) {
        for (int y = 0; y < kHeight; ++y) {
            const char* row = kPictures[i][static_cast<std::size_t>(y)];
            // Must come before the pixel loop: a shorter row would be read past its end, and a
            // longer one would lose its last characters unnoticed. One bad row gives up the whole
            // strip, including the pictures already drawn.
            if (std::strlen(row) != static_cast<std::size_t>(kWidth)) {
                return {};
            }
            for (int x = 0; x < kWidth; ++x) {
                // Pixels are stored row by row across the whole strip, top row first, so one
                // picture's rows lie strip.width apart. For the third picture (i = 2), y = 3 and x
                // = 2, the index is 3 * 208 + 2 * 16 + 2 = 658, and the 'b' there becomes RGB(0,
                // 0, 128).
                strip.pixels[static_cast<std::size_t>(y * strip.width + i * kWidth + x)] = Colour(row[x]);
            }
        }
    }
    return strip;
}

// The strip is passed on without a test for the empty image that a malformed row produces.
void AddToolbarBitmap(HINSTANCE inst) { ktw::AddBitmap(inst, MAKEINTRESOURCE(IDB_TOOLBAR), ToolbarBitmap()); }
