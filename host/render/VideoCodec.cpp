// The codec tables of render and the choices made from them.
//
// Picture limits are those of each codec's highest level: H.264 level 6.2
// (139264 macroblocks a picture, each side at most sqrt(8 x 139264)
// macroblocks), HEVC level 6.2 (35651584 luma samples, each side at most
// sqrt(8 x 35651584)), VP9 level 6.2 (35651584 samples, sides up to
// 16384) and AV1 level 6.3 (35651584 samples, 16384 wide, 8704 high).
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
    {VideoCodec::H264, "h264", "H.264", "libx264", 51, 20, {16880, 16880, 139264, 16}},
    {VideoCodec::Hevc, "hevc", "HEVC", "libx265", 51, 19, {16888, 16888, 35651584, 1}},
    {VideoCodec::Vp9, "vp9", "VP9", "libvpx-vp9", 63, 26, {16384, 16384, 35651584, 1}},
    {VideoCodec::Av1, "av1", "AV1", "libsvtav1", 63, 24, {16384, 8704, 35651584, 1}},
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
        const char* audio = kind == OutputKind::Mkv ? "FLAC" : kind == OutputKind::Webm ? "Opus" : "AAC";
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

const char* audioEncoderName(OutputKind kind) {
    switch (kind) {
    case OutputKind::Mkv: return "flac";
    case OutputKind::Webm: return "libopus";
    default: return "aac";
    }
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
    return width <= limit.maxWidth && height <= limit.maxHeight && blocksOf(limit, width, height) <= limit.maxBlocks;
}

void checkPictureLimit(VideoCodec codec, int32_t width, int32_t height) {
    const CodecInfo& info = codecInfo(codec);
    const PictureLimit& limit = info.limit;
    if (fitsPictureLimit(limit, width, height)) {
        return;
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

}  // namespace glimmerdot::host
