// VLC's channels in FFmpeg's terms, so that the resampler downmixes what
// VLC plays as the file decoder downmixes the same file.
//
// VLC interleaves the channels of its physical-channel mask in its own
// order (left, right, middle left and right, rear left and right, rear
// centre, centre, LFE); FFmpeg's native order sorts them by channel id
// (front left, front right, front centre, LFE, back left and right, back
// centre, side left and right). Kept free of VLC's headers: the channel
// bits are VLC's AOUT_CHAN_* values.
#pragma once

#include <array>
#include <cstdint>

namespace glimmerdot::vlc {

constexpr int maxChannels = 9;

struct ChannelOrder {
    int32_t channels = 0;
    uint64_t ffmpegMask = 0;
    // Interleaved sample c of the FFmpeg order is VLC's sample from[c].
    std::array<uint8_t, maxChannels> from{};
    bool reorder = false;  // from[] is not the identity
};

ChannelOrder channelOrder(uint32_t vlcPhysicalChannels);

}  // namespace glimmerdot::vlc
