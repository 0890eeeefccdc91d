// The play loop.
//
// One thread does everything the user sees: events, decoding ahead of the
// audio device, and the frames. SDL's audio thread only copies samples
// out of the track's store (AudioOutput). A frame takes the 512 samples
// from the position being heard right now, so the picture follows the
// sound whatever the frame rate; with nothing to show (paused, minimized,
// hidden) the loop sleeps in SDL_WaitEvent and renders nothing. The store
// holds a window of the track around the listener; seeking outside it
// goes through the decoder.
#include "host/play/Player.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

#include "host/media/PanelState.h"
#include "host/media/SettingRows.h"
#include "host/media/SharedInfoWriter.h"
#include "host/media/TrackQuery.h"
#include "host/play/AudioOutput.h"
#include "host/play/CaptureInput.h"
#include "host/media/ClickGate.h"
#include "host/play/FrameClock.h"
#include "host/play/FrameStats.h"
#include "host/play/LiveAudioFrame.h"
#include "host/play/PlayDevices.h"
#include "host/play/PlayKeys.h"
#include "host/play/PlayWindow.h"
#include "host/play/Playlist.h"
#include "host/play/QuitSignals.h"
#include "host/play/PlayingTrack.h"
#include "plugin/RenderThreads.h"

namespace glimmerdot::host {

namespace {

constexpr int32_t minimumSide = 16;
constexpr int32_t maximumSide = 16384;
// While the window is hidden but music plays, the loop still wakes this
// often to decode ahead and to move on at the end of a track.
constexpr int hiddenWakeMs = 250;
// Without --fps, frames wait for the display's refresh. Where vsync does
// not block (some X servers), this cap, a little above the refresh rate
// so that it never holds back a real vsync, keeps a core from spinning.
constexpr double vsyncGuard = 1.125;
constexpr double assumedRefresh = 60.0;

// us = counter * 10^6 / frequency, split so that it cannot overflow.
uint64_t nowUs() {
    const uint64_t counter = SDL_GetPerformanceCounter();
    const uint64_t frequency = std::max<uint64_t>(SDL_GetPerformanceFrequency(), 1);
    return counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
}

struct Player {
    const PlayOptions& options;
    const ModuleDescriptor& module;
    std::vector<PlayEntry> entries;
    int index = -1;

    std::unique_ptr<AudioOutput> output;   // files and the demo
    std::unique_ptr<CaptureInput> capture;  // --capture
    std::unique_ptr<PlayWindow> window;

    PlayingTrack track;
    std::unique_ptr<TrackQuery> query;
    std::string name;  // of the track, for the title

    bool paused = false;
    bool muted = false;
    bool quit = false;
    ClickGate gate;
    PanelFollower panel;  // the options panel, as the clicks tell
    FrameClock clock;
    FramePacer pacer;
    SpectrumAnalyser analyser;
    AudioFrame frame{};
    int64_t offsetFrames = 0;
    std::vector<double> frameMs;
    std::vector<double> renderMs;
    int statsW = 0;
    int statsH = 0;

    Player(const PlayOptions& o, const ModuleDescriptor& m) : options(o), module(m) {}

    void hand(TrackDetails details) {
        query = std::make_unique<TrackQuery>(std::move(details));
        module.receiveQuery(query.get());
    }

    void updateTitle() {
        std::string title;
        if (paused) {
            title += "[paused] ";
        }
        if (muted && !capture) {
            title += "[muted] ";
        }
        title += name;
        if (entries.size() > 1) {
            title += " (" + std::to_string(index + 1) + "/" + std::to_string(entries.size()) + ")";
        }
        title += " - Glimmerdot";
        if (window != nullptr) {
            window->setTitle(title);
        }
    }

    void begin(std::unique_ptr<AudioSource> source) {
        track = startTrack(std::move(source));
        decodeUntil(track, decodeAheadFrames, std::cerr);
        name = trackName(*track.source);
        const TrackTags& tags = track.source->tags();
        hand(TrackDetails{displayStringFor(tags.artist, tags.title, track.source->name()), trackLengthMs(track)});
        output->play(track.store, 0);
        updateTitle();
    }

    // The next playable entry in direction step; false when there is none.
    bool advance(int step) {
        std::unique_ptr<AudioSource> source = openFrom(entries, index + step, step, index, openSource, std::cerr);
        if (source == nullptr) {
            return false;
        }
        begin(std::move(source));
        return true;
    }

    void seekTo(int64_t target) {
        const int64_t at = seekTrack(track, target);
        decodeUntil(track, at + decodeAheadFrames, std::cerr);
        output->seek(at);
    }

    void seekBy(double seconds) {
        seekTo(std::max<int64_t>(0, output->heard() + int64_t(std::llround(seconds * sampleRate))));
    }

    void onKey(const SDL_KeyboardEvent& key) {
        const KeyAction action = actionForKey(key.keysym.sym);
        // Held keys repeat; only seeking follows a held key.
        if (key.repeat != 0 && action != KeyAction::SeekBack && action != KeyAction::SeekForward) {
            return;
        }
        switch (action) {
        case KeyAction::Pause:
            paused = !paused;
            if (output != nullptr) {
                output->setPaused(paused);
            }
            updateTitle();
            break;
        case KeyAction::Mute:
            muted = !muted;
            if (output != nullptr) {
                output->setMuted(muted);
            }
            updateTitle();
            break;
        case KeyAction::SeekBack:
        case KeyAction::SeekForward:
            if (output != nullptr) {
                seekBy(action == KeyAction::SeekBack ? -seekSeconds : seekSeconds);
            }
            break;
        case KeyAction::Next:
            if (output != nullptr) {
                advance(+1);  // on the last entry, nothing to go to
            }
            break;
        case KeyAction::Previous:
            if (output != nullptr && !advance(-1)) {
                seekTo(0);  // the first entry starts again
            }
            break;
        case KeyAction::Fullscreen: window->toggleFullscreen(); break;
        case KeyAction::Back: {
            int width = 0;
            int height = 0;
            window->drawableSize(width, height);
            if (!panelOpenNext(panel, width, height)) {
                quit = true;
                break;
            }
            const CloseClick close = closeClick(panel, height);
            module.clicked(close.x, close.y);
            clickGiven(panel, close.x, close.y);
            break;
        }
        case KeyAction::Quit: quit = true; break;
        case KeyAction::None: break;
        }
    }

    void onEvent(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT: quit = true; break;
        case SDL_KEYDOWN: onKey(e.key); break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                int32_t x = 0;
                int32_t y = 0;
                window->toPixel(e.button.x, e.button.y, x, y);
                if (press(gate, x, y, e.button.clicks, SDL_GetTicks64()) == PressResult::ToggleFullscreen) {
                    window->toggleFullscreen();
                }
            }
            break;
        case SDL_WINDOWEVENT:
            // Nothing is drawn while paused: the last picture is shown again.
            if (paused && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
                window->showAgain();
            }
            break;
        default: break;
        }
    }

    // The samples the frame shows: the ones heard now, or, for live
    // input, the newest ones; a latency offset shows earlier ones.
    int32_t takeAudio(int16_t* window512) {
        if (capture != nullptr) {
            const int64_t back = std::clamp<int64_t>(offsetFrames, 0, CaptureInput::ringFrames - liveAudioFrames);
            std::vector<int16_t> recent(size_t(liveAudioFrames + back) * 2);
            capture->latest(recent.data(), liveAudioFrames + back);
            std::copy(recent.begin(), recent.begin() + liveAudioFrames * 2, window512);
            return int32_t(std::min<int64_t>(std::max<int64_t>(capture->captured() - back, 0) * 1000 / sampleRate,
                                             INT32_MAX));
        }
        const int64_t start = output->heard() - offsetFrames;
        track.store->copy(start, window512, liveAudioFrames);
        return int32_t(std::clamp<int64_t>(start * 1000 / sampleRate, 0, INT32_MAX));
    }

    void renderFrame(uint64_t now) {
        frameStarted(pacer, now);
        int16_t samples[liveAudioFrames * 2];
        query->setPosition(takeAudio(samples));
        fillWindowAudio(frame, samples, analyser);
        frame.timeStamp = clockTimeStamp(clock, now);
        const uint64_t began = nowUs();
        uint64_t rendered = began;
        window->present([&](uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
            module.render(pixels, width, height, pitch, &frame);
            rendered = nowUs();
            statsW = width;
            statsH = height;
            frameRendered(panel, width, height);
        });
        if (options.frameStats) {
            frameMs.push_back(double(nowUs() - began) / 1000.0);
            renderMs.push_back(double(rendered - began) / 1000.0);
        }
    }

    // Decoding ahead, the end of a track, a longer track length once known.
    // False when the playlist is over.
    bool keepPlaying() {
        if (output == nullptr) {
            return true;
        }
        // Ahead of the device, and of the picture when a negative latency
        // offset has it show what will be heard later.
        const int64_t heard = output->heard();
        const int64_t needed = std::max(output->cursor(), heard - offsetFrames + liveAudioFrames);
        decodeUntil(track, needed + decodeAheadFrames, std::cerr);
        // Memory stays that of a window around the listener.
        releaseBehind(track, std::min(heard, heard - offsetFrames));
        if (const int32_t length = trackLengthMs(track); length != query->details().lengthMs) {
            hand(TrackDetails{query->details().displayString, length});
        }
        if (output->ended()) {
            return advance(+1);
        }
        return true;
    }

    int run();
};

int Player::run() {
    const uint64_t startUs = nowUs();
    const uint64_t endUs =
        options.exitAfter >= 0.0 ? startUs + uint64_t(std::llround(options.exitAfter * 1e6)) : UINT64_MAX;
    while (!quit) {
        uint64_t now = nowUs();
        if (now >= endUs) {
            break;
        }
        if (!keepPlaying()) {
            // The last buffers still sound; let them finish.
            SDL_Delay(2 * outputBufferFrames * 1000 / sampleRate);
            break;
        }
        int32_t x = 0;
        int32_t y = 0;
        if (takeDueClick(gate, SDL_GetTicks64(), x, y)) {
            module.clicked(x, y);
            clickGiven(panel, x, y);
        }

        // How long to sleep before the next thing to do.
        const bool idle = paused || window->hidden();
        uint64_t waitUs = 0;
        if (idle) {
            stopClock(clock);
            waitUs = paused || output == nullptr ? UINT64_MAX : uint64_t(hiddenWakeMs) * 1000;
        } else {
            waitUs = usUntilFrame(pacer, now);
        }
        waitUs = std::min(waitUs, endUs - now);
        const uint64_t clickMs = msUntilDue(gate, SDL_GetTicks64());
        if (clickMs != UINT64_MAX) {
            waitUs = std::min(waitUs, clickMs * 1000);
        }

        SDL_Event e;
        if (waitUs >= 1000) {
            const int waitMs = waitUs == UINT64_MAX ? -1 : int(std::min<uint64_t>(waitUs / 1000, 1u << 30));
            if (SDL_WaitEventTimeout(&e, waitMs) != 0) {
                onEvent(e);
            }
            while (SDL_PollEvent(&e) != 0) {
                onEvent(e);
            }
            continue;  // look again at what is due
        }
        while (SDL_PollEvent(&e) != 0) {
            onEvent(e);
        }
        if (quit || paused || window->hidden()) {
            continue;
        }
        renderFrame(nowUs());
    }
    if (options.frameStats) {
        std::cerr << "glimmerdot: " << frameStatsLine(frameMs, renderMs, statsW, statsH) << ", renderer "
                  << window->rendererName() << '\n';
    }
    return quitStatus();
}

}  // namespace

void checkPlayOptions(const PlayOptions& o) {
    const int sources = (o.files.empty() ? 0 : 1) + (o.demo ? 1 : 0) + (o.capture ? 1 : 0);
    if (sources == 0 && !o.listDevices) {
        throw HostError("play", "give audio files, --demo or --capture");
    }
    if (sources > 1) {
        throw HostError("play", "files, --demo and --capture exclude each other");
    }
    if (!o.device.empty() && !o.capture) {
        throw HostError("--device", "only applies with --capture");
    }
    if (o.width < minimumSide || o.height < minimumSide || o.width > maximumSide || o.height > maximumSide) {
        throw HostError("--size " + std::to_string(o.width) + "x" + std::to_string(o.height),
                        "width and height must lie between " + std::to_string(minimumSide) + " and " +
                            std::to_string(maximumSide));
    }
    if (o.fps != 0.0 && !(o.fps >= 1.0 && o.fps <= 1000.0)) {
        throw HostError("--fps", "must lie between 1 and 1000");
    }
    if (!(std::fabs(o.latencyOffsetMs) <= 10000.0)) {
        throw HostError("--latency-offset", "must lie between -10000 and 10000 ms");
    }
    if (o.exitAfter != -1.0 && !(o.exitAfter >= 0.0 && o.exitAfter <= 1e7)) {
        throw HostError("--exit-after", "must be a number of seconds " + describeLimits(exitAfterLimits));
    }
    if (!(o.panel.zoomSpeed >= 0.0 && o.panel.zoomSpeed <= 1.0)) {
        throw HostError("--zoom-speed", "must lie between 0 and 1");
    }
    if (o.pictureThreads < 0 || o.pictureThreads > maxPictureThreads) {
        throw HostError("--picture-threads " + std::to_string(o.pictureThreads),
                        "must be a whole number between 0 and " + std::to_string(maxPictureThreads));
    }
}

int runPlay(const PlayOptions& o, const ModuleDescriptor& module) {
    checkPlayOptions(o);
    if (o.listDevices) {
        return listCaptureDevices();
    }
    // Track Info opens a shared block of this process's own, removed at the end.
    const OwnSharedInfoNames ownNames;
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, std::to_string(doubleClickMs).c_str());
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SdlSession sdl;
    resetQuitSignals();
    openDisplay();
    watchQuitSignals();

    // The pictures are drawn on this thread.
    setRenderThreads(o.pictureThreads);
    Player player(o, module);
    player.panel.shown.settings = o.panel;
    player.offsetFrames = int64_t(std::llround(o.latencyOffsetMs * sampleRate / 1000.0));
    if (o.capture) {
        player.capture = openCapture(o.device);
    } else {
        player.output = openOutput(o.allowSilent);
    }

    std::unique_ptr<AudioSource> first;
    if (!o.capture) {
        if (o.demo) {
            player.entries.push_back(PlayEntry{"demo", true});
        }
        for (const std::string& file : o.files) {
            player.entries.push_back(PlayEntry{file, false});
        }
        first = openFrom(player.entries, 0, 1, player.index, openSource, std::cerr);
        if (first == nullptr) {
            throw HostError("play", "nothing in the playlist can be played");
        }
    }

    std::string reason;
    player.window = PlayWindow::open("Glimmerdot", o.width, o.height, o.fps == 0.0, reason);
    if (player.window == nullptr) {
        throw HostError("display", "cannot open a window (" + reason + ")");
    }
    player.window->showAgain();  // black until the first frame

    double refresh = assumedRefresh;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
        refresh = mode.refresh_rate;
    }
    const double rate = o.fps > 0.0 ? o.fps : refresh;
    player.pacer = makePacer(o.fps > 0.0 ? o.fps : refresh * vsyncGuard);
    player.clock.nominalUs = uint64_t(std::llround(1e6 / rate));

    // The settings by clicks on the panel, at the size the frames will
    // have, then the intro from a fresh initialise.
    if (sameSettings(o.panel, loadSettings)) {
        module.initialise();
    } else {
        int width = 0;
        int height = 0;
        player.window->drawableSize(width, height);
        if (width <= 0 || height <= 0) {
            width = o.width;
            height = o.height;
        }
        std::vector<uint32_t> scratch(size_t(width) * size_t(height));
        applySettings(module, o.panel, width, height, 1000.0 / rate, scratch);
    }

    if (o.capture) {
        player.name = "Live input: " + player.capture->name();
        player.hand(TrackDetails{displayStringFor("Live input", player.capture->name(), ""), 0});
        player.updateTitle();
    } else {
        player.begin(std::move(first));
    }
    return player.run();
}

}  // namespace glimmerdot::host
