// The browser's decoded audio (planar float, any number of channels, the
// file's own rate) converted to the plug-in's 44.1 kHz stereo 16-bit by
// the file decoder's own conversion (host/media/StereoConverter: the same
// libswresample set up the same way), so that the page's frames are
// render's for any channel layout and rate.
//
// Pieces are numbered in the file's sample frames. A piece that does not
// continue the last one (a seek) starts the conversion afresh as the file
// decoder does after a jump: at the first input sample on or after the
// piece's start that falls on a whole output sample (every rate / gcd(rate,
// 44100) input samples), with a fresh resampler; the output is numbered
// from the matching output sample. Begun far enough before the sample
// wanted (the decoder's second), the output there is that of a conversion
// from the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SwrContext;

namespace glimmerdot::web {

// A positive float of the browser's decoder as FFmpeg scales it: a 16-bit
// sample v that the decoder gave as v / positiveScale (Chromium's v /
// 32767) becomes v / 32768, the float libswresample makes of v; any other
// value stays as it is.
float decoderToFfmpegScale(float value, double positiveScale);

class PieceConverter {
public:
    PieceConverter() = default;
    ~PieceConverter();
    PieceConverter(const PieceConverter&) = delete;
    PieceConverter& operator=(const PieceConverter&) = delete;

    // Audio of `channels` channels (in the usual layout of that many, as
    // FFmpeg's decoders report a WAV or FLAC without a channel mask) at
    // `rate`; false when libswresample refuses it.
    bool configure(int32_t rate, int32_t channels);

    // Converts `frames` samples of each channel (planes[c]) that begin at
    // the file's sample frame `start`, appending interleaved stereo to
    // `out`. Returns the output sample frame of what it appended (of what
    // the next call appends when this one appended nothing).
    int64_t put(int64_t start, const float* const* planes, size_t frames, double positiveScale,
                std::vector<int16_t>& out);
    // What the resampler holds back at the end of the track.
    int64_t drain(std::vector<int16_t>& out);

    int32_t rate() const { return rate_; }
    int32_t channels() const { return channels_; }

private:
    bool restart();

    SwrContext* context_ = nullptr;
    bool mono_ = false;
    int32_t rate_ = 0;
    int32_t channels_ = 0;
    int64_t nextInput_ = -1;  // the input frame that continues the conversion (-1: none yet)
    int64_t nextOutput_ = 0;  // the output frame the next converted sample has
    std::vector<std::vector<float>> scaled_;
    std::vector<const uint8_t*> planes_;
    std::vector<int16_t> scratch_;
};

// A whole decoded track of `frames` samples in each channel converted at
// once (in steps, so that the resampler's buffers stay small) and drained;
// false when libswresample refuses the format.
bool convertWhole(int32_t rate, int32_t channels, const float* const* planes, size_t frames, double positiveScale,
                  std::vector<int16_t>& out);

}  // namespace glimmerdot::web
