// A 16-bit PCM WAV file read whole, for the test host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glimmerdot::winamp {

struct WavSound {
    int32_t rate = 0;
    int32_t channels = 0;           // of the file: 1 or 2
    std::vector<int16_t> stereo;    // interleaved, a mono file's channel twice
    int64_t frames() const { return int64_t(stereo.size() / 2); }
};

// False with `error` set when the file cannot be read or is not 16-bit
// PCM with one or two channels.
bool readWav(const std::string& path, WavSound& sound, std::string& error);

}  // namespace glimmerdot::winamp
