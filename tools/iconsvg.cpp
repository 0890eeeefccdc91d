// iconsvg: writes the program's icon, an SVG in the plug-in's look: the
// letter G of the Latin stroke font, drawn from the font's own segments,
// inside a wreath of dots coloured from the colour wheel, on the black of
// an empty canvas.
//
//   ninja -C build iconsvg && build/tools/iconsvg host/dist/glimmerdot.svg
//
// The committed host/dist/glimmerdot.svg is this program's output.
#include <cmath>
#include <cstdio>
#include <string>

#include "scene/CircleTable.h"
#include "text/StrokeFont.h"
#include "text/StrokeList.h"

namespace glimmerdot {
namespace {

constexpr double side = 256.0;
constexpr double pi = 3.14159265358979323846;
constexpr int dotCount = 36;

std::string hex(const Rgb& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

std::string icon() {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\"\n"
                      "     viewBox=\"0 0 256 256\">\n"
                      "  <title>Glimmerdot</title>\n"
                      "  <defs>\n"
                      "    <filter id=\"glow\" x=\"-20%\" y=\"-20%\" width=\"140%\" height=\"140%\">\n"
                      "      <feGaussianBlur stdDeviation=\"3\" result=\"blur\"/>\n"
                      "      <feMerge><feMergeNode in=\"blur\"/><feMergeNode in=\"SourceGraphic\"/></feMerge>\n"
                      "    </filter>\n"
                      "  </defs>\n"
                      "  <rect x=\"8\" y=\"8\" width=\"240\" height=\"240\" rx=\"40\" fill=\"#000000\"/>\n";

    // The wreath: dots round the centre, their hue going once round the
    // wheel and their size swelling like the wave ring's beat.
    svg += "  <g filter=\"url(#glow)\">\n";
    for (int i = 0; i < dotCount; ++i) {
        const double angle = 2.0 * pi * i / dotCount - pi / 2.0;
        const double swell = 0.5 + 0.5 * std::cos(3.0 * angle);
        const double radius = 96.0 + 8.0 * swell;
        const double x = side / 2.0 + radius * std::cos(angle);
        const double y = side / 2.0 + radius * std::sin(angle);
        const Rgb colour = hueColour(double(i) / dotCount, 1.0);
        svg += "    <circle cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"" + number(3.0 + 3.5 * swell) +
               "\" fill=\"" + hex(colour) + "\"/>\n";
    }
    svg += "  </g>\n";

    // The letter, as the font's segments scaled into its box.
    StrokeList strokes;
    const double left = 78.0, top = 64.0, width = 100.0, height = 128.0;
    drawLatinGlyph('G', strokes, left, width, top, height);
    svg += "  <g filter=\"url(#glow)\" stroke=\"#ffffff\" stroke-width=\"13\" stroke-linecap=\"round\">\n";
    for (size_t k = 0; k + 1 < strokes.x.size(); k += 2) {
        svg += "    <line x1=\"" + number(strokes.x[k]) + "\" y1=\"" + number(strokes.y[k]) + "\" x2=\"" +
               number(strokes.x[k + 1]) + "\" y2=\"" + number(strokes.y[k + 1]) + "\"/>\n";
    }
    svg += "  </g>\n</svg>\n";
    return svg;
}

}  // namespace
}  // namespace glimmerdot

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: iconsvg OUTPUT.svg\n");
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string svg = glimmerdot::icon();
    const bool written = std::fwrite(svg.data(), 1, svg.size(), out) == svg.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "iconsvg: %s: could not write\n", argv[1]);
        return 1;
    }
    return 0;
}
