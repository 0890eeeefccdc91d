// Frame times for --frame-stats: how long render plus presentation took,
// summed up as a median and a 99th percentile when playing ends.
#pragma once

#include <string>
#include <vector>

namespace glimmerdot::host {

// The p-th percentile (0 .. 100) by nearest rank: the smallest value that
// at least p % of the values do not exceed. 0 for no values.
double percentile(std::vector<double> values, double p);

// "N frames at WxH: render + present median M ms, 99th percentile P ms
// (render alone: median R ms, 99th percentile Q ms)".
std::string frameStatsLine(const std::vector<double>& frameMs, const std::vector<double>& renderMs, int width,
                           int height);

}  // namespace glimmerdot::host
