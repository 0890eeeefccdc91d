// GStreamer test set-up.
//
// The tests use the plug-in library from the build tree and a registry
// file of their own beside it, never the user's. Plug-ins are scanned in
// this process (GST_REGISTRY_FORK=no): in a sanitizer build the library
// can only be loaded by an instrumented program.
#include "tests/host/gstreamer/GstTestSupport.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/media/DemoSong.h"

namespace glimmerdot::gstreamer {

namespace {

// Prepares GStreamer once for the whole test program, then gives the tests a WAV file to play and
// ways to run a pipeline and look at what it draws. The environment object sets variables before
// GStreamer starts and removes the scratch directory after the last test. The WAV writer works out
// its chunk sizes first and then writes front to back through small little-endian helpers.
// runToPictures builds a pipeline and takes pictures through pullPicture until that returns false,
// then checks the sink and the bus for the reason. waitForEnd serves pipelines whose pictures are
// of no interest.
class GstEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* old = std::getenv("GST_PLUGIN_PATH");
        std::string path = GLIMMERDOT_GST_PLUGIN_DIR;
        // An empty variable counts as unset, so the path gets no trailing colon. With "/b" already
        // set, the build directory comes first: "<build dir>:/b".
        if (old != nullptr && old[0] != 0) {
            path += std::string(":") + old;
        }
        // All three must be set before gst_init, which reads them while it loads the registry and
        // scans for plug-ins.
        setenv("GST_PLUGIN_PATH", path.c_str(), 1);
        setenv("GST_REGISTRY", GLIMMERDOT_GST_REGISTRY, 1);
        setenv("GST_REGISTRY_FORK", "no", 1);
        gst_init(nullptr, nullptr);
    }
    void TearDown() override {
        // If no test asked for the directory, this call creates it just to remove it again.
        std::filesystem::remove_all(scratchDirectory());
        gst_deinit();
    }
};

// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest owns the object and deletes it; the variable only gives the call a place to stand.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new GstEnvironment);

// Shifts fix the byte order whatever the host's own is: 44100 (0xAC44) is written as 44 AC 00 00.
void putWord(std::FILE* f, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void putHalf(std::FILE* f, uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

// An INFO sub-chunk: its text, zero-terminated, padded to an even size.
uint32_t infoSize(const std::string& text) { return 8 + uint32_t((text.size() + 2) & ~size_t(1)); }

// The size field counts the terminating zero but not the padding byte. "Demo" gets size 5 and one
// padding byte, in all 4 + 4 + 5 + 1 = 14 bytes, which is what infoSize must give for it.
void putInfo(std::FILE* f, const char* id, const std::string& text) {
    std::fwrite(id, 1, 4, f);
    putWord(f, uint32_t(text.size() + 1));
    std::fwrite(text.c_str(), 1, text.size() + 1, f);
    if ((text.size() + 1) % 2 != 0) {
        std::fputc(0, f);
    }
}

}  // namespace

void writeDemoWav(const std::string& path, int seconds) {
    const std::vector<int16_t> song = host::synthesiseDemoSong();
    // A song shorter than the time asked for gives a shorter file, with sizes in the header to
    // match.
    const size_t values = std::min(song.size(), size_t(seconds) * host::sampleRate * host::channels);
    const uint32_t dataBytes = uint32_t(values * sizeof(int16_t));
    const std::string artist = "Glimmerdot", title = "Demo";
    // The 4 is the "INFO" word: 4 + 20 for the artist + 14 for the title = 38.
    const uint32_t listBytes = 4 + infoSize(artist) + infoSize(title);

    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this function only; the calling test carries on without the
    // file.
    ASSERT_NE(f, nullptr) << path;
    std::fwrite("RIFF", 1, 4, f);
    // Counts everything after this field: "WAVE", then the fmt, LIST and data chunks, each with
    // its 8-byte header. A chunk added below must be added here too.
    putWord(f, 4 + (8 + 16) + (8 + listBytes) + (8 + dataBytes));
    std::fwrite("WAVEfmt ", 1, 8, f);
    putWord(f, 16);
    putHalf(f, 1);  // PCM
    putHalf(f, uint16_t(host::channels));
    putWord(f, uint32_t(host::sampleRate));
    putWord(f, uint32_t(host::sampleRate * host::channels * 2));
    putHalf(f, uint16_t(host::channels * 2));
    putHalf(f, 16);
    // The INFO list before the data, so that a streaming reader has the
    // tags before the first sample.
    std::fwrite("LIST", 1, 4, f);
    putWord(f, listBytes);
    std::fwrite("INFO", 1, 4, f);
    putInfo(f, "IART", artist);
    putInfo(f, "INAM", title);
    std::fwrite("data", 1, 4, f);
    putWord(f, dataBytes);
    // The cast keeps the bits of negative samples: -1 is written as FF FF.
    for (size_t i = 0; i < values; ++i) {
        putHalf(f, uint16_t(song[i]));
    }
    ASSERT_EQ(std::fclose(f), 0);
}

const std::string& scratchDirectory() {
    // The static makes this run once, on the first call. The process id in the name keeps test
    // programs running side by side out of each other's files.
    static const std::string path = [] {
        const std::string dir =
            (std::filesystem::temp_directory_path() / ("glimmerdot-gst-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir);
        return dir;
    }();
    return path;
}

// The top byte is ignored, so 0xFF000000 is black. A picture without pixels counts as black too,
// so check the size where that matters.
bool isBlack(const Picture& picture) {
    for (const uint32_t p : picture.pixels) {
        if ((p & 0xFFFFFFu) != 0) {
            return false;
        }
    }
    return true;
}

bool pullPicture(GstElement* appsink, Picture& picture, int timeoutSeconds) {
    GstSample* sample =
        gst_app_sink_try_pull_sample(GST_APP_SINK(appsink), GstClockTime(timeoutSeconds) * GST_SECOND);
    // End of stream and timeout look the same here; gst_app_sink_is_eos tells them apart. The
    // picture is left as it was.
    if (sample == nullptr) {
        return false;
    }
    GstVideoInfo info;
    gst_video_info_from_caps(&info, gst_sample_get_caps(sample));
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoFrame frame;
    // A failed mapping fails the test but still returns true, with a picture of the right size and
    // all zeros.
    const bool mapped = gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ);
    EXPECT_TRUE(mapped);
    EXPECT_EQ(GST_VIDEO_INFO_FORMAT(&info), GST_VIDEO_FORMAT_BGRx);
    picture.width = GST_VIDEO_INFO_WIDTH(&info);
    picture.height = GST_VIDEO_INFO_HEIGHT(&info);
    picture.pts = GST_BUFFER_PTS(buffer);
    picture.pixels.assign(size_t(picture.width) * size_t(picture.height), 0);
    if (mapped) {
        const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
        for (int32_t y = 0; y < picture.height; ++y) {
            uint32_t* row = picture.pixels.data() + size_t(y) * size_t(picture.width);
            // Rows are copied singly because the stride may be longer than width * 4, while the
            // vector has no gaps. On a little-endian host the bytes 10 20 30 become 0x302010, red
            // on top.
            std::memcpy(row, data + size_t(y) * size_t(stride), size_t(picture.width) * 4);
            // The fourth byte of BGRx is padding: the plug-in leaves 0,
            // videoconvert writes 255.
            for (int32_t x = 0; x < picture.width; ++x) {
                row[x] &= 0xFFFFFFu;
            }
        }
        // The frame must be unmapped while the sample still holds the buffer.
        gst_video_frame_unmap(&frame);
    }
    gst_sample_unref(sample);
    return true;
}

GstMessageType waitForEnd(GstElement* pipeline, int timeoutSeconds, std::string* error) {
    GstBus* bus = gst_element_get_bus(pipeline);
    // Messages of other types that arrive first are dropped from the bus, so a caller can't read
    // them afterwards.
    GstMessage* message = gst_bus_timed_pop_filtered(bus, GstClockTime(timeoutSeconds) * GST_SECOND,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    if (message == nullptr) {
        return GST_MESSAGE_UNKNOWN;
    }
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    // The text stays untouched on EOS and on a timeout. Parsing hands over both the error and the
    // debug string, and the latter may be null.
    if (type == GST_MESSAGE_ERROR && error != nullptr) {
        GError* e = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &e, &debug);
        *error = std::string(e->message) + " (" + (debug ? debug : "") + ")";
        g_error_free(e);
        g_free(debug);
    }
    gst_message_unref(message);
    return type;
}

std::vector<Picture> runToPictures(const std::string& description, int timeoutSeconds) {
    std::vector<Picture> pictures;
    GError* parseError = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &parseError);
    // The parser can report an error and still return a partly built pipeline, so both have to be
    // released.
    if (parseError != nullptr) {
        ADD_FAILURE() << description << ": " << parseError->message;
        g_error_free(parseError);
        if (pipeline != nullptr) {
            gst_object_unref(pipeline);
        }
        return pictures;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    EXPECT_NE(sink, nullptr) << "no appsink named out in " << description;
    if (sink == nullptr) {
        gst_object_unref(pipeline);
        return pictures;
    }
    EXPECT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE) << description;
    // Checked between pictures only: a pull that is waiting may run past it by its own timeout, 20
    // seconds by default.
    const gint64 deadline = g_get_monotonic_time() + gint64(timeoutSeconds) * G_USEC_PER_SEC;
    Picture picture;
    while (pullPicture(sink, picture)) {
        // The moved-from picture can be used again because pullPicture sets every field on
        // success.
        pictures.push_back(std::move(picture));
        if (g_get_monotonic_time() > deadline) {
            ADD_FAILURE() << "timed out: " << description;
            break;
        }
    }
    EXPECT_TRUE(gst_app_sink_is_eos(GST_APP_SINK(sink))) << "stopped without EOS: " << description;
    std::string error;
    GstBus* bus = gst_element_get_bus(pipeline);
    // Looks without waiting. It has to come before the change to NULL, which by default flushes
    // the pipeline's bus.
    if (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        GError* e = nullptr;
        gst_message_parse_error(m, &e, nullptr);
        ADD_FAILURE() << description << ": " << e->message;
        g_error_free(e);
        gst_message_unref(m);
    }
    gst_object_unref(bus);
    // An element must be in the NULL state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return pictures;
}

}  // namespace glimmerdot::gstreamer
