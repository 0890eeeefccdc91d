// Fuzzes the render host's input: any bytes, given to the decoder as an
// audio file, must end in a HostError that names the file and gives a
// reason, or in samples (whole stereo frames); never in a crash or a hang.
// The bytes live in an anonymous memory file, opened by its /proc path,
// so the run touches no disk and FFmpeg has no extension to go by: it
// must tell the format from the content alone.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "host/media/AudioSource.h"
#include "host/media/Decoder.h"
#include "tests/fuzz/FuzzChecks.h"

namespace {

// A decoded track is read only this far: a few seconds show whether the
// stream decodes, and a tiny input that states an hour-long track would
// otherwise make every run slow.
constexpr int64_t readLimitFrames = 4 * glimmerdot::host::sampleRate;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace glimmerdot;
    using namespace glimmerdot::host;
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;

    const int fd = ::memfd_create("host-input", MFD_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0) {
            ::close(fd);
            return 0;
        }
        written += static_cast<size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    try {
        FileDecoder decoder(path);
        fuzzCheck(decoder.name() == path, "the decoder names its file");
        fuzzCheck(decoder.lengthSamples() >= -1, "a length or unknown");
        std::vector<int16_t> samples;
        while (static_cast<int64_t>(samples.size()) / channels < readLimitFrames &&
               decoder.read(samples, sampleRate / 10)) {
        }
        fuzzCheck(samples.size() % channels == 0, "whole stereo frames");
        (void)decoder.formatName();
    } catch (const HostError& error) {
        fuzzCheck(error.subject == path, "the error names the file");
        fuzzCheck(error.what()[0] != '\0', "the error gives a reason");
    }
    ::close(fd);
    return 0;
}
