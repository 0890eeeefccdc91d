// Nearest-rank percentiles of the frame times.
#include "host/play/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "host/media/CommandLine.h"

namespace glimmerdot::host {

// rank = ceil(p / 100 * n), counted from 1; p = 0 takes the smallest.
double percentile(std::vector<double> values, double p) {
    // Returns before the clamp below, whose bounds would be reversed with n = 0.
    if (values.empty()) {
        return 0.0;
    }
    const double n = double(values.size());
    // With ten values, p = 99 gives ceil(9.9) = 10 and so index 9, the largest; p = 50 gives rank
    // 5, index 4.
    const double rank = std::ceil(std::clamp(p, 0.0, 100.0) / 100.0 * n);
    const size_t index = size_t(std::clamp(rank, 1.0, n)) - 1;
    // Puts only the wanted value in its sorted place, which is cheaper than a full sort; the
    // caller's order survives because `values` is a copy.
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(index), values.end());
    return values[index];
}

std::string frameStatsLine(const std::vector<double>& frameMs, const std::vector<double>& renderMs, int width,
                           int height) {
    char line[256];
    // The four percentiles are computed independently, so they may come from different frames.
    std::snprintf(line, sizeof line,
                  "%s at %dx%d: render + present median %.2f ms, 99th percentile %.2f ms "
                  "(render alone: median %.2f ms, 99th percentile %.2f ms)",
                  countOf(int64_t(frameMs.size()), "frame").c_str(), width, height, percentile(frameMs, 50.0), percentile(frameMs, 99.0),
                  percentile(renderMs, 50.0), percentile(renderMs, 99.0));
    return line;
}

}  // namespace glimmerdot::host
