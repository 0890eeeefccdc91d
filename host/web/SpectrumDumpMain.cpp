// spectrumdump: the spectrum bytes of every frame of the demo song at 30
// frames a second (a line a frame: both channels' 256 bytes in hex),
// from whichever spectrum analyser it is linked with: libavutil's in the
// native build, the web build's own FFT in WebAssembly. Comparing the two
// outputs measures how far the browser's frame audio is from render's.
#include <cstdio>
#include <vector>

#include "host/media/DemoSong.h"
#include "host/media/FrameAudio.h"
#include "host/media/Spectrum.h"

using namespace glimmerdot::host;

int main() {
    const std::vector<int16_t> song = synthesiseDemoSong();
    SpectrumAnalyser analyser;
    constexpr int fps = 30;
    int16_t window[spectrumWindow * 2];
    uint8_t bytes[2][spectrumBytes];
    for (int64_t n = 0; frameStartSample(n, fps) + spectrumWindow <= demoLengthSamples; ++n) {
        const size_t first = size_t(frameStartSample(n, fps)) * 2;
        for (size_t i = 0; i < size_t(spectrumWindow) * 2; ++i) {
            window[i] = song[first + i];
        }
        analyser.analyse(window, bytes[0], bytes[1]);
        // Text, not raw bytes: the WebAssembly build's standard output is text.
        for (const auto& channel : bytes) {
            for (const uint8_t b : channel) {
                std::printf("%02x", b);
            }
        }
        std::printf("\n");
    }
    return 0;
}
