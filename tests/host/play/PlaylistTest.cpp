// Playlists: entries that fail to open are skipped with one line each, and
// the decoded track ends where a broken stream breaks.
#include <gtest/gtest.h>

#include <sstream>

#include "host/play/Playlist.h"
#include "host/play/PlayingTrack.h"

namespace glimmerdot::host {
namespace {

// A source of `frames` frames, each (1, -1), that throws after `breakAt`
// frames when breakAt >= 0.
class FakeSource final : public AudioSource {
public:
    FakeSource(std::string path, TrackTags tags, int64_t frames, int64_t breakAt, int64_t stated)
        : path_(std::move(path)), tags_(std::move(tags)), frames_(frames), breakAt_(breakAt), stated_(stated) {}
    const std::string& name() const override { return path_; }
    const TrackTags& tags() const override { return tags_; }
    int64_t lengthSamples() const override { return stated_; }
    bool read(std::vector<int16_t>& samples, int64_t wanted) override {
        // A break takes the place of the normal end, and a breakAt of 0 breaks on the first read.
        // With -1 the source simply runs out after its frames.
        const int64_t end = breakAt_ >= 0 ? breakAt_ : frames_;
        const int64_t take = std::min(wanted, end - done_);
        for (int64_t i = 0; i < take; ++i) {
            samples.push_back(1);
            samples.push_back(-1);
        }
        done_ += take;
        // The throw comes after the samples are appended, so the read that reaches the break both
        // delivers frames and fails. A caller that dropped the vector on an exception would lose
        // the last frames before the break.
        if (breakAt_ >= 0 && done_ >= breakAt_) {
            throw HostError(path_, "corrupt audio stream");
        }
        return take > 0;
    }

private:
    std::string path_;
    TrackTags tags_;
    int64_t frames_;
    int64_t breakAt_;
    int64_t stated_;
    int64_t done_ = 0;
};

// Opens "good*" files; anything else fails as the decoder would.
std::unique_ptr<AudioSource> fakeOpener(const PlayEntry& entry) {
    // Matches only at the start of the path, so a "good" further in would not count.
    if (entry.path.rfind("good", 0) != 0) {
        throw HostError(entry.path, "not a media file FFmpeg can read");
    }
    // 100 frames, no break, and -1 for a length the source does not state.
    return std::make_unique<FakeSource>(entry.path, TrackTags{}, 100, -1, -1);
}

TEST(Playlist, SkipsWhatCannotBeOpened) {
    const std::vector<PlayEntry> entries = {{"good0.mp3"}, {"bad1.mp3"}, {"bad2.ogg"}, {"good3.flac"}, {"bad4"}};
    struct Case {
        int from;
        int step;
        int index;  // -1: nothing opened
        std::string messages;
    };
    // The step gives the direction as well as the next entry: from 2 with step -1, bad2 is tried,
    // then bad1, then good0, and the messages come in that order. The search does not wrap round:
    // from 4 with step 1 it ends after bad4, although good0 could be opened.
    const Case cases[] = {
        {0, 1, 0, ""},
        {1, 1, 3,
         "glimmerdot: bad1.mp3: not a media file FFmpeg can read; skipped\n"
         "glimmerdot: bad2.ogg: not a media file FFmpeg can read; skipped\n"},
        {2, -1, 0,
         "glimmerdot: bad2.ogg: not a media file FFmpeg can read; skipped\n"
         "glimmerdot: bad1.mp3: not a media file FFmpeg can read; skipped\n"},
        {4, 1, -1, "glimmerdot: bad4: not a media file FFmpeg can read; skipped\n"},
        {5, 1, -1, ""},   // past the end
        {-1, -1, -1, ""},  // before the start
    };
    for (const Case& c : cases) {
        std::ostringstream messages;
        // Starts at -1, so the rows that open nothing pass whether openFrom leaves the index alone
        // or sets it to -1.
        int index = -1;
        std::unique_ptr<AudioSource> source = openFrom(entries, c.from, c.step, index, fakeOpener, messages);
        EXPECT_EQ(index, c.index) << c.from << " step " << c.step;
        EXPECT_EQ(source != nullptr, c.index >= 0) << c.from << " step " << c.step;
        // The checks above do not stop the test when they fail, so a null source must be kept from
        // the name check.
        if (source != nullptr) {
            EXPECT_EQ(source->name(), entries[size_t(c.index)].path);
        }
        EXPECT_EQ(messages.str(), c.messages) << c.from << " step " << c.step;
    }
}

TEST(PlayingTrack, DecodesAheadAndEndsWhereTheStreamBreaks) {
    struct Case {
        int64_t frames;
        int64_t breakAt;
        int64_t stated;
        int64_t until;
        int64_t stored;
        bool finished;
        int32_t lengthMs;
        std::string messages;
    };
    // Lengths are whole milliseconds at 44100 frames a second: 100000 frames are 2267.6 ms, given
    // as 2267, and 6000 are 136. A stated length counts at once; with -1 the length is 0 until the
    // end is found, and a break counts as the end. The message says "skipped" only when the break
    // came before the first frame.
    const Case cases[] = {
        // Decoding stops once `until` is reached, in whole reads.
        {100000, -1, 100000, 5000, 8192, false, 2267, ""},
        {100000, -1, -1, 200000, 100000, true, 2267, ""},  // the end: the length is known from it
        {100000, -1, -1, 5000, 8192, false, 0, ""},         // not known yet
        {100000, 6000, -1, 200000, 6000, true, 136, "glimmerdot: x.mp3: corrupt audio stream\n"},
        {100000, 0, -1, 200000, 0, true, 0, "glimmerdot: x.mp3: corrupt audio stream; skipped\n"},
    };
    for (const Case& c : cases) {
        PlayingTrack track = startTrack(std::make_unique<FakeSource>("x.mp3", TrackTags{}, c.frames, c.breakAt, c.stated));
        std::ostringstream messages;
        // The source's HostError must not leave this call: it becomes one line in messages and
        // finishes the store, with the frames before the break kept.
        decodeUntil(track, c.until, messages);
        EXPECT_EQ(track.store->frames(), c.stored) << c.breakAt << " until " << c.until;
        EXPECT_EQ(track.store->finished(), c.finished) << c.breakAt << " until " << c.until;
        EXPECT_EQ(trackLengthMs(track), c.lengthMs) << c.breakAt << " until " << c.until;
        EXPECT_EQ(messages.str(), c.messages) << c.breakAt << " until " << c.until;
    }
}

TEST(PlayingTrack, NamesTheTrackInItsOwnLetters) {
    struct Case {
        std::string path;
        TrackTags tags;
        std::string name;
    };
    // The tags are artist, then title. A missing artist takes the separator with it, and a missing
    // title is replaced by the file name without its folder and last extension: "Some
    // Song.live.mp3" loses only ".mp3". The dot that begins ".hidden" starts no extension, so that
    // name stays whole.
    const Case cases[] = {
        {"/music/a.flac", {"Beyoncé", "Halo"}, "Beyoncé / Halo"},
        {"/music/a.flac", {"", "Halo"}, "Halo"},
        {"/music/Some Song.live.mp3", {"", ""}, "Some Song.live"},
        {"/music/.hidden", {"Artist", ""}, "Artist / .hidden"},
        {"track", {"", ""}, "track"},
    };
    for (const Case& c : cases) {
        // No frames are needed, as the name comes from the path and the tags alone.
        const FakeSource source(c.path, c.tags, 0, -1, -1);
        EXPECT_EQ(trackName(source), c.name) << c.path;
    }
}

}  // namespace
}  // namespace glimmerdot::host
