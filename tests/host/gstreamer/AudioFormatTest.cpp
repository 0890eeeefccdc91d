// Upstream's caps in the shared converter's terms: the sample format,
// FFmpeg's channel mask, and the order that puts GStreamer's
// interleaving into FFmpeg's where the two differ.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include "host/gstreamer/AudioFormat.h"

namespace glimmerdot::gstreamer {
namespace {

struct Case {
    const char* caps;
    bool taken;
    int sampleFormat;
    int channels;
    uint64_t mask;
    std::vector<uint8_t> order;
};

TEST(AudioFormat, CapsBecomeTheConvertersFormat) {
    const Case cases[] = {
        {"audio/x-raw,format=S16LE,layout=interleaved,rate=44100,channels=2", true, AV_SAMPLE_FMT_S16, 2,
         AV_CH_LAYOUT_STEREO, {}},
        {"audio/x-raw,format=F32LE,layout=interleaved,rate=48000,channels=1", true, AV_SAMPLE_FMT_FLT, 1,
         AV_CH_LAYOUT_MONO, {}},
        // 5.1 with rear channels: GStreamer's order is FFmpeg's.
        {"audio/x-raw,format=S32LE,layout=interleaved,rate=96000,channels=6,channel-mask=(bitmask)0x3f", true,
         AV_SAMPLE_FMT_S32, 6, AV_CH_LAYOUT_5POINT1_BACK, {}},
        // 7.1 with side channels after the rear ones, as in FFmpeg.
        {"audio/x-raw,format=F64LE,layout=interleaved,rate=48000,channels=8,channel-mask=(bitmask)0xc3f", true,
         AV_SAMPLE_FMT_DBL, 8, AV_CH_LAYOUT_7POINT1, {}},
        // GStreamer puts the second LFE before the side channels and the
        // top front centre after the top front right; FFmpeg the other
        // way round. Positions: FL FR LFE2 SL SR (mask bits 0 1 9 10 11).
        {"audio/x-raw,format=S16LE,layout=interleaved,rate=44100,channels=5,channel-mask=(bitmask)0xe03", true,
         AV_SAMPLE_FMT_S16, 5, AV_CH_LAYOUT_STEREO | AV_CH_LOW_FREQUENCY_2 | AV_CH_SIDE_LEFT | AV_CH_SIDE_RIGHT,
         {0, 1, 3, 4, 2}},
        // FL FR TFL TFR TFC (bits 0 1 12 13 14): FFmpeg has TFL TFC TFR.
        {"audio/x-raw,format=S16LE,layout=interleaved,rate=44100,channels=5,channel-mask=(bitmask)0x7003", true,
         AV_SAMPLE_FMT_S16, 5,
         AV_CH_LAYOUT_STEREO | AV_CH_TOP_FRONT_LEFT | AV_CH_TOP_FRONT_CENTER | AV_CH_TOP_FRONT_RIGHT,
         {0, 1, 2, 4, 3}},
        // No positions: FFmpeg's usual layout of the count.
        {"audio/x-raw,format=S16LE,layout=interleaved,rate=44100,channels=4,channel-mask=(bitmask)0x0", true,
         AV_SAMPLE_FMT_S16, 4, 0, {}},
        // What the converter does not read as it is.
        {"audio/x-raw,format=S24LE,layout=interleaved,rate=44100,channels=2", false, AV_SAMPLE_FMT_NONE, 2, 0, {}},
        {"audio/x-raw,format=S16LE,layout=non-interleaved,rate=44100,channels=2", false, AV_SAMPLE_FMT_S16, 2, 0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps);
        GstCaps* caps = gst_caps_from_string(c.caps);
        ASSERT_NE(caps, nullptr);
        GstAudioInfo info;
        ASSERT_TRUE(gst_audio_info_from_caps(&info, caps));
        gst_caps_unref(caps);
        host::SampleFormat format;
        EXPECT_EQ(converterFormat(info, format), c.taken);
        if (!c.taken) {
            continue;
        }
        EXPECT_EQ(format.sampleFormat, c.sampleFormat);
        EXPECT_EQ(format.channels, c.channels);
        EXPECT_EQ(format.channelMask, c.mask);
        EXPECT_EQ(format.order, c.order);
        host::StereoConverter converter;
        EXPECT_TRUE(converter.configure(format));
    }
}

}  // namespace
}  // namespace glimmerdot::gstreamer
