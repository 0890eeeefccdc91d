// The page's track and its frame audio.
#include "host/web/WebTrack.h"

#include <algorithm>
#include <cmath>

#include "host/media/FrameAudio.h"
#include "host/media/Transliterate.h"

namespace glimmerdot::web {

// Builds a track from samples in memory or as a streamed one, and fills a picture's audio from
// either. trackOf makes the source, stream and query for both kinds. A window that is not null
// marks a streamed track, and trackLength and fillTrackFrame branch on it. fillTrackFrame takes a
// grid frame number such as gridFrame gives.
MemorySource::MemorySource(std::string name, host::TrackTags tags, std::vector<int16_t> samples)
    : name_(std::move(name)), tags_(std::move(tags)), samples_(std::move(samples)) {}

bool MemorySource::read(std::vector<int16_t>& samples, int64_t wanted) {
    if (cursor_ >= samples_.size()) {
        return false;
    }
    // cursor_ counts single values while wanted counts frames, hence the factor. At least one
    // frame is asked for, so a read before the end moves on even when wanted is 0.
    const size_t n = std::min(samples_.size() - cursor_, size_t(std::max<int64_t>(wanted, 1)) * host::channels);
    samples.insert(samples.end(), samples_.begin() + std::ptrdiff_t(cursor_),
                   samples_.begin() + std::ptrdiff_t(cursor_ + n));
    cursor_ += n;
    return true;
}

namespace {

std::unique_ptr<WebTrack> trackOf(std::vector<int16_t> samples, int64_t frames, const std::string& display) {
    auto track = std::make_unique<WebTrack>();
    track->source = std::make_unique<MemorySource>(display, host::TrackTags{}, std::move(samples));
    // The stream takes a reference to the source, so the source is made first; WebTrack also
    // declares it first, so it outlives the stream.
    track->stream = std::make_unique<host::SampleStream>(*track->source, 0);
    host::TrackDetails details;
    details.displayString = host::transliterateToAscii(display);
    // Multiplying in 64 bits before dividing keeps the milliseconds: 441 frames at 44100 give 10.
    // Very long tracks stop at INT32_MAX.
    details.lengthMs = int32_t(std::min<int64_t>(frames * 1000 / host::sampleRate, INT32_MAX));
    track->query = std::make_unique<host::TrackQuery>(details);
    return track;
}

}  // namespace

std::unique_ptr<WebTrack> makeTrack(std::vector<int16_t> samples, const std::string& display) {
    // Counted before the move below takes the samples away.
    const int64_t frames = int64_t(samples.size() / host::channels);
    return trackOf(std::move(samples), frames, display);
}

std::unique_ptr<WebTrack> makeStreamedTrack(int64_t lengthFrames, const std::string& display) {
    auto track = trackOf({}, std::max<int64_t>(lengthFrames, 0), display);
    track->window = std::make_unique<TrackWindow>();
    track->lengthFrames = std::max<int64_t>(lengthFrames, 0);
    return track;
}

int64_t trackLength(const WebTrack& track) {
    return track.window != nullptr ? track.lengthFrames : track.source->lengthSamples();
}

void fillWindowFrame(const TrackWindow& window, int64_t sample, host::SpectrumAnalyser& analyser,
                     AudioFrame& frame) {
    int16_t samples[host::spectrumWindow * host::channels];
    copyWindow(window, sample, host::spectrumWindow, samples);
    host::fillWindowAudio(frame, samples, analyser);
}

int16_t sampleFromFloat(float value, double positiveScale) {
    // With the symmetric scale 1.0 gives 32768, one too many for 16 bits, so the clamp comes
    // before the cast and makes it 32767.
    const double scaled = std::nearbyint(double(value) * (value > 0.0f ? positiveScale : symmetricScale));
    return int16_t(std::clamp(scaled, -32768.0, 32767.0));
}

int64_t gridFrame(double seconds) {
    // Written as a negation so that NaN also gives frame 0 and never reaches the cast.
    if (!(seconds > 0.0)) {
        return 0;
    }
    return int64_t(std::floor(seconds * gridFps));
}

void fillTrackFrame(WebTrack& track, int64_t n, host::SpectrumAnalyser& analyser, AudioFrame& frame) {
    const int32_t stamp = frame.timeStamp;
    if (track.window != nullptr) {
        fillWindowFrame(*track.window, host::frameStartSample(n, gridFps), analyser, frame);
        return;
    }
    host::fillAudioFrame(frame, n, gridFps, *track.stream, analyser);
    // Puts back the caller's stamp, whatever fillAudioFrame left there.
    frame.timeStamp = stamp;
}

}  // namespace glimmerdot::web
