// The module inside VLC, through libvlc: its pictures are glimmerdot
// render's for the same file and options, titles follow the playlist, a
// second Glimmerdot in the process is refused while the first runs on,
// and what VLC cannot play ends cleanly.
#include <gtest/gtest.h>
#include <vlc/vlc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <thread>

#include "tests/host/vlc/LibvlcRun.h"

namespace glimmerdot::vlc {
namespace {

constexpr int32_t width = 160;
constexpr int32_t height = 120;

struct Case {
    const char* name;
    int rate;
    int channels;
    std::vector<std::string> vlcOptions;
    std::vector<std::string> renderOptions;
    // A file other than a 16-bit WAV: the channels' part of ffmpeg's
    // filter, then its sample format and codec and the file's extension.
    const char* ffmpegChannels = nullptr;
    const char* ffmpegOutput = nullptr;
    const char* extension = "wav";
};

// Two seconds of noise with a tone over it (so the bits below the 16th
// matter) made by ffmpeg.
void writeWithFfmpeg(const std::string& path, const Case& c) {
    const std::string rate = std::to_string(c.rate);
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=220:sample_rate=" + rate +
                                ":duration=2 -f lavfi -i anoisesrc=d=2:a=0.3:c=pink:seed=7:r=" + rate +
                                " -filter_complex 'amix=inputs=2" + c.ffmpegChannels + "' " + c.ffmpegOutput +
                                " -metadata artist='Test Artist' -metadata title='Hello World' " + path;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The options reach the plug-in: katakana for Japanese, the steady zoom
// without Visual FX, three threads drawing render's one-thread pictures; and audio that is not 44.1 kHz stereo 16-bit is
// converted as render converts it: VLC hands the module float samples
// after its time stretch, which the converter takes as they are.
const Case cases[] = {
    {"defaults", 44100, 2, {}, {}},
    {"japanese-without-fx", 44100, 2,
     {"--glimmerdot-language=japanese", "--no-glimmerdot-visual-fx", "--glimmerdot-zoom-speed=0.6"},
     {"--language japanese", "--visual-fx off", "--zoom-speed 0.6"}},
    {"mono-48k-static-fast-3-threads", 48000, 1,
     {"--glimmerdot-movement=static", "--glimmerdot-machine-speed=fast", "--glimmerdot-picture-threads=3"},
     {"--movement static", "--machine-speed fast", "--picture-threads 1"}},
    {"wav-24-bit", 44100, 2, {}, {}, ",pan=stereo|c0=c0|c1=0.6*c0", "-c:a pcm_s24le"},
    {"wav-float-48k", 48000, 2, {}, {}, ",pan=stereo|c0=c0|c1=0.6*c0", "-c:a pcm_f32le"},
    {"flac-24-bit-96k-5.1", 96000, 6, {}, {}, ",pan=5.1|c0=c0|c1=0.5*c0|c2=0.3*c0|c3=0.2*c0|c4=0.7*c0|c5=0.1*c0",
     "-c:a flac -sample_fmt s32", "flac"},
    // With the time stretch off VLC hands on its decoder's 32-bit
    // integers.
    {"flac-24-bit-no-stretch", 48000, 2, {"--no-audio-time-stretch"}, {}, ",pan=stereo|c0=c0|c1=0.6*c0",
     "-c:a flac -sample_fmt s32", "flac"},
};

TEST(VlcModule, PicturesAreRendersForTheSameFileAndOptions) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = scratchDirectory() + "/" + c.name + "." + c.extension;
        if (c.ffmpegOutput != nullptr) {
            writeWithFfmpeg(wav, c);
        } else {
            writeWav(wav, 2.0, "Test Artist", "Hello World", c.rate, c.channels);
        }
        const VlcRun vlc = playFiles({wav}, c.vlcOptions, width, height);
        const std::vector<Picture> render = renderFrames(wav, c.renderOptions, width, height);
        ASSERT_TRUE(vlc.ended);
        ASSERT_EQ(render.size(), 60u);
        // The module draws every frame once; each picture VLC shows is
        // render's frame at its place, in order. On a busy machine VLC's
        // output now and then passes over one (at a file's end, or as it
        // catches up), so one may be missing from what it shows.
        EXPECT_EQ(countLog(vlc, "Glimmerdot drew 60 frames (0 dropped)"), 1);
        size_t shown = 0;
        for (size_t n = 0; n < render.size() && shown < vlc.pictures.size(); ++n) {
            if (vlc.pictures[shown].pixels == render[n].pixels) {
                ++shown;
            }
        }
        EXPECT_EQ(shown, vlc.pictures.size()) << "picture " << shown << " is none of render's frames in order";
        EXPECT_GE(vlc.pictures.size(), render.size() - 1);
    }
}

TEST(VlcModule, APlaylistOfTwoTaggedFilesChangesTheTitle) {
    const std::string first = scratchDirectory() + "/first.wav";
    const std::string second = scratchDirectory() + "/second.wav";
    writeWav(first, 1.0, "Björk", "Jóga", 44100, 2);
    writeWav(second, 1.0, "Second Artist", "Other Song", 44100, 2);
    const VlcRun vlc = playFiles({first, second}, {}, width, height);
    ASSERT_TRUE(vlc.ended);
    // Transliterated as render does it.
    EXPECT_EQ(countLog(vlc, "Glimmerdot shows \"Bjork / Joga\" (1000 ms)"), 1);
    EXPECT_EQ(countLog(vlc, "Glimmerdot shows \"Second Artist / Other Song\" (1000 ms)"), 1);
    EXPECT_EQ(countLog(vlc, "Glimmerdot drew 30 frames (0 dropped)"), 2);
    EXPECT_GE(vlc.pictures.size(), 58u);  // VLC may pass over one per file
}

// The pictures follow VLC's clock: a pause holds them and loses none; a
// seek goes on from the new place in the track; twice the speed gives
// half the frames in half the time; a stop while paused ends at once.
TEST(VlcModule, PausesAndSeeksFollowVlcsClock) {
    const std::string wav = scratchDirectory() + "/four.wav";
    writeWav(wav, 4.0, "A", "B", 44100, 2);

    size_t atPause = 0, afterPause = 0;
    auto pause = [&, state = 0](libvlc_media_player_t* player, size_t pictures) mutable {
        if (state == 0 && pictures >= 30) {
            libvlc_media_player_set_pause(player, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // what was queued shows
            atPause = pictures;
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            state = 1;
        } else if (state == 1) {
            afterPause = pictures;
            libvlc_media_player_set_pause(player, 0);
            state = 2;
        }
    };
    const VlcRun paused = playFiles({wav}, {}, width, height, 60, pause);
    ASSERT_TRUE(paused.ended);
    // The module draws every frame once, the pause notwithstanding; VLC's
    // video output now and then passes over one as it catches up after
    // the pause.
    EXPECT_EQ(countLog(paused, "Glimmerdot drew 120 frames (0 dropped)"), 1);
    EXPECT_GE(paused.pictures.size(), 118u);
    EXPECT_LE(paused.pictures.size(), 120u);
    EXPECT_LT(afterPause, atPause + 40) << "pictures went on during the pause";

    auto seek = [state = 0](libvlc_media_player_t* player, size_t pictures) mutable {
        if (state == 0 && pictures >= 10) {
            libvlc_media_player_set_time(player, 2500);
            state = 1;
        }
    };
    const VlcRun sought = playFiles({wav}, {}, width, height, 60, seek);
    ASSERT_TRUE(sought.ended);
    EXPECT_EQ(countLog(sought, "Glimmerdot: frames from 0 ms of the track"), 1);
    int afterSeek = -1;
    for (const std::string& line : sought.log) {
        long long ms = 0;
        const size_t at = line.find("Glimmerdot: frames from ");
        if (at != std::string::npos && std::sscanf(line.c_str() + at, "Glimmerdot: frames from %lld ms", &ms) == 1 &&
            ms > 0) {
            afterSeek = int(ms);
        }
    }
    EXPECT_NEAR(afterSeek, 2500, 300);
    EXPECT_GT(sought.pictures.size(), 40u);
    EXPECT_LT(sought.pictures.size(), 100u);

    // At twice the speed VLC's time stretch hands over the music in half
    // the time: half the frames, each at the time its audio plays.
    const auto fastBegan = std::chrono::steady_clock::now();
    const VlcRun fast = playFiles({wav}, {"--rate=2"}, width, height);
    ASSERT_TRUE(fast.ended);
    EXPECT_NEAR(double(fast.pictures.size()), 60.0, 6.0);
    EXPECT_LT(std::chrono::steady_clock::now() - fastBegan, std::chrono::milliseconds(3500));

    // Stopped while paused: the module lets go at once.
    std::chrono::steady_clock::time_point stopped;
    auto stop = [&, state = 0](libvlc_media_player_t* player, size_t pictures) mutable {
        if (state == 0 && pictures >= 20) {
            libvlc_media_player_set_pause(player, 1);
            state = 1;
        } else if (state++ == 20) {
            stopped = std::chrono::steady_clock::now();
            libvlc_media_player_stop(player);
        }
    };
    const auto began = std::chrono::steady_clock::now();
    const VlcRun stoppedRun = playFiles({wav}, {}, width, height, 60, stop);
    EXPECT_TRUE(stoppedRun.ended);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
}

TEST(VlcModule, AFileVlcCannotPlayEndsCleanly) {
    const std::string bad = scratchDirectory() + "/not-audio.wav";
    std::ofstream(bad) << "RIFF, but nothing VLC can read";
    const VlcRun vlc = playFiles({bad, scratchDirectory() + "/missing.wav"}, {}, width, height, 20);
    EXPECT_TRUE(vlc.ended);
    EXPECT_TRUE(vlc.pictures.empty());
}

// Two players in one libvlc: the second one's Glimmerdot is refused with
// VLC's error message, and the first one draws on to its end.
TEST(VlcModule, ASecondGlimmerdotInTheProcessIsRefusedAndTheFirstRunsOn) {
    const std::string longer = scratchDirectory() + "/longer.wav";
    const std::string shorter = scratchDirectory() + "/shorter.wav";
    writeWav(longer, 3.0, "A", "B", 44100, 2);
    writeWav(shorter, 1.0, "C", "D", 44100, 2);

    // Pictures counted without VLC's repeats (see playFiles).
    struct Counter {
        std::atomic<int> pictures{0};
        std::vector<uint32_t> buffer = std::vector<uint32_t>(size_t(width) * height);
        std::vector<uint32_t> last;
    };
    struct Log {
        std::atomic<int> refusals{0};
    } log;
    const char* argv[] = {"--no-video-title-show", "--no-drop-late-frames", "--aout=adummy",
                          "--audio-visual=glimmerdot", "--glimmerdot-width=160", "--glimmerdot-height=120"};
    libvlc_instance_t* vlc = libvlc_new(6, argv);
    ASSERT_NE(vlc, nullptr);
    libvlc_log_set(
        vlc,
        [](void* data, int level, const libvlc_log_t*, const char* format, va_list arguments) {
            char text[1024];
            std::vsnprintf(text, sizeof text, format, arguments);
            if (level == LIBVLC_ERROR && std::string(text).find("Glimmerdot is already running") != std::string::npos) {
                ++static_cast<Log*>(data)->refusals;
            }
        },
        &log);
    Counter a, b;
    auto start = [&](Counter& counter, const std::string& file) {
        libvlc_media_player_t* player = libvlc_media_player_new(vlc);
        libvlc_video_set_callbacks(
            player, [](void* opaque, void** planes) -> void* {
                planes[0] = static_cast<Counter*>(opaque)->buffer.data();
                return nullptr;
            },
            nullptr,
            [](void* opaque, void*) {
                auto* c = static_cast<Counter*>(opaque);
                if (c->buffer != c->last) {
                    c->last = c->buffer;
                    ++c->pictures;
                }
            },
            &counter);
        libvlc_video_set_format(player, "RV32", width, height, width * 4);
        libvlc_media_t* media = libvlc_media_new_path(vlc, file.c_str());
        libvlc_media_player_set_media(player, media);
        libvlc_media_release(media);
        libvlc_media_player_play(player);
        return player;
    };
    auto waitEnd = [](libvlc_media_player_t* player) {
        for (int i = 0; i < 1000; ++i) {
            const libvlc_state_t state = libvlc_media_player_get_state(player);
            if (state == libvlc_Ended || state == libvlc_Error) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    libvlc_media_player_t* first = start(a, longer);
    while (a.pictures.load() < 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    libvlc_media_player_t* second = start(b, shorter);
    EXPECT_TRUE(waitEnd(second));
    EXPECT_TRUE(waitEnd(first));
    libvlc_media_player_stop(second);
    libvlc_media_player_stop(first);
    libvlc_media_player_release(second);
    libvlc_media_player_release(first);
    libvlc_log_unset(vlc);
    libvlc_release(vlc);
    EXPECT_GE(log.refusals.load(), 1);
    EXPECT_EQ(b.pictures.load(), 0);
    EXPECT_GE(a.pictures.load(), 89);  // VLC may pass over one (see above)
    EXPECT_LE(a.pictures.load(), 90);
}

}  // namespace
}  // namespace glimmerdot::vlc
