/*
 * Turns what OBS and the followed source report into a channel mask, track details, message text
 * and a picture hash. The functions share no state and need no order of calls: each result depends
 * on the arguments alone. Missing input yields a fallback rather than an error, such as mask 0,
 * the next best title or a dropped placeholder.
 */
#include "host/obs/SourceText.h"

#include <algorithm>

namespace glimmerdot::obs {

// Seven channels take the default too. Six give bits 0 to 5, 0x3F; eight add bits 9 and 10, 0x63F.
uint64_t channelMaskFor(int32_t channels) {
    constexpr uint64_t fl = 1ULL << 0, fr = 1ULL << 1, fc = 1ULL << 2, lfe = 1ULL << 3;
    constexpr uint64_t bl = 1ULL << 4, br = 1ULL << 5, bc = 1ULL << 8, sl = 1ULL << 9, sr = 1ULL << 10;
    switch (channels) {
    case 1: return fc;
    case 2: return fl | fr;
    case 3: return fl | fr | lfe;
    case 4: return fl | fr | fc | bc;
    case 5: return fl | fr | fc | lfe | bc;
    case 6: return fl | fr | fc | lfe | bl | br;
    case 8: return fl | fr | fc | lfe | bl | br | sl | sr;
    default: return 0;
    }
}

namespace {

// An empty string counts as blank, because all_of is true for an empty range.
bool blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

host::TrackDetails trackDetailsFor(const FollowedTrack& track) {
    host::TrackDetails details;
    if (!blank(track.title)) {
        details.displayString = host::displayStringFor("", track.title, "");
    } else if (!blank(track.mediaPath)) {
        details.displayString = host::displayStringFor("", "", track.mediaPath);
    } else {
        details.displayString = host::displayStringFor("", track.sourceName, "");
    }
    if (track.durationMs > 0) {
        // Clamped before narrowing, so a duration beyond INT32_MAX milliseconds cannot wrap to a
        // negative length.
        details.lengthMs = int32_t(std::min<int64_t>(track.durationMs, INT32_MAX));
    }
    return details;
}

// Placeholders have one digit, so "%12" is value 1 followed by "2". One without a value vanishes,
// and a lone "%" stays. Inserted values are not scanned again, so a "%1" inside a name survives.
std::string fillIn(const std::string& text, const std::vector<std::string>& values) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const size_t k = size_t(text[i + 1] - '1');
            if (k < values.size()) {
                out += values[k];
            }
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

uint64_t pictureHash(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
    uint64_t hash = 14695981039346656037ULL;
    for (int32_t y = 0; y < height; ++y) {
        // The pitch counts pixels, not bytes; padding beyond the width stays out of the hash.
        const uint32_t* row = pixels + size_t(y) * size_t(pitch);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            for (const uint32_t byte : {p & 0xffu, (p >> 8) & 0xffu, (p >> 16) & 0xffu}) {
                hash = (hash ^ byte) * 1099511628211ULL;
            }
        }
    }
    return hash;
}

}  // namespace glimmerdot::obs
