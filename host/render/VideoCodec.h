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
// counted in blocks of block x block pixels, each begun block counting.
struct PictureLimit {
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    int64_t maxBlocks = 0;
    int32_t block = 1;
};

struct CodecInfo {
    VideoCodec codec;
    const char* option;   // the --codec value
    const char* label;    // for messages and help
    const char* encoder;  // FFmpeg's encoder name
    int crfMax;           // --crf runs from 0 to this
    int defaultCrf;
    PictureLimit limit;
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

// The audio encoder of a container with sound.
const char* audioEncoderName(OutputKind kind);

// Refuses a size past the codec's limit with the largest size of the
// same shape that fits. Throws HostError.
void checkPictureLimit(VideoCodec codec, int32_t width, int32_t height);
bool fitsPictureLimit(const PictureLimit& limit, int32_t width, int32_t height);

}  // namespace glimmerdot::host
