// Synthesis of the demo song.
//
// Each instrument hit is rendered into a double-precision stereo mix; the
// mix is then soft-clipped with tanh so that sums of hits never wrap, and
// scaled to 16 bits. The arrangement is a table of bars; the chord
// progression is A minor, F, C, G, one chord a bar.
//
// Every bar is rendered on its own thread into a buffer of its own (the
// bar and the half second its last hits ring on), with a noise source
// seeded by the bar's number; the buffers are then added in bar order.
// So the song is the same whatever the threads' timing.
#include "host/media/DemoSong.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glimmerdot::host {

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;
constexpr double beatSeconds = 0.5;  // 120 beats a minute
constexpr double barSeconds = 4 * beatSeconds;
constexpr int barCount = demoSeconds / 2;

// A stretch of the song from sample `first` on.
struct Mix {
    size_t first = 0;
    std::vector<double> left, right;
    Mix(size_t start, size_t n) : first(start), left(n, 0.0), right(n, 0.0) {}
    void add(size_t i, double l, double r) {
        if (i >= first && i - first < left.size()) {
            left[i - first] += l;
            right[i - first] += r;
        }
    }
};

// xorshift32: a fixed noise source, values in -1 .. 1.
struct Noise {
    uint32_t state = 0x9E3779B9u;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 2147483648.0 - 1.0;
    }
};

size_t sampleAt(double seconds) { return size_t(std::llround(seconds * sampleRate)); }

void kick(Mix& mix, double at, double level) {
    // A sine falling from 150 Hz to 50 Hz: the phase is the integral of
    // 50 + 100 exp(-30 t), that is 50 t + (100 / 30)(1 - exp(-30 t)).
    const size_t start = sampleAt(at);
    for (size_t i = 0; i < size_t(0.45 * sampleRate); ++i) {
        const double t = double(i) / sampleRate;
        const double phase = twoPi * (50.0 * t + (100.0 / 30.0) * (1.0 - std::exp(-30.0 * t)));
        const double v = std::sin(phase) * std::exp(-7.0 * t) * level;
        mix.add(start + i, v, v);
    }
}

void snare(Mix& mix, Noise& noise, double at, double level) {
    const size_t start = sampleAt(at);
    for (size_t i = 0; i < size_t(0.25 * sampleRate); ++i) {
        const double t = double(i) / sampleRate;
        const double body = std::sin(twoPi * 190.0 * t) * std::exp(-28.0 * t) * 0.5;
        const double rattle = noise.next() * std::exp(-16.0 * t) * 0.6;
        const double v = (body + rattle) * level;
        mix.add(start + i, v * 0.95, v);
    }
}

void hat(Mix& mix, Noise& noise, double at, double level, bool open) {
    // The first difference of white noise: a crude high-pass that keeps
    // the hiss and drops the rumble.
    const size_t start = sampleAt(at);
    const double decay = open ? 14.0 : 70.0;
    double previous = 0.0;
    for (size_t i = 0; i < size_t((open ? 0.3 : 0.08) * sampleRate); ++i) {
        const double t = double(i) / sampleRate;
        const double n = noise.next();
        const double v = (n - previous) * 0.5 * std::exp(-decay * t) * level;
        previous = n;
        mix.add(start + i, v * 0.8, v * 1.1);
    }
}

// A band-limited-enough saw: the first eight harmonics, sin(h x) / h,
// with sin(h x) = 2 cos(x) sin((h - 1) x) - sin((h - 2) x) so that one
// sine and one cosine serve all eight.
double saw(double phase) {
    const double c2 = 2.0 * std::cos(phase);
    double before = 0.0;
    double current = std::sin(phase);
    double v = current;
    for (int h = 2; h <= 8; ++h) {
        const double next = c2 * current - before;
        before = current;
        current = next;
        v += current / h;
    }
    return v * 0.55;
}

void bassNote(Mix& mix, double at, double length, double frequency, double level) {
    const size_t start = sampleAt(at);
    const size_t count = size_t(length * sampleRate);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / sampleRate;
        const double attack = std::min(1.0, t / 0.004);
        const double release = std::min(1.0, (length - t) / 0.02);
        const double envelope = attack * release * (0.6 + 0.4 * std::exp(-8.0 * t));
        const double v = saw(twoPi * frequency * t) * envelope * level;
        mix.add(start + i, v, v);
    }
}

void chord(Mix& mix, double at, double length, const double (&notes)[3], double level) {
    // Two voices a note, detuned apart and spread left and right, through
    // a one-pole low-pass y += a (x - y) with a = 0.12 (about 900 Hz).
    const size_t start = sampleAt(at);
    const size_t count = size_t(length * sampleRate);
    double yl = 0.0, yr = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / sampleRate;
        const double attack = std::min(1.0, t / 0.06);
        const double release = std::min(1.0, (length - t) / 0.15);
        double l = 0.0, r = 0.0;
        for (const double f : notes) {
            l += saw(twoPi * f * 0.997 * t);
            r += saw(twoPi * f * 1.003 * t);
        }
        yl += 0.12 * (l - yl);
        yr += 0.12 * (r - yr);
        const double envelope = attack * std::max(release, 0.0) * level;
        mix.add(start + i, yl * envelope, yr * envelope);
    }
}

void riser(Mix& mix, Noise& noise, double at, double length, double level) {
    // Noise through a low-pass that opens as it rises: the coefficient
    // runs from 0.02 to 0.6 while the level grows.
    const size_t start = sampleAt(at);
    const size_t count = size_t(length * sampleRate);
    double y = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double progress = double(i) / double(count);
        y += (0.02 + 0.58 * progress) * (noise.next() - y);
        const double v = y * progress * progress * level;
        mix.add(start + i, v, -v);
    }
}

enum Section { Intro, Groove, Build, Break, Groove2, Ending };

Section sectionOfBar(int bar) {
    if (bar < 2) return Intro;
    if (bar < 6) return Groove;
    if (bar < 8) return Build;
    if (bar < 10) return Break;
    if (bar < 14) return Groove2;
    return Ending;
}

// A minor, F, C, G: bass roots and the three notes of each chord (Hz).
constexpr double roots[4] = {110.0, 87.31, 130.81, 98.0};
constexpr double chords[4][3] = {{220.0, 261.63, 329.63},
                                 {174.61, 220.0, 261.63},
                                 {261.63, 329.63, 392.0},
                                 {196.0, 246.94, 293.66}};
// The bass line of a bar in eighths, as multiples of the root.
constexpr double line1[8] = {1.0, 1.0, 2.0, 1.0, 1.0, 1.5, 2.0, 1.5};
constexpr double line2[8] = {1.0, 2.0, 1.0, 1.5, 2.0, 1.0, 1.333, 1.5};
// How long the last hits of a bar ring on past its end.
constexpr double tailSeconds = 0.5;

Mix renderBar(int bar) {
    const double t0 = bar * barSeconds;
    Mix mix{sampleAt(t0), size_t((barSeconds + tailSeconds) * sampleRate)};
    Noise noise;
    noise.state ^= uint32_t(bar + 1) * 0x85EBCA6Bu;
    const int c = bar % 4;
    const Section section = sectionOfBar(bar);
    const double eighth = beatSeconds / 2;

    if (section != Ending) {
        chord(mix, t0, barSeconds, chords[c], section == Break ? 0.16 : 0.11);
    } else {
        chord(mix, t0, barSeconds, chords[0], 0.14);
    }
    switch (section) {
    case Intro:
        kick(mix, t0, 0.8);
        for (int e = 0; e < 8; ++e) {
            hat(mix, noise, t0 + e * eighth, bar == 0 ? 0.3 : 0.5, false);
        }
        break;
    case Groove:
    case Groove2:
        for (int b = 0; b < 4; ++b) {
            kick(mix, t0 + b * beatSeconds, 0.95);
            if (b % 2 == 1) {
                snare(mix, noise, t0 + b * beatSeconds, 0.75);
            }
        }
        for (int e = 0; e < (section == Groove2 ? 16 : 8); ++e) {
            const double step = section == Groove2 ? eighth / 2 : eighth;
            hat(mix, noise, t0 + e * step, 0.55, section == Groove && e % 4 == 2);
        }
        for (int e = 0; e < 8; ++e) {
            const double multiple = section == Groove2 ? line2[e] : line1[e];
            bassNote(mix, t0 + e * eighth, eighth * 0.9, roots[c] * multiple * 0.5, 0.5);
        }
        break;
    case Build:
        for (int b = 0; b < 4; ++b) {
            kick(mix, t0 + b * beatSeconds, 0.9);
        }
        // Snare roll: eighths in the first bar, sixteenths in the second,
        // growing louder.
        for (int s = 0; s < (bar == 6 ? 8 : 16); ++s) {
            const double step = bar == 6 ? eighth : eighth / 2;
            snare(mix, noise, t0 + s * step, 0.35 + 0.4 * (s / 16.0) + (bar == 7 ? 0.2 : 0.0));
        }
        for (int e = 0; e < 8; ++e) {
            bassNote(mix, t0 + e * eighth, eighth * 0.9, roots[c] * 0.5, 0.45);
        }
        break;
    case Break:
        bassNote(mix, t0, barSeconds * 0.95, roots[c] * 0.5, 0.35);
        if (bar == 9) {
            riser(mix, noise, t0, barSeconds, 0.5);
        }
        break;
    case Ending:
        kick(mix, t0, 1.0);
        snare(mix, noise, t0, 0.6);
        hat(mix, noise, t0, 0.6, true);
        bassNote(mix, t0, barSeconds * 0.6, roots[0] * 0.5, 0.5);
        break;
    }
    return mix;
}

}  // namespace

// Without threads (the browser's build) each bar is rendered when its
// result is collected, which gives the same song.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr std::launch barLaunch = std::launch::deferred;
#else
constexpr std::launch barLaunch = std::launch::async;
#endif

std::vector<int16_t> synthesiseDemoSong() {
    std::vector<std::future<Mix>> bars;
    for (int bar = 0; bar < barCount; ++bar) {
        bars.push_back(std::async(barLaunch, renderBar, bar));
    }
    std::vector<double> left(size_t(demoLengthSamples), 0.0), right(size_t(demoLengthSamples), 0.0);
    for (std::future<Mix>& future : bars) {
        const Mix bar = future.get();
        for (size_t i = 0; i < bar.left.size() && bar.first + i < left.size(); ++i) {
            left[bar.first + i] += bar.left[i];
            right[bar.first + i] += bar.right[i];
        }
    }

    // Master: a fade over the last second, tanh soft clip, 16 bits.
    std::vector<int16_t> samples(size_t(demoLengthSamples) * channels);
    const size_t fadeStart = size_t(demoLengthSamples - sampleRate);
    for (size_t i = 0; i < size_t(demoLengthSamples); ++i) {
        const double fade = i < fadeStart ? 1.0 : double(size_t(demoLengthSamples) - i) / sampleRate;
        const double l = std::tanh(left[i] * 1.1) * fade;
        const double r = std::tanh(right[i] * 1.1) * fade;
        samples[2 * i] = int16_t(std::lround(l * 30000.0));
        samples[2 * i + 1] = int16_t(std::lround(r * 30000.0));
    }
    return samples;
}

DemoSong::DemoSong() : synthesis_(std::async(std::launch::async, synthesiseDemoSong)) {}

void DemoSong::wait() {
    if (!ready_) {
        song_ = synthesis_.get();
        ready_ = true;
    }
}

SeekResult DemoSong::seek(int64_t sample, const std::atomic<bool>* /*interrupted*/) {
    wait();
    const int64_t length = int64_t(song_.size() / channels);
    if (sample < 0) {
        return SeekResult::Unsupported;
    }
    // A start at the very end leaves nothing to play: past the end too.
    if (sample > 0 && sample >= length) {
        cursor_ = song_.size();
        return SeekResult::PastEnd;
    }
    cursor_ = size_t(sample) * channels;
    return SeekResult::Reached;
}

bool DemoSong::read(std::vector<int16_t>& samples, int64_t wanted) {
    wait();
    if (cursor_ >= song_.size()) {
        return false;
    }
    const size_t count = std::min(song_.size() - cursor_, size_t(std::max<int64_t>(wanted, 1)) * channels);
    samples.insert(samples.end(), song_.begin() + ptrdiff_t(cursor_), song_.begin() + ptrdiff_t(cursor_ + count));
    cursor_ += count;
    return true;
}

}  // namespace glimmerdot::host
