// The codec choices of render: which container takes which codec, what
// is refused and how the message names what works, with a stand-in for
// FFmpeg's encoder lookup; and the picture limits.
#include "host/render/VideoCodec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/media/AudioSource.h"

namespace glimmerdot::host {
namespace {

// Lookups handed to chooseVideoCodec: each answers whether an encoder of the given name exists, so
// a row can take one encoder away whatever FFmpeg the tests are linked with. The names are
// compared with strcmp because == on two const char* would compare addresses.
bool everyEncoder(const char*) { return true; }
bool noSvtAv1(const char* name) { return std::strcmp(name, "libsvtav1") != 0; }
bool noVpx(const char* name) { return std::strcmp(name, "libvpx-vp9") != 0; }
bool noOpus(const char* name) { return std::strcmp(name, "libopus") != 0; }

// One request and its outcome. For a refused row the error's subject must equal subject, while
// message need only occur somewhere in the error's text, so a row may give just a part of it.
// Accepted rows leave both empty and they are not read.
struct Case {
    OutputKind kind;
    // nullopt: no codec asked for, so the container's default is taken, VP9 for WebM and H.264 for
    // the other three.
    std::optional<VideoCodec> asked;
    EncoderLookup lookup;
    std::optional<VideoCodec> expected;  // nullopt: refused
    const char* subject = "";
    const char* message = "";
};

TEST(VideoCodec, ContainersTakeTheirCodecsAndRefuseTheRestNamingWhatWorks) {
    const Case cases[] = {
        {OutputKind::Mp4, std::nullopt, everyEncoder, VideoCodec::H264},
        {OutputKind::Mov, std::nullopt, everyEncoder, VideoCodec::H264},
        {OutputKind::Mkv, std::nullopt, everyEncoder, VideoCodec::H264},
        {OutputKind::Webm, std::nullopt, everyEncoder, VideoCodec::Vp9},
        {OutputKind::Mp4, VideoCodec::Hevc, everyEncoder, VideoCodec::Hevc},
        {OutputKind::Mp4, VideoCodec::Av1, everyEncoder, VideoCodec::Av1},
        {OutputKind::Mov, VideoCodec::Hevc, everyEncoder, VideoCodec::Hevc},
        {OutputKind::Mkv, VideoCodec::Vp9, everyEncoder, VideoCodec::Vp9},
        {OutputKind::Mkv, VideoCodec::Av1, everyEncoder, VideoCodec::Av1},
        {OutputKind::Webm, VideoCodec::Av1, everyEncoder, VideoCodec::Av1},
        {OutputKind::Webm, VideoCodec::Hevc, everyEncoder, std::nullopt, "--codec hevc",
         "WebM cannot hold HEVC video; --codec vp9 or av1 works for WebM, and HEVC goes into MP4, MOV or MKV"},
        {OutputKind::Mp4, VideoCodec::Vp9, everyEncoder, std::nullopt, "--codec vp9",
         "MP4 cannot hold VP9 video; --codec h264, hevc or av1 works for MP4, and VP9 goes into MKV or WebM"},
        {OutputKind::Mov, VideoCodec::Av1, everyEncoder, std::nullopt, "--codec av1", "MOV cannot hold AV1 video"},
        {OutputKind::Webm, VideoCodec::H264, everyEncoder, std::nullopt, "--codec h264", "WebM cannot hold H.264"},
        {OutputKind::Mkv, VideoCodec::Av1, noSvtAv1, std::nullopt, "--codec av1",
         "this FFmpeg has no libsvtav1 encoder for AV1; --codec h264, hevc or vp9 works for MKV"},
        {OutputKind::Webm, VideoCodec::Av1, noSvtAv1, std::nullopt, "--codec av1", "--codec vp9 works for WebM"},
        {OutputKind::Webm, std::nullopt, noVpx, std::nullopt, "WebM",
         "this FFmpeg has no libvpx-vp9 encoder for VP9; --codec av1 works for WebM"},
        {OutputKind::Mkv, VideoCodec::Vp9, noSvtAv1, VideoCodec::Vp9},
        {OutputKind::Webm, std::nullopt, noOpus, std::nullopt, "WebM", "no libopus encoder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(describe(c.kind)) + " " + (c.asked ? codecInfo(*c.asked).option : "default"));
        // An accepted row ends here; a HostError thrown for it is not caught in the loop and fails
        // the whole test.
        if (c.expected) {
            EXPECT_EQ(chooseVideoCodec(c.kind, c.asked, c.lookup), *c.expected);
            continue;
        }
        try {
            chooseVideoCodec(c.kind, c.asked, c.lookup);
            // Reached only when the call returned, that is, when a codec was chosen that the row
            // wants refused.
            ADD_FAILURE() << "not refused";
        } catch (const HostError& e) {
            // The subject names what the user has to change: the option with its value where a
            // codec was asked for, the container where the default failed.
            EXPECT_EQ(e.subject, c.subject);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(VideoCodec, ThisFfmpegHasEveryEncoderRenderUses) {
    for (VideoCodec codec : videoCodecs()) {
        EXPECT_TRUE(ffmpegHasEncoder(codecInfo(codec).encoder)) << codecInfo(codec).encoder;
    }
    // Shows that the lookup can say no; one that returned true for any name would pass the loop
    // above.
    EXPECT_FALSE(ffmpegHasEncoder("no-such-encoder"));
}

TEST(VideoCodec, SizesPastTheLimitAreRefusedWithTheLargestOfTheSameShape) {
    struct Limit {
        VideoCodec codec;
        int32_t width, height;
        const char* largest;  // nullptr: fits
    };
    // H.264 counts whole 16x16 macroblocks, the others samples, hence the different answers for
    // one square: 373 x 16 = 5968, while 5970 x 5970 is not rounded to blocks.
    const Limit cases[] = {
        {VideoCodec::H264, 8192, 4320, nullptr},        // 138240 macroblocks
        {VideoCodec::H264, 8192, 8192, "5968x5968"},    // 373 x 373 macroblocks
        {VideoCodec::Hevc, 8192, 8192, "5970x5970"},    // 35640900 samples
        {VideoCodec::Vp9, 7680, 4320, nullptr},
        {VideoCodec::Av1, 8192, 8192, "5970x5970"},
        {VideoCodec::Av1, 8192, 4320, nullptr},
    };
    for (const Limit& c : cases) {
        SCOPED_TRACE(std::string(codecInfo(c.codec).label) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        // Must come before the message check, where adding a null pointer to a std::string would
        // be undefined.
        if (c.largest == nullptr) {
            EXPECT_NO_THROW(checkPictureLimit(c.codec, c.width, c.height));
            continue;
        }
        try {
            checkPictureLimit(c.codec, c.width, c.height);
            ADD_FAILURE() << "not refused";
        } catch (const HostError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(std::string("the largest of this shape is ") + c.largest), std::string::npos)
                << message;
        }
    }
    // The size named fits, and two more pixels a side would not.
    const PictureLimit& h264 = codecInfo(VideoCodec::H264).limit;
    EXPECT_TRUE(fitsPictureLimit(h264, 5968, 5968));
    // 5970 / 16 is 373.125, so each side needs 374 macroblocks: 374 x 374 = 139876, against 373 x
    // 373 = 139129 for the size that fits.
    EXPECT_FALSE(fitsPictureLimit(h264, 5970, 5970));
}

TEST(VideoCodec, EveryPresetNameHasASpeedForEachEncoder) {
    // Asserted, not just expected: front() and back() below would be undefined on an empty table.
    ASSERT_EQ(presetTable().size(), 9u);
    EXPECT_STREQ(presetTable().front().name, "ultrafast");
    EXPECT_STREQ(presetTable().back().name, "veryslow");
    ASSERT_NE(findPreset(defaultPreset), nullptr);
    // An unknown name gives a null pointer, not a default, so callers have to check for it.
    EXPECT_EQ(findPreset("warp"), nullptr);
    // Slower names never give a faster setting.
    for (size_t i = 1; i < presetTable().size(); ++i) {
        // In both encoders a lower number is slower. Neighbouring names may share a VP9 speed, but
        // the SVT-AV1 preset has to fall at each step.
        EXPECT_LE(presetTable()[i].vp9CpuUsed, presetTable()[i - 1].vp9CpuUsed);
        EXPECT_LT(presetTable()[i].svtPreset, presetTable()[i - 1].svtPreset);
    }
}

// Sizes below an encoder's smallest are refused before anything is
// written: SVT-AV1 takes 64x64 at least, the others the 16x16 render makes.
TEST(VideoCodec, SizesBelowAnEncodersSmallestAreRefused) {
    struct Small {
        VideoCodec codec;
        int32_t width, height;
        bool refused;
    };
    // 62x64 and 64x62 put one side at a time below the limit, so a check of only the width or only
    // the height would fail a row.
    const Small cases[] = {
        {VideoCodec::Av1, 64, 64, false},  {VideoCodec::Av1, 62, 64, true},  {VideoCodec::Av1, 64, 62, true},
        {VideoCodec::Av1, 16, 16, true},   {VideoCodec::H264, 16, 16, false}, {VideoCodec::Hevc, 16, 16, false},
        {VideoCodec::Vp9, 16, 16, false},
    };
    for (const Small& c : cases) {
        SCOPED_TRACE(std::string(codecInfo(c.codec).label) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        if (!c.refused) {
            EXPECT_NO_THROW(checkPictureLimit(c.codec, c.width, c.height));
            continue;
        }
        try {
            checkPictureLimit(c.codec, c.width, c.height);
            ADD_FAILURE() << "not refused";
        } catch (const HostError& e) {
            // The whole text is compared, which works because the refused rows are all AV1; a
            // refused row for another codec would need its own text.
            EXPECT_EQ(std::string(e.what()), "too small for AV1 (its encoder, libsvtav1, takes at least 64x64)");
        }
    }
}

// The channels each container's audio codec is given: the source's where
// it takes them, else the most it takes below.
TEST(VideoCodec, TheOutputsChannelsAreThoseTheCodecTakes) {
    struct Channels {
        OutputKind kind;
        int source, output;
    };
    // The result is the largest count the codec takes that is not above the source, not a plain
    // cap at 8: MP4 turns 7 into 6 though it takes 8, while MKV keeps 7.
    const Channels cases[] = {
        {OutputKind::Mp4, 2, 2},  {OutputKind::Mp4, 6, 6},  {OutputKind::Mp4, 7, 6},   {OutputKind::Mp4, 8, 8},
        {OutputKind::Mp4, 9, 8},  {OutputKind::Mov, 7, 6},  {OutputKind::Mkv, 7, 7},   {OutputKind::Mkv, 9, 8},
        {OutputKind::Webm, 1, 1}, {OutputKind::Webm, 9, 8}, {OutputKind::Webm, 24, 8},
    };
    for (const Channels& c : cases) {
        EXPECT_EQ(outputChannels(c.kind, c.source), c.output) << describe(c.kind) << " " << c.source;
    }
}

// A size whose encoder would take more memory than the machine has is
// warned of; the estimate follows the peaks measured.
TEST(VideoCodec, SizesNeedingMoreMemoryThanAvailableAreWarnedOf) {
    // Decimal, 10^9 bytes, and 64 bits wide because 16 * gigabyte would overflow an int32_t.
    constexpr int64_t gigabyte = 1000000000;
    struct Memory {
        VideoCodec codec;
        int32_t width, height;
        int64_t available;
        bool warned;
    };
    const Memory cases[] = {
        {VideoCodec::H264, 7680, 4320, 8 * gigabyte, true},   // about 9 GB
        {VideoCodec::H264, 7680, 4320, 16 * gigabyte, false},
        {VideoCodec::H264, 1280, 720, 1 * gigabyte, false},
        {VideoCodec::Av1, 1280, 720, 1 * gigabyte, true},     // about 1.6 GB
        {VideoCodec::Av1, 1280, 720, 4 * gigabyte, false},
        {VideoCodec::H264, 7680, 4320, -1, false},            // the machine does not say
    };
    for (const Memory& c : cases) {
        SCOPED_TRACE(std::string(codecInfo(c.codec).label) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + " with " + std::to_string(c.available));
        const std::string warning = memoryWarning(c.codec, true, c.width, c.height, c.available);
        // An empty string means no warning.
        EXPECT_EQ(!warning.empty(), c.warned) << warning;
        if (c.warned) {
            // rfind from position 0 can match only at the very start, so it gives 0 when the
            // warning begins with this text and npos otherwise.
            EXPECT_EQ(warning.rfind(std::string(codecInfo(c.codec).label) + " at this size takes about ", 0), 0u)
                << warning;
        }
    }
    // Only a range is checked, so the estimate can be tuned a little. Its lower end matches the
    // first row above, where 8 GB is too little.
    const int64_t eightK = renderMemoryEstimate(VideoCodec::H264, true, 7680, 4320);
    EXPECT_GT(eightK, 8 * gigabyte);
    EXPECT_LT(eightK, 11 * gigabyte);
    // Reads the machine the test runs on, so no more than the sign can be checked.
    EXPECT_GT(availableMemory(), 0);
}

}  // namespace
}  // namespace glimmerdot::host
