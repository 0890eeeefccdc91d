// The shared pieces of the command lines.
#include "host/media/CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace glimmerdot::host {

namespace {

// An optionally negative decimal integer filling [first, last), saturated
// to 32 bits.
bool parseSide(const char* first, const char* last, int32_t& value) {
    if (first == last) {
        return false;
    }
    const bool negative = *first == '-';
    const char* digits = negative ? first + 1 : first;
    if (digits == last) {
        return false;
    }
    // Checked by hand because from_chars accepts a minus sign of its own: without this, "--5"
    // would pass as a number.
    for (const char* c = digits; c != last; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
    }
    int64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits, last, magnitude);
    // A number may fit 64 bits but not 32, or neither; both saturate, so 3000000000 becomes
    // 2147483647. For -2147483648 the magnitude is one above the maximum, and the saturated value
    // is the exact one.
    if (error == std::errc::result_out_of_range || magnitude > std::numeric_limits<int32_t>::max()) {
        value = negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
        return true;
    }
    if (error != std::errc() || end != last) {
        return false;
    }
    value = int32_t(negative ? -magnitude : magnitude);
    return true;
}

// A number as a person writes it: no exponent noise for whole values.
std::string numberText(double v) {
    char text[64];
    // Fifteen digits keep 10000000 as it is, where plain %g would print 1e+07.
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

}  // namespace

bool parseSize(const std::string& text, int32_t& width, int32_t& height) {
    // Splits at the first x only. A second one, as in "1x2x3", stays in the height's part, where
    // parseSide refuses it.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        return false;
    }
    // Parsed into locals, so the caller's width and height stay untouched unless both sides are
    // good.
    int32_t w = 0;
    int32_t h = 0;
    const char* begin = text.data();
    if (!parseSide(begin, begin + x, w) || !parseSide(begin + x + 1, begin + text.size(), h)) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

std::string describeLimits(const NumberLimits& limits) {
    if (limits.aboveLow) {
        return "above " + numberText(limits.low) + " and at most " + numberText(limits.high);
    }
    return "between " + numberText(limits.low) + " and " + numberText(limits.high);
}

std::string outsideLimits(const std::string& text, const NumberLimits& limits) {
    const std::string wanted = std::string("must be ") + (limits.integer ? "a whole number " : "a number ") +
                               describeLimits(limits) + ", not " + text;
    // strtod also takes blanks before the number, "nan", "inf" and
    // hexadecimal: none of them is a number as the help means it.
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    const bool plain = !text.empty() && text.find_first_of(" \t\nxX") == std::string::npos;
    // The end pointer catches trailing text such as "5px". Words like "nan" and "inf" get past the
    // character check and are stopped by isfinite, as is a number too large for a double.
    if (!plain || end != begin + text.size() || !std::isfinite(v)) {
        return wanted;
    }
    // Judged by value, not by spelling: "5.0" and "1e3" pass as whole numbers.
    if (limits.integer && v != std::trunc(v)) {
        return wanted;
    }
    // With a low limit of 0, "0" is refused when aboveLow is set and accepted otherwise.
    const bool low = limits.aboveLow ? v > limits.low : v >= limits.low;
    if (!low || v > limits.high) {
        return wanted;
    }
    return "";
}

std::string countOf(int64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Only prints; ending the program or returning an exit code is left to the caller.
void fail(const std::string& subject, const std::string& reason) {
    if (subject.empty()) {
        std::fprintf(stderr, "glimmerdot: %s\n", reason.c_str());
    } else {
        std::fprintf(stderr, "glimmerdot: %s: %s\n", subject.c_str(), reason.c_str());
    }
}

}  // namespace glimmerdot::host
