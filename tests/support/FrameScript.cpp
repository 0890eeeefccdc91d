// The scripted song and its clicks. Integer arithmetic only.
#include "tests/support/FrameScript.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace glimmerdot {

namespace {

// Feeds a plug-in a synthetic song frame by frame and turns each picture into a hash. The audio is
// computed from the frame number and the shared seed alone, with no state carried between frames,
// so frames can be asked for in any order. runFrameScript ties the parts together: it initialises,
// hands over a ScriptQuery, then for each frame delivers the timed clicks, the audio and the play
// position before it renders, checks the padding and hashes. The calls arrive through PluginCalls,
// so the same script drives a module descriptor or anything else wrapped that way.
constexpr int32_t sampleRate = 44100;
constexpr int32_t samplesPerVideoFrame = sampleRate / scriptFps;  // 1470
constexpr int64_t beatSamples = sampleRate / 2;                   // 120 beats a minute
constexpr int32_t beatFrames = scriptFps / 2;
// A multiple of beatFrames, as are the bounds in sectionOf, so passages change on a beat. The 80
// beats are 20 bars, which also brings the four-bar bass pattern back to its start.
constexpr int32_t sectionLength = 1200;                           // frames, then the song repeats

enum Section { Intro, Groove, Rest, Loud, Break };

Section sectionOf(int32_t n) {
    const int32_t f = n % sectionLength;
    if (f < 360) return Intro;
    if (f < 720) return Groove;
    if (f < 840) return Rest;
    if (f < 1080) return Loud;
    return Break;
}

// Mixes the index and the seed without keeping a state, so sample s gets the same noise whatever
// was computed before it. The unsigned products wrap by design.
uint32_t noise(uint64_t s) {
    uint64_t x = (s + scriptSeed()) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return uint32_t(x);
}

// A triangle wave of the given period and amplitude.
int32_t triangle(int64_t x, int64_t period, int32_t amplitude) {
    // Starts at the negative peak: with period 168 and amplitude 2500, x = 0 gives -2500, 42 gives
    // 0 and 84 gives 2500. x must not be negative, nor period zero.
    const int64_t p = x % period;
    const int64_t half = period / 2;
    const int64_t v = p < half ? p : period - p;  // 0 .. half
    return int32_t((v * 4 * amplitude) / period - amplitude);
}

int32_t clampSample(int64_t v) { return int32_t(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }

// s counts from the start of the run, not of the section, so the noise does not repeat when the
// song does. Outside Rest the channels differ only in the first chord triangle, shifted by 37
// samples.
int32_t sampleAt(int64_t s, Section section, int32_t channel) {
    if (section == Rest) {
        return int32_t(noise(uint64_t(s) * 3 + uint64_t(channel)) % 65) - 32;
    }
    const int64_t beat = s / beatSamples;
    const int64_t age = s % beatSamples;
    int64_t v = 0;
    // Kick: a falling triangle with a linear decay.
    if (section != Break && age < 6000) {
        // The period grows with age from 300 to 899 samples, so the pitch falls from 147 Hz to
        // about 49 Hz while the level runs down to nearly zero.
        v += int64_t(triangle(age, 300 + age / 10, 20000)) * (6000 - age) / 6000;
    }
    // Snare on the off beats, a roll of sixteenths in the break.
    const int64_t snarePeriod = section == Break ? beatSamples / 4 : beatSamples * 2;
    // Adding one beat puts age 0 at beats 1, 3, 5 and so on, the odd beats that scriptAudio also
    // uses for its snare. In the break the period is 5512 samples, so 512 of them separate the
    // strokes.
    const int64_t snareAge = (s + (section == Break ? 0 : beatSamples)) % snarePeriod;
    if ((section == Groove || section == Loud || section == Break) && snareAge < 5000) {
        v += (int64_t(noise(uint64_t(s)) % 12001) - 6000) * (5000 - snareAge) / 5000;
    }
    // Hats on every half beat.
    if (section != Intro && age % (beatSamples / 2) < 1200) {
        v += (int64_t(noise(uint64_t(s) + 77) % 3001) - 1500) * (1200 - age % (beatSamples / 2)) / 1200;
    }
    // Bass: a square wave, one note per bar.
    static const int32_t bassPeriods[4] = {800, 600, 712, 534};
    const int32_t period = bassPeriods[(beat / 4) % 4];
    v += (s % period) < period / 2 ? 5000 : -5000;
    // Chords in the groove and the loud passage.
    if (section == Groove || section == Loud) {
        v += triangle(s + channel * 37, 168, 2500) + triangle(s, 133, 2500) + triangle(s, 112, 2500);
    }
    // A steady hiss under everything keeps the level near its running
    // peak, so the beat score builds between the drums.
    v += int64_t(noise(uint64_t(s) * 5 + 11) % 8001) - 4000;
    if (section == Loud) {
        v = v * 2;
    }
    // The parts can add up to 44000 even before the doubling, so without the clamp the narrowing
    // to 16 bits in scriptAudio would wrap loud peaks around.
    return clampSample(v);
}

uint8_t clampByte(int32_t v) { return uint8_t(v > 255 ? 255 : (v < 0 ? 0 : v)); }

}  // namespace

// Returns a reference so that a caller can replace the seed. Set it before a run starts: noise
// reads it on each call, and a change midway would alter the remaining frames.
uint64_t& scriptSeed() {
    static uint64_t seed = defaultScriptSeed;
    return seed;
}

void scriptAudio(int32_t n, AudioFrame& audio) {
    // The time of the frame's end, rounded to the nearest millisecond: frame 0 gives 100033 and
    // frame 2 gives 100100.
    audio.timeStamp = 100000 + int32_t((int64_t(n + 1) * 1000 + scriptFps / 2) / scriptFps);
    const Section section = sectionOf(n);
    // 64 bits are needed because n * 1470 passes the 32-bit range after about 1.46 million frames.
    // Only the first 256 of each frame's 1470 samples are used.
    const int64_t first = int64_t(n) * samplesPerVideoFrame;
    for (int32_t c = 0; c < 2; ++c) {
        for (int32_t i = 0; i < 256; ++i) {
            audio.waveform[c][i] = int16_t(sampleAt(first + i, section, c));
        }
    }
    // The spectrum follows the same instruments: kick in the lowest bins,
    // snare in the middle, hats high, over a little noise floor.
    const int32_t beatAge = n % beatFrames;
    const int32_t beat = n / beatFrames;
    const bool snare = (section == Groove || section == Loud) ? (beat % 2 == 1 && beatAge < 4)
                                                             : (section == Break && (n % 4) < 2);
    for (int32_t k = 0; k < 256; ++k) {
        int32_t v = section == Rest ? int32_t(noise(uint64_t(n) * 256 + uint64_t(k)) & 3)
                                    : 20 + int32_t(noise(uint64_t(n) * 256 + uint64_t(k)) & 15);
        if (section != Rest && section != Break && beatAge < 5 && k < 14) {
            // Fades over five frames and fourteen bins: bin 0 gets 210 on the beat and 50 four
            // frames later, bin 7 gets 105 on the beat.
            v += (210 - beatAge * 40) * (14 - k) / 14;
        }
        if (snare && k >= 8 && k < 44) {
            v += 150 - (k - 8) * 2;
        }
        if (section != Intro && section != Rest && k >= 40 && k < 120 && (n % 8) < 2) {
            v += 60;
        }
        if (section != Rest && k >= 1 && k < 5) {
            v += 50;
        }
        if (section == Loud) {
            v = v * 3 / 2;
        }
        audio.spectrum[0][k] = clampByte(v);
        // The second channel is up to 7 lower, which tells the two apart. In Rest v may be as low
        // as 0, so the difference can go negative and clampByte is needed at both ends.
        audio.spectrum[1][k] = clampByte(v - (k & 7));
    }
}

// Frame numbers count from the start of the run and do not repeat with the song. Events sharing a
// frame come back in table order; most frames get an empty list.
std::vector<ScriptEvent> scriptEventsBefore(int32_t n) {
    // Rows of the panel are 20 pixels high at 240 rows; click in their middle.
    auto row = [](int32_t r, int32_t x = scriptWidth / 2) {
        // Row 4 gives y = 4 * 20 + 10 = 90. Coordinates are in script size; runFrameScript scales
        // them to the real frame.
        return ScriptEvent{ScriptEvent::Click, x, r * (scriptHeight / 12) + scriptHeight / 24};
    };
    struct Timed {
        int32_t frame;
        ScriptEvent event;
    };
    static const Timed events[] = {
        {150, row(0)},   {160, row(4)},      {170, row(0)},                       // Track Info on
        {900, row(0)},   {905, row(5)},      {910, row(0)},                       // katakana
        {1500, row(0)},  {1505, row(3)},     {1510, row(6)},  {1515, row(0)},     // fast machine, still text
        {2400, ScriptEvent{ScriptEvent::Initialise, 0, 0}},
        {3000, row(0)},  {3005, row(7)},     {3010, row(8, 250)}, {3015, row(9)}, {3020, row(1)},  // fixed zoom
        {3300, row(0)},  {3305, row(9)},     {3310, row(8, 10)},  {3320, row(2)}, // zoom off
        {3600, row(0)},  {3605, row(7)},     {3610, row(5)},  {3615, row(6)},  {3620, row(11)},  // back on
        {4200, row(0)},  {4205, row(3)},     {4210, row(10)},                     // slow machine
        {5000, row(0)},  {5005, row(4)},     {5010, row(0)},                      // Track Info off
    };
    std::vector<ScriptEvent> out;
    for (const Timed& t : events) {
        if (t.frame == n) {
            out.push_back(t.event);
        }
    }
    return out;
}

bool ScriptQuery::getInt(const char* key, int32_t* value) {
    // The length is five passes of the song, 200000 ms. An unknown key returns false and leaves
    // the value untouched.
    if (std::strcmp(key, queryKeyLength) == 0) {
        *value = int32_t(int64_t(sectionLength) * 5 * 1000 / scriptFps);
        return true;
    }
    if (std::strcmp(key, queryKeyPosition) == 0) {
        *value = position;
        return true;
    }
    return false;
}

const char* ScriptQuery::getString(const char* key) {
    if (std::strcmp(key, queryKeyDisplay) != 0) {
        return nullptr;
    }
    static const char text[] = "Glimmerdot Test / Synthetic Song";
    // Each call hands out a fresh copy that the caller owns until it passes it to freeString. The
    // two counters let runFrameScript notice a string that was kept.
    char* copy = new char[sizeof text];
    std::memcpy(copy, text, sizeof text);
    ++stringsOut;
    return copy;
}

void ScriptQuery::freeString(const char* text) {
    ++stringsBack;
    // Must stay the array form, to match the new char[] in getString.
    delete[] text;
}

// The lambdas hold a reference to the descriptor, so it must outlive the returned calls.
PluginCalls callsFromDescriptor(const ModuleDescriptor& d) {
    PluginCalls calls;
    calls.initialise = [&d] { d.initialise(); };
    calls.render = [&d](uint32_t* p, int32_t w, int32_t h, int32_t pitch, const AudioFrame* a) {
        d.render(p, w, h, pitch, a);
    };
    calls.clicked = [&d](int32_t x, int32_t y) { d.clicked(x, y); };
    calls.receiveQuery = [&d](HostQuery* q) { d.receiveQuery(q); };
    return calls;
}

// Pitch is in pixels, and the padding beyond width is left out. The size is not mixed in, so
// hashes are comparable only between frames of the same size.
uint64_t hashFrame(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
    // FNV-1a taken a 32-bit word at a time.
    uint64_t h = 0xcbf29ce484222325ull;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = pixels + size_t(y) * size_t(pitch);
        for (int32_t x = 0; x < width; ++x) {
            h ^= row[x];
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

bool runFrameScript(const PluginCalls& calls, int32_t frames,
                    const std::function<void(int32_t, uint64_t, const uint32_t*)>& onFrame, const ScriptSize& size) {
    constexpr uint32_t padding = 0xA5A5A5A5u;
    const int32_t width = size.width;
    const int32_t height = size.height;
    const size_t pitch = size_t(size.pitch);
    std::vector<uint32_t> pixels(pitch * size_t(height), padding);
    // Lives only for this call, so the plug-in must not use the query object after the function
    // returns.
    ScriptQuery query;
    AudioFrame audio;
    calls.initialise();
    calls.receiveQuery(&query);
    bool paddingKept = true;
    for (int32_t n = 0; n < frames; ++n) {
        for (const ScriptEvent& e : scriptEventsBefore(n)) {
            if (e.kind == ScriptEvent::Initialise) {
                calls.initialise();
            } else {
                // Scaling keeps a click on the same relative spot: script point (160, 90) becomes
                // (320, 180) at 640 x 480.
                calls.clicked(int32_t(int64_t(e.x) * width / scriptWidth), int32_t(int64_t(e.y) * height / scriptHeight));
            }
        }
        scriptAudio(n, audio);
        // Must be set before render, which may ask for it. It is the frame's start, so frame 1
        // gives 33 ms, one frame behind the audio time stamp.
        query.position = int32_t((int64_t(n) * 1000 + scriptFps / 2) / scriptFps);
        calls.render(pixels.data(), width, height, int32_t(pitch), &audio);
        for (int32_t y = 0; y < height; ++y) {
            for (size_t x = size_t(width); x < pitch; ++x) {
                // Once false it stays false, so one overwritten padding word in one frame fails
                // the whole run, though the later frames are still rendered and hashed.
                paddingKept = paddingKept && pixels[size_t(y) * pitch + x] == padding;
            }
        }
        onFrame(n, hashFrame(pixels.data(), width, height, int32_t(pitch)), pixels.data());
    }
    return paddingKept && query.stringsOut == query.stringsBack;
}

std::string hashText(uint64_t hash) {
    // Sixteen digits and the terminator. Leading zeros are kept, so 255 becomes 00000000000000ff
    // and texts of equal hashes compare equal.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

bool parseScriptSize(const char* text, ScriptSize& size) {
    char* end = nullptr;
    const long w = std::strtol(text, &end, 10);
    if (end == text || *end != 'x') {
        return false;
    }
    const char* second = end + 1;
    const long h = std::strtol(second, &end, 10);
    // Rejects trailing text and sizes outside 1 to 16384; a number too long for strtol comes back
    // as its limit and fails here too. size is written only after both numbers pass.
    if (end == second || *end != 0 || w < 1 || h < 1 || w > 16384 || h > 16384) {
        return false;
    }
    size.width = int32_t(w);
    size.height = int32_t(h);
    // Keeps the script's own padding width, so the check in runFrameScript has the same number of
    // words per row at each size.
    size.pitch = int32_t(w) + scriptPitch - scriptWidth;
    return true;
}

bool printFrameHashes(const PluginCalls& calls, int32_t frames, const char* program, const ScriptSize& size) {
    const bool clean = runFrameScript(
        calls, frames,
        [](int32_t n, uint64_t hash, const uint32_t*) {
            std::printf("%ld %s\n", static_cast<long>(n), hashText(hash).c_str());
        },
        size);
    // Flushed first so that the hashes come out ahead of the message on stderr when both go to the
    // same place.
    std::fflush(stdout);
    if (!clean) {
        std::fprintf(stderr, "%s: a frame wrote into the row padding, or a string was not given back\n", program);
    }
    return clean;
}

}  // namespace glimmerdot
