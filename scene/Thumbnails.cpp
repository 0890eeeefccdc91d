// Feedback thumbnails: a half-size copy of the screen pasted back onto it
// several times, evenly spaced on an ellipse around the centre, keeping
// the lighter of the two pictures in every byte.
//
// The copy is taken once, before the first paste, so this frame's copies
// do not contain each other; because the screen is carried over, each
// frame's copies contain those of the frames before and build a receding
// tunnel. The ring turns by one table entry a frame, five on energy beats.
//
// In bands of screen rows: the copy is made in bands of its own rows, then
// each band of the screen takes its part of every paste, in paste order.
#include <cstdint>
#include <vector>

#include "canvas/Resample.h"
#include "scene/Elements.h"

namespace glimmerdot {

namespace {

constexpr uint32_t quietTurn = 1;
constexpr uint32_t beatTurn = 5;

}  // namespace

void thumbnailStage(Canvas& screen, const FramePlan& plan, Canvas& copy, ColumnMap& columnMap,
                    const CircleTable& table, uint32_t& angle, int32_t count, const Bands& bands) {
    if (!plan.drawThumbnails) {
        return;
    }
    const int32_t w = screen.width;
    const int32_t h = screen.height;
    setSize(copy, w / 2, h / 2);
    rescaleFrom(copy, screen, columnMap, bands);

    const uint32_t n = uint32_t(table.count);
    angle = (angle + (plan.energyBeat ? beatTurn : quietTurn)) % n;

    struct Corner {
        int32_t x, y;
    };
    std::vector<Corner> corners;
    for (int32_t i = 0; i < count; ++i) {
        // Offsets floor(i * n / c): for c = 3 they are 0, 66 and 133.
        const uint32_t a = (uint32_t(i) * n / uint32_t(count) + angle) % n;
        // The top-left corner lies on the ellipse around (W/4, H/4) with
        // half-axes W/4 and H/4, so x <= floor(W/2), y <= floor(H/2) and
        // every copy lies inside the screen.
        corners.push_back({int32_t(((table.cosines[a] + 1) * 0.25) * w), int32_t(((table.sines[a] + 1) * 0.25) * h)});
    }
    screen.blendMode = Max;
    forEachBand(bands, h, [&](int32_t, int32_t first, int32_t end) {
        for (const Corner& c : corners) {
            blitRows(screen, c.x, c.y, copy, first, end);
        }
    });
}

}  // namespace glimmerdot
