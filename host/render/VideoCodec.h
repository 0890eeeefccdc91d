// The video codecs of a render and what goes with each: the FFmpeg
// encoder, the containers that hold it, its quality scale, the speed
// setting behind each --preset name, and the largest picture it takes.
// Every codec decision of render is made from the tables in
// VideoCodec.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/render/OutputTarget.h"

namespace glimmerdot::host {

enum class VideoCodec { H264, Hevc, Vp9, Av1 };

// The largest picture a codec's highest level allows: the area is
// counted in blocks of block x block pixels, each begun block counting;
// and the smallest its encoder takes.
struct PictureLimit {
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    int64_t maxBlocks = 0;
    int32_t block = 1;
    int32_t minWidth = 1;
    int32_t minHeight = 1;
};

struct CodecInfo {
    VideoCodec codec;
    const char* option;   // the --codec value
    const char* label;    // for messages and help
    const char* encoder;  // FFmpeg's encoder name
    int crfMax;           // --crf runs from 0 to this
    int defaultCrf;
    PictureLimit limit;
    // The render's memory at a size, roughly: this many bytes and this
    // many for each pixel of the picture (renderMemoryEstimate).
    int64_t memoryBase;
    int memoryPerPixel;
};

const CodecInfo& codecInfo(VideoCodec codec);
// The four, in the order help lists them.
const std::vector<VideoCodec>& videoCodecs();

// "h264", "hevc", "vp9", "av1" (also "h265", "avc"); nullopt otherwise.
std::optional<VideoCodec> parseVideoCodec(const std::string& text);

// Each --preset name and the speed setting it gives each encoder: x264
// and x265 take the name as it is, libvpx-vp9 runs in its realtime mode
// at the cpu-used given here, SVT-AV1 at the preset number given here.
struct PresetRow {
    const char* name;
    int vp9CpuUsed;
    int svtPreset;
};

// Fastest first; "veryfast" is the default.
const std::vector<PresetRow>& presetTable();
const PresetRow* findPreset(const std::string& name);
constexpr const char* defaultPreset = "veryfast";
// The table as --help shows it, and the --crf defaults.
std::string presetHelp();
std::string crfHelp();
std::string codecHelp();

// Whether FFmpeg has an encoder of this name; a test replaces it.
using EncoderLookup = bool (*)(const char* name);
bool ffmpegHasEncoder(const char* name);

// The container's codec when none is asked for.
VideoCodec defaultVideoCodec(OutputKind kind);
bool containerTakes(OutputKind kind, VideoCodec codec);

// The codec of a render: the one asked for, or the container's. Throws
// HostError, naming what would work, when the container cannot hold it
// or this FFmpeg has no encoder for it (or for the container's audio).
// Not for PNG sequences and Y4M streams, which take no --codec.
VideoCodec chooseVideoCodec(OutputKind kind, std::optional<VideoCodec> asked,
                            EncoderLookup lookup = ffmpegHasEncoder);

// The audio codec of a container with sound, and the channels its
// encoder takes: from 1 to maxChannels, but refusedChannels (0: none).
struct AudioCodecInfo {
    OutputKind kind;
    const char* encoder;  // FFmpeg's encoder name
    const char* label;    // for messages and help
    int maxChannels;
    int refusedChannels;
};
const AudioCodecInfo& audioCodecInfo(OutputKind kind);
const char* audioEncoderName(OutputKind kind);
// How many channels the output's sound has for a source of `channels`:
// as many where the codec takes them, else the most it takes below.
int outputChannels(OutputKind kind, int channels);

// Refuses a size past the codec's limit with the largest size of the
// same shape that fits, and one below its encoder's smallest. Throws
// HostError.
void checkPictureLimit(VideoCodec codec, int32_t width, int32_t height);
bool fitsPictureLimit(const PictureLimit& limit, int32_t width, int32_t height);

// About how much memory a render takes at a size, most of it the video
// encoder's (its reference pictures and look-ahead, which grow with the
// picture): `videoCodec` false for PNG and Y4M, which have no encoder to
// speak of.
int64_t renderMemoryEstimate(VideoCodec codec, bool videoCodec, int32_t width, int32_t height);
// The memory the system has available for a new program (MemAvailable),
// in bytes; -1 when it does not say.
int64_t availableMemory();
// The warning when the estimate for the size exceeds `available` (-1:
// never), such as "H.264 at this size takes about 9.4 GB of memory, and
// 6.0 GB are available"; empty otherwise.
std::string memoryWarning(VideoCodec codec, bool videoCodec, int32_t width, int32_t height, int64_t available);

}  // namespace glimmerdot::host
