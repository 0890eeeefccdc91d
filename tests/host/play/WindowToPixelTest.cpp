// Window points to the plug-in's pixels.
#include <gtest/gtest.h>

#include "host/play/PlayWindow.h"

namespace glimmerdot::host {
namespace {

TEST(WindowToPixel, ScalesPointsToPixelsAndClamps) {
    struct Case {
        int x, y, windowW, windowH, drawW, drawH;
        int32_t px, py;
    };
    const Case cases[] = {
        {100, 50, 1280, 720, 1280, 720, 100, 50},    // one pixel a point
        {100, 50, 1280, 720, 2560, 1440, 200, 100},  // HiDPI: two pixels a point
        {1279, 719, 1280, 720, 2560, 1440, 2558, 1438},
        {3, 3, 1280, 720, 1920, 1080, 4, 4},         // floor(3 * 1.5)
        {1280, 720, 1280, 720, 1280, 720, 1279, 719},  // on the far edge: the last pixel
        {-4, -1, 1280, 720, 1280, 720, 0, 0},
        {10, 10, 0, 0, 640, 480, 0, 0},              // a window without size
    };
    for (const Case& c : cases) {
        int32_t px = -1;
        int32_t py = -1;
        windowToPixel(c.x, c.y, c.windowW, c.windowH, c.drawW, c.drawH, px, py);
        EXPECT_EQ(px, c.px) << c.x << "," << c.y << " in " << c.windowW << "x" << c.windowH;
        EXPECT_EQ(py, c.py) << c.x << "," << c.y << " in " << c.windowW << "x" << c.windowH;
    }
}

}  // namespace
}  // namespace glimmerdot::host
