// --start far into a long MP3: the seek (packets read without decoding up
// to a second before the start) against decoding everything before it,
// measured in the same run, as a ratio. The 20-minute test file is made
// with the ffmpeg program on the first run and kept in the temporary
// folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/media/Decoder.h"
#include "host/media/SampleStream.h"

namespace glimmerdot::host {
namespace {

constexpr int64_t startSeconds = 1190;

std::string longMp3() {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "glimmerdot-bench-20min.mp3";
    if (!std::filesystem::exists(path)) {
        const std::string command =
            "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1200 -c:a libmp3lame -b:a 128k -f mp3 '" +
            path.string() + ".part' && mv '" + path.string() + ".part' '" + path.string() + "'";
        if (std::system(command.c_str()) != 0) {
            return {};
        }
    }
    return path.string();
}

// The decoder without its seek: SampleStream decodes and drops up to the
// start, as it did before seeking.
class DecodingOnly final : public AudioSource {
public:
    explicit DecodingOnly(AudioSource& inner) : inner_(inner) {}
    const std::string& name() const override { return inner_.name(); }
    const TrackTags& tags() const override { return inner_.tags(); }
    int64_t lengthSamples() const override { return inner_.lengthSamples(); }
    bool read(std::vector<int16_t>& samples, int64_t wanted) override { return inner_.read(samples, wanted); }

private:
    AudioSource& inner_;
};

double startSecondsTaken(const std::string& path, bool seek) {
    const auto began = std::chrono::steady_clock::now();
    FileDecoder decoder(path);
    DecodingOnly decodingOnly(decoder);
    SampleStream samples(seek ? static_cast<AudioSource&>(decoder) : decodingOnly, startSeconds * sampleRate);
    samples.fill(sampleRate);
    benchmark::DoNotOptimize(samples.decoded());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

void BM_StartFarIntoLongMp3(benchmark::State& state) {
    const std::string path = longMp3();
    if (path.empty()) {
        state.SkipWithError("the ffmpeg program could not make the test file");
        return;
    }
    double seekTotal = 0.0;
    double decodeTotal = 0.0;
    for (auto _ : state) {
        seekTotal += startSecondsTaken(path, true);
        decodeTotal += startSecondsTaken(path, false);
    }
    const double n = double(state.iterations());
    state.counters["seek_ms"] = 1000.0 * seekTotal / n;
    state.counters["decode_ms"] = 1000.0 * decodeTotal / n;
    state.counters["x_decode"] = seekTotal / decodeTotal;
}
BENCHMARK(BM_StartFarIntoLongMp3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace glimmerdot::host
