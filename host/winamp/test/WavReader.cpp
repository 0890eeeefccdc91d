// RIFF chunks: "fmt " for the format, "data" for the samples; others are
// passed over.
#include "host/winamp/test/WavReader.h"

#include <cstdio>
#include <cstring>

namespace glimmerdot::winamp {

namespace {

// Little-endian, whatever the host's order: the bytes 44 AC 00 00 give 44100. Each byte is widened
// before its shift, so a top byte of 0x80 or more never reaches the sign bit of an int.
uint32_t word(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t half(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

bool readWav(const std::string& path, WavSound& sound, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = path + ": cannot open";
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    std::fclose(file);
    // The length test comes first, so neither comparison reads past a short file. The RIFF size in
    // bytes 4 to 7 is not consulted.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = path + ": not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint8_t* chunk = bytes.data() + at;
        // Held in 64 bits so that adding it to body cannot wrap where size_t has 32.
        const uint64_t size = word(chunk + 4);
        const size_t body = at + 8;
        if (body + size > bytes.size()) {
            error = path + ": a chunk runs past the end of the file";
            return false;
        }
        // The 16 bytes cover every field read below, up to chunk + 23. A shorter "fmt " chunk is
        // passed over like an unknown one.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            const uint16_t format = half(chunk + 8);
            sound.channels = half(chunk + 10);
            // A rate above 0x7FFFFFFF turns negative here and is refused below.
            sound.rate = int32_t(word(chunk + 12));
            const uint16_t bits = half(chunk + 22);
            // 0xFFFE: the extensible header, whose samples ffmpeg also
            // writes as plain PCM.
            if ((format != 1 && format != 0xFFFE) || bits != 16 || sound.channels < 1 || sound.channels > 2 ||
                sound.rate <= 0) {
                error = path + ": not 16-bit PCM with one or two channels";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                error = path + ": samples before the format";
                return false;
            }
            const size_t count = size_t(size) / 2;
            sound.stereo.clear();
            // Steps by whole frames: a stereo chunk of 5 samples gives 2 frames, and the fifth is
            // dropped.
            for (size_t i = 0; i + size_t(sound.channels) <= count; i += size_t(sound.channels)) {
                const auto left = int16_t(half(bytes.data() + body + 2 * i));
                const auto right = sound.channels == 2 ? int16_t(half(bytes.data() + body + 2 * i + 2)) : left;
                sound.stereo.push_back(left);
                sound.stereo.push_back(right);
            }
            return true;
        }
        // Chunks start on even offsets, so an odd size has a pad byte after it: a body at 20 with
        // size 5 puts the next chunk at 26.
        at = body + size_t(size) + (size & 1);
    }
    error = path + ": no samples";
    return false;
}

}  // namespace glimmerdot::winamp
