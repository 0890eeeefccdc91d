// The layout of the shared track information block, the one the player
// creates and the plug-in reads (info/SharedInfoBlock.h). Every reader and
// writer of the block takes its offsets and sizes from here: the plug-in's
// reader, the Linux hosts' writer (host/media/SharedInfoWriter.cpp) and the
// Windows test writer (host/windows/SharedBlockWriter.cpp), which is built
// without the rest of the plug-in, so this header needs nothing but
// <cstdint>.
//
//   offset  size  what
//   0       4     the announcement word: the reader stores 1316 here when
//                 it opens the block; the host never writes it
//   4       4     unused
//   8       4     total time in milliseconds, unsigned, little-endian
//   12      4     elapsed time in milliseconds, unsigned, little-endian
//   16      256   first text line, zero-terminated
//   272     1045  second text line, zero-terminated, up to the block's end
#pragma once

#include <cstdint>

namespace glimmerdot {

constexpr uint32_t sharedBlockSize = 1317;

constexpr uint32_t announceOffset = 0;
constexpr uint32_t readerAnnouncement = 1316;
constexpr uint32_t totalTimeOffset = 8;
constexpr uint32_t elapsedTimeOffset = 12;
constexpr uint32_t firstLineOffset = 16;
constexpr uint32_t firstLineSize = 256;
constexpr uint32_t secondLineOffset = firstLineOffset + firstLineSize;
constexpr uint32_t secondLineSize = sharedBlockSize - secondLineOffset;

// The words are 32 bits wide and lie in order before the first line.
constexpr uint32_t sharedWordSize = 4;
static_assert(announceOffset + sharedWordSize <= totalTimeOffset);
static_assert(totalTimeOffset + sharedWordSize <= elapsedTimeOffset);
static_assert(elapsedTimeOffset + sharedWordSize <= firstLineOffset);
// The two lines follow each other and the second fills the block.
static_assert(secondLineOffset == 272);
static_assert(secondLineSize == 1045);
static_assert(secondLineOffset + secondLineSize == sharedBlockSize);
// A fresh block is all zeros, so the announcement must differ from zero
// for the host to see it.
static_assert(readerAnnouncement != 0);

}  // namespace glimmerdot
