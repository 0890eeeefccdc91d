// Glimmerdot as a VLC 3.0 visualization: libglimmerdot_plugin.so.
//
// Like VLC's own visualizations it is an audio filter with the
// "visualization" capability that asks VLC for a video output of its own
// (aout_filter_RequestVout). The audio passes through untouched; a copy
// is converted as glimmerdot render converts a file (44.1 kHz stereo,
// host::StereoConverter), cut into the frames of render's frame grid
// (host::FrameCutter), and drawn by the FrameWorker into pictures stamped
// with the time at which their audio plays, so the picture follows VLC's
// clock through pauses, seeks and speed changes.
//
// The plug-in's state is process-wide (host::ModuleLease): a second
// Glimmerdot in one VLC process is refused with an error, and the first
// keeps running.
#include <vlc_common.h>
#include <vlc_plugin.h>
#include <vlc_aout.h>
#include <vlc_block.h>
#include <vlc_dialog.h>
#include <vlc_filter.h>
#include <vlc_vout.h>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "GlimmerdotVersion.h"
#include "host/media/AudioSource.h"
#include "host/media/FrameGrid.h"
#include "host/media/StereoConverter.h"
#include "host/vlc/ChannelOrder.h"
#include "host/vlc/FrameWorker.h"
#include "host/vlc/InputWatch.h"
#include "host/vlc/Options.h"

namespace glimmerdot::vlc {

namespace {

struct FilterState {
    std::unique_ptr<host::ModuleLease> lease;
    vout_thread_t* vout = nullptr;
    InputWatch input;
    std::unique_ptr<FrameWorker> worker;
    WorkerSettings settings;

    // The audio side, on VLC's decoder thread.
    host::StereoConverter converter;
    host::FrameCutter cutter;
    host::FrameWindow window;
    std::vector<int16_t> stereo;
    bool anchored = false;
    bool drained = false;  // the stream's end: its last frames are queued
    int64_t anchorDateUs = 0;    // VLC's time of the grid's first sample
    // The track position: positionUs at positionOffsetUs from the grid's
    // start, moving `rate` times as fast as the audio (VLC's playback
    // speed; its time stretch hands over the audio at the normal rate).
    int64_t positionUs = 0;
    int64_t positionOffsetUs = 0;
    float rate = 1.0f;
    uint64_t clockBaseNs = 0;    // the plug-in's clock at the grid's start
    uint64_t lastEndNs = 0;      // the end of the last frame cut, from the grid's start
    int64_t audioUs = 0;         // time spent here, for the closing note
};

// VLC's video output sets "mouse-clicked" at each press of the left
// button, in the picture's pixels.
int mouseClicked(vlc_object_t* vout, const char*, vlc_value_t, vlc_value_t value, void* data) {
    msg_Dbg(vout, "Glimmerdot: a press at (%d, %d)", value.coords.x, value.coords.y);
    static_cast<FilterState*>(data)->worker->press(int32_t(value.coords.x), int32_t(value.coords.y));
    return VLC_SUCCESS;
}

// Starts a new grid at the next sample: at the start, after a seek. The
// plug-in's clock runs on; the track position is the input's.
void anchor(filter_t* filter, FilterState& s, int64_t dateUs) {
    s.clockBaseNs += s.lastEndNs;
    s.lastEndNs = 0;
    s.anchorDateUs = dateUs;
    s.positionUs = std::max<int64_t>(s.input.timeUs(), 0);
    s.positionOffsetUs = 0;
    s.rate = s.input.rate();
    s.cutter.restart(host::sampleRate, s.settings.fps);
    s.anchored = true;
    msg_Dbg(filter, "Glimmerdot: frames from %lld ms of the track", static_cast<long long>(s.positionUs / 1000));
}

void cutFrames(FilterState& s, bool atEnd) {
    host::FrameWindow& w = s.window;
    while (atEnd ? s.cutter.nextAtEnd(w) : s.cutter.next(w)) {
        FrameJob job;
        job.window = w;
        job.dateUs = s.anchorDateUs + int64_t(w.offsetNs / 1000);
        job.timeStamp = host::frameTimeStamp(s.clockBaseNs + w.endNs);
        const int64_t sinceUs = int64_t(w.offsetNs / 1000) - s.positionOffsetUs;
        const double intoTrackUs = double(s.positionUs) + double(sinceUs) * double(s.rate);
        job.positionMs = host::wholeMilliseconds(uint64_t(std::max(intoTrackUs, 0.0) * 1000.0));
        s.lastEndNs = w.endNs;
        s.worker->queue(job);
    }
}

block_t* playAudio(filter_t* filter, block_t* block) {
    FilterState& s = *reinterpret_cast<FilterState*>(filter->p_sys);
    const int64_t began = mdate();
    s.drained = false;
    // The converter copies: the block itself plays on unchanged.
    s.stereo.clear();
    s.converter.convert(block->p_buffer, int(block->i_nb_samples), s.stereo);

    if (block->i_pts > VLC_TS_INVALID) {
        const bool discontinuity = (block->i_flags & BLOCK_FLAG_DISCONTINUITY) != 0;
        if (!s.anchored) {
            anchor(filter, s, block->i_pts);
        } else {
            // Where the grid expects this block: a pause or VLC's drift
            // correction moves the clock, not the music, so the grid goes
            // on in the new time.
            const int64_t expected = s.anchorDateUs + s.cutter.received() * 1000000 / host::sampleRate;
            const int64_t frameUs = 1000000LL * s.settings.fps.denominator / s.settings.fps.numerator;
            if (discontinuity || std::llabs(block->i_pts - expected) > frameUs) {
                s.anchorDateUs += block->i_pts - expected;
            }
            // A new speed: the position goes on from where it is.
            const float rate = s.input.rate();
            if (rate != s.rate) {
                const int64_t nowUs = s.cutter.received() * 1000000 / host::sampleRate;
                s.positionUs += int64_t(double(nowUs - s.positionOffsetUs) * s.rate);
                s.positionOffsetUs = nowUs;
                s.rate = rate;
            }
        }
    }
    if (s.anchored) {
        s.cutter.push(s.stereo.data(), s.stereo.size() / 2);
        cutFrames(s, false);
    }
    s.audioUs += mdate() - began;
    return block;
}

block_t* drainAudio(filter_t* filter) {
    FilterState& s = *reinterpret_cast<FilterState*>(filter->p_sys);
    if (s.anchored) {
        s.stereo.clear();
        s.converter.drain(s.stereo);
        s.cutter.push(s.stereo.data(), s.stereo.size() / 2);
        cutFrames(s, true);
        s.anchored = false;
    }
    s.drained = true;
    return nullptr;
}

void flushAudio(filter_t* filter) {
    FilterState& s = *reinterpret_cast<FilterState*>(filter->p_sys);
    // VLC flushes after draining too; the frames of the stream's end
    // still belong on screen then.
    if (!s.drained) {
        s.worker->forget();
    }
    s.converter.reset();
    s.anchored = false;
}

// The sample formats the resampler reads as they are: VLC's float (what
// its time stretch hands on, whatever the file holds) and the integers
// of its decoders when the time stretch is off. Anything else VLC turns
// into float for the filter.
int sampleFormatFor(vlc_fourcc_t& format) {
    switch (format) {
    case VLC_CODEC_U8: return AV_SAMPLE_FMT_U8;
    case VLC_CODEC_S16N: return AV_SAMPLE_FMT_S16;
    case VLC_CODEC_S32N: return AV_SAMPLE_FMT_S32;
    default: format = VLC_CODEC_FL32; return AV_SAMPLE_FMT_FLT;
    }
}

void refuse(filter_t* filter, const char* what) {
    msg_Err(filter, "%s", what);
    vlc_dialog_display_error(filter, "Glimmerdot", "%s", what);
}

int openFilter(vlc_object_t* object) {
    filter_t* filter = reinterpret_cast<filter_t*>(object);
    auto state = std::make_unique<FilterState>();
    FilterState& s = *state;
    s.lease = host::ModuleLease::acquire();
    if (!s.lease) {
        refuse(filter, "Glimmerdot is already running in this VLC: its state is process-wide, so one "
                       "Glimmerdot visualization at a time can run in a process. This one stays off.");
        return VLC_EGENERIC;
    }

    audio_sample_format_t& audio = filter->fmt_in.audio;
    const ChannelOrder order = channelOrder(audio.i_physical_channels);
    if (audio.i_rate == 0 || order.channels == 0) {
        msg_Err(filter, "Glimmerdot cannot read audio of %u Hz with %d channels", audio.i_rate, order.channels);
        return VLC_EGENERIC;
    }
    host::SampleFormat format;
    format.sampleFormat = sampleFormatFor(audio.i_format);
    format.rate = int32_t(audio.i_rate);
    format.channels = order.channels;
    format.channelMask = order.ffmpegMask;
    if (order.reorder) {
        format.order.assign(order.from.begin(), order.from.begin() + order.channels);
    }
    aout_FormatPrepare(&audio);
    if (!s.converter.configure(format)) {
        msg_Err(filter, "Glimmerdot cannot convert audio of %u Hz with %d channels to 44.1 kHz stereo", audio.i_rate,
                order.channels);
        return VLC_EGENERIC;
    }
    filter->fmt_out.audio = audio;

    s.settings = readOptions(object);
    video_format_t video;
    video_format_Init(&video, VLC_CODEC_RGB32);
    video.i_width = video.i_visible_width = unsigned(s.settings.width);
    video.i_height = video.i_visible_height = unsigned(s.settings.height);
    video.i_rmask = 0x00ff0000;
    video.i_gmask = 0x0000ff00;
    video.i_bmask = 0x000000ff;
    video.i_sar_num = video.i_sar_den = 1;
    video.i_frame_rate = unsigned(s.settings.fps.numerator);
    video.i_frame_rate_base = unsigned(s.settings.fps.denominator);
    s.vout = aout_filter_RequestVout(filter, nullptr, &video);
    video_format_Clean(&video);
    if (s.vout == nullptr) {
        msg_Err(filter, "Glimmerdot found no video output for its pictures");
        return VLC_EGENERIC;
    }

    s.input.attach(object);
    if (!s.input.found()) {
        msg_Warn(filter, "Glimmerdot found no input to ask for the track's title");
    }
    // Asked on the worker's thread every few frames.
    auto track = [filter, input = &s.input, shown = std::string()]() mutable {
        host::TrackDetails details = input->track();
        if (details.displayString != shown) {
            shown = details.displayString;
            msg_Dbg(filter, "Glimmerdot shows \"%s\" (%d ms)", shown.c_str(), details.lengthMs);
        }
        return details;
    };
    s.worker = std::make_unique<FrameWorker>(*s.lease, s.vout, s.settings, track);
    var_AddCallback(s.vout, "mouse-clicked", mouseClicked, &s);

    filter->p_sys = reinterpret_cast<filter_sys_t*>(state.release());
    filter->pf_audio_filter = playAudio;
    filter->pf_audio_drain = drainAudio;
    filter->pf_flush = flushAudio;
    msg_Dbg(filter, "Glimmerdot at %dx%d, %d/%d fps, audio of %u Hz with %d channels", s.settings.width,
            s.settings.height, s.settings.fps.numerator, s.settings.fps.denominator, audio.i_rate, order.channels);
    return VLC_SUCCESS;
}

void closeFilter(vlc_object_t* object) {
    filter_t* filter = reinterpret_cast<filter_t*>(object);
    std::unique_ptr<FilterState> state(reinterpret_cast<FilterState*>(filter->p_sys));
    FilterState& s = *state;
    var_DelCallback(s.vout, "mouse-clicked", mouseClicked, &s);
    s.worker->finish(s.drained);
    const FrameWorker::Stats done = s.worker->stats();
    if (done.drawn > 1) {
        // Per frame after the first; the audio work of all frames.
        const double frames = double(done.drawn - 1);
        msg_Dbg(filter,
                "Glimmerdot drew %lld frames (%lld dropped): per frame %.3f ms of audio work, %.3f ms of drawing, "
                "%.3f ms of hand-over; the first with the settings %.1f ms",
                static_cast<long long>(done.drawn), static_cast<long long>(done.dropped),
                double(s.audioUs) / 1000.0 / double(done.drawn), double(done.renderUs) / 1000.0 / frames,
                double(done.handOverUs) / 1000.0 / frames, double(done.firstUs) / 1000.0);
    }
    s.worker.reset();
    aout_filter_RequestVout(filter, s.vout, nullptr);
}

}  // namespace

}  // namespace glimmerdot::vlc

namespace {

using namespace glimmerdot::vlc::option;

// The rows' texts for change_string_list, which takes arrays.
struct ChoiceList {
    const char* values[2];
    const char* texts[2];
};

ChoiceList choiceList(const glimmerdot::host::SettingRow& row) {
    return {{row.values[0], row.values[1]}, {row.valueTexts[0], row.valueTexts[1]}};
}

}  // namespace

// The options: the picture's size and rate, then the rows of the
// plug-in's options panel and the picture threads (the table of
// host/media/SettingRows.h) under the names glimmerdot render gives them.
vlc_module_begin()
    set_shortname("Glimmerdot")
    set_description("Glimmerdot music visualization")
    // VLC keeps no version for a module; its help text names it.
    set_help("Glimmerdot " GLIMMERDOT_VERSION ": a waveform wreath, a polar ring, particles, a spectrum trace and "
             "the track's title over a picture that fades, blurs and zooms")
    set_category(CAT_AUDIO)
    set_subcategory(SUBCAT_AUDIO_VISUAL)
    set_capability("visualization", 0)
    add_integer_with_range(width, 1280, 16, 8192, "Width", "Width of the pictures, in pixels", false)
    add_integer_with_range(height, 720, 16, 8192, "Height", "Height of the pictures, in pixels", false)
    add_integer_with_range(fps, 30, 1, 240, "Frame rate", "Pictures per second", false)
    set_section("Options panel", "The settings of the plug-in's options panel, which a click on the picture opens")
    {
        using namespace glimmerdot::host;
        const PanelSettings defaults;
        for (const SettingRow& row : settingRows()) {
            const char* name = glimmerdot::vlc::optionName(row);
            switch (row.kind) {
            case SettingKind::Choice: {
                const ChoiceList list = choiceList(row);
                add_string(name, row.values[choiceOf(row, defaults)], row.label, row.description, false)
                    change_string_list(list.values, list.texts)
                break;
            }
            case SettingKind::Switch:
                add_bool(name, choiceOf(row, defaults) == row.setBy, row.label, row.description, false)
                break;
            case SettingKind::Fraction:
                add_float_with_range(name, fractionOf(row, defaults), row.low, row.high, row.label, row.description,
                                     false)
                break;
            case SettingKind::Count:
                set_section("Performance", "How the pictures are drawn; the pictures are the same for every value")
                add_integer_with_range(name, 0, int64_t(row.low), int64_t(row.high), row.label, row.description,
                                       false)
                break;
            }
        }
    }
    set_callbacks(glimmerdot::vlc::openFilter, glimmerdot::vlc::closeFilter)
    add_shortcut("glimmerdot")
vlc_module_end()
