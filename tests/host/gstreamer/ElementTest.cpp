// The element in pipelines: what the registry and gst-inspect-1.0 show,
// frames from a test source and from the demo song as a file (the same
// pictures as glimmerdot render makes of that file), playbin with the
// element as its visualization, a new size mid-stream, a flushing seek,
// a property change while playing, and a second element in the process.
#include <gst/app/gstappsink.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/gstreamer/GstTestSupport.h"

namespace glimmerdot::gstreamer {
namespace {

const char* const propertyNames[] = {"machine-speed", "track-info", "language", "movement",
                                     "visual-fx",     "zoom-speed", "zoom",     "picture-threads"};

// The plug-in library holds one plug-in state for the whole process: a
// comparison with a fresh glimmerdot render needs the element's first run.
bool elementHasRun = false;

std::vector<Picture> runElement(const std::string& description) {
    elementHasRun = true;
    return runToPictures(description);
}

const std::string& demoWav() {
    static const std::string path = [] {
        const std::string p = scratchDirectory() + "/demo.wav";
        writeDemoWav(p, 4);
        return p;
    }();
    return path;
}

std::string fileCaps(int width, int height) {
    return "video/x-raw,width=" + std::to_string(width) + ",height=" + std::to_string(height) + ",framerate=30/1";
}

// Frames are pictures: not black (after the first few, which the intro
// may still be drawing from black) and never the same twice in a row.
void expectMoving(const std::vector<Picture>& pictures) {
    ASSERT_GE(pictures.size(), 10u);
    for (size_t i = 5; i < pictures.size(); ++i) {
        EXPECT_FALSE(isBlack(pictures[i])) << "frame " << i;
        EXPECT_NE(pictures[i].pixels, pictures[i - 1].pixels) << "frame " << i << " repeats " << i - 1;
    }
}

GstElement* launch(const std::string& description) {
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (error != nullptr) {
        ADD_FAILURE() << description << ": " << error->message;
        g_error_free(error);
    }
    elementHasRun = true;
    return pipeline;
}

// The nick of an enum property's value, "slow" for machine-speed=slow.
std::string enumNick(GstElement* element, const char* name) {
    gint value = -1;
    g_object_get(element, name, &value, nullptr);
    GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), name);
    GEnumClass* values = G_ENUM_CLASS(g_type_class_ref(spec->value_type));
    const GEnumValue* v = g_enum_get_value(values, value);
    std::string nick = v != nullptr ? v->value_nick : "?";
    g_type_class_unref(values);
    return nick;
}

TEST(Element, RegistryHasPadsPropertiesAndNoShader) {
    GstElementFactory* factory = gst_element_factory_find("glimmerdot");
    ASSERT_NE(factory, nullptr) << "glimmerdot not found in " << GLIMMERDOT_GST_PLUGIN_DIR;
    EXPECT_STREQ(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS), "Visualization");
    // The plug-in's version is the build's.
    GstPlugin* plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(factory));
    ASSERT_NE(plugin, nullptr);
    EXPECT_STREQ(gst_plugin_get_version(plugin), GLIMMERDOT_PROJECT_VERSION);
    gst_object_unref(plugin);

    // Any rate and channel count in the formats the converter reads.
    GstCaps* sink = gst_caps_from_string("audio/x-raw,format={S16LE,S32LE,F32LE,F64LE},layout=interleaved,"
                                         "rate={44100,96000},channels={1,2,6}");
    GstCaps* src = gst_caps_from_string("video/x-raw,format=BGRx,width=320,height=240,framerate=30/1,pixel-aspect-ratio=1/1");
    EXPECT_TRUE(gst_element_factory_can_sink_all_caps(factory, sink));
    EXPECT_TRUE(gst_element_factory_can_src_all_caps(factory, src));
    gst_caps_unref(sink);
    gst_caps_unref(src);

    GstElement* element = gst_element_factory_create(factory, nullptr);
    ASSERT_NE(element, nullptr);
    for (const char* name : propertyNames) {
        EXPECT_NE(g_object_class_find_property(G_OBJECT_GET_CLASS(element), name), nullptr) << name;
    }
    // The defaults are glimmerdot render's.
    gboolean trackInfo = FALSE, visualFx = FALSE;
    gdouble zoomSpeed = 0.0;
    gint shader = -1, threads = -1;
    g_object_get(element, "track-info", &trackInfo, "visual-fx", &visualFx, "zoom-speed", &zoomSpeed, "shader",
                 &shader, "picture-threads", &threads, nullptr);
    EXPECT_EQ(enumNick(element, "machine-speed"), "slow");
    EXPECT_EQ(enumNick(element, "language"), "english");
    EXPECT_EQ(enumNick(element, "movement"), "moving");
    EXPECT_EQ(enumNick(element, "zoom"), "forward");
    EXPECT_TRUE(trackInfo);
    EXPECT_TRUE(visualFx);
    EXPECT_DOUBLE_EQ(zoomSpeed, 0.3);
    EXPECT_EQ(threads, 0) << "the plug-in's own default";
    EXPECT_EQ(shader, 0) << "the base class's fade must be off";
    gst_object_unref(element);
    gst_object_unref(factory);
}

TEST(Element, GstInspectListsPadTemplatesAndProperties) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "gst-inspect-1.0 cannot load a sanitizer build of the library";
#endif
    std::FILE* out = popen("gst-inspect-1.0 glimmerdot 2>&1", "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char chunk[4096];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, out)) {
        text.append(chunk, n);
    }
    EXPECT_EQ(pclose(out), 0) << text;
    for (const char* expected : {"Klass                    Visualization", "SINK template: 'sink'",
                                 "SRC template: 'src'", "S16LE", "S32LE", "F32LE", "F64LE", "format: BGRx"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " missing in:\n" << text;
    }
    for (const char* name : propertyNames) {
        EXPECT_NE(text.find(std::string("  ") + name + " "), std::string::npos) << name << " missing";
    }
}

TEST(Element, TestSourceGivesAFramePerFrameInterval) {
    // 40000 samples at 44.1 kHz: round(40000 * 30 / 44100) = 27 frames.
    const std::vector<Picture> pictures =
        runElement("audiotestsrc num-buffers=40 samplesperbuffer=1000 wave=ticks ! audioconvert ! glimmerdot ! " +
                   fileCaps(320, 240) + " ! appsink name=out sync=false");
    ASSERT_EQ(pictures.size(), 27u);
    for (size_t n = 0; n < pictures.size(); ++n) {
        EXPECT_EQ(pictures[n].width, 320);
        EXPECT_EQ(pictures[n].height, 240);
        EXPECT_EQ(pictures[n].pts, gst_util_uint64_scale(n, GST_SECOND, 30)) << n;
    }
    expectMoving(pictures);
}

// Plays `file` through decodebin and the element, renders it with
// glimmerdot render, and expects the same frames pixel for pixel.
// `properties` are the element's, `options` render's.
void expectTheFramesOfRender(const std::string& file, int width, int height, size_t frameCount,
                             const std::string& properties = "", const std::string& options = "") {
    const std::vector<Picture> pictures = runElement("filesrc location=" + file +
                                                     " ! decodebin ! audioconvert ! glimmerdot " + properties +
                                                     " ! " +
                                                     fileCaps(width, height) + " ! appsink name=out sync=false");
    ASSERT_EQ(pictures.size(), frameCount);
    expectMoving(pictures);

    const std::string frames = scratchDirectory() + "/render";
    std::filesystem::create_directories(frames);
    const std::string command = std::string(GLIMMERDOT_PROGRAM) + " render " + file + " -o " + frames +
                                "/%05d.png --size " + std::to_string(width) + "x" + std::to_string(height) +
                                " --fps 30 --quiet " + options;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<Picture> rendered =
        runToPictures("multifilesrc location=" + frames +
                      "/%05d.png start-index=1 caps=image/png,framerate=30/1 ! pngdec ! videoconvert ! "
                      "video/x-raw,format=BGRx ! appsink name=out sync=false");
    ASSERT_EQ(rendered.size(), pictures.size());
    size_t equal = 0;
    for (size_t n = 0; n < pictures.size(); ++n) {
        equal += pictures[n].pixels == rendered[n].pixels ? 1 : 0;
    }
    EXPECT_EQ(equal, pictures.size()) << "frames equal to glimmerdot render's";
}

// The demo song as a WAV file through decodebin, and through glimmerdot
// render: 4 s at 30 fps are 120 frames, pixel for pixel the same (the
// element drawing on three threads, render on one).
TEST(Element, DemoFileGivesTheFramesOfRender) {
    if (elementHasRun) {
        GTEST_SKIP() << "needs the element's first run in this process; ctest runs each test alone";
    }
    // Three threads draw the pictures render draws on one.
    expectTheFramesOfRender(demoWav(), 320, 240, 120, "picture-threads=3", "--picture-threads 1");
}

// Audio other than 16-bit stereo at 44.1 kHz: 24-bit and float samples,
// other rates, mono and 5.1 give render's frames too, since the element
// converts what upstream gives as render converts the file, with
// nothing reduced to 16 bits (and dithered) before. Noise and a tone
// over it, so the bits below the 16th matter. Each case in a process
// of its own, as the comparison needs the element's first run.
struct SourceCase {
    const char* name;
    const char* file;
    const char* channels;      // the end of ffmpeg's filter: the channels
    const char* ffmpegOutput;  // the sample format and codec
    int rate;
};

constexpr const char* stereo = ",pan=stereo|c0=c0|c1=0.6*c0";

const SourceCase sourceCases[] = {
    {"Wav24BitStereo", "s24.wav", stereo, "-c:a pcm_s24le", 44100},
    {"Flac24Bit48kStereo", "s24.flac", stereo, "-c:a flac -sample_fmt s32", 48000},
    {"WavFloatMono", "float.wav", "", "-c:a pcm_f32le", 44100},
    {"WavFloat48kStereo", "float48.wav", stereo, "-c:a pcm_f32le", 48000},
    // Each channel at its own level, so that a channel out of place shows.
    {"Flac24Bit96k51", "six.flac", ",pan=5.1|c0=c0|c1=0.5*c0|c2=0.3*c0|c3=0.2*c0|c4=0.7*c0|c5=0.1*c0",
     "-c:a flac -sample_fmt s32", 96000},
};

void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }

class ElementSource : public testing::TestWithParam<SourceCase> {};

TEST_P(ElementSource, GivesTheFramesOfRender) {
    const SourceCase& c = GetParam();
    const std::string file = scratchDirectory() + "/" + c.file;
    const std::string rate = std::to_string(c.rate);
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=220:sample_rate=" + rate +
                                ":duration=2 -f lavfi -i anoisesrc=d=2:a=0.3:c=pink:seed=7:r=" + rate +
                                " -filter_complex 'amix=inputs=2" + c.channels + "' " + c.ffmpegOutput + " " + file;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    expectTheFramesOfRender(file, 160, 120, 60);
}

INSTANTIATE_TEST_SUITE_P(Element, ElementSource, testing::ValuesIn(sourceCases),
                         [](const testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

TEST(Element, PlaybinRunsAFileToTheEndWithIt) {
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    ASSERT_NE(playbin, nullptr);
    GstElement* video = gst_element_factory_make("fakesink", nullptr);
    GstElement* audio = gst_element_factory_make("fakesink", nullptr);
    GstElement* vis = gst_element_factory_make("glimmerdot", nullptr);
    ASSERT_NE(vis, nullptr);
    elementHasRun = true;
    g_object_set(video, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
    g_object_set(audio, "sync", FALSE, nullptr);
    int frames = 0;
    g_signal_connect(video, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer count) {
                         ++*static_cast<int*>(count);
                     }),
                     &frames);
    gchar* uri = gst_filename_to_uri(demoWav().c_str(), nullptr);
    g_object_set(playbin, "uri", uri, "video-sink", video, "audio-sink", audio, "vis-plugin", vis, nullptr);
    g_free(uri);
    gst_util_set_object_arg(G_OBJECT(playbin), "flags", "audio+video+vis");
    ASSERT_NE(gst_element_set_state(playbin, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    std::string error;
    EXPECT_EQ(waitForEnd(playbin, 60, &error), GST_MESSAGE_EOS) << error;
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    // playbin asks for no frame rate: the base class's 25 fps, 4 s.
    EXPECT_EQ(frames, 100);
}

TEST(Element, NewSizeMidStreamKeepsRunning) {
    GstElement* pipeline = launch(
        "audiotestsrc num-buffers=60 samplesperbuffer=1470 wave=ticks ! glimmerdot ! capsfilter name=size caps=" +
        fileCaps(320, 240) + " ! appsink name=out sync=false max-buffers=1");
    ASSERT_NE(pipeline, nullptr);
    GstElement* size = gst_bin_get_by_name(GST_BIN(pipeline), "size");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    std::vector<Picture> pictures;
    Picture picture;
    while (pullPicture(sink, picture)) {
        pictures.push_back(picture);
        if (pictures.size() == 20) {
            GstCaps* caps = gst_caps_from_string(fileCaps(160, 120).c_str());
            g_object_set(size, "caps", caps, nullptr);
            gst_caps_unref(caps);
        }
    }
    EXPECT_TRUE(gst_app_sink_is_eos(GST_APP_SINK(sink)));
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(size);
    gst_object_unref(sink);
    gst_object_unref(pipeline);

    ASSERT_EQ(pictures.size(), 60u) << "no frame may be lost in the change";
    EXPECT_EQ(pictures[19].width, 320);
    // A few frames already on their way keep the old size.
    EXPECT_EQ(pictures[25].width, 160);
    EXPECT_EQ(pictures.back().width, 160);
    EXPECT_EQ(pictures.back().height, 120);
    for (size_t n = 25; n < pictures.size(); ++n) {
        EXPECT_FALSE(isBlack(pictures[n])) << "the rescaled picture goes on: frame " << n;
        EXPECT_EQ(pictures[n].pts, gst_util_uint64_scale(n, GST_SECOND, 30)) << n;
    }
}

// A flushing seek to 2 s in the 4 s file: the frames start again at
// 2 s and run to the end; the element goes when the pipeline goes, and
// with it the hold on the plug-in.
TEST(Element, FlushingSeekAndEndLeaveNothingBehind) {
    GstElement* pipeline = launch("filesrc location=" + demoWav() +
                                  " ! decodebin ! audioconvert ! glimmerdot name=vis ! " + fileCaps(160, 120) +
                                  " ! appsink name=out sync=false max-buffers=2");
    ASSERT_NE(pipeline, nullptr);
    GstElement* vis = gst_bin_get_by_name(GST_BIN(pipeline), "vis");
    bool finalised = false;
    g_object_weak_ref(G_OBJECT(vis), +[](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; }, &finalised);
    gst_object_unref(vis);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);

    Picture picture;
    for (int n = 0; n < 15; ++n) {
        ASSERT_TRUE(pullPicture(sink, picture)) << n;
    }
    ASSERT_TRUE(gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                        GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 2 * GST_SECOND));
    std::vector<Picture> after;
    while (pullPicture(sink, picture)) {
        after.push_back(picture);
    }
    EXPECT_TRUE(gst_app_sink_is_eos(GST_APP_SINK(sink)));
    ASSERT_EQ(after.size(), 60u);
    for (size_t n = 0; n < after.size(); ++n) {
        EXPECT_EQ(after[n].pts, 2 * GST_SECOND + gst_util_uint64_scale(n, GST_SECOND, 30)) << n;
    }
    EXPECT_FALSE(isBlack(after.back()));

    EXPECT_EQ(gst_element_set_state(pipeline, GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    EXPECT_TRUE(finalised) << "the element outlived its pipeline";

    // The plug-in is free again for the next element.
    const std::vector<Picture> next = runElement("audiotestsrc num-buffers=10 samplesperbuffer=1470 ! glimmerdot ! " +
                                                 fileCaps(160, 120) + " ! appsink name=out sync=false");
    EXPECT_EQ(next.size(), 10u);
}

// Settings set while playing are brought in between two frames: the
// stream goes on without losing a frame.
TEST(Element, PropertiesChangeWhilePlaying) {
    GstElement* pipeline = launch("audiotestsrc num-buffers=90 samplesperbuffer=1470 wave=ticks ! glimmerdot name=vis ! " +
                                  fileCaps(160, 120) + " ! appsink name=out sync=false max-buffers=1");
    ASSERT_NE(pipeline, nullptr);
    GstElement* vis = gst_bin_get_by_name(GST_BIN(pipeline), "vis");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    std::vector<Picture> pictures;
    Picture picture;
    while (pullPicture(sink, picture)) {
        pictures.push_back(picture);
        if (pictures.size() == 30) {
            g_object_set(vis, "visual-fx", FALSE, "zoom-speed", 0.5, "picture-threads", 2, nullptr);
            gst_util_set_object_arg(G_OBJECT(vis), "zoom", "reverse");
            gst_util_set_object_arg(G_OBJECT(vis), "language", "japanese");
        }
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(vis);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    ASSERT_EQ(pictures.size(), 90u);
    expectMoving(pictures);
}

TEST(Element, SecondElementInTheProcessIsRefused) {
    const std::string description =
        "audiotestsrc samplesperbuffer=1470 ! glimmerdot ! " + fileCaps(160, 120) + " ! appsink name=out sync=false";
    GstElement* first = launch(description);
    GstElement* second = launch(description);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    GstElement* firstSink = gst_bin_get_by_name(GST_BIN(first), "out");
    ASSERT_NE(gst_element_set_state(first, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    Picture picture;
    ASSERT_TRUE(pullPicture(firstSink, picture));

    EXPECT_EQ(gst_element_set_state(second, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    GstBus* bus = gst_element_get_bus(second);
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    ASSERT_NE(message, nullptr) << "the refusal is posted as an error";
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    EXPECT_TRUE(g_error_matches(error, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_BUSY)) << error->message;
    g_error_free(error);
    gst_message_unref(message);
    gst_object_unref(bus);

    // The first one is undisturbed, and once it stops the second may run.
    for (int n = 0; n < 5; ++n) {
        EXPECT_TRUE(pullPicture(firstSink, picture));
    }
    gst_element_set_state(first, GST_STATE_NULL);
    gst_element_set_state(second, GST_STATE_NULL);
    GstElement* secondSink = gst_bin_get_by_name(GST_BIN(second), "out");
    ASSERT_NE(gst_element_set_state(second, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    EXPECT_TRUE(pullPicture(secondSink, picture));
    gst_element_set_state(second, GST_STATE_NULL);
    gst_object_unref(firstSink);
    gst_object_unref(secondSink);
    gst_object_unref(first);
    gst_object_unref(second);
}

}  // namespace
}  // namespace glimmerdot::gstreamer
