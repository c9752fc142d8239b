// The "SEGA Saturn" window's paint: the newest picture stretched over the whole window, nearest
// pixel, black before the first one.
#include <QImage>

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "display/d3d_wnd.h"
#include "ui/saturn_window.h"
#include "ui_support.h"

namespace {

// Renders the widget into an RGB32 image that is first filled white, so a pixel the paint leaves
// untouched stays white and counts as blended below.
QImage Painted(QWidget& window) {
    QImage shot(window.size(), QImage::Format_RGB32);
    shot.fill(Qt::white);
    window.render(&shot);
    return shot;
}

}  // namespace

TEST(SaturnWindowPaint, StretchesThePictureNearestPixelOverTheWholeWindow) {
    // 4 x 2 pixels of distinct colours.
    const std::vector<uint32_t> picture = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFFFF,
                                           0x00FFFF00, 0x00FF00FF, 0x0000FFFF, 0x00808080};
    const int pw = 4, ph = 2;
    const struct {
        int w, h;
    } sizes[] = {{640, 480}, {1600, 1000}, {333, 211}, {7, 3}};

    CD3DWnd display;
    CSaturnWindow window(&display);
    window.resize(64, 48);
    // Before any Present the window must paint black over its whole area.
    const QImage black = Painted(window);
    EXPECT_EQ(black.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(black.pixel(63, 47), 0xFF000000u);

    ASSERT_TRUE(window.Present(picture.data(), pw, ph, pw));
    // The presented picture reaches the window only later, so the test waits until exactly one
    // picture has been shown.
    ASSERT_TRUE(WaitFor([&] { return window.PicturesShown() == 1; }));
    std::set<QRgb> colours;
    // pixel() on an RGB32 image reports opaque alpha, so the expected colours get 0xFF in their
    // top byte.
    for (uint32_t c : picture) colours.insert(0xFF000000u | c);
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.w << " x " << size.h);
        window.resize(size.w, size.h);
        const QImage shot = Painted(window);
        ASSERT_EQ(shot.size(), QSize(size.w, size.h));
        int blended = 0, misplaced = 0;
        for (int y = 0; y < size.h; ++y) {
            for (int x = 0; x < size.w; ++x) {
                const QRgb got = shot.pixel(x, y);
                if (!colours.count(got)) ++blended;
                // Away from the cells' edges the pixel is its cell's colour.
                const double sx = (x + 0.5) * pw / size.w, sy = (y + 0.5) * ph / size.h;
                const double ex = sx - int(sx), ey = sy - int(sy);
                // Pixels near a cell boundary may round to either neighbour, so only interior ones
                // are checked.
                const bool inside = ex > 0.05 && ex < 0.95 && ey > 0.05 && ey < 0.95;
                if (inside && got != (0xFF000000u | picture[int(sy) * pw + int(sx)])) {
                    ++misplaced;
                }
            }
        }
        EXPECT_EQ(blended, 0);
        EXPECT_EQ(misplaced, 0);
        // The corner pixels must hold the first and last cells, so the picture reaches every edge
        // with no border.
        EXPECT_EQ(shot.pixel(0, 0), 0xFF000000u | picture[0]);
        EXPECT_EQ(shot.pixel(size.w - 1, size.h - 1), 0xFF000000u | picture[pw * ph - 1]);
    }
    display.SetPresenter(nullptr);
}
