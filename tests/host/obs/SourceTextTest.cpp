// The OBS source's pieces free of libobs: OBS's planar audio of each
// speaker layout through the audio window, the title from what the
// followed source tells, its messages, and the picture hash it logs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/media/AudioWindow.h"
#include "host/media/StereoConverter.h"
#include "host/obs/SourceText.h"

namespace glimmerdot::obs {
namespace {

TEST(ObsSourceText, SpeakerLayoutsAreFfmpegMasksInOrder) {
    struct Case {
        int32_t channels;
        uint64_t mask;
    };
    // FL 0x1, FR 0x2, FC 0x4, LFE 0x8, BL 0x10, BR 0x20, BC 0x100, SL 0x200,
    // SR 0x400: OBS's layouts list their planes in that bit order.
    const Case cases[] = {{1, 0x4}, {2, 0x3}, {3, 0xb}, {4, 0x107}, {5, 0x10f}, {6, 0x3f}, {8, 0x63f}, {7, 0}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(channelMaskFor(c.channels), c.mask) << c.channels;
    }
}

// Every layout OBS can run its audio in converts: a tone in the front
// left channel alone comes out on the left.
TEST(ObsSourceText, EveryLayoutOfObsAudioConverts) {
    for (const int32_t channels : {1, 2, 3, 4, 5, 6, 8}) {
        SCOPED_TRACE(channels);
        host::AudioWindow window;
        ASSERT_TRUE(window.follow({48000, channels, channelMaskFor(channels)}, {30, 1}));
        std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(4800, 0.0f));
        for (size_t i = 0; i < 4800; ++i) {
            planes[0][i] = 0.5f * float(std::sin(double(i) * 0.05));
        }
        std::vector<const float*> pointers;
        for (const auto& plane : planes) {
            pointers.push_back(plane.data());
        }
        window.pushPlanar(pointers.data(), channels, 4800);
        host::WindowFrame frame;
        ASSERT_TRUE(window.take(frame));
        int32_t left = 0;
        int32_t right = 0;
        for (int32_t i = 0; i < host::windowSamples; ++i) {
            left = std::max<int32_t>(left, std::abs(frame.window.samples[size_t(2 * i)]));
            right = std::max<int32_t>(right, std::abs(frame.window.samples[size_t(2 * i + 1)]));
        }
        EXPECT_GT(left, 5000);
        if (channels > 1) {
            EXPECT_LT(right, left / 4);
        } else {
            EXPECT_EQ(right, left);  // mono in both at full level
        }
    }
}

TEST(ObsSourceText, TitleFromTheSettingTheFileOrTheSourceName) {
    struct Case {
        FollowedTrack track;
        const char* display;
        int32_t lengthMs;
    };
    const Case cases[] = {
        {{"Björk / Jóga", "/music/x.wav", "Music", 2000}, "Bjork / Joga", 2000},
        {{"  ", "/music/Night Drive.flac", "Music", -1}, "Night Drive", 0},
        {{"", "", "Desktop Audio", -1}, "Desktop Audio", 0},
        {{"", "", "", -1}, "", 0},
    };
    for (const Case& c : cases) {
        const host::TrackDetails details = trackDetailsFor(c.track);
        EXPECT_EQ(details.displayString, c.display);
        EXPECT_EQ(details.lengthMs, c.lengthMs);
    }
}

TEST(ObsSourceText, MessagesFillInTheirValuesOnly) {
    EXPECT_EQ(fillIn("“%1” was renamed to “%2”.", {"Music", "Song"}), "“Music” was renamed to “Song”.");
    // A stray % or a missing value is no format for anything else.
    EXPECT_EQ(fillIn("100% of %1 %3 %n", {"it"}), "100% of it  %n");
}

TEST(ObsSourceText, PictureHashIsFnvOverBlueGreenRed) {
    // Two pixels, the second row's one beyond the width left out.
    const uint32_t pixels[] = {0x00112233, 0x44556677, 0x00aabbcc, 0x12345678};
    uint64_t want = 14695981039346656037ULL;
    for (const uint32_t byte : {0x33u, 0x22u, 0x11u, 0xccu, 0xbbu, 0xaau}) {
        want = (want ^ byte) * 1099511628211ULL;
    }
    EXPECT_EQ(pictureHash(pixels, 1, 2, 2), want);
    // The alpha byte of a read-back picture does not count.
    const uint32_t opaque[] = {0xff112233, 0, 0xffaabbcc, 0};
    EXPECT_EQ(pictureHash(opaque, 1, 2, 2), want);
}

}  // namespace
}  // namespace glimmerdot::obs
