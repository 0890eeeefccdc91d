// The frame grid in exact integer arithmetic. Products such as
// n * rate * denominator overflow 64 bits for long streams at high rates,
// so they are formed in 128 bits.
#include "host/media/FrameGrid.h"

#include <algorithm>

namespace glimmerdot::host {

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr uint64_t nsPerSecond = 1000000000u;
constexpr uint64_t nsPerMs = 1000000u;
constexpr int64_t clockBase = 100000;

// Negative frame numbers never occur; they count as frame 0.
Wide count(int64_t n) { return Wide(uint64_t(std::max<int64_t>(n, 0))); }

int64_t narrow(Wide value) { return value > Wide(INT64_MAX) ? INT64_MAX : int64_t(value); }

}  // namespace

// round(n * rate * d / N) = floor((2 n rate d + N) / 2N)
int64_t frameStartSample(int64_t n, int32_t sampleRate, FrameRate fps) {
    const Wide num = 2 * count(n) * Wide(uint32_t(sampleRate)) * Wide(uint32_t(fps.denominator)) +
                     Wide(uint32_t(fps.numerator));
    return narrow(num / (2 * Wide(uint32_t(fps.numerator))));
}

// ceil((2n + 1) rate d / 2N) = floor(((2n + 1) rate d + 2N - 1) / 2N)
int64_t frameHalfwaySample(int64_t n, int32_t sampleRate, FrameRate fps) {
    const Wide twoN = 2 * Wide(uint32_t(fps.numerator));
    const Wide num = (2 * count(n) + 1) * Wide(uint32_t(sampleRate)) * Wide(uint32_t(fps.denominator)) + twoN - 1;
    return narrow(num / twoN);
}

uint64_t frameOffsetNs(int64_t n, FrameRate fps) {
    const Wide num = count(n) * nsPerSecond * Wide(uint32_t(fps.denominator));
    return uint64_t(narrow(num / Wide(uint32_t(fps.numerator))));
}

// The sum is taken modulo 2^32 and read back as a signed word: the wrap
// of a 32-bit millisecond clock after 24.8 days, without signed overflow.
int32_t frameTimeStamp(uint64_t runningNs) {
    const uint64_t ms = (runningNs + nsPerMs / 2) / nsPerMs;
    const uint32_t word = uint32_t(uint64_t(clockBase) + ms);
    return int32_t(word);
}

int32_t wholeMilliseconds(uint64_t ns) { return int32_t(std::min<uint64_t>(ns / nsPerMs, INT32_MAX)); }

}  // namespace glimmerdot::host
