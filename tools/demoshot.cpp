// demoshot: a picture of the options panel open over the demo song.
//
//   demoshot OUT.png [width height] [seconds]
//
// Drives the plug-in as the GStreamer element and the VLC module do
// (host/media's VisualHost on the frames FrameCutter cuts at 30 frames per
// second), with the demo song and its title, for `seconds` of the song
// (default 6, so that the intro is over); then clicks once in the middle
// of the panel's top row, which opens the panel, and writes the second
// frame after the click. Defaults: 640 x 360.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/media/AudioSource.h"
#include "host/media/DemoSong.h"
#include "host/media/FrameCutter.h"
#include "host/media/FrameGrid.h"
#include "host/media/ModuleLease.h"
#include "host/media/VisualHost.h"
#include "tests/support/Png.h"

using namespace glimmerdot;
using namespace glimmerdot::host;

namespace {

constexpr FrameRate fps{30, 1};
// The panel's rows are twelfths of the picture; the click lands in the
// middle of the first.
constexpr int32_t panelRows = 12;
constexpr int32_t framesAfterClick = 2;

struct Drive {
    VisualHost& host;
    FrameCutter cutter;
    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels;

    void render(const FrameWindow& window) {
        FrameCall call;
        call.window = window.samples.data();
        call.timeStamp = frameTimeStamp(window.endNs);
        call.positionMs = wholeMilliseconds(window.offsetNs);
        call.fps = fps;
        host.render(call, pixels.data(), width, height, width);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc == 3 || argc > 5 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: demoshot OUT.png [width height] [seconds]\n");
        return argc >= 2 && std::string(argv[1]) == "--help" ? 0 : 2;
    }
    const std::string out = argv[1];
    const int32_t width = argc > 3 ? std::atoi(argv[2]) : 640;
    const int32_t height = argc > 3 ? std::atoi(argv[3]) : 360;
    const double seconds = argc > 4 ? std::atof(argv[4]) : 6.0;
    if (width < 16 || height < 16 || width > 8192 || height > 8192 || !(seconds > 0 && seconds < demoSeconds)) {
        std::fprintf(stderr, "demoshot: sizes lie between 16 and 8192, seconds between 0 and %d\n", demoSeconds);
        return 2;
    }

    std::unique_ptr<ModuleLease> lease = ModuleLease::acquire();
    if (lease == nullptr) {
        std::fprintf(stderr, "demoshot: the plug-in is in use\n");
        return 1;
    }
    VisualHost host(*lease);
    host.setTrack({"Glimmerdot / Demo", demoSeconds * 1000});
    Drive drive{host, {}, width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
    drive.cutter.restart(sampleRate, fps);

    const std::vector<int16_t> song = synthesiseDemoSong();
    const int64_t clickFrame = int64_t(seconds * fps.numerator / fps.denominator);
    drive.cutter.push(song.data(), song.size() / 2);
    FrameWindow window;
    while (drive.cutter.next(window)) {
        if (window.number == clickFrame) {
            host.click(width / 2, height / (2 * panelRows));
        }
        drive.render(window);
        if (window.number == clickFrame + framesAfterClick) {
            const bool ok = writeHostPng(out, drive.pixels.data(), width, height, width);
            std::printf("%s %s (frame %lld, %.2f s)\n", ok ? "wrote" : "FAILED", out.c_str(),
                        static_cast<long long>(window.number), double(window.number) / fps.numerator);
            return ok ? 0 : 1;
        }
    }
    std::fprintf(stderr, "demoshot: the song ended before the click\n");
    return 1;
}
