// Progress of a render on standard error: a bar with percent, frames per
// second and time left on a terminal, a plain line every few seconds
// otherwise, nothing when quiet.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace glimmerdot::host {

class Progress {
public:
    // total: the expected number of frames, or -1 when not known yet.
    Progress(std::FILE* stream, bool quiet, int64_t total);
    // Ends the bar's line, so that a message printed after the render
    // (an error on its way out) starts a line of its own.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // estimated: the total is a guess the render may overrun.
    void setTotal(int64_t total, bool estimated = false) {
        total_ = total;
        estimated_ = estimated;
    }
    // Called after every frame; prints only now and then.
    void update(int64_t done);
    // Ends the bar's line; prints the summary unless quiet.
    void finish(int64_t done, const std::string& summary);
    // Ends the bar's line before an error message.
    void interrupt();
    // One line "glimmerdot: TEXT" during the render, on a line of its own;
    // the bar is drawn again below it at the next update.
    void message(const std::string& text);

private:
    void print(int64_t done, bool last);

    std::FILE* stream_;
    bool quiet_;
    bool terminal_;
    int64_t total_;
    bool estimated_ = false;
    bool barShown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastPrint_;
};

// Seconds as "m:ss", or "h:mm:ss" from an hour on.
std::string clockText(double seconds);

// The text of one bar, e.g. " 42% [#########.............]  87.3 fps  0:12 left",
// for `width` columns of bar. An estimated total shows as "~42%" and
// "about 0:12 left", and as no total at all once it is overrun.
std::string progressBar(int64_t done, int64_t total, double seconds, int width, bool estimated = false);

}  // namespace glimmerdot::host
