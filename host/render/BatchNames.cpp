// Output names of a batch.
#include "host/render/BatchNames.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <vector>

#include "host/media/AudioSource.h"
#include "host/render/OutputTarget.h"

namespace glimmerdot::host {

namespace {

constexpr size_t longestPart = 200;  // bytes; names may have 255
constexpr const char* fieldList = "{artist}, {title}, {album}, {track}, {name}, {ext}";

// A trailing slash is enough by itself, so a folder that does not exist yet counts too. Otherwise
// the path must exist; stat follows symbolic links, so a link to a folder counts, and a failed
// stat means no folder. The empty check also guards back().
bool isFolder(const std::string& output) {
    struct stat info {};
    return !output.empty() && (output.back() == '/' || (::stat(output.c_str(), &info) == 0 && S_ISDIR(info.st_mode)));
}

// The value of one field, with its fallback.
std::string fieldValue(const std::string& field, const BatchTags& tags) {
    // A tag of nothing but blanks is no tag.
    auto orElse = [](const std::string& value, const std::string& fallback) {
        // An empty value gives npos as well. A value that is kept is returned untrimmed.
        return value.find_first_not_of(" \t") == std::string::npos ? fallback : value;
    };
    if (field == "artist") return orElse(tags.artist, "Unknown Artist");
    if (field == "title") return orElse(tags.title, tags.name);
    if (field == "album") return orElse(tags.album, "Unknown Album");
    if (field == "name") return tags.name;
    if (field == "ext") return tags.extension;
    if (field == "track") {
        // "3/12" is track 3; two digits sort in order.
        std::string number = tags.track.substr(0, tags.track.find('/'));
        // A missing tag and one like "/12" both end up here.
        if (number.empty()) return "00";
        // "3/12" gives "03", while "12" and "123" stay as they are.
        return number.size() < 2 ? "0" + number : number;
    }
    // Field names match exactly, so {Artist} and {} are unknown. checkBatchOutput relies on this
    // throw to reject a pattern.
    throw HostError("-o", "unknown field {" + field + "}; the fields are " + fieldList);
}

// Calls fill(field) for every {field} of the pattern and returns the
// pattern with each replaced by what it returned.
template <class Fill>
std::string fillPattern(const std::string& pattern, Fill fill) {
    std::string result;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A brace that is never closed is copied as plain text.
        const size_t close = pattern[i] == '{' ? pattern.find('}', i) : std::string::npos;
        if (close == std::string::npos) {
            result += pattern[i];
            continue;
        }
        result += fill(pattern.substr(i + 1, close - i - 1));
        // Continues after the closing brace; the filled text is not scanned again, so braces
        // inside a value stay literal.
        i = close;
    }
    return result;
}

// One part of the path (no slash in it) with its fields filled, each made
// safe; while it is longer than `limit` bytes, the longest field loses its
// last character.
std::string fittedName(const std::string& component, const BatchTags& tags, size_t limit) {
    struct Piece {
        std::string text;
        bool field;
    };
    std::vector<Piece> pieces;
    size_t total = 0;
    for (size_t i = 0; i < component.size();) {
        const size_t close = component[i] == '{' ? component.find('}', i) : std::string::npos;
        if (close == std::string::npos) {
            // The search starts at i + 1 so that an unclosed brace at i is taken as text; starting
            // at i would find it again and never advance.
            const size_t next = std::min(component.find('{', i + 1), component.size());
            pieces.push_back({component.substr(i, next - i), false});
            i = next;
        } else {
            // Each value is made safe before it is measured and joined: "AC/DC" becomes "AC_DC"
            // and adds no folder level.
            pieces.push_back({safeFileNamePart(fieldValue(component.substr(i + 1, close - i - 1), tags)), true});
            i = close + 1;
        }
        total += pieces.back().text.size();
    }
    // The longest field is chosen anew after each cut. With a limit of 20, "{artist} -
    // {title}.mp4" with 12 and 6 bytes totals 25, so the artist shrinks to 7 and the title is
    // untouched.
    while (total > limit) {
        Piece* longest = nullptr;
        for (Piece& piece : pieces) {
            // A field of one byte is no longer a candidate, so none vanishes and the loop ends.
            // Among equals the first is cut.
            if (piece.field && piece.text.size() > 1 && (longest == nullptr || piece.text.size() > longest->text.size())) {
                longest = &piece;
            }
        }
        if (longest == nullptr) {
            break;  // the pattern's own text is too long: the render says so
        }
        size_t cut = longest->text.size() - 1;
        while (cut > 1 && (static_cast<unsigned char>(longest->text[cut]) & 0xc0) == 0x80) {
            --cut;
        }
        total -= longest->text.size() - cut;
        longest->text.resize(cut);
    }
    std::string name;
    for (const Piece& piece : pieces) {
        name += piece.text;
    }
    return name;
}

}  // namespace

bool isBatchOutput(const std::string& output) {
    return isFolder(output) || output.find('{') != std::string::npos;
}

void checkBatchOutput(const std::string& output) {
    if (output == "-") {
        throw HostError("-o -", "standard output takes one render; give a folder (-o DIR/) for several files");
    }
    if (isFolder(output)) {
        return;
    }
    BatchTags sample;
    sample.name = "name";
    // Filled with fallbacks so that the kind is judged on a path without fields: "{artist}.mp4"
    // becomes "Unknown Artist.mp4".
    const std::string path = fillPattern(output, [&](const std::string& field) { return fieldValue(field, sample); });
    const OutputKind kind = outputKindFor(path);
    if (kind == OutputKind::PngSequence || kind == OutputKind::Y4mStream) {
        throw HostError(output, "a batch writes video files: end the pattern in .mp4, .mov, .mkv, .webm or .y4m");
    }
}

std::string batchOutputPath(const std::string& output, const BatchTags& tags, size_t nameLimit) {
    if (isFolder(output)) {
        const std::string folder = output.back() == '/' ? output : output + "/";
        return folder + fittedName("{name}.mp4", tags, nameLimit);
    }
    std::string path;
    size_t begin = 0;
    // The pattern is split before its fields are filled, so the limit applies to each part. In
    // "/v/{title}.mp4" the first part is empty and adds just the root slash.
    while (begin <= output.size()) {
        const size_t slash = std::min(output.find('/', begin), output.size());
        path += fittedName(output.substr(begin, slash - begin), tags, nameLimit);
        if (slash < output.size()) {
            path += '/';
        }
        begin = slash + 1;
    }
    return path;
}

std::string safeFileNamePart(const std::string& value) {
    static constexpr std::array<char, 9> forbidden{'/', '\\', ':', '*', '?', '"', '<', '>', '|'};
    std::string part;
    for (const char c : value) {
        // Where char is signed, UTF-8 bytes from 0x80 up would compare as negative and pass for
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        const bool control = byte < 0x20 || byte == 0x7f;
        const bool bad = control || std::find(forbidden.begin(), forbidden.end(), c) != forbidden.end();
        part += bad ? '_' : c;
    }
    // This also turns ".." into "_.", so a value cannot name the parent folder.
    if (!part.empty() && part.front() == '.') {
        part.front() = '_';
    }
    if (part.size() > longestPart) {
        // The byte at cut is the first one dropped. If a character fills bytes 198 to 200, cut
        // moves back to 198.
        size_t cut = longestPart;
        // Back to the first byte of a UTF-8 character (not 10xxxxxx).
        while (cut > 0 && (static_cast<unsigned char>(part[cut]) & 0xc0) == 0x80) {
            --cut;
        }
        part.resize(cut);
    }
    return part.empty() ? "_" : part;
}

}  // namespace glimmerdot::host
