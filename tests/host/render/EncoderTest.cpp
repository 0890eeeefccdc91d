// The encoder pipeline with each codec and a thread count given, as a
// batch render gives one to each job: every encoder takes its setting and
// writes every frame; and the encoders' failures and channel limits.
#include "host/render/Encoder.h"

#include "host/render/AudioEncoder.h"
#include "host/render/Muxer.h"
#include "host/render/VideoEncoder.h"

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

// Encoders that cannot open throw, freeing what they had allocated (the
// sanitizer build's leak check tells); an AV1 encoder that never had a
// picture closes without waiting for one.
TEST(Encoder, EncodersThatCannotOpenThrowAndFreeWhatTheyHeld) {
    const std::string path = testing::TempDir() + "encoder-failing.mkv";
    const std::atomic<bool> interrupted{false};
    {
        Muxer muxer(OutputKind::Mkv, "file:" + path, path, &interrupted);
        VideoSettings video;
        video.kind = OutputKind::Mkv;
        video.codec = VideoCodec::Av1;
        video.width = 32;  // below SVT-AV1's smallest
        video.height = 32;
        EXPECT_THROW(VideoEncoder(video, muxer), HostError);
        OutputAudioSource audio = demoSourceAudio();
        audio.sampleRate = 1000000;  // past what FLAC takes
        EXPECT_THROW(AudioEncoder(OutputKind::Mkv, audio, muxer), HostError);
    }
    {
        Muxer muxer(OutputKind::Mkv, "file:" + path, path, &interrupted);
        VideoSettings video;
        video.kind = OutputKind::Mkv;
        video.codec = VideoCodec::Av1;
        video.width = 64;
        video.height = 64;
        video.preset = "ultrafast";
        video.threads = 2;
        const VideoEncoder unused(video, muxer);
    }
    std::remove(path.c_str());
}

// More channels than the codec takes are mixed down where they have
// speaker positions, and refused where they have none.
TEST(Encoder, ChannelsPastTheCodecsAreMixedDownOrRefused) {
    OutputAudioSource nine = demoSourceAudio();
    nine.channels = 9;
    nine.channelMask = 0x1FF;  // FL FR FC LFE BL BR FLC FRC BC
    EXPECT_EQ(audioMixdown(OutputKind::Mkv, nine, "nine.wav"),
              "9 channels: MKV's FLAC takes at most 8; the sound is mixed down to 7.1");
    EXPECT_EQ(audioMixdown(OutputKind::Mkv, demoSourceAudio(), "stereo.wav"), "");
    nine.channelMask = 0;  // no positions
    try {
        audioMixdown(OutputKind::Webm, nine, "nine.wav");
        ADD_FAILURE() << "not refused";
    } catch (const HostError& e) {
        EXPECT_EQ(e.subject, "nine.wav");
        EXPECT_NE(std::string(e.what()).find("without speaker positions"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace glimmerdot::host
