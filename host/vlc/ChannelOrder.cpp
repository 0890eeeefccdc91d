#include "host/vlc/ChannelOrder.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace glimmerdot::vlc {

namespace {

// VLC's AOUT_CHAN_* bits and their FFmpeg counterparts, in VLC's
// interleaving order.
struct Channel {
    uint32_t vlcBit;
    uint64_t ffmpegBit;
};
constexpr std::array<Channel, maxChannels> vlcOrder{{
    {0x2, AV_CH_FRONT_LEFT},
    {0x4, AV_CH_FRONT_RIGHT},
    {0x100, AV_CH_SIDE_LEFT},
    {0x200, AV_CH_SIDE_RIGHT},
    {0x20, AV_CH_BACK_LEFT},
    {0x40, AV_CH_BACK_RIGHT},
    {0x10, AV_CH_BACK_CENTER},
    {0x1, AV_CH_FRONT_CENTER},
    {0x1000, AV_CH_LOW_FREQUENCY},
}};

}  // namespace

ChannelOrder channelOrder(uint32_t vlcPhysicalChannels) {
    ChannelOrder order;
    // The position of each present channel in VLC's interleaving.
    std::array<uint64_t, maxChannels> present{};
    for (const Channel& c : vlcOrder) {
        if ((vlcPhysicalChannels & c.vlcBit) != 0) {
            present[size_t(order.channels++)] = c.ffmpegBit;
            order.ffmpegMask |= c.ffmpegBit;
        }
    }
    // FFmpeg's order: by ascending channel bit.
    int32_t out = 0;
    for (int bit = 0; bit < 64 && out < order.channels; ++bit) {
        for (int32_t i = 0; i < order.channels; ++i) {
            if (present[size_t(i)] == (uint64_t(1) << bit)) {
                order.from[size_t(out)] = uint8_t(i);
                order.reorder = order.reorder || out != i;
                ++out;
            }
        }
    }
    return order;
}

}  // namespace glimmerdot::vlc
