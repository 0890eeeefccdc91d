// Fuzzes the shared track block as the reader meets it: the input is the
// host's 1317 bytes, written into a block under this process's own names
// (so the player's block is never touched), read through the shared path
// of composeTrackText and through the line and time readers.
//
// An input shorter than the block is repeated to fill it, so that lines
// without a terminator run to the block's end even when the fuzzer caps
// the input's length; an empty input leaves the block zero.
//
// The text must equal the one built here from the bytes by the rule: each
// line up to its zero but at most 511 characters, the times as unsigned
// milliseconds, the whole cut to 1023 characters and terminated.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "info/SharedInfoBlock.h"
#include "info/TrackInfo.h"
#include "tests/fuzz/FuzzChecks.h"
#include "tests/info/HostBlock.h"

namespace glimmerdot {
namespace {

constexpr size_t firstLineAt = 16;
constexpr size_t secondLineAt = 272;
constexpr size_t lineLimit = 511;
constexpr size_t textLimit = 1023;

std::string expectedLine(const uint8_t* block, size_t offset) {
    std::string line;
    for (size_t i = offset; i < sharedBlockSize && line.size() < lineLimit && block[i] != 0; ++i) {
        line.push_back(char(block[i]));
    }
    return line;
}

uint32_t expectedWord(const uint8_t* block, size_t offset) {
    return uint32_t(block[offset]) | uint32_t(block[offset + 1]) << 8 | uint32_t(block[offset + 2]) << 16 |
           uint32_t(block[offset + 3]) << 24;
}

double expectedSeconds(const uint8_t* block, size_t offset) { return expectedWord(block, offset) * 0.001; }

std::string twoDecimals(double seconds) {
    char number[64];
    std::snprintf(number, sizeof number, "%4.2f", seconds);
    return number;
}

// Six lines: empty, the two lines, the times with their numbers in one
// column, and an empty last line; cut at 1023 characters.
std::string expectedText(const uint8_t* block) {
    std::string text(1, '\n');
    text += expectedLine(block, firstLineAt);
    text += '\n';
    text += expectedLine(block, secondLineAt);
    text += "\nTotal:   ";
    text += twoDecimals(expectedSeconds(block, 8));
    text += "\nElapsed: ";
    text += twoDecimals(expectedSeconds(block, 12));
    text += '\n';
    return text.substr(0, textLimit);
}

const testing::TestNames& processNames() {
    static testing::TestNames names;
    return names;
}

}  // namespace
}  // namespace glimmerdot

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace glimmerdot;
    uint8_t block[sharedBlockSize] = {};
    for (size_t i = 0; i < sharedBlockSize && size > 0; ++i) {
        block[i] = data[i % size];
    }

    const testing::TestNames& names = processNames();
    testing::HostBlock host(names.block);
    fuzzCheck(host.ok(), "the test host maps its block");
    std::memcpy(host.bytes(), block, sharedBlockSize);

    SharedInfoBlock reader(names.names());
    fuzzCheck(reader.open(), "the reader opens the host's block");
    fuzzCheck(host.word(0) == 1316, "the reader announces itself with 1316 at offset 0");
    // The host may rewrite the block at any time, the announcement too.
    std::memcpy(host.bytes(), block, sharedBlockSize);

    // Heap areas of exactly their size, so that a copy past the end faults.
    const auto first = std::make_unique<char[]>(trackLineSize);
    const auto second = std::make_unique<char[]>(trackLineSize);
    fuzzCheck(reader.readFirstLine(first.get()) && reader.readSecondLine(second.get()), "open lines read");
    fuzzCheck(first.get() == expectedLine(block, firstLineAt), "the first line is the block's, at most 511");
    fuzzCheck(second.get() == expectedLine(block, secondLineAt), "the second line is the block's, at most 511");
    uint32_t total = 0;
    uint32_t elapsed = 0;
    fuzzCheck(reader.readTotalTime(&total) && total == expectedWord(block, 8), "the total time is the word at 8");
    fuzzCheck(reader.readElapsedTime(&elapsed) && elapsed == expectedWord(block, 12), "the elapsed time is at 12");

    const auto text = std::make_unique<char[]>(textBufferSize);
    std::memset(text.get(), '#', textBufferSize);
    composeTrackText(text.get(), &reader, nullptr, "maker.example");
    fuzzCheck(std::memchr(text.get(), 0, textBufferSize) != nullptr, "the text is terminated");
    fuzzCheck(std::strlen(text.get()) <= textLimit, "the text holds at most 1023 characters");
    fuzzCheck(text.get() == expectedText(block), "the text is the block's, by the rule");
    return 0;
}
