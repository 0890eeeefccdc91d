// The progress display.
#include "host/render/Progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "host/media/CommandLine.h"

namespace glimmerdot::host {

namespace {

// A terminal bar is redrawn ten times a second, a log line every five.
constexpr double barInterval = 0.1;
constexpr double lineInterval = 5.0;

}  // namespace

std::string clockText(double seconds) {
    const long total = long(std::lround(std::max(seconds, 0.0)));
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

std::string progressBar(int64_t done, int64_t total, double seconds, int width, bool estimated) {
    const double fps = seconds > 0.0 ? double(done) / seconds : 0.0;
    char tail[64];
    if (total <= 0 || (estimated && done >= total)) {
        std::snprintf(tail, sizeof tail, "%s  %.1f fps", countOf(done, "frame").c_str(), fps);
        return tail;
    }
    const double fraction = std::clamp(double(done) / double(total), 0.0, 1.0);
    const int filled = int(fraction * width);
    std::string bar(1, '[');
    bar.append(size_t(filled), '#');
    bar.append(size_t(width - filled), '.');
    bar += ']';
    const double left = fps > 0.0 ? double(total - done) / fps : 0.0;
    std::snprintf(tail, sizeof tail, estimated ? "~%2d%% " : "%3d%% ", int(fraction * 100.0));
    std::string text = tail + bar;
    std::snprintf(tail, sizeof tail, " %6.1f fps  %s%s left", fps, estimated ? "about " : "", clockText(left).c_str());
    return text + tail;
}

Progress::Progress(std::FILE* stream, bool quiet, int64_t total)
    : stream_(stream),
      quiet_(quiet),
      terminal_(::isatty(::fileno(stream)) != 0),
      total_(total),
      start_(std::chrono::steady_clock::now()),
      lastPrint_(start_) {}

Progress::~Progress() { interrupt(); }

void Progress::message(const std::string& text) {
    interrupt();
    std::fprintf(stream_, "glimmerdot: %s\n", text.c_str());
    std::fflush(stream_);
}

void Progress::update(int64_t done) {
    if (quiet_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const double since = std::chrono::duration<double>(now - lastPrint_).count();
    if (since < (terminal_ ? barInterval : lineInterval)) {
        return;
    }
    lastPrint_ = now;
    print(done, false);
}

void Progress::print(int64_t done, bool last) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (terminal_) {
        // The end of the line is cleared: a shorter bar leaves no characters
        // of a longer one behind.
        std::fprintf(stream_, "\r%s\033[K", progressBar(done, total_, seconds, 30, estimated_).c_str());
        barShown_ = true;
        if (last) {
            std::fputc('\n', stream_);
            barShown_ = false;
        }
    } else if (!last) {
        const double fps = seconds > 0.0 ? double(done) / seconds : 0.0;
        if (total_ > 0 && !(estimated_ && done >= total_)) {
            std::fprintf(stream_, "glimmerdot: %lld of %s%lld frames (%d%%), %.1f fps\n", static_cast<long long>(done),
                         estimated_ ? "about " : "", static_cast<long long>(total_),
                         int(100.0 * double(done) / double(total_)), fps);
        } else {
            std::fprintf(stream_, "glimmerdot: %s, %.1f fps\n", countOf(done, "frame").c_str(), fps);
        }
    }
    std::fflush(stream_);
}

void Progress::finish(int64_t done, const std::string& summary) {
    if (quiet_) {
        return;
    }
    if (terminal_) {
        total_ = done;
        estimated_ = false;
        print(done, true);
    }
    std::fprintf(stream_, "glimmerdot: %s\n", summary.c_str());
    std::fflush(stream_);
}

void Progress::interrupt() {
    if (barShown_) {
        std::fputc('\n', stream_);
        std::fflush(stream_);
        barShown_ = false;
    }
}

}  // namespace glimmerdot::host
