// Toolbar buttons on the desktop: each shows its image of the bitmap strip, with its text
// as the tool tip.
#include "qtfixture.h"

#include "platform/ui/core/resources.h"

#include <QImage>
#include <QPixmap>
#include <QPushButton>

using namespace ktwqt;

namespace {

class Toolbar : public QtTest {};

// The colour nearest the middle of a button, where its image is.
QColor Middle(QWidget* w)
{
    QImage shot = w->grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

TEST_F(Toolbar, EachButtonShowsItsImageOfTheStrip)
{
    // Three images: red, green and blue squares on grey.
    ktw::BitmapImage strip;
    strip.width = 3 * ktw::kButtonImageWidth;
    strip.height = 15;
    const COLORREF colours[] = { RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255) };
    for (int y = 0; y < strip.height; ++y) {
        for (int x = 0; x < strip.width; ++x) {
            int inner = x % ktw::kButtonImageWidth;
            bool edge = inner < 2 || inner > 13 || y < 2 || y > 12;
            strip.pixels.push_back(edge ? RGB(192, 192, 192) : colours[x / ktw::kButtonImageWidth]);
        }
    }
    ktw::AddBitmap(nullptr, MAKEINTRESOURCE(900), strip);

    HWND frame = ktwtest::CreateClassWindow({ .className = "KtwBarFrame", .title = "Toolbar",
                                              .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 200, .height = 80 });
    HWND bar = ktwtest::CreateClassWindow(
        { .className = "KtwBarFrame", .style = WS_CHILD | WS_VISIBLE, .width = 184, .height = 28, .parent = frame });
    const char* tips[] = { "New file", "", "Save", "Past the strip" };
    std::vector<HWND> buttons;
    for (int i = 0; i < 4; ++i) {
        HWND b = CreateWindow("BUTTON", tips[i], WS_CHILD | WS_VISIBLE, 4 + 26 * i, 3, 24, 22, bar, IdOf(100 + i),
                              nullptr, nullptr);
        ktw::SetButtonImage(b, 900, i);
        buttons.push_back(b);
    }
    Drain();
    Png(frame, "toolbar-images");

    const QColor want[] = { QColor(255, 0, 0), QColor(0, 160, 0), QColor(0, 0, 255) };
    for (int i = 0; i < 3; ++i) {
        auto* b = As<QPushButton>(buttons[static_cast<std::size_t>(i)]);
        EXPECT_EQ(Middle(b), want[i]) << i;
        EXPECT_TRUE(b->text().isEmpty()) << i;
        EXPECT_EQ(b->toolTip().toStdString(), tips[i]) << i;
    }
    // An image the strip does not have: the button keeps its text.
    auto* past = As<QPushButton>(buttons[3]);
    EXPECT_TRUE(past->icon().isNull());
    EXPECT_EQ(past->text(), "Past the strip");
    // A disabled button still shows its image (greyed by the style).
    EnableWindow(buttons[0], FALSE);
    Drain();
    EXPECT_FALSE(As<QPushButton>(buttons[0])->icon().isNull());
}

} // namespace
