// mathbits: what the C library's cos, sin and pow return for the inputs
// the plug-in gives them, as hashes of the result bits, so that two builds
// can be compared bit for bit (scripts/test.d/70-arm64 compares the native
// x86-64 build with the arm64 one under qemu). A difference in the last
// bit rarely moves a pixel, so the frame hashes alone would seldom show it.
//
//   circle  the cosines and sines of the circle table, built at load
//   power   signedPower of every circle-table entry for each value the
//           figure exponent takes over STEPS frames from its load value
//
// Usage: mathbits [--steps N] [--list]   (6000 steps by default: the frame
// script's length)
// Prints "<name> <count> <hash>" lines; with --list, every value instead,
// as "<name> <input bits> <exponent bits> <result bits>".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>

#include "plugin/PluginState.h"
#include "scene/Elements.h"
#include "scene/Oscillators.h"

using namespace glimmerdot;

namespace {

uint64_t bitsOf(double v) {
    uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// FNV-1a over the eight bytes of each value.
struct Hash {
    uint64_t value = 14695981039346656037ull;
    uint64_t count = 0;
    void add(double v) {
        const uint64_t u = bitsOf(v);
        for (int b = 0; b < 8; ++b) {
            value = (value ^ ((u >> (8 * b)) & 0xFFu)) * 1099511628211ull;
        }
        ++count;
    }
};

struct Output {
    bool list = false;
    void value(Hash& h, const char* name, double input, double exponent, double result) {
        if (list) {
            std::printf("%s %016llx %016llx %016llx\n", name, static_cast<unsigned long long>(bitsOf(input)),
                        static_cast<unsigned long long>(bitsOf(exponent)),
                        static_cast<unsigned long long>(bitsOf(result)));
        }
        h.add(result);
    }
    void total(const char* name, const Hash& h) const {
        if (!list) {
            std::printf("%s %llu %016llx\n", name, static_cast<unsigned long long>(h.count),
                        static_cast<unsigned long long>(h.value));
        }
    }
};

int usage(const char* why) {
    if (why != nullptr) {
        std::fprintf(stderr, "mathbits: %s\n", why);
    }
    std::fprintf(why != nullptr ? stderr : stdout,
                 "usage: mathbits [--steps N] [--list]\n"
                 "  --steps N  frames of the figure exponent to cover (default 6000)\n"
                 "  --list     print every value instead of the hashes\n");
    return why != nullptr ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    long steps = 6000;
    Output out;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
            char* end = nullptr;
            steps = std::strtol(argv[++i], &end, 10);
            if (*end != 0 || steps < 0 || steps > 100000000) {
                return usage("--steps needs a count from 0 to 100000000");
            }
        } else if (std::strcmp(argv[i], "--list") == 0) {
            out.list = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return usage(nullptr);
        } else {
            return usage("unknown argument");
        }
    }

    // The state as the library builds it at load: the table and the
    // exponent's start, bounds and step.
    const auto state = std::make_unique<PluginState>();
    const CircleTable& table = state->circleTable;

    Hash circle;
    for (size_t i = 0; i < table.cosines.size(); ++i) {
        // The angle as the table computes it.
        const double angle = 2.0 * std::numbers::pi * double(i) / double(table.cosines.size());
        out.value(circle, "cos", angle, 0.0, table.cosines[i]);
        out.value(circle, "sin", angle, 0.0, table.sines[i]);
    }
    out.total("circle", circle);

    Hash power;
    BouncingValue exponent = state->figureExponent;
    for (long s = 0; s <= steps; ++s) {
        const double p = exponent.value;
        for (size_t i = 0; i < table.cosines.size(); ++i) {
            out.value(power, "pow", table.cosines[i], p, signedPower(table.cosines[i], p));
            out.value(power, "pow", table.sines[i], p, signedPower(table.sines[i], p));
        }
        stepBouncing(exponent);
    }
    out.total("power", power);
    return 0;
}
