// libvlc set up for the tests: the module from the build tree, no
// interface, the dummy audio output, the memory video output, and VLC's
// log collected.
#include "tests/host/vlc/LibvlcRun.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <vlc/vlc.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

namespace glimmerdot::vlc {

namespace {

// SetUp runs before the first test and so before any libvlc_new, which looks for modules in
// VLC_PLUGIN_PATH; the final 1 replaces a value already set in the shell. TearDown runs after the
// last test, so files in the scratch directory need no cleanup of their own.
class VlcEnvironment : public ::testing::Environment {
public:
    void SetUp() override { setenv("VLC_PLUGIN_PATH", GLIMMERDOT_VLC_PLUGIN_DIR, 1); }
    void TearDown() override { std::filesystem::remove_all(scratchDirectory()); }
};

// Registered while statics are initialized, before the tests start. GoogleTest owns the object and
// deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new VlcEnvironment);

// Shared by playFiles and VLC's threads. The lock guards run; buffer is sized before playback and
// must not be resized during it, since VLC writes through the pointer it got from lockPicture.
struct Capture {
    std::mutex lock;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> buffer;
    VlcRun run;
};

// Each picture is drawn into the same buffer, so showPicture has to copy it. The null returned is
// the picture's id, which showPicture ignores.
void* lockPicture(void* opaque, void** planes) {
    auto* c = static_cast<Capture*>(opaque);
    planes[0] = c->buffer.data();
    return nullptr;
}

void showPicture(void* opaque, void*) {
    auto* c = static_cast<Capture*>(opaque);
    std::lock_guard<std::mutex> hold(c->lock);
    Picture p;
    p.pixels = c->buffer;
    for (uint32_t& v : p.pixels) {
        // The top byte of RV32 carries no colour. readPng clears it too, so pictures from both
        // sides compare with ==.
        v &= 0x00ffffffu;
    }
    // VLC's video output shows the last picture again when no new one
    // has come for 80 ms (at a file's end, between files); the plug-in
    // never draws the same frame twice.
    if (!c->run.pictures.empty() && c->run.pictures.back().pixels == p.pixels) {
        ++c->run.repeats;
        return;
    }
    c->run.pictures.push_back(std::move(p));
}

void logLine(void* data, int, const libvlc_log_t* context, const char* format, va_list arguments) {
    auto* c = static_cast<Capture*>(data);
    // Longer messages are cut to 1023 characters; vsnprintf still ends them with a zero.
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    const char* module = nullptr;
    const char* file = nullptr;
    unsigned line = 0;
    libvlc_log_get_context(context, &module, &file, &line);
    std::lock_guard<std::mutex> hold(c->lock);
    c->run.log.push_back(std::string(module != nullptr ? module : "?") + ": " + text);
}

bool readPng(const std::string& path, int32_t width, int32_t height, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    // The bytes B, G, R, A read as 0xAARRGGBB in a little-endian uint32_t, the layout of RV32 once
    // the top byte is cleared.
    image.format = PNG_FORMAT_BGRA;
    if (int32_t(image.width) != width || int32_t(image.height) != height) {
        // Needed on this path only: png_image_finish_read frees the image itself, whether or not
        // it succeeds.
        png_image_free(&image);
        return false;
    }
    picture.pixels.assign(size_t(width) * size_t(height), 0);
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        return false;
    }
    for (uint32_t& v : picture.pixels) {
        v &= 0x00ffffffu;
    }
    return true;
}

int run(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

const std::string& scratchDirectory() {
    // Made on the first call and kept for the process; the process id keeps test programs running
    // side by side apart.
    static const std::string path = [] {
        const std::string name = "glimmerdot-vlc-" + std::to_string(getpid());
        std::string p = (std::filesystem::temp_directory_path() / name).string();
        std::filesystem::create_directories(p);
        return p;
    }();
    return path;
}

// Counts lines, not occurrences: a line holding the text twice adds one.
int countLog(const VlcRun& run, const std::string& text) {
    int n = 0;
    for (const std::string& line : run.log) {
        n += line.find(text) != std::string::npos ? 1 : 0;
    }
    return n;
}

// Relies on the cleared top byte; a picture without pixels counts as black.
bool isBlack(const Picture& picture) {
    for (const uint32_t v : picture.pixels) {
        if (v != 0) {
            return false;
        }
    }
    return true;
}

VlcRun playFiles(const std::vector<std::string>& files, const std::vector<std::string>& options, int32_t width,
                 int32_t height, int timeoutSeconds, const DuringPlay& during) {
    std::vector<std::string> arguments = {"--no-video-title-show", "--no-drop-late-frames", "--aout=adummy",
                                          "--audio-visual=glimmerdot", "--no-stats", "--verbose=2"};
    arguments.push_back("--glimmerdot-width=" + std::to_string(width));
    arguments.push_back("--glimmerdot-height=" + std::to_string(height));
    arguments.insert(arguments.end(), options.begin(), options.end());
    // Filled only once arguments is complete, since a later push_back could move the strings and
    // leave these pointers dangling.
    std::vector<const char*> argv;
    for (const std::string& a : arguments) {
        argv.push_back(a.c_str());
    }
    Capture capture;
    capture.width = width;
    capture.height = height;
    capture.buffer.assign(size_t(width) * size_t(height), 0);

    libvlc_instance_t* vlc = libvlc_new(int(argv.size()), argv.data());
    EXPECT_NE(vlc, nullptr);
    if (vlc == nullptr) {
        return {};
    }
    // Set after libvlc_new, so messages from VLC's start are not in the log.
    libvlc_log_set(vlc, logLine, &capture);
    libvlc_media_player_t* player = libvlc_media_player_new(vlc);
    libvlc_video_set_callbacks(player, lockPicture, nullptr, showPicture, &capture);
    // The pitch is in bytes, four per pixel: 640 for a width of 160. It has to match the size of
    // buffer.
    libvlc_video_set_format(player, "RV32", unsigned(width), unsigned(height), unsigned(width) * 4);
    bool ended = true;
    bool anyError = false;
    for (const std::string& file : files) {
        libvlc_media_t* media = libvlc_media_new_path(vlc, file.c_str());
        libvlc_media_player_set_media(player, media);
        // The player holds its own reference.
        libvlc_media_release(media);
        libvlc_media_player_play(player);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        libvlc_state_t state = libvlc_NothingSpecial;
        for (;;) {
            state = libvlc_media_player_get_state(player);
            if (state == libvlc_Ended || state == libvlc_Error || state == libvlc_Stopped ||
                std::chrono::steady_clock::now() > until) {
                break;
            }
            if (during) {
                size_t pictures = 0;
                {
                    // Released before during is called: that may stop the player, which waits for
                    // the video output, and showPicture there needs this lock.
                    std::lock_guard<std::mutex> hold(capture.lock);
                    pictures = capture.run.pictures.size();
                }
                during(player, pictures);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A file that runs out of time is in none of these states and leaves ended false for the
        // whole run, though the files after it still play.
        ended = ended && (state == libvlc_Ended || state == libvlc_Error || state == libvlc_Stopped);
        anyError = anyError || state == libvlc_Error;
        libvlc_media_player_stop(player);
    }
    // The player goes before its instance, and the log is unset while capture still exists. After
    // that no callback touches capture, so run is used without the lock.
    libvlc_media_player_release(player);
    libvlc_log_unset(vlc);
    libvlc_release(vlc);
    capture.run.ended = ended;
    capture.run.anyError = anyError;
    // The move is spelled out because a member of a local would otherwise be copied.
    return std::move(capture.run);
}

std::vector<Picture> renderFrames(const std::string& wav, const std::vector<std::string>& options, int32_t width,
                                  int32_t height) {
    const std::string folder = scratchDirectory() + "/render-" + std::to_string(std::rand());
    std::filesystem::create_directories(folder);
    // The paths are quoted for the shell but the options are not, so "--zoom-speed 0.6" arrives as
    // two arguments.
    std::string command = std::string(GLIMMERDOT_PROGRAM) + " render '" + wav + "' -o '" + folder +
                          "/%05d.png' --quiet --size " + std::to_string(width) + "x" + std::to_string(height);
    for (const std::string& o : options) {
        command += " " + o;
    }
    EXPECT_EQ(run(command), 0) << command;
    std::vector<Picture> pictures;
    // Frames are numbered from 1. The first one missing, unreadable or of another size ends the
    // list, so callers check the count: after 60 frames, 00061.png stops it.
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/%05d.png", n);
        Picture p;
        if (!readPng(folder + name, width, height, p)) {
            break;
        }
        pictures.push_back(std::move(p));
    }
    std::filesystem::remove_all(folder);
    return pictures;
}

void writeWav(const std::string& path, double seconds, const std::string& artist, const std::string& title, int rate,
              int channels) {
    char source[160];
    std::snprintf(source, sizeof source, "sine=frequency=330:beep_factor=5:duration=%.3f:sample_rate=%d", seconds,
                  rate);
    const std::string command = std::string("ffmpeg -loglevel error -y -f lavfi -i '") + source + "' -ac " +
                                std::to_string(channels) + " -metadata artist='" + artist + "' -metadata title='" +
                                title + "' '" + path + "'";
    // A failed assertion returns from this function only; the calling test goes on.
    ASSERT_EQ(run(command), 0) << command;
}

}  // namespace glimmerdot::vlc
