/*
 * Translates a GStreamer audio description into the sample format, rate, channel mask and channel
 * order that the converter works with. Sample format, layout, rate and count decide whether the
 * audio is accepted at all; the channel positions only decide how much is said about the layout.
 * Each position is looked up as an FFmpeg channel bit, the bits are gathered into a mask, and
 * sorting the channels by bit gives the reordering.
 */
#include "host/gstreamer/AudioFormat.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <array>
#include <numeric>

namespace glimmerdot::gstreamer {

namespace {

// FFmpeg's channel for each of GStreamer's positions (0: none).
uint64_t ffmpegChannel(GstAudioChannelPosition position) {
    // MONO and FRONT_CENTER share one bit, so a stream that has both counts as naming a channel
    // twice in converterFormat.
    switch (position) {
    case GST_AUDIO_CHANNEL_POSITION_MONO: return AV_CH_FRONT_CENTER;
    case GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT: return AV_CH_FRONT_LEFT;
    case GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT: return AV_CH_FRONT_RIGHT;
    case GST_AUDIO_CHANNEL_POSITION_FRONT_CENTER: return AV_CH_FRONT_CENTER;
    case GST_AUDIO_CHANNEL_POSITION_LFE1: return AV_CH_LOW_FREQUENCY;
    case GST_AUDIO_CHANNEL_POSITION_REAR_LEFT: return AV_CH_BACK_LEFT;
    case GST_AUDIO_CHANNEL_POSITION_REAR_RIGHT: return AV_CH_BACK_RIGHT;
    case GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER: return AV_CH_FRONT_LEFT_OF_CENTER;
    case GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER: return AV_CH_FRONT_RIGHT_OF_CENTER;
    case GST_AUDIO_CHANNEL_POSITION_REAR_CENTER: return AV_CH_BACK_CENTER;
    case GST_AUDIO_CHANNEL_POSITION_LFE2: return AV_CH_LOW_FREQUENCY_2;
    case GST_AUDIO_CHANNEL_POSITION_SIDE_LEFT: return AV_CH_SIDE_LEFT;
    case GST_AUDIO_CHANNEL_POSITION_SIDE_RIGHT: return AV_CH_SIDE_RIGHT;
    case GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_LEFT: return AV_CH_TOP_FRONT_LEFT;
    case GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_RIGHT: return AV_CH_TOP_FRONT_RIGHT;
    case GST_AUDIO_CHANNEL_POSITION_TOP_FRONT_CENTER: return AV_CH_TOP_FRONT_CENTER;
    case GST_AUDIO_CHANNEL_POSITION_TOP_CENTER: return AV_CH_TOP_CENTER;
    case GST_AUDIO_CHANNEL_POSITION_TOP_REAR_LEFT: return AV_CH_TOP_BACK_LEFT;
    case GST_AUDIO_CHANNEL_POSITION_TOP_REAR_RIGHT: return AV_CH_TOP_BACK_RIGHT;
    case GST_AUDIO_CHANNEL_POSITION_TOP_SIDE_LEFT: return AV_CH_TOP_SIDE_LEFT;
    case GST_AUDIO_CHANNEL_POSITION_TOP_SIDE_RIGHT: return AV_CH_TOP_SIDE_RIGHT;
    case GST_AUDIO_CHANNEL_POSITION_TOP_REAR_CENTER: return AV_CH_TOP_BACK_CENTER;
    case GST_AUDIO_CHANNEL_POSITION_BOTTOM_FRONT_CENTER: return AV_CH_BOTTOM_FRONT_CENTER;
    case GST_AUDIO_CHANNEL_POSITION_BOTTOM_FRONT_LEFT: return AV_CH_BOTTOM_FRONT_LEFT;
    case GST_AUDIO_CHANNEL_POSITION_BOTTOM_FRONT_RIGHT: return AV_CH_BOTTOM_FRONT_RIGHT;
    case GST_AUDIO_CHANNEL_POSITION_WIDE_LEFT: return AV_CH_WIDE_LEFT;
    case GST_AUDIO_CHANNEL_POSITION_WIDE_RIGHT: return AV_CH_WIDE_RIGHT;
    case GST_AUDIO_CHANNEL_POSITION_SURROUND_LEFT: return AV_CH_SURROUND_DIRECT_LEFT;
    case GST_AUDIO_CHANNEL_POSITION_SURROUND_RIGHT: return AV_CH_SURROUND_DIRECT_RIGHT;
    default: return 0;
    }
}

// Only FFmpeg's packed formats are returned, not the planar ones, which is why converterFormat
// insists on interleaved audio. The GStreamer names without a suffix mean native byte order;
// samples in the other order end in the default case.
int ffmpegSampleFormat(GstAudioFormat format) {
    switch (format) {
    case GST_AUDIO_FORMAT_S16: return AV_SAMPLE_FMT_S16;
    case GST_AUDIO_FORMAT_S32: return AV_SAMPLE_FMT_S32;
    case GST_AUDIO_FORMAT_F32: return AV_SAMPLE_FMT_FLT;
    case GST_AUDIO_FORMAT_F64: return AV_SAMPLE_FMT_DBL;
    default: return AV_SAMPLE_FMT_NONE;
    }
}

}  // namespace

bool converterFormat(const GstAudioInfo& info, host::SampleFormat& format) {
    // Clearing first matters because the early returns below leave channelMask and order
    // untouched. After a false result the format may be half filled and is not for use.
    format = host::SampleFormat{};
    format.sampleFormat = ffmpegSampleFormat(GST_AUDIO_INFO_FORMAT(&info));
    format.rate = GST_AUDIO_INFO_RATE(&info);
    format.channels = GST_AUDIO_INFO_CHANNELS(&info);
    // The limit of 64 is the size of the position array in GstAudioInfo and of both local arrays,
    // so the loops below stay in bounds.
    if (format.sampleFormat == AV_SAMPLE_FMT_NONE || GST_AUDIO_INFO_LAYOUT(&info) != GST_AUDIO_LAYOUT_INTERLEAVED ||
        format.rate <= 0 || format.channels <= 0 || format.channels > 64) {
        return false;
    }
    if (GST_AUDIO_INFO_IS_UNPOSITIONED(&info)) {
        return true;
    }
    // Each channel's FFmpeg bit; a position FFmpeg cannot name, or one
    // named twice, leaves FFmpeg's usual layout of the count.
    const size_t channels = size_t(format.channels);
    std::array<uint64_t, 64> bits{};
    uint64_t mask = 0;
    for (size_t c = 0; c < channels; ++c) {
        bits[c] = ffmpegChannel(info.position[c]);
        // The mask is still local here, so giving up halfway leaves no partial mask in the format.
        // The audio is accepted all the same.
        if (bits[c] == 0 || (mask & bits[c]) != 0) {
            return true;
        }
        mask |= bits[c];
    }
    format.channelMask = mask;
    // FFmpeg interleaves by ascending channel bit.
    std::array<uint8_t, 64> order{};
    std::iota(order.begin(), order.begin() + ptrdiff_t(channels), uint8_t(0));
    // Place k of the result holds the index of the GStreamer channel that FFmpeg expects at k.
    // Front left, front right, rear left, rear right, centre, LFE have the bits 1, 2, 16, 32, 4,
    // 8, which gives 0, 1, 4, 5, 2, 3. The bits are distinct by now, so there are no ties.
    std::sort(order.begin(), order.begin() + ptrdiff_t(channels),
              [&bits](uint8_t a, uint8_t b) { return bits[a] < bits[b]; });
    // The order is stored only if some channel moves; plain left and right stereo leaves it as it
    // was after the reset.
    for (size_t c = 0; c < channels; ++c) {
        if (order[c] != c) {
            format.order.assign(order.begin(), order.begin() + ptrdiff_t(channels));
            break;
        }
    }
    return true;
}

}  // namespace glimmerdot::gstreamer
