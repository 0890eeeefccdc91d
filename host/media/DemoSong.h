// The built-in demo song: about thirty seconds of music synthesised in
// code, so the program can be tried without any file. Titled
// "Glimmerdot / Demo".
#pragma once

#include <cstdint>
#include <future>
#include <vector>

#include "host/media/AudioSource.h"

namespace glimmerdot::host {

constexpr int demoSeconds = 30;
constexpr int64_t demoLengthSamples = int64_t(demoSeconds) * sampleRate;

// The whole song as interleaved 44.1 kHz stereo samples. Sections at 120
// beats a minute, two seconds a bar: an intro of pads and hats, a groove
// with kick, snare, hats, a bass line and chords, a build-up of snare
// rolls, a break of pads and a rising noise, a second groove and an
// ending chord. Always the same samples: the noise comes from a fixed
// seed.
std::vector<int16_t> synthesiseDemoSong();

// The song as an audio source. The synthesis runs on a thread of its own
// from construction on (it takes about half a second), so that the host's
// settings pre-roll runs meanwhile; the first read waits for it.
class DemoSong final : public AudioSource {
public:
    DemoSong();
    const std::string& name() const override { return name_; }
    const TrackTags& tags() const override { return tags_; }
    int64_t lengthSamples() const override { return demoLengthSamples; }
    bool read(std::vector<int16_t>& samples, int64_t wanted) override;
    int64_t position() const override { return int64_t(cursor_ / channels); }
    SeekResult seek(int64_t sample, const std::atomic<bool>* interrupted) override;

private:
    void wait();

    std::string name_ = "demo";
    TrackTags tags_{"Glimmerdot", "Demo"};
    std::future<std::vector<int16_t>> synthesis_;
    std::vector<int16_t> song_;
    bool ready_ = false;
    size_t cursor_ = 0;  // in values, two per sample frame
};

}  // namespace glimmerdot::host
