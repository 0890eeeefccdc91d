// The track the page plays, held whole in the module's memory: the
// browser decodes a file and the module converts it to 44.1 kHz stereo as
// render does (WebConvert.h), or synthesises the demo song; each picture takes its audio frame from the sample
// heard at that moment, on render's frame grid.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/media/AudioSource.h"
#include "host/media/SampleStream.h"
#include "host/media/Spectrum.h"
#include "host/media/TrackQuery.h"
#include "host/web/WebConvert.h"
#include "host/web/WebWindow.h"
#include "core/Module.h"

namespace glimmerdot::web {

// The frame grid of the page: frames at this rate, as `glimmerdot render
// --fps 60` cuts them.
constexpr int32_t gridFps = 60;

// Interleaved samples already in memory, as an AudioSource.
class MemorySource final : public host::AudioSource {
public:
    MemorySource(std::string name, host::TrackTags tags, std::vector<int16_t> samples);
    const std::string& name() const override { return name_; }
    const host::TrackTags& tags() const override { return tags_; }
    int64_t lengthSamples() const override { return int64_t(samples_.size() / host::channels); }
    bool read(std::vector<int16_t>& samples, int64_t wanted) override;
    const std::vector<int16_t>& samples() const { return samples_; }
    // Reading starts again at the first sample.
    void rewind() { cursor_ = 0; }

private:
    std::string name_;
    host::TrackTags tags_;
    std::vector<int16_t> samples_;
    size_t cursor_ = 0;
};

struct WebTrack {
    std::unique_ptr<MemorySource> source;
    std::unique_ptr<host::SampleStream> stream;  // never released: the page seeks
    std::unique_ptr<host::TrackQuery> query;
    // A streamed track: its samples come a piece at a time (putWindow) and
    // `source` is empty and the length is lengthFrames.
    std::unique_ptr<TrackWindow> window;
    int64_t lengthFrames = 0;
    // A streamed track's conversion from the decoder's pieces (in the
    // file's channels and rate) to the window's samples.
    PieceConverter converter;
};

// A track from its samples and the display string the page made of its
// tags (already romanised); lengthMs follows from the samples.
std::unique_ptr<WebTrack> makeTrack(std::vector<int16_t> samples, const std::string& display);

// A streamed track of `lengthFrames` sample frames: no samples yet.
std::unique_ptr<WebTrack> makeStreamedTrack(int64_t lengthFrames, const std::string& display);

// The track's length in sample frames.
int64_t trackLength(const WebTrack& track);

// A float sample of the browser's decoder as a 16-bit one: scaled by
// 32768 (positive values by `positiveScale`), rounded to nearest, clipped.
// Some decoders turn 16-bit samples into floats as v / 32768, others
// (Chromium's) positive ones as v / 32767; with the matching scale a PCM
// file's samples come back exactly.
constexpr double symmetricScale = 32768.0;
int16_t sampleFromFloat(float value, double positiveScale = symmetricScale);

// The grid frame heard at `seconds` into the track (never negative).
int64_t gridFrame(double seconds);

// The frame's waveform and spectrum, from grid frame n; the time stamp is
// the host's.
void fillTrackFrame(WebTrack& track, int64_t n, host::SpectrumAnalyser& analyser, AudioFrame& frame);

// The waveform and spectrum of the spectrum window from track frame
// `sample` of a streamed track; the time stamp is left alone.
void fillWindowFrame(const TrackWindow& window, int64_t sample, host::SpectrumAnalyser& analyser,
                     AudioFrame& frame);

}  // namespace glimmerdot::web
