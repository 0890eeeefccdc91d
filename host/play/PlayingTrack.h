// The track that plays: its source, the samples decoded from it so far,
// and what the window and the plug-in are told about it.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/media/AudioSource.h"
#include "host/play/TrackStore.h"

namespace glimmerdot::host {

// How far decoding runs ahead of the audio device: enough to ride out a
// slow frame or a minimized window's long waits.
constexpr int64_t decodeAheadFrames = 2 * sampleRate;
// How much of what was heard stays decoded: seeking back within it, and a
// latency offset (at most 10 s), need nothing from the decoder.
constexpr int64_t keepBehindFrames = 30 * sampleRate;
// A seek forward by at most this much decodes on instead of seeking.
constexpr int64_t decodeOnFrames = 10 * sampleRate;

struct PlayingTrack {
    std::unique_ptr<AudioSource> source;
    std::shared_ptr<TrackStore> store = std::make_shared<TrackStore>();
    std::vector<int16_t> scratch;
    bool damageReported = false;
};

PlayingTrack startTrack(std::unique_ptr<AudioSource> source);

// Decodes until the store holds `until` frames or the track has ended. A
// stream that breaks ends the track there, with one line on `messages`
// (ending in "; skipped" when nothing of it could be played); damage the
// decoder plays past is one warning line.
void decodeUntil(PlayingTrack& track, int64_t until, std::ostream& messages);

// Makes the store ready to play from frame `target`: within its window or
// a little ahead of it nothing changes; further away the source seeks and
// the store starts again there. Returns the frame to play from: the
// target, or the first one held where the source cannot seek back (a
// pipe).
int64_t seekTrack(PlayingTrack& track, int64_t target);

// Lets go of what lies more than keepBehindFrames before `oldestNeeded`.
void releaseBehind(PlayingTrack& track, int64_t oldestNeeded);

// The length for the plug-in, in ms: the container's, or what was decoded
// once the track is complete and the container did not say.
int32_t trackLengthMs(const PlayingTrack& track);

// "Artist / Title" in the tags' own letters (the window title has all of
// Unicode), or the file name without its extension.
std::string trackName(const AudioSource& source);

}  // namespace glimmerdot::host
