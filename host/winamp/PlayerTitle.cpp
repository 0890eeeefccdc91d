// The player's window title turned into the plug-in's two text lines.
#include "host/winamp/PlayerTitle.h"

#include "host/media/TrackQuery.h"

#include <cctype>
#include <cstdint>
#include <string_view>

namespace glimmerdot::winamp {

namespace {

// U+00C0 .. U+00FF without their accents ('?' where there is no letter).
constexpr char latin1Letters[] =
    "AAAAAAACEEEEIIII"
    "DNOOOOO?OUUUUYTs"
    "aaaaaaaceeeeiiii"
    "dnooooo?ouuuuyty";

constexpr std::string_view playerSuffix = " - Winamp";

bool startsWith(const std::string& text, std::string_view start) { return text.compare(0, start.size(), start) == 0; }

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string asciiText(const std::vector<uint16_t>& utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const uint16_t c = utf16[i];
        if (c == 0) {
            break;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            ++i;  // one character beyond the first plane, in two units
            out += '?';
        } else if (c == '\t') {
            out += ' ';
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else if (c >= 0xC0 && c <= 0xFF) {
            out += latin1Letters[c - 0xC0];
        } else if (c == 0xA0) {
            out += ' ';
        } else if (c >= 0x20) {
            out += '?';
        }
        // Other control characters are left out.
    }
    return out;
}

std::optional<std::string> trackFromWindowText(const std::string& text) {
    std::string rest = trimmed(text);
    // " [Paused]", " [Stopped]": the player's state after its name.
    if (!rest.empty() && rest.back() == ']') {
        const size_t open = rest.rfind(" [");
        if (open != std::string::npos) {
            rest = trimmed(rest.substr(0, open));
        }
    }
    if (rest.size() < playerSuffix.size() || rest.compare(rest.size() - playerSuffix.size(), playerSuffix.size(),
                                                          playerSuffix) != 0) {
        return std::nullopt;
    }
    rest.erase(rest.size() - playerSuffix.size());
    // The playlist number: digits, a full stop and a blank.
    size_t digits = 0;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) {
        ++digits;
    }
    if (digits > 0 && startsWith(rest.substr(digits), ". ")) {
        rest.erase(0, digits + 2);
    }
    rest = trimmed(rest);
    if (rest.empty()) {
        return std::nullopt;
    }
    // A blank in front, so that a title with no artist ("- Title") splits too.
    const std::string padded = " " + rest;
    const size_t dash = padded.find(" - ");
    if (dash == std::string::npos) {
        return host::shortenedLine(rest);
    }
    const std::string artist = trimmed(padded.substr(0, dash));
    const std::string title = trimmed(padded.substr(dash + 3));
    if (artist.empty() || title.empty()) {
        return host::shortenedLine(artist.empty() ? title : artist);
    }
    return host::shortenedLine(artist) + " / " + host::shortenedLine(title);
}

}  // namespace glimmerdot::winamp
