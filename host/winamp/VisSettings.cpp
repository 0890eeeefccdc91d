// Reading and writing the module's INI file.
#include "host/winamp/VisSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace glimmerdot::winamp {

namespace {

// Converts the module's settings between INI text and a VisSettings struct; both directions work
// on strings held in memory. parseSettings starts from the defaults, cuts the text into lines and
// hands each known row to a small reader, which writes its field only when the value parses.
// formatSettings writes rows under the same names and words, so its output reads back through
// parseSettings. Names, values and the section header are lowered before they are compared, so the
// literals they are compared with, this one included, must be lower case.
constexpr const char* section = "glimmerdot";

std::string lowered(std::string text) {
    // tolower is undefined for negative values other than EOF, so the lambda takes each character
    // as unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text) {
    // The carriage return counts as a blank because parseSettings splits at the line feed, which
    // leaves the CR of a CR LF ending on the line.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A two-valued row: `set` and `clear` are the words for true and false.
void readChoice(const std::string& value, const char* set, const char* clear, bool& field) {
    // Any other word leaves the field as it was: the default, or what an earlier row of the same
    // name set.
    if (value == set) {
        field = true;
    } else if (value == clear) {
        field = false;
    }
}

// A decimal number read by hand ("0.3", "1", ".25"): the C library's
// reading follows the locale, which the player may have set.
void readNumber(const std::string& value, double low, double high, double& field) {
    // digits / 10^decimals, one division, so that "0.57" reads as 0.57.
    double digits = 0.0;
    // "0.57" gives digits 57 and divisor 100; ".25" gives 25 and 100.
    double divisor = 1.0;
    bool point = false;
    bool any = false;
    for (const char c : value) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9' && digits < 1e15) {
            any = true;
            digits = digits * 10.0 + (c - '0');
            if (point) {
                divisor *= 10.0;
            }
        } else {
            // A sign, an exponent, an inner blank, a second point or a digit after digits has
            // reached 1e15 drops the whole value, not just the rest of it.
            return;
        }
    }
    // An empty value or a lone "." gets here without a digit and changes nothing. Numbers out of
    // range are pulled in: "7" becomes 1 for a range of 0 to 1.
    if (any) {
        field = std::clamp(digits / divisor, low, high);
    }
}

void readSize(const std::string& value, int32_t& field) {
    char* end = nullptr;
    // strtol saturates on overflow, and the clamp comes before the narrowing to int32_t, so
    // 99999999999 ends as 8192 and -5 as 64. "640px" stops short of the terminator and is passed
    // over.
    const long v = std::strtol(value.c_str(), &end, 10);
    if (end != value.c_str() && *end == 0) {
        field = int32_t(std::clamp(v, long(minWindowSize), long(maxWindowSize)));
    }
}

}  // namespace

VisSettings parseSettings(const std::string& text) {
    VisSettings s;
    host::PanelSettings& p = s.panel;
    bool inSection = false;
    for (size_t at = 0; at < text.size();) {
        // Without a further line feed, find gives npos and min turns it into the text's size, so
        // the last line needs no line ending.
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string line = trimmed(text.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line.front() == '[') {
            // The test for ']' must come first: for a lone "[" it fails, and size() - 2, which
            // would wrap around, is not computed.
            inSection = line.back() == ']' && lowered(trimmed(line.substr(1, line.size() - 2))) == section;
            continue;
        }
        const size_t equals = line.find('=');
        if (!inSection || equals == std::string::npos) {
            continue;
        }
        const std::string name = lowered(trimmed(line.substr(0, equals)));
        const std::string value = lowered(trimmed(line.substr(equals + 1)));
        if (name == "machinespeed") {
            readChoice(value, "fast", "slow", p.fastMachine);
        } else if (name == "trackinfo") {
            readChoice(value, "on", "off", p.trackInfo);
        } else if (name == "language") {
            readChoice(value, "japanese", "english", p.japanese);
        } else if (name == "movement") {
            readChoice(value, "static", "moving", p.staticText);
        } else if (name == "visualfx") {
            readChoice(value, "on", "off", p.visualFx);
        } else if (name == "zoomspeed") {
            readNumber(value, 0.0, 1.0, p.zoomSpeed);
        } else if (name == "zoom") {
            readChoice(value, "reverse", "forward", p.zoomReverse);
        } else if (name == "width") {
            readSize(value, s.width);
        } else if (name == "height") {
            readSize(value, s.height);
        }
    }
    return s;
}

// The zoom speed is clamped and rounded to hundredths, so 0.333 reads back as 0.33.
std::string formatSettings(const VisSettings& s) {
    const host::PanelSettings& p = s.panel;
    // Hundredths, written by hand for the same reason as readNumber.
    const long hundredths = std::lround(std::clamp(p.zoomSpeed, 0.0, 1.0) * 100.0);
    // Adding 100 and cutting the first digit keeps a leading zero: 0.05 gives 5, then "105", then
    // "05", and the row reads 0.05.
    const std::string tail = std::to_string(100 + hundredths % 100).substr(1);
    const std::string speed = std::to_string(hundredths / 100) + "." + tail;
    std::string out = "[Glimmerdot]\r\n";
    const auto row = [&out](const char* name, const std::string& value) { out += std::string(name) + "=" + value + "\r\n"; };
    row("MachineSpeed", p.fastMachine ? "Fast" : "Slow");
    row("TrackInfo", p.trackInfo ? "On" : "Off");
    row("Language", p.japanese ? "Japanese" : "English");
    row("Movement", p.staticText ? "Static" : "Moving");
    row("VisualFX", p.visualFx ? "On" : "Off");
    row("ZoomSpeed", speed);
    row("Zoom", p.zoomReverse ? "Reverse" : "Forward");
    // The sizes are written as held; the limits apply on reading, where a width of 20 comes back
    // as 64.
    row("Width", std::to_string(s.width));
    row("Height", std::to_string(s.height));
    return out;
}

bool sameVisSettings(const VisSettings& a, const VisSettings& b) {
    return host::sameSettings(a.panel, b.panel) && a.width == b.width && a.height == b.height;
}

}  // namespace glimmerdot::winamp
