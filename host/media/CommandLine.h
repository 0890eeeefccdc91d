// What the hosts' command lines share: the size syntax, the checks of
// numeric values, and the one-line error messages.
//
// Nothing here knows the command-line parser: the checks take the text
// as given and return what is wrong with it, so that any parser (or a
// host with no command line) can use them.
#pragma once

#include <cstdint>
#include <string>

namespace glimmerdot::host {

// "WIDTHxHEIGHT" (or "WIDTHXHEIGHT"): two integers, optionally negative
// (so that a negative size reaches the range check and its message),
// nothing else, no blanks. A number too large for 32 bits is kept as the
// largest (or smallest) one, which every range check refuses.
bool parseSize(const std::string& text, int32_t& width, int32_t& height);

// The range a number from the command line must lie in: low <= v <= high,
// or low < v <= high with aboveLow.
struct NumberLimits {
    double low = 0.0;
    double high = 0.0;
    bool aboveLow = false;
    bool integer = false;  // whole numbers only
};

// Empty when `text` is a finite number within the limits; otherwise the
// reason, stating the limits ("must lie between 0 and 10000000, not -1").
std::string outsideLimits(const std::string& text, const NumberLimits& limits);

// The limits as words: "between 0 and 51", "above 0 and at most 10000000".
std::string describeLimits(const NumberLimits& limits);

// "1 frame", "0 frames", "2 frames": a count with its noun for messages.
std::string countOf(int64_t count, const std::string& noun);

// Prints "glimmerdot: SUBJECT: REASON" (or "glimmerdot: REASON" without a
// subject) as one line on standard error.
void fail(const std::string& subject, const std::string& reason);

}  // namespace glimmerdot::host
