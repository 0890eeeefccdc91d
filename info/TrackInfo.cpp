// The track text: six lines from the host's query object or shared block,
// or the idle greeting while Track Info is off.
//
// Every text the host gives is outside input: the lines are cut at 511
// characters and the whole text at 1023 and its terminating zero.
#include "info/TrackInfo.h"

#include <cstdio>
#include <cstring>

namespace glimmerdot {

namespace {

// Empty line, the two lines, the times (the blanks put both numbers in one
// column), and an empty last line after the final line feed.
constexpr const char* trackFormat = "\n%s\n%s\nTotal:   %4.2lf\nElapsed: %4.2lf\n";
constexpr const char* idleTail = "\nGlimmerdot\n\n\n Click for\n   options";
constexpr const char* displaySeparator = " / ";
constexpr size_t separatorLength = 3;

// The length of text, but at most limit: text is not read beyond that.
size_t boundedLength(const char* text, size_t limit) {
    size_t n = 0;
    while (n < limit && text[n] != 0) {
        ++n;
    }
    return n;
}

// Copies at most `length` characters of text, and no more than fit the
// destination of `size` bytes with its zero, and terminates the copy.
void copyBounded(char* destination, size_t size, const char* text, size_t length) {
    const size_t n = length < size - 1 ? length : size - 1;
    std::memcpy(destination, text, n);
    destination[n] = 0;
}

void composeFromBlock(char* textBuffer, const SharedInfoBlock& block) {
    char firstLine[trackLineSize] = {};
    char secondLine[trackLineSize] = {};
    block.readFirstLine(firstLine);
    block.readSecondLine(secondLine);
    uint32_t value = 0;
    const double total = block.readTotalTime(&value) ? value * 0.001 : -1.0;
    const double elapsed = block.readElapsedTime(&value) ? value * 0.001 : -1.0;
    std::snprintf(textBuffer, textBufferSize, trackFormat, firstLine, secondLine, total, elapsed);
}

// The calls on the host's query object. A player compiled on its own has
// an interface class of its own in place of HostQuery, with the same slots
// but other type information, so the sanitizer build's check of the dynamic
// type (vptr) would stop at every one of these calls: the object is the
// host's, not ours to type-check, and only that one check is left out here.
#if defined(__clang__) || defined(__GNUC__)
#define GLIMMERDOT_HOST_OBJECT_CALL __attribute__((no_sanitize("vptr")))
#else
#define GLIMMERDOT_HOST_OBJECT_CALL
#endif

GLIMMERDOT_HOST_OBJECT_CALL bool queryInt(HostQuery& query, const char* key, int32_t* value) {
    return query.getInt(key, value);
}

GLIMMERDOT_HOST_OBJECT_CALL const char* queryString(HostQuery& query, const char* key) {
    return query.getString(key);
}

GLIMMERDOT_HOST_OBJECT_CALL void queryFree(HostQuery& query, const char* text) { query.freeString(text); }

// The display string is split at its first " / ": artist before, title
// after. Calls in the host's expected order: both times, the string, and
// the string back last, after it has been copied.
void composeFromQuery(char* textBuffer, HostQuery& query) {
    double total = -1.0;
    double elapsed = -1.0;
    int32_t n = 0;
    if (queryInt(query, queryKeyLength, &n)) {
        total = n * 0.001;
    }
    n = 0;
    if (queryInt(query, queryKeyPosition, &n)) {
        elapsed = n * 0.001;
    }
    const char* display = queryString(query, queryKeyDisplay);
    char firstLine[trackLineSize] = {};
    // The title can be as long as the host likes; more than the whole text
    // holds is never shown, so only that much is copied.
    char secondLine[textBufferSize] = {};
    if (display != nullptr) {
        const char* separator = std::strstr(display, displaySeparator);
        if (separator != nullptr) {
            copyBounded(firstLine, sizeof firstLine, display, size_t(separator - display));
            const char* title = separator + separatorLength;
            copyBounded(secondLine, sizeof secondLine, title, boundedLength(title, sizeof secondLine));
        } else {
            copyBounded(firstLine, sizeof firstLine, display, boundedLength(display, sizeof firstLine));
        }
    }
    std::snprintf(textBuffer, textBufferSize, trackFormat, firstLine, secondLine, total, elapsed);
    if (display != nullptr) {
        queryFree(query, display);
    }
}

}  // namespace

void composeTrackText(char* textBuffer, const SharedInfoBlock* infoBlock, HostQuery* hostQuery,
                      const char* makerAddress) {
    if (infoBlock == nullptr) {
        std::snprintf(textBuffer, textBufferSize, "%s%s", makerAddress != nullptr ? makerAddress : "", idleTail);
    } else if (hostQuery != nullptr) {
        composeFromQuery(textBuffer, *hostQuery);
    } else {
        composeFromBlock(textBuffer, *infoBlock);
    }
}

}  // namespace glimmerdot
