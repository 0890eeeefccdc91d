// The web host's side of the boundary, in WebAssembly: each of the seven
// entry points called through the descriptor as the page's host calls it
// (a call through a pointer of the wrong type would trap here), and the
// pieces of the frame audio and settings the page relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/media/DemoSong.h"
#include "host/web/WebLive.h"
#include "host/web/WebModule.h"
#include "host/web/WebPixels.h"
#include "host/web/WebSettings.h"
#include "host/web/WebTrack.h"
#include "options/OptionsPanel.h"

namespace glimmerdot::web {
namespace {

// Counts the lookups the plug-in makes.
class CountingQuery : public HostQuery {
public:
    bool getInt(const char*, int32_t* value) override {
        ++ints;
        *value = 1000;
        return true;
    }
    const char* getString(const char*) override {
        ++strings;
        return "Web Artist / Web Title";
    }
    void freeString(const char*) override { ++freed; }
    int ints = 0;
    int strings = 0;
    int freed = 0;
};

bool hasColour(const std::vector<uint32_t>& pixels, Rgb colour) {
    const uint32_t word = (uint32_t(colour.red) << 16) | (uint32_t(colour.green) << 8) | colour.blue;
    for (const uint32_t p : pixels) {
        if (p == word) {
            return true;
        }
    }
    return false;
}

TEST(WebModule, EveryEntryPointAnswersThroughTheDescriptorsTypes) {
    WebModule module;
    ASSERT_TRUE(loadModule(module));
    EXPECT_EQ(module.descriptor->version, 3);
    EXPECT_STREQ(module.descriptor->name, "Varel: Glimmerdot v2.3 (2001/01/12)");

    constexpr int32_t w = 320;
    constexpr int32_t h = 240;
    std::vector<uint32_t> pixels(size_t(w) * h, 0);
    AudioFrame audio;
    CountingQuery query;
    initialiseModule(module);
    EXPECT_EQ(handQuery(module, &query), 1);
    EXPECT_EQ(callIdleEntries(module), 3);
    for (int n = 0; n < 5; ++n) {
        audio.timeStamp = 100000 + 33 * (n + 1);
        EXPECT_EQ(renderModule(module, pixels.data(), w, h, w, audio), 1);
    }
    EXPECT_FALSE(hasColour(pixels, panelTextColour));
    // A click opens the panel on the next frame; one on the Track Info row
    // turns it on, so the plug-in asks the query object.
    EXPECT_EQ(clickModule(module, w / 2, h / 24), 1);
    renderModule(module, pixels.data(), w, h, w, audio);
    EXPECT_TRUE(hasColour(pixels, panelTextColour));
    EXPECT_EQ(clickModule(module, w / 2, 4 * h / 12 + h / 24), 1);
    renderModule(module, pixels.data(), w, h, w, audio);
    EXPECT_TRUE(currentSettings().trackInfo);
    EXPECT_GT(query.ints, 0);
    EXPECT_EQ(query.strings, query.freed);
    EXPECT_GT(query.strings, 0);
}

TEST(WebSettings, PackedWordsKeepEverySetting) {
    host::PanelSettings s;
    s.fastMachine = true;
    s.trackInfo = false;
    s.japanese = true;
    s.staticText = true;
    s.visualFx = false;
    s.zoomSpeed = 0.725;
    s.zoomReverse = true;
    const host::PanelSettings back = unpackSettings(packSettings(s));
    EXPECT_EQ(back.fastMachine, s.fastMachine);
    EXPECT_EQ(back.trackInfo, s.trackInfo);
    EXPECT_EQ(back.japanese, s.japanese);
    EXPECT_EQ(back.staticText, s.staticText);
    EXPECT_EQ(back.visualFx, s.visualFx);
    EXPECT_EQ(back.zoomReverse, s.zoomReverse);
    EXPECT_DOUBLE_EQ(back.zoomSpeed, 0.725);
    EXPECT_DOUBLE_EQ(unpackSettings(0xFFFFFFFFu).zoomSpeed, 1.0);
}

TEST(WebTrack, FloatSamplesFramesAndPixels) {
    struct Case {
        float in;
        int16_t out;
    };
    const Case cases[] = {{0.0f, 0}, {1.0f, 32767}, {-1.0f, -32768}, {2.0f, 32767}, {0.5f, 16384}, {-0.00001f, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(sampleFromFloat(c.in), c.out) << c.in;
    }
    // A decoder that scales positive samples by 1/32767: every 16-bit value
    // comes back with the matching scale.
    for (int32_t v = -32768; v <= 32767; v += 7) {
        const float f = v > 0 ? float(v / 32767.0) : float(v / 32768.0);
        ASSERT_EQ(sampleFromFloat(f, 32767.0), v);
        ASSERT_EQ(sampleFromFloat(float(v / 32768.0)), v);
    }
    EXPECT_EQ(gridFrame(-1.0), 0);
    EXPECT_EQ(gridFrame(1.0), 60);
    EXPECT_EQ(gridFrame(1.0 - 1e-9), 59);

    // A track of a left-only step: frame 60's waveform starts at sample
    // 44100, where the step is.
    std::vector<int16_t> samples(size_t(2) * 88200, 0);
    for (size_t i = 44100; i < 88200; ++i) {
        samples[2 * i] = 1000;
    }
    // The display string in render's transliteration: accents dropped,
    // a control character a blank.
    auto track = makeTrack(std::move(samples), "Ren\xC3\xA9 / Song\x01");
    EXPECT_EQ(track->query->details().displayString, "Rene / Song ");
    EXPECT_EQ(track->query->details().lengthMs, 2000);
    host::SpectrumAnalyser analyser;
    AudioFrame frame;
    frame.timeStamp = 123;
    fillTrackFrame(*track, 59, analyser, frame);
    EXPECT_EQ(frame.waveform[0][0], 0);
    fillTrackFrame(*track, 60, analyser, frame);
    EXPECT_EQ(frame.waveform[0][0], 1000);
    EXPECT_EQ(frame.waveform[1][0], 0);
    EXPECT_EQ(frame.timeStamp, 123);
    fillTrackFrame(*track, 10, analyser, frame);  // back again: the page seeks
    EXPECT_EQ(frame.waveform[0][255], 0);

    const uint32_t in[2] = {0x00112233u, 0x00FF0080u};
    uint32_t out[2];
    toCanvasPixels(in, out, 2);
    uint8_t bytes[8];
    std::memcpy(bytes, out, sizeof bytes);
    const uint8_t expected[8] = {0x11, 0x22, 0x33, 0xFF, 0xFF, 0x00, 0x80, 0xFF};
    EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
}

}  // namespace
}  // namespace glimmerdot::web

namespace glimmerdot::web {
namespace {

TEST(WebTrack, TheDemoSongBecomesATrack) {
    auto track = makeTrack(host::synthesiseDemoSong(), "Glimmerdot / Demo");
    EXPECT_EQ(track->source->lengthSamples(), host::demoLengthSamples);
    EXPECT_EQ(track->query->details().lengthMs, host::demoSeconds * 1000);
    host::SpectrumAnalyser analyser;
    AudioFrame frame;
    fillTrackFrame(*track, 600, analyser, frame);
    int32_t loudest = 0;
    for (const int16_t s : frame.waveform[0]) {
        loudest = std::max<int32_t>(loudest, s < 0 ? -s : s);
    }
    EXPECT_GT(loudest, 1000);
}

}  // namespace
}  // namespace glimmerdot::web

namespace glimmerdot::web {
namespace {

TEST(WebLive, TheFrameIsTheNewestWindowOfTheRing) {
    LiveRing ring;
    host::SpectrumAnalyser analyser;
    AudioFrame frame;
    // 100 frames only: the window's first 412 are silence.
    std::vector<float> left(100, 0.25f), right(100, -0.5f);
    pushLive(ring, left.data(), right.data(), left.size());
    fillLiveFrame(ring, analyser, frame);
    EXPECT_EQ(frame.waveform[0][255], 0);
    EXPECT_EQ(frame.spectrum[0][0] > 0, true);
    // Past the ring's end: the newest samples win, in order.
    std::vector<float> ramp(liveRingFrames + 300);
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = float(i % 1000) / 1000.0f;
    }
    pushLive(ring, ramp.data(), ramp.data(), ramp.size());
    fillLiveFrame(ring, analyser, frame);
    const size_t firstOfWindow = ramp.size() - 512;
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(frame.waveform[0][i], sampleFromFloat(ramp[firstOfWindow + size_t(i)])) << i;
    }
}

}  // namespace
}  // namespace glimmerdot::web
