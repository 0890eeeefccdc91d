// The encoder pipeline with each codec and a thread count given, as a
// batch render gives one to each job: every encoder takes its setting and
// writes every frame.
#include "host/render/Encoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

namespace glimmerdot::host {
namespace {

TEST(Encoder, EveryCodecTakesAThreadCountAndWritesEveryFrame) {
    for (VideoCodec codec : videoCodecs()) {
        SCOPED_TRACE(codecInfo(codec).option);
        EncoderSettings settings;
        settings.video.kind = OutputKind::Mkv;
        settings.video.codec = codec;
        settings.video.width = 128;
        settings.video.height = 96;
        settings.video.fps = 10;
        settings.video.preset = "ultrafast";
        settings.video.threads = 2;
        settings.audio = demoSourceAudio();
        const std::string path = testing::TempDir() + "encoder-" + codecInfo(codec).option + ".mkv";
        const std::atomic<bool> interrupted{false};
        {
            Encoder encoder(settings, path, path, &interrupted);
            for (int n = 0; n < 3; ++n) {
                uint32_t* pixels = encoder.acquireFrame();
                for (int i = 0; i < 128 * 96; ++i) {
                    pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFFu;
                }
                // No source audio: the sound is silence up to each frame's end.
                encoder.submitFrame(pixels, AudioChunk{}, int64_t(n + 1) * sampleRate / 10);
            }
            encoder.finish();
            EXPECT_EQ(encoder.framesWritten(), 3);
        }
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::fseek(file, 0, SEEK_END);
        EXPECT_GT(std::ftell(file), 1000);
        std::fclose(file);
        std::remove(path.c_str());
    }
}

}  // namespace
}  // namespace glimmerdot::host
