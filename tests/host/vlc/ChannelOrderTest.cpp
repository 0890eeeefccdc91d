// VLC's channel masks in FFmpeg's terms: the layout and the order in
// which the samples must reach the resampler.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <vector>

#include "host/vlc/ChannelOrder.h"

namespace glimmerdot::vlc {
namespace {

// VLC's AOUT_CHAN_* bits, written out.
constexpr uint32_t center = 0x1, left = 0x2, right = 0x4, rearCenter = 0x10, rearLeft = 0x20, rearRight = 0x40,
                   middleLeft = 0x100, middleRight = 0x200, lfe = 0x1000;

struct Case {
    const char* name;
    uint32_t vlcMask;
    uint64_t ffmpegMask;
    std::vector<uint8_t> from;  // VLC's position of each channel in FFmpeg's order
};

TEST(ChannelOrder, MapsVlcLayoutsAndOrderToFfmpegs) {
    const Case cases[] = {
        {"mono", center, AV_CH_LAYOUT_MONO, {0}},
        {"stereo", left | right, AV_CH_LAYOUT_STEREO, {0, 1}},
        // VLC: L R RL RR C LFE; FFmpeg: FL FR FC LFE BL BR.
        {"5.1", left | right | rearLeft | rearRight | center | lfe, AV_CH_LAYOUT_5POINT1_BACK, {0, 1, 4, 5, 2, 3}},
        // VLC: L R ML MR RL RR C LFE; FFmpeg: FL FR FC LFE BL BR SL SR.
        {"7.1", left | right | middleLeft | middleRight | rearLeft | rearRight | center | lfe, AV_CH_LAYOUT_7POINT1,
         {0, 1, 6, 7, 4, 5, 2, 3}},
        // VLC: L R RC C; FFmpeg: FL FR FC BC.
        {"4.0 with rear centre", left | right | rearCenter | center, AV_CH_LAYOUT_4POINT0, {0, 1, 3, 2}},
        {"nothing", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelOrder order = channelOrder(c.vlcMask);
        EXPECT_EQ(order.channels, int32_t(c.from.size()));
        EXPECT_EQ(order.ffmpegMask, c.ffmpegMask);
        bool identity = true;
        for (size_t i = 0; i < c.from.size(); ++i) {
            EXPECT_EQ(order.from[i], c.from[i]) << "channel " << i;
            identity = identity && c.from[i] == i;
        }
        EXPECT_EQ(order.reorder, !identity);
    }
}

}  // namespace
}  // namespace glimmerdot::vlc
