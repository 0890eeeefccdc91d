// Decoding ahead of the listener.
#include "host/play/PlayingTrack.h"

#include <algorithm>

#include "host/media/TrackQuery.h"

namespace glimmerdot::host {

namespace {

// Frames asked of the decoder per call: about 93 ms, a few packets.
constexpr int64_t readFrames = 4096;

// Clamping keeps the narrowing cast in range: sampleRate frames give 1000 ms, a negative count
// gives 0, and a length too great for 32 bits stays at the maximum.
int32_t framesToMs(int64_t frames) {
    return int32_t(std::clamp<int64_t>(frames * 1000 / sampleRate, 0, INT32_MAX));
}

}  // namespace

PlayingTrack startTrack(std::unique_ptr<AudioSource> source) {
    PlayingTrack track;
    track.source = std::move(source);
    return track;
}

void decodeUntil(PlayingTrack& track, int64_t until, std::ostream& messages) {
    TrackStore& store = *track.store;
    if (track.source == nullptr || store.finished()) {
        return;
    }
    while (store.frames() < until) {
        track.scratch.clear();
        bool more = false;
        try {
            more = track.source->read(track.scratch, readFrames);
        } catch (const HostError& error) {
            messages << "glimmerdot: " << error.subject << ": " << error.what()
                     << (store.frames() == 0 && track.scratch.size() < 2 ? "; skipped" : "") << '\n';
            more = false;
        }
        // Reached after a throw too, so whole frames the decoder put in scratch before it failed
        // are still stored and played.
        const int64_t frames = int64_t(track.scratch.size() / 2);
        store.append(track.scratch.data(), frames);
        if (!track.damageReported) {
            if (const std::string damage = track.source->damage(); !damage.empty()) {
                messages << "glimmerdot: warning: " << track.source->name() << ": " << damage
                         << "; playing what decodes\n";
                track.damageReported = true;
            }
        }
        // The end is marked after the append, because a read that returns false may still have
        // delivered the track's last frames.
        if (!more) {
            store.finish();
            return;
        }
    }
}

int64_t seekTrack(PlayingTrack& track, int64_t target) {
    TrackStore& store = *track.store;
    target = std::max<int64_t>(target, 0);
    const int64_t first = store.first();
    const int64_t end = store.frames();
    // A finished store takes any later target as well: nothing more will be decoded, and copying
    // from there yields silence. Only a target before the window, or too far past an unfinished
    // one, reaches the source.
    if (track.source == nullptr || (target >= first && (store.finished() || target <= end + decodeOnFrames))) {
        return target;
    }
    switch (track.source->seek(target, nullptr)) {
    case SeekResult::Reached: store.restartAt(target); return target;
    case SeekResult::PastEnd: {
        // Nothing is left to play: the track ends at once.
        const int64_t last = track.source->position();
        // Restarting at the source's end makes frames() the track's length again, which
        // trackLengthMs falls back on. With a negative position the target is used instead.
        store.restartAt(last >= 0 ? std::min(last, target) : target);
        store.finish();
        return target;
    }
    case SeekResult::Interrupted:
    case SeekResult::Unsupported: break;
    }
    // The source stayed where it was: forward decodes on, back goes no
    // further than what is held.
    return std::max(target, first);
}

void releaseBehind(PlayingTrack& track, int64_t oldestNeeded) {
    // Early in a track this is negative, and releaseBefore then lets go of nothing.
    track.store->releaseBefore(oldestNeeded - keepBehindFrames);
}

int32_t trackLengthMs(const PlayingTrack& track) {
    const int64_t stated = track.source != nullptr ? track.source->lengthSamples() : -1;
    if (stated > 0) {
        return framesToMs(stated);
    }
    // frames() counts from the start of the track even after a seek, so it is the length once
    // finished; until then the answer is 0.
    return track.store->finished() ? framesToMs(track.store->frames()) : 0;
}

std::string trackName(const AudioSource& source) {
    return fullTitleFor(source.tags().artist, source.tags().title, source.name());
}

}  // namespace glimmerdot::host
