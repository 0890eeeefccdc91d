// The plug-in's 0x00RRGGBB pixels into the encoders' pictures: limited-
// range BT.709 yuv420p for the video codecs and RGB24 for PNG, in
// integer arithmetic (the same bytes on every machine), a band of rows at
// a time so that several threads can share a frame.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace glimmerdot::host {

struct PlanarPicture {
    uint8_t* y = nullptr;
    uint8_t* u = nullptr;
    uint8_t* v = nullptr;
    int32_t yStride = 0;
    int32_t uStride = 0;
    int32_t vStride = 0;
};

// Rows [firstPair * 2, endPair * 2) of a width x height picture (both
// even). Each chroma sample belongs to the 2 x 2 block it covers (centre
// siting):
//   Y  = 16 + ((47 R + 157 G + 16 B + 128) >> 8)
//   Cb = (-26 R - 86 G + 112 B + 128 + 128 * 256) >> 8
//   Cr = (112 R - 102 G - 10 B + 128 + 128 * 256) >> 8
// with R, G, B the block's mean for the chroma (sum of four, and the
// shift by 10 in place of 8). The coefficients are BT.709's scaled to
// 219 and 224 steps, rounded so that each chroma row sums to 0: a grey
// stays exactly neutral. Y spans 16 .. 235, Cb and Cr 16 .. 240.
void convertToYuv420(const uint32_t* pixels, int32_t width, int32_t firstPair, int32_t endPair,
                     const PlanarPicture& picture);

// Rows [first, end) into packed R, G, B bytes.
void convertToRgb24(const uint32_t* pixels, int32_t width, int32_t first, int32_t end, uint8_t* rgb,
                    int32_t stride);

// A few threads kept for splitting a frame's conversion into bands.
class RowWorkers {
public:
    explicit RowWorkers(int threads);
    ~RowWorkers();
    RowWorkers(const RowWorkers&) = delete;
    RowWorkers& operator=(const RowWorkers&) = delete;

    // Calls work(first, end) over [0, count) split into one band per
    // thread (the calling thread takes one too) and returns when all are
    // done.
    void run(int32_t count, const std::function<void(int32_t, int32_t)>& work);

private:
    void loop(int index);

    const int bands_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    const std::function<void(int32_t, int32_t)>* work_ = nullptr;
    int32_t count_ = 0;
    uint64_t generation_ = 0;
    int pending_ = 0;
    bool stopping_ = false;
};

}  // namespace glimmerdot::host
