// The codec tables of render and the choices made from them.
//
// Picture limits are those of each codec's highest level: H.264 level 6.2
// (139264 macroblocks a picture, each side at most sqrt(8 x 139264)
// macroblocks), HEVC level 6.2 (35651584 luma samples, each side at most
// sqrt(8 x 35651584)), VP9 level 6.2 (35651584 samples, sides up to
// 16384) and AV1 level 6.3 (35651584 samples, 16384 wide, 8704 high).
// SVT-AV1 takes pictures from 64x64 on; the other encoders take the
// smallest size render makes.
//
// The memory figures are the peak of a render of the demo song (the
// largest resident set) at 640x360, 1920x1080 and 3840x2160 at the
// default preset with 15 encoder threads, as a line through the two
// larger: H.264 697 MB at 1080p and 2.30 GB at 2160p (8.9 GB at 7680x4320
// by the line), HEVC 555 MB and 1.81 GB, VP9 519 MB and 1.52 GB, AV1
// 1.88 GB and 4.04 GB.
#include "host/render/VideoCodec.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "host/media/AudioSource.h"

namespace glimmerdot::host {

namespace {

// The --crf defaults give pictures that look alike at 1280x720: over the
// 30 s demo song at the default preset their SSIM lies within 0.003 (H.264
// 0.976, HEVC 0.976, VP9 0.974, AV1 0.973; tests/host/render/
// measure-codecs.sh measures them with the sizes).
const std::vector<CodecInfo> codecTable = {
    {VideoCodec::H264, "h264", "H.264", "libx264", 51, 20, {16880, 16880, 139264, 16}, 160 << 20, 270},
    {VideoCodec::Hevc, "hevc", "HEVC", "libx265", 51, 19, {16888, 16888, 35651584, 1}, 140 << 20, 210},
    {VideoCodec::Vp9, "vp9", "VP9", "libvpx-vp9", 63, 26, {16384, 16384, 35651584, 1}, 190 << 20, 165},
    {VideoCodec::Av1, "av1", "AV1", "libsvtav1", 63, 24, {16384, 8704, 35651584, 1, 64, 64}, int64_t(1200) << 20, 360},
};

// FFmpeg's AAC encoder takes 1 to 8 channels but 7; FLAC and libopus (in
// its channel mappings with speaker positions) 1 to 8.
const std::vector<AudioCodecInfo> audioCodecTable = {
    {OutputKind::Mp4, "aac", "AAC", 8, 7},
    {OutputKind::Mov, "aac", "AAC", 8, 7},
    {OutputKind::Mkv, "flac", "FLAC", 8, 0},
    {OutputKind::Webm, "libopus", "Opus", 8, 0},
};

// libvpx-vp9's realtime cpu-used runs from 5 (slowest of the realtime
// speeds worth having) to 8; SVT-AV1's presets from 13 (fastest) down.
const std::vector<PresetRow> presets = {
    {"ultrafast", 8, 12}, {"superfast", 8, 11}, {"veryfast", 8, 10}, {"faster", 7, 9},  {"fast", 7, 8},
    {"medium", 6, 7},     {"slow", 6, 6},       {"slower", 5, 5},    {"veryslow", 5, 4},
};

std::string joined(const std::vector<std::string>& words, const char* last) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            text += i + 1 == words.size() ? last : ", ";
        }
        text += words[i];
    }
    return text;
}

const std::vector<OutputKind> containers = {OutputKind::Mp4, OutputKind::Mov, OutputKind::Mkv, OutputKind::Webm};

int64_t blocksOf(const PictureLimit& limit, int32_t width, int32_t height) {
    const int64_t b = limit.block;
    return ((width + b - 1) / b) * ((height + b - 1) / b);
}

}  // namespace

const CodecInfo& codecInfo(VideoCodec codec) {
    for (const CodecInfo& info : codecTable) {
        if (info.codec == codec) {
            return info;
        }
    }
    return codecTable.front();
}

const std::vector<VideoCodec>& videoCodecs() {
    static const std::vector<VideoCodec> all = {VideoCodec::H264, VideoCodec::Hevc, VideoCodec::Vp9, VideoCodec::Av1};
    return all;
}

std::optional<VideoCodec> parseVideoCodec(const std::string& text) {
    std::string lower;
    for (char c : text) {
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower == "avc" || lower == "h.264") {
        return VideoCodec::H264;
    }
    if (lower == "h265" || lower == "h.265") {
        return VideoCodec::Hevc;
    }
    for (const CodecInfo& info : codecTable) {
        if (lower == info.option) {
            return info.codec;
        }
    }
    return std::nullopt;
}

const std::vector<PresetRow>& presetTable() { return presets; }

const PresetRow* findPreset(const std::string& name) {
    for (const PresetRow& row : presets) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

std::string presetHelp() {
    std::string text = "Presets, fastest first, and what each gives the encoders\n"
                       "(x264 and x265 take the name itself):\n"
                       "  preset      VP9 cpu-used (realtime)  AV1 (SVT-AV1) preset\n";
    for (const PresetRow& row : presets) {
        char line[96];
        std::snprintf(line, sizeof line, "  %-10s  %-23d  %d%s\n", row.name, row.vp9CpuUsed, row.svtPreset,
                      std::string(row.name) == defaultPreset ? "   (default)" : "");
        text += line;
    }
    return text;
}

std::string crfHelp() {
    std::vector<std::string> parts;
    for (const CodecInfo& info : codecTable) {
        parts.push_back(std::to_string(info.defaultCrf) + " for " + info.label + " (0.." +
                        std::to_string(info.crfMax) + ")");
    }
    return "Video quality: lower is better and larger; default " + joined(parts, ", ");
}

std::string codecHelp() {
    std::string text = "Codecs by container (the first is the default; audio is encoded as shown):\n";
    for (OutputKind kind : containers) {
        std::vector<std::string> names;
        names.push_back(codecInfo(defaultVideoCodec(kind)).option);
        for (VideoCodec codec : videoCodecs()) {
            if (codec != defaultVideoCodec(kind) && containerTakes(kind, codec)) {
                names.push_back(codecInfo(codec).option);
            }
        }
        const char* audio = audioCodecInfo(kind).label;
        char line[128];
        std::snprintf(line, sizeof line, "  %-5s %-22s with %s\n", describe(kind), joined(names, ", ").c_str(),
                      audio);
        text += line;
    }
    return text;
}

bool ffmpegHasEncoder(const char* name) { return avcodec_find_encoder_by_name(name) != nullptr; }

VideoCodec defaultVideoCodec(OutputKind kind) { return kind == OutputKind::Webm ? VideoCodec::Vp9 : VideoCodec::H264; }

bool containerTakes(OutputKind kind, VideoCodec codec) {
    switch (kind) {
    case OutputKind::Mp4: return codec != VideoCodec::Vp9;
    // FFmpeg writes AV1 only into MP4 of the QuickTime family.
    case OutputKind::Mov: return codec == VideoCodec::H264 || codec == VideoCodec::Hevc;
    case OutputKind::Mkv: return true;
    case OutputKind::Webm: return codec == VideoCodec::Vp9 || codec == VideoCodec::Av1;
    default: return false;
    }
}

const AudioCodecInfo& audioCodecInfo(OutputKind kind) {
    for (const AudioCodecInfo& info : audioCodecTable) {
        if (info.kind == kind) {
            return info;
        }
    }
    return audioCodecTable.front();
}

const char* audioEncoderName(OutputKind kind) { return audioCodecInfo(kind).encoder; }

int outputChannels(OutputKind kind, int channels) {
    const AudioCodecInfo& info = audioCodecInfo(kind);
    int count = std::clamp(channels, 1, info.maxChannels);
    if (count == info.refusedChannels) {
        --count;
    }
    return count;
}

VideoCodec chooseVideoCodec(OutputKind kind, std::optional<VideoCodec> asked, EncoderLookup lookup) {
    const VideoCodec codec = asked.value_or(defaultVideoCodec(kind));
    const CodecInfo& info = codecInfo(codec);
    const std::string subject = asked ? std::string("--codec ") + info.option : std::string(describe(kind));
    // What this build can put into this container.
    std::vector<std::string> working;
    for (VideoCodec other : videoCodecs()) {
        if (containerTakes(kind, other) && lookup(codecInfo(other).encoder)) {
            working.push_back(codecInfo(other).option);
        }
    }
    const std::string alternatives =
        working.empty() ? std::string("no --codec works here") : "--codec " + joined(working, " or ") + " works";
    if (!containerTakes(kind, codec)) {
        std::vector<std::string> holders;
        for (OutputKind other : containers) {
            if (containerTakes(other, codec)) {
                holders.push_back(describe(other));
            }
        }
        throw HostError(subject, std::string(describe(kind)) + " cannot hold " + info.label + " video; " +
                                     alternatives + " for " + describe(kind) + ", and " + info.label +
                                     " goes into " + joined(holders, " or "));
    }
    if (!lookup(info.encoder)) {
        throw HostError(subject, std::string("this FFmpeg has no ") + info.encoder + " encoder for " + info.label +
                                     "; " + alternatives + " for " + describe(kind));
    }
    if (hasAudio(kind) && !lookup(audioEncoderName(kind))) {
        throw HostError(describe(kind), std::string("this FFmpeg has no ") + audioEncoderName(kind) +
                                                 " encoder for the container's audio");
    }
    return codec;
}

bool fitsPictureLimit(const PictureLimit& limit, int32_t width, int32_t height) {
    return width <= limit.maxWidth && height <= limit.maxHeight && blocksOf(limit, width, height) <= limit.maxBlocks &&
           width >= limit.minWidth && height >= limit.minHeight;
}

void checkPictureLimit(VideoCodec codec, int32_t width, int32_t height) {
    const CodecInfo& info = codecInfo(codec);
    const PictureLimit& limit = info.limit;
    if (fitsPictureLimit(limit, width, height)) {
        return;
    }
    if (width < limit.minWidth || height < limit.minHeight) {
        throw HostError("--size " + std::to_string(width) + "x" + std::to_string(height),
                        std::string("too small for ") + info.label + " (its encoder, " + info.encoder +
                            ", takes at least " + std::to_string(limit.minWidth) + "x" +
                            std::to_string(limit.minHeight) + ")");
    }
    // The same shape scaled down, even sides, until it fits.
    const double scale = std::min({double(limit.maxWidth) / width, double(limit.maxHeight) / height,
                                   std::sqrt(double(limit.maxBlocks) * limit.block * limit.block /
                                             (double(width) * height))});
    int32_t w = std::max(2, int32_t(width * scale) / 2 * 2), h = 2;
    for (; w > 2; w -= 2) {
        h = std::max(2, int32_t(std::lround(double(w) * height / width)) / 2 * 2);
        if (fitsPictureLimit(limit, w, h)) {
            break;
        }
    }
    std::string area = limit.block > 1 ? std::to_string(limit.maxBlocks) + " blocks of " +
                                             std::to_string(limit.block) + "x" + std::to_string(limit.block)
                                       : std::to_string(limit.maxBlocks) + " pixels";
    throw HostError("--size " + std::to_string(width) + "x" + std::to_string(height),
                    std::string("too large for ") + info.label + " (at most " + area + ", " +
                        std::to_string(limit.maxWidth) + " wide and " + std::to_string(limit.maxHeight) +
                        " high); the largest of this shape is " + std::to_string(w) + "x" + std::to_string(h));
}

int64_t renderMemoryEstimate(VideoCodec codec, bool videoCodec, int32_t width, int32_t height) {
    const int64_t pixels = int64_t(width) * height;
    // Without an encoder: the frame buffers and pictures of the pipeline.
    constexpr int64_t pipeline = int64_t(60) << 20;
    if (!videoCodec) {
        return pipeline + pixels * 4 * 20;
    }
    const CodecInfo& info = codecInfo(codec);
    return info.memoryBase + pixels * info.memoryPerPixel;
}

int64_t availableMemory() {
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (file == nullptr) {
        return -1;
    }
    char line[128];
    int64_t available = -1;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        long long kilobytes = 0;
        if (std::sscanf(line, "MemAvailable: %lld kB", &kilobytes) == 1) {
            available = int64_t(kilobytes) * 1024;
            break;
        }
    }
    std::fclose(file);
    return available;
}

std::string memoryWarning(VideoCodec codec, bool videoCodec, int32_t width, int32_t height, int64_t available) {
    const int64_t estimate = renderMemoryEstimate(codec, videoCodec, width, height);
    if (available < 0 || estimate <= available) {
        return {};
    }
    char text[192];
    std::snprintf(text, sizeof text,
                  "%s at this size takes about %.1f GB of memory, and this machine has %.1f GB available; the render "
                  "may be slow or ended for lack of memory",
                  videoCodec ? codecInfo(codec).label : "the render", double(estimate) / 1e9, double(available) / 1e9);
    return text;
}

}  // namespace glimmerdot::host
