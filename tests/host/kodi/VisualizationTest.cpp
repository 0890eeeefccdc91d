// The Kodi add-on's instance driven as Kodi drives it, free of Kodi: its
// frames are glimmerdot render's frames of the same WAV (as MD5s of their
// RGB bytes, host::rgbDigest), whatever the size of the blocks the audio
// comes in and whatever rate and channels Start announces; without audio
// it draws nothing new; and an instance re-created between tracks or for
// another window takes the lease again and goes on from the picture the
// last one left.
//
// The plug-in's state is process-wide, so each test runs in a process of
// its own (CTest runs them one by one), and a reference that needs a fresh
// plug-in of its own is made in a child process.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/kodi/Visualization.h"
#include "host/media/FrameDigest.h"
#include "host/media/VisualHost.h"
#include "tests/support/ScratchDirectory.h"

namespace glimmerdot::kodi {
namespace {

constexpr int32_t width = 160;
constexpr int32_t height = 120;
constexpr uint64_t secondNs = 1000000000u;

int run(const std::string& command) { return std::system(command.c_str()); }

// The interleaved 16-bit samples of a WAV that ffmpeg wrote.
struct Wav {
    int32_t rate = 0;
    int32_t channels = 0;
    std::vector<int16_t> samples;
};

uint32_t word(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = v << 8 | uint8_t(b[at + size_t(i)]);
    }
    return v;
}

Wav readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wav wav;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = word(bytes, at + 4, 4);
        if (id == "fmt ") {
            wav.channels = int32_t(word(bytes, at + 10, 2));
            wav.rate = int32_t(word(bytes, at + 12, 4));
        } else if (id == "data") {
            wav.samples.resize(std::min(size, bytes.size() - at - 8) / 2);
            std::memcpy(wav.samples.data(), bytes.data() + at + 8, wav.samples.size() * 2);
        }
        at += 8 + size + (size & 1);
    }
    return wav;
}

// A WAV of beeps, no tags: the title is its name.
void writeWav(const std::string& path, double seconds, int rate, int channels, int frequency = 330) {
    char command[512];
    std::snprintf(command, sizeof command,
                  "ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=%d:beep_factor=5:duration=%.3f:"
                  "sample_rate=%d' -ac %d -map_metadata -1 '%s'",
                  frequency, seconds, rate, channels, path.c_str());
    ASSERT_EQ(run(command), 0) << command;
}

// The MD5s of render's frames of `wav` at the test's size.
std::vector<std::string> renderDigests(const std::string& wav, const std::string& folder) {
    const std::string command = std::string(GLIMMERDOT_PROGRAM) + " render '" + wav + "' -o '" + folder +
                                "/%05d.png' --quiet --size " + std::to_string(width) + "x" + std::to_string(height);
    EXPECT_EQ(run(command), 0) << command;
    std::vector<std::string> digests;
    std::vector<uint8_t> row;
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/%05d.png", n);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, (folder + name).c_str())) {
            break;
        }
        image.format = PNG_FORMAT_BGRA;
        std::vector<uint32_t> pixels(size_t(image.width) * image.height);
        const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
        EXPECT_TRUE(read) << name;
        digests.push_back(host::rgbDigest(pixels.data(), int32_t(image.width), int32_t(image.height),
                                          int32_t(image.width), row));
    }
    return digests;
}

std::vector<float> floats(const std::vector<int16_t>& samples) {
    std::vector<float> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        out[i] = float(samples[i]) / 32768.0f;
    }
    return out;
}

std::vector<std::string> framesIn(const std::string& logPath) {
    std::ifstream in(logPath);
    std::vector<std::string> digests;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("frame ", 0) == 0) {
            digests.push_back(line.substr(line.rfind(' ') + 1));
        }
    }
    return digests;
}

AddonSettings fixedSize() {
    AddonSettings s;
    s.size = SizeChoice::Fixed;
    s.fixedWidth = width;
    s.fixedHeight = height;
    return s;
}

// Drives an instance as Kodi does: blocks of audio, with Render calls at
// 100 per second (of a clock of the test's own) in between.
struct Kodi {
    Visualization& visual;
    uint64_t nowNs = 0;

    void render(int calls) {
        for (int i = 0; i < calls; ++i) {
            visual.draw(nowNs);
            nowNs += secondNs / 100;
        }
    }
    // Pushes `audio` in blocks of `block` floats, rendering until each
    // block's frames are drawn.
    void play(const std::vector<float>& audio, size_t block) {
        for (size_t at = 0; at < audio.size(); at += block) {
            visual.audio(audio.data() + at, std::min(block, audio.size() - at));
            while (visual.pending()) {
                render(1);
            }
        }
    }
};

struct BlockCase {
    const char* name;
    int rate;
    int channels;
    size_t blockSamples;  // per channel; 0 for the whole track at once
    int32_t pictureThreads = 0;
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class BlockSizes : public testing::TestWithParam<BlockCase> {};

TEST_P(BlockSizes, GiveRendersFrames) {
    const BlockCase& c = GetParam();
    ScratchDirectory scratch;
    const std::string wav = scratch.path + "/beeps.wav";
    writeWav(wav, 2.0, c.rate, c.channels);
    const std::vector<std::string> render = renderDigests(wav, scratch.path);
    ASSERT_EQ(render.size(), 60u);

    const Wav input = readWav(wav);
    ASSERT_EQ(input.rate, c.rate);
    ASSERT_EQ(input.channels, c.channels);
    const std::vector<float> audio = floats(input.samples);
    FrameLog log(scratch.path + "/frames.log");
    Visualization visual([](const std::string&) {}, &log);
    StartInfo info{c.channels, c.rate, 32, "beeps.wav"};
    AddonSettings settings = fixedSize();
    settings.pictureThreads = c.pictureThreads;
    ASSERT_TRUE(visual.start(info, settings, 1280, 720));
    visual.track("", "", 2);
    Kodi kodi{visual};
    const size_t block = c.blockSamples == 0 ? audio.size() : c.blockSamples * size_t(c.channels);
    kodi.play(audio, block);
    kodi.render(10);
    visual.stop();

    // Kodi has no end of stream for a visualization: the frames whose
    // window runs past the last sample never come.
    const std::vector<std::string> drawn = framesIn(scratch.path + "/frames.log");
    ASSERT_GE(drawn.size(), render.size() - 2);
    for (size_t n = 0; n < drawn.size(); ++n) {
        ASSERT_EQ(drawn[n], render[n]) << "frame " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Kodi, BlockSizes,
                         testing::Values(BlockCase{"OneSample", 44100, 2, 1}, BlockCase{"OddSize", 44100, 2, 377},
                                         BlockCase{"OneFrame", 44100, 2, 1470},
                                         BlockCase{"HundredMs", 44100, 2, 4410},
                                         BlockCase{"SeveralFrames", 44100, 2, 9001},
                                         BlockCase{"ThreeThreads", 44100, 2, 4410, 3},
                                         BlockCase{"Whole", 44100, 2, 0},
                                         BlockCase{"At48kHz", 48000, 2, 4800},
                                         BlockCase{"Mono", 44100, 1, 4410}),
                         [](const testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

// Paused: Kodi goes on calling Render, and the picture holds until the
// music goes on.
TEST(KodiVisualization, PauseDrawsNothingNew) {
    ScratchDirectory scratch;
    const std::string wav = scratch.path + "/beeps.wav";
    writeWav(wav, 2.0, 44100, 2);
    const std::vector<float> audio = floats(readWav(wav).samples);
    Visualization visual([](const std::string&) {}, nullptr);
    ASSERT_TRUE(visual.start({2, 44100, 32, "beeps.wav"}, fixedSize(), 1280, 720));
    Kodi kodi{visual};
    const size_t half = audio.size() / 2;
    kodi.play(std::vector<float>(audio.begin(), audio.begin() + ptrdiff_t(half)), 8820);
    const int64_t before = visual.stats().drawn;
    const std::vector<uint32_t> picture(visual.pixels(), visual.pixels() + width * height);
    EXPECT_GT(before, 25);

    // Ten seconds of Render calls without audio.
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(visual.draw(kodi.nowNs)) << "call " << i;
        kodi.nowNs += secondNs / 100;
    }
    EXPECT_EQ(visual.stats().drawn, before);
    EXPECT_FALSE(visual.pending());
    EXPECT_EQ(std::vector<uint32_t>(visual.pixels(), visual.pixels() + width * height), picture);

    kodi.play(std::vector<float>(audio.begin() + ptrdiff_t(half), audio.end()), 8820);
    EXPECT_GT(visual.stats().drawn, before + 25);
}

// The frames of one block spread over the Render calls at the frame
// rate, not all in the first call.
TEST(KodiVisualization, BlockOfAudioDrawsAtTheFrameRate) {
    Visualization visual([](const std::string&) {}, nullptr);
    ASSERT_TRUE(visual.start({2, 44100, 32, "tone"}, fixedSize(), 1280, 720));
    const std::vector<float> block(2 * 4410 * 2, 0.25f);  // 200 ms: 6 frames
    visual.audio(block.data(), block.size());
    uint64_t now = 0;
    std::vector<uint64_t> drawnAt;
    for (int i = 0; i < 40; ++i, now += secondNs / 200) {
        if (visual.draw(now)) {
            drawnAt.push_back(now);
        }
    }
    ASSERT_EQ(visual.stats().drawn, 6);
    for (size_t i = 1; i < drawnAt.size(); ++i) {
        EXPECT_GE(drawnAt[i] - drawnAt[i - 1], secondNs / 30 - secondNs / 200) << "frame " << i;
    }
}

// Only one instance draws through the process's plug-in at a time.
TEST(KodiVisualization, SecondInstanceIsRefusedUntilTheFirstStops) {
    std::vector<std::string> notes;
    Visualization first([](const std::string&) {}, nullptr);
    Visualization second([&notes](const std::string& text) { notes.push_back(text); }, nullptr);
    ASSERT_TRUE(first.start({2, 44100, 32, "a"}, fixedSize(), 1280, 720));
    EXPECT_FALSE(second.start({2, 44100, 32, "a"}, fixedSize(), 1280, 720));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("one Glimmerdot visualization at a time"), std::string::npos) << notes[0];
    first.stop();
    EXPECT_TRUE(second.start({2, 44100, 32, "a"}, fixedSize(), 1280, 720));
}

TEST(KodiVisualization, RefusesAudioItCannotConvert) {
    std::vector<std::string> notes;
    Visualization visual([&notes](const std::string& text) { notes.push_back(text); }, nullptr);
    EXPECT_FALSE(visual.start({0, 44100, 32, "a"}, fixedSize(), 1280, 720));
    EXPECT_FALSE(visual.start({2, 0, 32, "a"}, fixedSize(), 1280, 720));
    EXPECT_EQ(notes.size(), 2u);
    // The lease went back with each refusal.
    Visualization other([](const std::string&) {}, nullptr);
    EXPECT_TRUE(other.start({2, 44100, 32, "a"}, fixedSize(), 1280, 720));
}

// Kodi re-creates the add-on when its fullscreen window opens: the same
// track goes on where it was, so the frames are render's of the whole
// file, the first part from one instance and the rest from the next, with
// no pre-roll in between.
TEST(KodiVisualization, RecreatedForTheSameTrackGoesOn) {
    ScratchDirectory scratch;
    const std::string wav = scratch.path + "/beeps.wav";
    writeWav(wav, 3.0, 44100, 2);
    const std::vector<std::string> render = renderDigests(wav, scratch.path);
    const std::vector<float> audio = floats(readWav(wav).samples);
    const size_t split = 2 * 1470 * 40;  // frame 40's first sample
    FrameLog log(scratch.path + "/frames.log");
    {
        Visualization first([](const std::string&) {}, &log);
        ASSERT_TRUE(first.start({2, 44100, 32, "beeps.wav"}, fixedSize(), 1280, 720));
        first.track("", "", 3);
        Kodi kodi{first};
        kodi.play(std::vector<float>(audio.begin(), audio.begin() + ptrdiff_t(split)), 4410 * 2);
        first.stop();
        EXPECT_EQ(first.stats().drawn, 40);
    }
    Visualization second([](const std::string&) {}, &log);
    ASSERT_TRUE(second.start({2, 44100, 32, "beeps.wav"}, fixedSize(), 1920, 1080));
    second.track("", "", 3);
    Kodi kodi{second};
    kodi.play(std::vector<float>(audio.begin() + ptrdiff_t(split), audio.end()), 4410 * 2);
    EXPECT_EQ(second.stats().settingsRuns, 0);
    second.stop();

    const std::vector<std::string> drawn = framesIn(scratch.path + "/frames.log");
    ASSERT_GE(drawn.size(), render.size() - 2);
    for (size_t n = 0; n < drawn.size(); ++n) {
        ASSERT_EQ(drawn[n], render[n]) << "frame " << n;
    }
}

// The frames of `tracks` through one drive of the plug-in that never
// stops: the intro again at each new track, its clock and position from
// zero. Made in a child process, on a plug-in of its own.
std::vector<std::string> oneDriveDigests(const std::vector<std::vector<float>>& tracks,
                                         const std::vector<std::string>& titles) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string out;
        {
            auto lease = host::ModuleLease::acquire();
            host::VisualHost drive(*lease);
            std::vector<uint32_t> pixels(size_t(width) * height);
            std::vector<uint8_t> row;
            for (size_t t = 0; t < tracks.size(); ++t) {
                if (t > 0) {
                    drive.restart();
                }
                drive.setTrack({titles[t], 0});
                host::AudioWindow audio(audioQueueLimit);
                audio.follow({44100, 2, 0}, {30, 1});
                audio.pushValues(tracks[t].data(), tracks[t].size());
                host::WindowFrame frame;
                while (audio.take(frame)) {
                    const host::FrameWindow& w = frame.window;
                    host::FrameCall call;
                    call.window = w.samples.data();
                    call.timeStamp = host::frameTimeStamp(w.endNs);
                    call.positionMs = host::wholeMilliseconds(w.offsetNs);
                    drive.render(call, pixels.data(), width, height, width);
                    out += host::rgbDigest(pixels.data(), width, height, width, row) + "\n";
                }
            }
        }
        for (size_t at = 0; at < out.size();) {
            const ssize_t n = write(pipeEnds[1], out.data() + at, out.size() - at);
            if (n <= 0) {
                _exit(1);
            }
            at += size_t(n);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, size_t(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> digests;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        digests.push_back(line);
    }
    return digests;
}

// A new track: Kodi destroys the instance and makes a new one. It takes
// the lease again and goes on from the picture as the last one left it,
// the intro showing the new title: the frames of one drive that never
// stopped, restarted at the track change, and no pre-roll that would
// clear the picture.
TEST(KodiVisualization, RecreatedForANewTrackGoesOnFromThePicture) {
    ScratchDirectory scratch;
    writeWav(scratch.path + "/one.wav", 1.5, 44100, 2, 330);
    writeWav(scratch.path + "/two.wav", 1.5, 44100, 2, 550);
    const std::vector<std::vector<float>> tracks = {floats(readWav(scratch.path + "/one.wav").samples),
                                                    floats(readWav(scratch.path + "/two.wav").samples)};
    const std::vector<std::string> reference = oneDriveDigests(tracks, {"First", "Second"});
    ASSERT_GT(reference.size(), 80u);

    FrameLog log(scratch.path + "/frames.log");
    const char* titles[] = {"First", "Second"};
    int64_t drawnBefore = 0;
    for (int t = 0; t < 2; ++t) {
        Visualization visual([](const std::string&) {}, &log);
        ASSERT_TRUE(visual.start({2, 44100, 32, std::string(titles[t]) + ".wav"}, fixedSize(), 1280, 720))
            << "track " << t;
        visual.track("", titles[t], 0);
        Kodi kodi{visual};
        kodi.play(tracks[size_t(t)], 4410 * 2);
        if (t == 1) {
            EXPECT_EQ(visual.stats().settingsRuns, 0) << "a pre-roll cleared the picture";
            EXPECT_EQ(visual.shown().displayString, "Second");
        }
        drawnBefore += visual.stats().drawn;
        visual.stop();
    }
    const std::vector<std::string> drawn = framesIn(scratch.path + "/frames.log");
    EXPECT_EQ(int64_t(drawn.size()), drawnBefore);
    EXPECT_EQ(drawn, reference);
}

}  // namespace
}  // namespace glimmerdot::kodi
