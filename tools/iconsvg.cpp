// iconsvg: writes the program's icon in the plug-in's look: the letter G of
// the Latin stroke font, drawn from the font's own segments, inside a
// wreath of dots coloured from the colour wheel, on the black of an empty
// canvas. The same shapes give the SVG and, rasterised here with libpng,
// the PNG sizes, so that no SVG converter is needed anywhere:
//
//   ninja -C build iconsvg
//   build/tools/iconsvg host/dist/glimmerdot.svg
//   build/tools/iconsvg --size 192 host/dist/glimmerdot-192.png
//
// The committed host/dist/glimmerdot.svg and glimmerdot-*.png are this
// program's output (a test checks that they still are).
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scene/CircleTable.h"
#include "text/StrokeFont.h"
#include "text/StrokeList.h"

namespace glimmerdot {
namespace {

constexpr double side = 256.0;
constexpr double pi = 3.14159265358979323846;
constexpr int dotCount = 36;

// The backing square: inset 8, corner radius 40.
constexpr double squareInset = 8.0;
constexpr double squareRadius = 40.0;
// Both groups glow: a Gaussian blur of the group under the group itself.
constexpr double glowDeviation = 3.0;
constexpr double strokeWidth = 13.0;

struct Dot {
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;
    Rgb colour;
};

struct Segment {
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
};

struct IconShapes {
    std::vector<Dot> dots;
    std::vector<Segment> segments;
};

IconShapes iconShapes() {
    IconShapes shapes;
    // The wreath: dots round the centre, their hue going once round the
    // wheel and their size swelling like the wave ring's beat.
    for (int i = 0; i < dotCount; ++i) {
        const double angle = 2.0 * pi * i / dotCount - pi / 2.0;
        const double swell = 0.5 + 0.5 * std::cos(3.0 * angle);
        const double radius = 96.0 + 8.0 * swell;
        shapes.dots.push_back({side / 2.0 + radius * std::cos(angle), side / 2.0 + radius * std::sin(angle),
                               3.0 + 3.5 * swell, hueColour(double(i) / dotCount, 1.0)});
    }
    // The letter, as the font's segments scaled into its box.
    StrokeList strokes;
    drawLatinGlyph('G', strokes, 78.0, 100.0, 64.0, 128.0);
    for (size_t k = 0; k + 1 < strokes.x.size(); k += 2) {
        shapes.segments.push_back({strokes.x[k], strokes.y[k], strokes.x[k + 1], strokes.y[k + 1]});
    }
    return shapes;
}

// --- SVG -----------------------------------------------------------------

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

std::string iconSvg(const IconShapes& shapes) {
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
    svg += "  <g filter=\"url(#glow)\">\n";
    for (const Dot& dot : shapes.dots) {
        svg += "    <circle cx=\"" + number(dot.x) + "\" cy=\"" + number(dot.y) + "\" r=\"" + number(dot.radius) +
               "\" fill=\"" + hex(dot.colour) + "\"/>\n";
    }
    svg += "  </g>\n";
    svg += "  <g filter=\"url(#glow)\" stroke=\"#ffffff\" stroke-width=\"13\" stroke-linecap=\"round\">\n";
    for (const Segment& s : shapes.segments) {
        svg += "    <line x1=\"" + number(s.x1) + "\" y1=\"" + number(s.y1) + "\" x2=\"" + number(s.x2) + "\" y2=\"" +
               number(s.y2) + "\"/>\n";
    }
    svg += "  </g>\n</svg>\n";
    return svg;
}

// --- Raster ----------------------------------------------------------------

// A premultiplied RGBA picture in floats, 0..1.
struct Layer {
    int size = 0;
    std::vector<float> rgba;  // size * size * 4

    explicit Layer(int s) : size(s), rgba(size_t(s) * size_t(s) * 4, 0.0f) {}
    float* at(int x, int y) { return &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4]; }
};

// Draws a layer's shapes with 4x4 samples a pixel: each sample takes the
// colour of the last shape that covers it, and a pixel is their mean.
template <typename Shade>
void rasterise(Layer& layer, Shade shade) {
    constexpr int grid = 4;
    const double unit = side / layer.size;
    for (int y = 0; y < layer.size; ++y) {
        for (int x = 0; x < layer.size; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < grid; ++sy) {
                for (int sx = 0; sx < grid; ++sx) {
                    float sample[4] = {0, 0, 0, 0};
                    shade((x + (sx + 0.5) / grid) * unit, (y + (sy + 0.5) / grid) * unit, sample);
                    for (int c = 0; c < 4; ++c) sum[c] += sample[c];
                }
            }
            float* p = layer.at(x, y);
            for (int c = 0; c < 4; ++c) p[c] = sum[c] / (grid * grid);
        }
    }
}

void putColour(const Rgb& colour, float* sample) {
    sample[0] = colour.red / 255.0f;
    sample[1] = colour.green / 255.0f;
    sample[2] = colour.blue / 255.0f;
    sample[3] = 1.0f;
}

double segmentDistance(const Segment& s, double x, double y) {
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0.0 ? std::clamp(((x - s.x1) * dx + (y - s.y1) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (s.x1 + t * dx), y - (s.y1 + t * dy));
}

bool inSquare(double x, double y) {
    const double lo = squareInset + squareRadius, hi = side - squareInset - squareRadius;
    const double cx = std::clamp(x, lo, hi), cy = std::clamp(y, lo, hi);
    return std::hypot(x - cx, y - cy) <= squareRadius;
}

// Gaussian blur of a premultiplied layer, rows then columns; outside the
// picture is transparent.
Layer blurred(Layer& layer, double deviation) {
    const int radius = int(std::ceil(3.0 * deviation));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float total = 0.0f;
    for (int i = -radius; i <= radius; ++i) {
        kernel[size_t(i + radius)] = float(std::exp(-0.5 * i * i / (deviation * deviation)));
        total += kernel[size_t(i + radius)];
    }
    for (float& k : kernel) k /= total;

    const int n = layer.size;
    Layer rows(n), out(n);
    for (int pass = 0; pass < 2; ++pass) {
        Layer& from = pass == 0 ? layer : rows;
        Layer& to = pass == 0 ? rows : out;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                float* p = to.at(x, y);
                for (int i = -radius; i <= radius; ++i) {
                    const int sx = pass == 0 ? x + i : x, sy = pass == 0 ? y : y + i;
                    if (sx < 0 || sy < 0 || sx >= n || sy >= n) continue;
                    const float* q = from.at(sx, sy);
                    for (int c = 0; c < 4; ++c) p[c] += kernel[size_t(i + radius)] * q[c];
                }
            }
        }
    }
    return out;
}

// Source-over: top onto bottom, both premultiplied.
void compose(Layer& bottom, Layer& top) {
    for (size_t i = 0; i < bottom.rgba.size(); i += 4) {
        const float keep = 1.0f - top.rgba[i + 3];
        for (int c = 0; c < 4; ++c) bottom.rgba[i + c] = top.rgba[i + c] + keep * bottom.rgba[i + c];
    }
}

// A glowing group: its blur under itself, as the SVG's filter merges them.
void composeGlowing(Layer& picture, Layer group, double deviation) {
    Layer glow = blurred(group, deviation);
    compose(glow, group);
    compose(picture, glow);
}

Layer iconRaster(const IconShapes& shapes, int size) {
    const double scale = size / side;
    Layer picture(size);
    rasterise(picture, [](double x, double y, float* sample) {
        if (inSquare(x, y)) putColour({0, 0, 0}, sample);
    });

    Layer dots(size);
    rasterise(dots, [&](double x, double y, float* sample) {
        for (const Dot& dot : shapes.dots) {
            if (std::hypot(x - dot.x, y - dot.y) <= dot.radius) putColour(dot.colour, sample);
        }
    });
    composeGlowing(picture, std::move(dots), glowDeviation * scale);

    Layer letter(size);
    rasterise(letter, [&](double x, double y, float* sample) {
        for (const Segment& s : shapes.segments) {
            if (segmentDistance(s, x, y) <= strokeWidth / 2.0) {
                putColour({255, 255, 255}, sample);
                return;
            }
        }
    });
    composeGlowing(picture, std::move(letter), glowDeviation * scale);
    return picture;
}

// libpng reports errors by longjmp, so the writing stands in a function of
// its own with no locals that change after setjmp.
bool writeRows(png_structp png, png_infop info, std::FILE* out, const std::vector<png_byte>& bytes, int n) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(n), png_uint_32(n), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < n; ++y) png_write_row(png, &bytes[size_t(y) * size_t(n) * 4]);
    png_write_end(png, nullptr);
    return true;
}

bool writeRgbaPng(const std::string& path, Layer& picture) {
    const int n = picture.size;
    std::vector<png_byte> bytes(size_t(n) * size_t(n) * 4);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const float alpha = picture.rgba[i + 3];
        for (int c = 0; c < 3; ++c) {
            const float straight = alpha > 0.0f ? picture.rgba[i + size_t(c)] / alpha : 0.0f;
            bytes[i + size_t(c)] = png_byte(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255.0f));
        }
        bytes[i + 3] = png_byte(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = png != nullptr && info != nullptr && writeRows(png, info, out, bytes, n);
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0 && ok;
}

bool writeText(const std::string& path, const std::string& text) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

}  // namespace
}  // namespace glimmerdot

int main(int argc, char** argv) {
    const char* usage =
        "usage: iconsvg OUTPUT.svg\n"
        "       iconsvg --size N OUTPUT.png   (N from 16 to 1024)\n";
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    const glimmerdot::IconShapes shapes = glimmerdot::iconShapes();
    if (argc == 2) {
        if (!glimmerdot::writeText(argv[1], glimmerdot::iconSvg(shapes))) {
            std::fprintf(stderr, "iconsvg: %s: could not write\n", argv[1]);
            return 1;
        }
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--size") == 0) {
        char* end = nullptr;
        const long size = std::strtol(argv[2], &end, 10);
        if (*end != '\0' || size < 16 || size > 1024) {
            std::fprintf(stderr, "iconsvg: --size %s: give a side from 16 to 1024 pixels\n", argv[2]);
            return 2;
        }
        glimmerdot::Layer picture = glimmerdot::iconRaster(shapes, int(size));
        if (!glimmerdot::writeRgbaPng(argv[3], picture)) {
            std::fprintf(stderr, "iconsvg: %s: could not write\n", argv[3]);
            return 1;
        }
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}
