// Whole-frame regression checks: the scripted song runs through the frame
// pipeline at 320 x 240 with its clicks, settings changes and initialise.
//
// The run must reach every scene kind, effect kind and colour event, and
// the hash of every 100th frame must match the stored table. When a change
// of the pictures is intended, regenerate the table with
//
//   GLIMMERDOT_UPDATE_HASHES=1 <build>/tests/glimmerdot_scene_tests --gtest_filter='WholeRun.*'
//
// which prints the new table and writes it to WholeRunHashes.inc beside
// this file; the commit then says why the pictures changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/Director.h"
#include "plugin/Pipeline.h"
#include "plugin/PluginState.h"
#include "tests/support/FrameScript.h"
#include "tests/support/StateCalls.h"

namespace glimmerdot {
namespace {

struct FrameHash {
    int32_t frame;
    uint64_t hash;
};

constexpr FrameHash storedHashes[] = {
#include "tests/scene/WholeRunHashes.inc"
};

constexpr int32_t hashEvery = 100;

// The values a run reached, each with the first frame that showed it.
struct Reached {
    std::map<int32_t, int32_t> firstFrame;
    void note(int32_t value, int32_t frame) { firstFrame.emplace(value, frame); }
    bool has(int32_t value) const { return firstFrame.count(value) != 0; }
};

struct RunRecord {
    bool hostContractKept = false;  // no write into the row padding, every string given back
    Reached scenes;                  // sceneKind after each frame
    Reached effects;                 // effectKind after each frame, and as drawn at each change
    Reached colourEvents;            // colourEventKind after each frame
    int32_t changes = 0;
    int32_t replayMismatches = 0;
    int32_t repeatedFrames = 0;  // frames identical to the one before
    std::vector<FrameHash> hashes;
};

// The effect kind a change drew. Later stages of the frame may overwrite
// it (kind 4 becomes 0 while zooming, scene 6 and colour event 2 set 0), so
// the change is replayed on a scratch state from the generator state the
// frame started with: the director is the first to draw in a frame.
int32_t replayDrawnEffect(PluginState& scratch, const Random& before, int32_t sceneBefore, int32_t counter,
                          int32_t sceneAfter, int32_t& mismatches) {
    scratch.random = before;
    scratch.sceneKind = sceneBefore;
    scratch.frameCounter = counter;
    scratch.options.visualFx = true;
    scratch.scoreAccum = 0;
    scratch.scoreThreshold = 0;  // fires with the score of a frame without beats
    FramePlan plan;
    scoreBeats(scratch, plan);
    if (!plan.sceneChanged || scratch.sceneKind != sceneAfter) {
        ++mismatches;
    }
    return scratch.effectKind;
}

RunRecord runScript() {
    RunRecord record;
    auto state = std::make_unique<PluginState>();
    auto scratch = std::make_unique<PluginState>();
    int32_t frame = 0;
    // The entry points over this state; render also records what each
    // frame decided.
    PluginCalls calls = callsFromState(*state);
    calls.render = [&](uint32_t* pixels, int32_t w, int32_t h, int32_t pitch, const AudioFrame* audio) {
        const Random before = state->random;
        const int32_t sceneBefore = state->sceneKind;
        const int64_t thresholdBefore = state->scoreThreshold;
        renderFrame(*state, pixels, w, h, pitch, audio);
        // Only a change moves the threshold, and always forward.
        if (state->scoreThreshold != thresholdBefore) {
            ++record.changes;
            if (state->options.visualFx) {
                record.effects.note(replayDrawnEffect(*scratch, before, sceneBefore, state->frameCounter,
                                                      state->sceneKind, record.replayMismatches),
                                    frame);
            }
        }
        record.scenes.note(state->sceneKind, frame);
        record.effects.note(state->effectKind, frame);
        record.colourEvents.note(state->colourEventKind, frame);
        ++frame;
    };
    uint64_t previousHash = 0;
    record.hostContractKept = runFrameScript(calls, scriptFrames, [&](int32_t n, uint64_t hash, const uint32_t*) {
        if (n % hashEvery == 0) {
            record.hashes.push_back({n, hash});
        }
        if (n > 0 && hash == previousHash) {
            ++record.repeatedFrames;
        }
        previousHash = hash;
    });
    return record;
}

const RunRecord& scriptedRun() {
    static const RunRecord record = runScript();
    return record;
}

// " 2 5" for the values of first .. last not reached, " none" if all were.
std::string missing(const Reached& reached, int32_t first, int32_t last) {
    std::ostringstream out;
    for (int32_t v = first; v <= last; ++v) {
        if (!reached.has(v)) {
            out << ' ' << v;
        }
    }
    return out.str().empty() ? " none" : out.str();
}

// "0@916 1@315 ..." for tuning the script.
std::string firstFrames(const Reached& reached) {
    std::ostringstream out;
    for (const auto& [value, frame] : reached.firstFrame) {
        out << ' ' << value << '@' << frame;
    }
    return out.str();
}

TEST(WholeRun, ReachesEverySceneEffectAndColourEvent) {
    const RunRecord& run = scriptedRun();
    EXPECT_TRUE(run.hostContractKept);
    // The particles move in every frame, so a frame equal to the one before
    // means the picture got stuck.
    EXPECT_EQ(run.repeatedFrames, 0);
    EXPECT_EQ(run.replayMismatches, 0) << "the replay of a change did not draw the scene the run drew";
    EXPECT_EQ(missing(run.scenes, 0, 6), " none") << "scene kinds missing";
    EXPECT_EQ(missing(run.effects, 0, 4), " none") << "effect kinds missing";
    EXPECT_EQ(missing(run.colourEvents, 0, 3), " none") << "colour events missing";
    // First frames of each value, for choosing the script's length.
    std::cout << "scripted run of " << scriptFrames << " frames, " << run.changes << " changes; first frames:\n"
              << "  scenes" << firstFrames(run.scenes) << "\n  effects" << firstFrames(run.effects)
              << "\n  colour events" << firstFrames(run.colourEvents) << "\n";
}

std::string hashTable(const std::vector<FrameHash>& hashes) {
    std::ostringstream out;
    out << "// Hash of every " << hashEvery << "th frame of the scripted run at " << scriptWidth << " x "
        << scriptHeight << ", written by\n"
        << "// GLIMMERDOT_UPDATE_HASHES=1 glimmerdot_scene_tests --gtest_filter='WholeRun.*'\n";
    for (const FrameHash& h : hashes) {
        out << "{" << h.frame << ", 0x" << hashText(h.hash) << "ull},\n";
    }
    return out.str();
}

TEST(WholeRun, FrameHashesAreUnchanged) {
    const RunRecord& run = scriptedRun();
    const char* update = std::getenv("GLIMMERDOT_UPDATE_HASHES");
    if (update != nullptr && std::strcmp(update, "1") == 0) {
        const std::string table = hashTable(run.hashes);
        std::string path = __FILE__;
        path = path.substr(0, path.find_last_of('/') + 1) + "WholeRunHashes.inc";
        std::ofstream file(path);
        file << table;
        EXPECT_TRUE(file.good()) << "cannot write " << path;
        std::cout << "---- " << path << "\n" << table << "----\n";
        return;
    }
    ASSERT_EQ(run.hashes.size(), std::size(storedHashes)) << "regenerate the table (see the top of this file)";
    int32_t changed = 0;
    for (size_t i = 0; i < run.hashes.size(); ++i) {
        EXPECT_EQ(run.hashes[i].frame, storedHashes[i].frame);
        if (run.hashes[i].hash != storedHashes[i].hash) {
            ++changed;
            ADD_FAILURE() << "frame " << run.hashes[i].frame << ": hash " << hashText(run.hashes[i].hash)
                          << ", stored " << hashText(storedHashes[i].hash);
            if (changed == 5) {
                break;  // the first few show where the run went apart
            }
        }
    }
}

// The stored hashes hold on one thread, two, five and the machine's, each
// pool with all its workers running.
TEST(WholeRun, FrameHashesAreTheSameOnEveryThreadCount) {
    if (std::getenv("GLIMMERDOT_UPDATE_HASHES") != nullptr) {
        GTEST_SKIP() << "the table is being regenerated";
    }
    for (int32_t threads : {1, 2, 5, machineThreads()}) {
        auto state = std::make_unique<PluginState>();
        state->threadSetting = threads;
        std::vector<FrameHash> hashes;
        runFrameScript(callsFromState(*state), scriptFrames, [&](int32_t n, uint64_t hash, const uint32_t*) {
            if (n % hashEvery == 0) {
                hashes.push_back({n, hash});
            }
        });
        ASSERT_NE(state->bandPool, nullptr);
        EXPECT_EQ(state->bandPool->workers(), threads - 1) << threads << " threads";
        ASSERT_EQ(hashes.size(), std::size(storedHashes));
        for (size_t i = 0; i < hashes.size(); ++i) {
            ASSERT_EQ(hashText(hashes[i].hash), hashText(storedHashes[i].hash))
                << threads << " threads, frame " << hashes[i].frame;
        }
    }
}

}  // namespace
}  // namespace glimmerdot
