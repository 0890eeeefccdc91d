// The element on GstAudioVisualizer.
//
// The base class negotiates the video caps (and renegotiates when
// downstream asks for a new size), allocates the frames, answers latency
// and QoS and calls render. How it slices the audio does not fit: once a
// frame's worth has come it draws one frame per incoming buffer, from the
// newest samples, so frame times would follow the upstream buffer size.
// The element therefore takes over its sink pad's chain and event
// functions: it cuts the stream into the frames of the frame grid itself
// (FrameCutter) and hands the base class's chain one window per frame,
// marked DISCONT so that the base class drops the window before and
// renders exactly this one, at the window's time stamp.
//
// The audio reaches the element in the sample format, rate and channels
// upstream gives, and goes through the converter the file decoder uses
// (host::StereoConverter) to render's 44.1 kHz stereo 16-bit samples; the
// base class is told of those, the windows it gets.
//
// Threads: properties are set on any thread and read under the object
// lock; everything else runs on the streaming thread, or in state changes
// while no data flows.
#include "host/gstreamer/GlimmerdotElement.h"

#include <gst/audio/audio.h>
#include <gst/video/video.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/gstreamer/AudioFormat.h"
#include "host/gstreamer/StreamTrack.h"
#include "host/media/AudioSource.h"
#include "host/media/FrameCutter.h"
#include "host/media/FrameGrid.h"
#include "host/media/ModuleLease.h"
#include "host/media/SettingRows.h"
#include "host/media/StereoConverter.h"
#include "host/media/TrackQuery.h"
#include "host/media/VisualHost.h"

GST_DEBUG_CATEGORY_STATIC(glimmerdot_debug);
#define GST_CAT_DEFAULT glimmerdot_debug

namespace {

using glimmerdot::host::FrameCall;
using glimmerdot::host::FrameCutter;
using glimmerdot::host::FrameRate;
using glimmerdot::host::FrameWindow;
using glimmerdot::host::ModuleLease;
using glimmerdot::gstreamer::StreamTrack;
using glimmerdot::host::VisualHost;
using glimmerdot::host::windowSamples;
using glimmerdot::host::PanelSettings;
using glimmerdot::host::SettingKind;
using glimmerdot::host::SettingRow;
using glimmerdot::host::settingRowCount;
using glimmerdot::host::settingRows;
using glimmerdot::host::choiceOf;
using glimmerdot::host::fractionOf;
using glimmerdot::host::NameStyle;
using glimmerdot::host::pictureThreadsFrom;
using glimmerdot::host::setChoice;
using glimmerdot::host::setFraction;
using glimmerdot::host::settingHelp;
using glimmerdot::host::settingName;

// Any rate and channels: the element converts them as render converts a
// file, so upstream's resampler and downmix stay out of the way.
constexpr const char* sinkCaps = "audio/x-raw, format=(string)" GLIMMERDOT_GST_SAMPLE_FORMATS
                                 ", layout=(string)interleaved, rate=(int)[ 1, 2147483647 ], channels=(int)[ 1, 64 ]";
// What the base class is told the audio is: the converter's output.
constexpr const char* windowCaps =
    "audio/x-raw, format=(string)" GST_AUDIO_NE(S16) ", layout=(string)interleaved, rate=(int)44100, "
    "channels=(int)2, channel-mask=(bitmask)0x3";
constexpr const char* srcCaps =
    "video/x-raw, format=(string)BGRx, width=(int)[ 16, 8192 ], height=(int)[ 16, 8192 ], "
    "framerate=(fraction)[ 1/1, 240/1 ], pixel-aspect-ratio=(fraction)1/1";

// Property ids: 1 + the row's place in the table of settings.
guint propertyOf(size_t row) { return guint(row + 1); }

// The GLib enum of a Choice row ("GlimmerdotMachineSpeed": 0 "slow",
// 1 "fast"), the values in the row's order.
GType choiceType(size_t row) {
    static std::array<std::array<GEnumValue, 3>, settingRowCount> values{};
    static std::array<std::string, settingRowCount> names{};
    static std::array<GType, settingRowCount> types = [] {
        std::array<GType, settingRowCount> all{};
        for (size_t r = 0; r < settingRowCount; ++r) {
            const SettingRow& row = settingRows()[r];
            if (row.kind != SettingKind::Choice) {
                continue;
            }
            for (size_t v = 0; v < 2; ++v) {
                values[r][v] = {gint(v), row.valueTexts[v], row.values[v]};
            }
            values[r][2] = {0, nullptr, nullptr};
            names[r] = "Glimmerdot" + settingName(row, NameStyle::LocaleKey);
            all[r] = g_enum_register_static(names[r].c_str(), values[r].data());
        }
        return all;
    }();
    return types[row];
}

struct ElementState {
    // Under the object lock.
    PanelSettings wanted;
    int32_t pictureThreads = 0;

    // The base class's own pad functions, called after ours.
    GstPad* sinkPad = nullptr;
    GstPadChainFunction baseChain = nullptr;
    GstPadEventFunction baseEvent = nullptr;

    std::unique_ptr<ModuleLease> lease;
    std::unique_ptr<VisualHost> host;

    GstAudioInfo audio;  // as upstream gives it
    glimmerdot::host::SampleFormat format;  // the converter's, once configured
    bool configured = false;
    glimmerdot::host::StereoConverter converter;
    std::vector<int16_t> stereo;
    FrameCutter cutter;
    FrameWindow window;
    bool anchored = false;
    GstClockTime anchorPts = 0;  // the time stamp of the grid's anchor sample
    GstSegment segment;
    StreamTrack track;
    FrameCall call;                 // of the frame the base class renders next
    std::vector<uint32_t> pixels;  // for frames the plug-in cannot write directly
};

}  // namespace

struct _GstGlimmerdot {
    GstAudioVisualizer parent;
    ElementState* state;
};

G_DEFINE_TYPE(GstGlimmerdot, gst_glimmerdot, GST_TYPE_AUDIO_VISUALIZER)

namespace {

ElementState& stateOf(gpointer element) { return *GST_GLIMMERDOT(element)->state; }

FrameRate frameRateOf(GstAudioVisualizer* scope) {
    return {GST_VIDEO_INFO_FPS_N(&scope->vinfo), GST_VIDEO_INFO_FPS_D(&scope->vinfo)};
}

bool negotiated(GstAudioVisualizer* scope) {
    const FrameRate fps = frameRateOf(scope);
    return GST_AUDIO_INFO_RATE(&scope->ainfo) > 0 && GST_AUDIO_INFO_CHANNELS(&scope->ainfo) == 2 &&
           fps.numerator > 0 && fps.denominator > 0 && GST_VIDEO_INFO_WIDTH(&scope->vinfo) > 0;
}

// Running and stream time of a time stamp; before the segment's start
// both are 0, and without a time segment the time stamp itself.
uint64_t runningTime(const ElementState& s, GstClockTime t) {
    if (s.segment.format != GST_FORMAT_TIME) {
        return t;
    }
    guint64 result = 0;
    return gst_segment_to_running_time_full(&s.segment, GST_FORMAT_TIME, t, &result) > 0 ? result : 0;
}

uint64_t streamTime(const ElementState& s, GstClockTime t) {
    if (s.segment.format != GST_FORMAT_TIME) {
        return t;
    }
    guint64 result = 0;
    return gst_segment_to_stream_time_full(&s.segment, GST_FORMAT_TIME, t, &result) > 0 ? result : 0;
}

void anchorAt(ElementState& s, GstClockTime pts, int32_t rate, FrameRate fps) {
    if (GST_CLOCK_TIME_IS_VALID(pts)) {
        s.anchorPts = pts;
    } else {
        s.anchorPts = s.segment.format == GST_FORMAT_TIME ? s.segment.start : 0;
    }
    s.cutter.restart(rate, fps);
    s.converter.reset();
    s.anchored = true;
}

// Converts a stretch of upstream's audio and hands it to the cutter.
void pushAudio(ElementState& s, const uint8_t* data, size_t bytes) {
    const int frame = GST_AUDIO_INFO_BPF(&s.audio);
    s.stereo.clear();
    if (data == nullptr) {
        s.converter.drain(s.stereo);
    } else if (frame > 0) {
        s.converter.convert(data, int(bytes / size_t(frame)), s.stereo);
    }
    s.cutter.push(s.stereo.data(), s.stereo.size() / 2);
}

// Takes upstream's caps for the converter and tells the base class of
// the windows' caps instead. False for audio the converter refuses. The
// same audio again changes nothing; other audio starts a new grid.
bool takeCaps(GstGlimmerdot* self, GstCaps* caps) {
    ElementState& s = *self->state;
    glimmerdot::host::SampleFormat format;
    GstAudioInfo audio;
    if (gst_audio_info_from_caps(&audio, caps) && glimmerdot::gstreamer::converterFormat(audio, format) &&
        s.configured && format == s.format) {
        return true;
    }
    s.configured = false;
    if (!gst_audio_info_from_caps(&s.audio, caps) || !glimmerdot::gstreamer::converterFormat(s.audio, format) ||
        !s.converter.configure(format)) {
        gchar* text = gst_caps_to_string(caps);
        GST_ELEMENT_ERROR(self, STREAM, FORMAT, ("Glimmerdot cannot convert this audio to 44.1 kHz stereo."),
                          ("The audio is %s.", text));
        g_free(text);
        return false;
    }
    s.format = format;
    s.configured = true;
    s.anchored = false;
    return true;
}

void newTrack(ElementState& s) {
    s.track = StreamTrack{};
    if (s.host) {
        s.host->restart();
    }
}

void tellTrack(ElementState& s) {
    s.track.askUpstream(s.sinkPad);
    glimmerdot::host::TrackDetails details;
    if (s.track.takeDetails(details)) {
        s.host->setTrack(details);
    }
}

// Hands the base class one window per frame that is due.
GstFlowReturn pushFrames(GstGlimmerdot* self, bool atEnd) {
    ElementState& s = *self->state;
    GstAudioVisualizer* scope = GST_AUDIO_VISUALIZER(self);
    FrameWindow& w = s.window;
    while (atEnd ? s.cutter.nextAtEnd(w) : s.cutter.next(w)) {
        GstBuffer* samples = gst_buffer_new_memdup(w.samples.data(), sizeof w.samples);
        const GstClockTime pts = s.anchorPts + w.offsetNs;
        GST_BUFFER_PTS(samples) = pts;
        GST_BUFFER_DURATION(samples) = w.endNs - w.offsetNs;
        GST_BUFFER_FLAG_SET(samples, GST_BUFFER_FLAG_DISCONT);
        s.call.timeStamp = glimmerdot::host::frameTimeStamp(runningTime(s, s.anchorPts + w.endNs));
        s.call.positionMs = glimmerdot::host::wholeMilliseconds(streamTime(s, pts));
        const GstFlowReturn ret = s.baseChain(s.sinkPad, GST_OBJECT(self), samples);
        if (ret != GST_FLOW_OK) {
            return ret;
        }
        // The base class may have renegotiated within that call.
        if (negotiated(scope)) {
            s.cutter.changeFrameRate(frameRateOf(scope));
        }
    }
    return GST_FLOW_OK;
}

GstFlowReturn chainAudio(GstPad* pad, GstObject* parent, GstBuffer* buffer) {
    GstGlimmerdot* self = GST_GLIMMERDOT(parent);
    ElementState& s = *self->state;
    GstAudioVisualizer* scope = GST_AUDIO_VISUALIZER(parent);
    if (!negotiated(scope)) {
        // The base class negotiates at the start of its chain when
        // downstream has asked for it; an empty buffer draws nothing.
        const GstFlowReturn ret = s.baseChain(pad, parent, gst_buffer_new());
        if (ret != GST_FLOW_OK || !negotiated(scope)) {
            gst_buffer_unref(buffer);
            return ret != GST_FLOW_OK ? ret : GST_FLOW_NOT_NEGOTIATED;
        }
    }
    const int32_t rate = glimmerdot::host::sampleRate;
    const FrameRate fps = frameRateOf(scope);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (!s.anchored || rate != s.cutter.sampleRate()) {
        anchorAt(s, pts, rate, fps);
    } else {
        s.cutter.changeFrameRate(fps);
        // A discontinuity of more than a frame (a gap, a skip) starts a
        // new grid; smaller ones are rounding in the time stamps.
        if (GST_BUFFER_IS_DISCONT(buffer) && GST_CLOCK_TIME_IS_VALID(pts)) {
            const GstClockTime expected =
                s.anchorPts + gst_util_uint64_scale_int(uint64_t(s.cutter.received()), GST_SECOND, rate);
            const GstClockTime gap = pts > expected ? pts - expected : expected - pts;
            if (gap > gst_util_uint64_scale_int(GST_SECOND, fps.denominator, fps.numerator)) {
                anchorAt(s, pts, rate, fps);
            }
        }
    }
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        pushAudio(s, map.data, map.size);
        gst_buffer_unmap(buffer, &map);
    }
    gst_buffer_unref(buffer);
    return pushFrames(self, false);
}

gboolean sinkEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
    GstGlimmerdot* self = GST_GLIMMERDOT(parent);
    ElementState& s = *self->state;
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_EOS:
        // The frames whose music ends within the last window.
        if (s.anchored && negotiated(GST_AUDIO_VISUALIZER(parent))) {
            pushAudio(s, nullptr, 0);
            pushFrames(self, true);
        }
        s.anchored = false;
        break;
    case GST_EVENT_FLUSH_STOP:
        s.anchored = false;
        break;
    case GST_EVENT_CAPS: {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        const bool taken = takeCaps(self, caps);
        gst_event_unref(event);
        if (!taken) {
            return FALSE;
        }
        GstCaps* windows = gst_caps_from_string(windowCaps);
        event = gst_event_new_caps(windows);
        gst_caps_unref(windows);
        break;
    }
    case GST_EVENT_SEGMENT:
        gst_event_copy_segment(event, &s.segment);
        s.anchored = false;
        break;
    case GST_EVENT_STREAM_START:
        newTrack(s);
        s.anchored = false;
        break;
    case GST_EVENT_TAG: {
        GstTagList* tags = nullptr;
        gst_event_parse_tag(event, &tags);
        s.track.readTags(tags);
        break;
    }
    default:
        break;
    }
    return s.baseEvent(pad, parent, event);
}

gboolean setupFrames(GstAudioVisualizer* scope) {
    scope->req_spf = windowSamples;
    return TRUE;
}

gboolean renderFrame(GstAudioVisualizer* scope, GstBuffer* audio, GstVideoFrame* video) {
    ElementState& s = stateOf(scope);
    if (!s.host) {
        return FALSE;
    }
    PanelSettings wanted;
    GST_OBJECT_LOCK(scope);
    wanted = s.wanted;
    const int32_t threads = s.pictureThreads;
    GST_OBJECT_UNLOCK(scope);
    s.host->want(wanted);
    s.host->wantThreads(threads);
    tellTrack(s);

    std::array<int16_t, 2 * windowSamples> window{};
    gst_buffer_extract(audio, 0, window.data(), sizeof window);
    FrameCall call = s.call;
    call.window = window.data();
    call.fps = frameRateOf(scope);

    const int32_t width = GST_VIDEO_FRAME_WIDTH(video);
    const int32_t height = GST_VIDEO_FRAME_HEIGHT(video);
    const int32_t stride = GST_VIDEO_FRAME_PLANE_STRIDE(video, 0);
    auto* data = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(video, 0));
    const bool direct = stride % 4 == 0 && stride / 4 >= width &&
                        reinterpret_cast<uintptr_t>(data) % alignof(uint32_t) == 0;
    if (direct) {
        s.host->render(call, reinterpret_cast<uint32_t*>(data), width, height, stride / 4);
        return TRUE;
    }
    // Rows the plug-in cannot address in whole pixels: draw aside, copy.
    s.pixels.resize(size_t(width) * size_t(height));
    s.host->render(call, s.pixels.data(), width, height, width);
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(data + size_t(y) * size_t(stride), s.pixels.data() + size_t(y) * size_t(width),
                    size_t(width) * sizeof(uint32_t));
    }
    return TRUE;
}

GstStateChangeReturn changeState(GstElement* element, GstStateChange transition) {
    ElementState& s = stateOf(element);
    if (transition == GST_STATE_CHANGE_NULL_TO_READY) {
        s.lease = ModuleLease::acquire();
        if (!s.lease) {
            GST_ELEMENT_ERROR(element, RESOURCE, BUSY, ("Another glimmerdot element is running in this process."),
                              ("The plug-in's state is process-wide, so one glimmerdot element at a time can run "
                               "in a process; stop the other one first."));
            return GST_STATE_CHANGE_FAILURE;
        }
        s.host = std::make_unique<VisualHost>(*s.lease);
    }
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
        s.anchored = false;
        gst_segment_init(&s.segment, GST_FORMAT_TIME);
        newTrack(s);
    }
    const GstStateChangeReturn ret =
        GST_ELEMENT_CLASS(gst_glimmerdot_parent_class)->change_state(element, transition);
    const bool failedStart = ret == GST_STATE_CHANGE_FAILURE && transition == GST_STATE_CHANGE_NULL_TO_READY;
    if (transition == GST_STATE_CHANGE_READY_TO_NULL || failedStart) {
        s.host.reset();
        s.lease.reset();
    }
    return ret;
}

void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
    if (id < 1 || id > settingRowCount) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        return;
    }
    const SettingRow& row = settingRows()[id - 1];
    ElementState& s = stateOf(object);
    GST_OBJECT_LOCK(object);
    PanelSettings& w = s.wanted;
    switch (row.kind) {
    case SettingKind::Choice: setChoice(row, w, size_t(g_value_get_enum(value) == 1)); break;
    case SettingKind::Switch: setChoice(row, w, g_value_get_boolean(value) ? row.setBy : 1 - row.setBy); break;
    case SettingKind::Fraction: setFraction(row, w, g_value_get_double(value)); break;
    case SettingKind::Count: s.pictureThreads = pictureThreadsFrom(g_value_get_int(value)); break;
    }
    GST_OBJECT_UNLOCK(object);
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
    if (id < 1 || id > settingRowCount) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        return;
    }
    const SettingRow& row = settingRows()[id - 1];
    ElementState& s = stateOf(object);
    GST_OBJECT_LOCK(object);
    const PanelSettings w = s.wanted;
    const int32_t threads = s.pictureThreads;
    GST_OBJECT_UNLOCK(object);
    switch (row.kind) {
    case SettingKind::Choice: g_value_set_enum(value, gint(choiceOf(row, w))); break;
    case SettingKind::Switch: g_value_set_boolean(value, choiceOf(row, w) == row.setBy); break;
    case SettingKind::Fraction: g_value_set_double(value, fractionOf(row, w)); break;
    case SettingKind::Count: g_value_set_int(value, threads); break;
    }
}

void finalizeElement(GObject* object) {
    delete GST_GLIMMERDOT(object)->state;
    GST_GLIMMERDOT(object)->state = nullptr;
    G_OBJECT_CLASS(gst_glimmerdot_parent_class)->finalize(object);
}

constexpr GParamFlags propertyFlags =
    GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING);

// The table of settings as properties, under render's names.
void installProperties(GObjectClass* c) {
    const PanelSettings defaults;
    for (size_t r = 0; r < settingRowCount; ++r) {
        const SettingRow& row = settingRows()[r];
        // GLib keeps the texts (G_PARAM_STATIC_STRINGS): the table's live
        // as long as the library, the help line as long as this copy.
        static std::array<std::string, settingRowCount> helps;
        helps[r] = settingHelp(row);
        const char* blurb = helps[r].c_str();
        GParamSpec* spec = nullptr;
        switch (row.kind) {
        case SettingKind::Choice:
            spec = g_param_spec_enum(row.name, row.label, blurb, choiceType(r), gint(choiceOf(row, defaults)),
                                     propertyFlags);
            break;
        case SettingKind::Switch:
            spec = g_param_spec_boolean(row.name, row.label, blurb, choiceOf(row, defaults) == row.setBy,
                                        propertyFlags);
            break;
        case SettingKind::Fraction:
            spec = g_param_spec_double(row.name, row.label, blurb, row.low, row.high, fractionOf(row, defaults),
                                       propertyFlags);
            break;
        case SettingKind::Count:
            spec = g_param_spec_int(row.name, row.label, blurb, gint(row.low), gint(row.high), 0, propertyFlags);
            break;
        }
        g_object_class_install_property(c, propertyOf(r), spec);
    }
}

}  // namespace

static void gst_glimmerdot_class_init(GstGlimmerdotClass* klass) {
    GST_DEBUG_CATEGORY_INIT(glimmerdot_debug, "glimmerdot", 0, "Glimmerdot music visualization");

    GObjectClass* objectClass = G_OBJECT_CLASS(klass);
    objectClass->set_property = setProperty;
    objectClass->get_property = getProperty;
    objectClass->finalize = finalizeElement;
    installProperties(objectClass);

    GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(
        elementClass, "Glimmerdot", "Visualization",
        "Glimmerdot music visualization: a waveform wreath, a polar ring, particles, a spectrum trace and the "
        "track's title over a picture that fades, blurs and zooms on the beat",
        "Glimmerdot developers");
    gst_element_class_add_pad_template(
        elementClass, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, gst_caps_from_string(sinkCaps)));
    gst_element_class_add_pad_template(
        elementClass, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, gst_caps_from_string(srcCaps)));
    elementClass->change_state = changeState;

    GstAudioVisualizerClass* visualizerClass = GST_AUDIO_VISUALIZER_CLASS(klass);
    visualizerClass->setup = setupFrames;
    visualizerClass->render = renderFrame;

    for (size_t r = 0; r < settingRowCount; ++r) {
        if (settingRows()[r].kind == SettingKind::Choice) {
            gst_type_mark_as_plugin_api(choiceType(r), GstPluginAPIFlags(0));
        }
    }
}

static void gst_glimmerdot_init(GstGlimmerdot* self) {
    self->state = new ElementState();
    ElementState& s = *self->state;
    gst_segment_init(&s.segment, GST_FORMAT_TIME);

    GstPad* sink = gst_element_get_static_pad(GST_ELEMENT(self), "sink");
    s.sinkPad = sink;
    s.baseChain = GST_PAD_CHAINFUNC(sink);
    s.baseEvent = GST_PAD_EVENTFUNC(sink);
    gst_pad_set_chain_function(sink, chainAudio);
    gst_pad_set_event_function(sink, sinkEvent);
    gst_object_unref(sink);  // the element keeps its pad

    // The plug-in fades its own picture and writes every pixel.
    g_object_set(self, "shader", GST_AUDIO_VISUALIZER_SHADER_NONE, nullptr);
}
