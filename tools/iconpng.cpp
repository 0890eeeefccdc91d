// iconpng: the program's icon as a PNG of 256 x 256 pixels, for players
// that take no SVG (Kodi's add-on icon): the picture iconsvg describes
// (the letter G of the stroke font inside a wreath of dots coloured from
// the colour wheel, both with a soft glow, on a black rounded square),
// drawn here with 4 x 4 samples a pixel and written through libpng.
//
//   iconpng OUTPUT.png
//
// The file is written beside its place and renamed into it, so a failed
// run leaves nothing half-written.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scene/CircleTable.h"
#include "text/StrokeFont.h"
#include "text/StrokeList.h"

namespace glimmerdot {
namespace {

// Renders one fixed 256-pixel picture in memory and writes it as an RGBA file. wreath and letter
// supply shapes in pixel coordinates; drawShapes samples them into a premultiplied layer plus a
// separate coverage map of the backing square. icon then blurs that layer for the glow, stacks
// shapes, glow and square, and converts the result to straight-alpha bytes for writePng. The
// layers and the byte buffer are row-major with side pixels a row, so the functions that index
// them must agree on side.
constexpr int side = 256;
constexpr double pi = 3.14159265358979323846;
constexpr int dotCount = 36;
constexpr int samplesPerAxis = 4;
constexpr double glowSigma = 3.0;
// Compared with the distance from a segment's centre line, so strokes come out 13 pixels wide with
// round ends.
constexpr double strokeHalfWidth = 6.5;
constexpr double squareInset = 8.0;
constexpr double squareRadius = 40.0;

// Premultiplied red, green, blue and alpha, 0 .. 1.
using Pixel = std::array<double, 4>;
using Layer = std::vector<Pixel>;

// Centre and radius in pixels, y pointing down; the colour channels are divided by 255 when
// sampled.
struct Dot {
    double x, y, r;
    Rgb colour;
};

struct Segment {
    double x0, y0, x1, y1;
};

// The wreath and the letter at the places iconsvg gives them.
std::vector<Dot> wreath() {
    std::vector<Dot> dots;
    for (int i = 0; i < dotCount; ++i) {
        // The quarter turn taken off puts dot 0 at the top, at (128, 28).
        const double angle = 2.0 * pi * i / dotCount - pi / 2.0;
        // Runs from 0 to 1 and peaks three times round the circle. Dot 9 has angle 0, so swell is
        // 1, its distance from the centre 104 and its own radius 6.5; dot 3, at -60 degrees, has
        // swell 0 and gets 96 and 3.
        const double swell = 0.5 + 0.5 * std::cos(3.0 * angle);
        const double radius = 96.0 + 8.0 * swell;
        dots.push_back({side / 2.0 + radius * std::cos(angle), side / 2.0 + radius * std::sin(angle),
                        3.0 + 3.5 * swell, hueColour(double(i) / dotCount, 1.0)});
    }
    return dots;
}

std::vector<Segment> letter() {
    StrokeList strokes;
    drawLatinGlyph('G', strokes, 78.0, 100.0, 64.0, 128.0);
    std::vector<Segment> segments;
    // Points come in pairs, two to a segment, hence the step of 2; the k + 1 test keeps an
    // unpaired last point from being read past the end.
    for (size_t k = 0; k + 1 < strokes.x.size(); k += 2) {
        segments.push_back({strokes.x[k], strokes.y[k], strokes.x[k + 1], strokes.y[k + 1]});
    }
    return segments;
}

double segmentDistance(const Segment& s, double x, double y) {
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const double length2 = dx * dx + dy * dy;
    // The position of the nearest point along the segment, held to 0 .. 1 so that beyond an end
    // the distance is to the end point. A segment of zero length would divide by zero; it is
    // treated as a point instead.
    const double t = length2 > 0.0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy));
}

bool insideSquare(double x, double y) {
    const double lo = squareInset + squareRadius, hi = side - squareInset - squareRadius;
    // The nearest point of the inner square from 48 to 208; within 40 of it lies the rounded
    // square. For (10, 128) that point is (48, 128), 38 away, so inside; for (10, 10) it is (48,
    // 48), about 53.7 away, so outside the corner.
    const double cx = std::clamp(x, lo, hi), cy = std::clamp(y, lo, hi);
    return x >= squareInset && x <= side - squareInset && y >= squareInset && y <= side - squareInset &&
           std::hypot(x - cx, y - cy) <= squareRadius;
}

// The shapes that glow, and the square's coverage, sample by sample.
void drawShapes(Layer& shapes, std::vector<double>& square) {
    const std::vector<Dot> dots = wreath();
    const std::vector<Segment> segments = letter();
    // One sixteenth, which binary floating point holds exactly, so a fully covered pixel sums to
    // exactly 1.
    const double weight = 1.0 / (samplesPerAxis * samplesPerAxis);
    for (int py = 0; py < side; ++py) {
        for (int px = 0; px < side; ++px) {
            Pixel sum{};
            double cover = 0.0;
            for (int sy = 0; sy < samplesPerAxis; ++sy) {
                for (int sx = 0; sx < samplesPerAxis; ++sx) {
                    // Samples sit at the centres of a 4 by 4 grid: 0.125, 0.375, 0.625 and 0.875
                    // into the pixel.
                    const double x = px + (sx + 0.5) / samplesPerAxis;
                    const double y = py + (sy + 0.5) / samplesPerAxis;
                    cover += insideSquare(x, y) ? weight : 0.0;
                    bool white = false;
                    for (const Segment& s : segments) {
                        if (segmentDistance(s, x, y) <= strokeHalfWidth) {
                            white = true;
                            break;
                        }
                    }
                    if (white) {
                        // Adding the weight to all four channels is premultiplied white. The
                        // continue skips the dots, so the letter lies on top and no sample counts
                        // twice.
                        sum = {sum[0] + weight, sum[1] + weight, sum[2] + weight, sum[3] + weight};
                        continue;
                    }
                    for (const Dot& d : dots) {
                        if (std::hypot(x - d.x, y - d.y) <= d.r) {
                            sum[0] += weight * d.colour.red / 255.0;
                            sum[1] += weight * d.colour.green / 255.0;
                            sum[2] += weight * d.colour.blue / 255.0;
                            sum[3] += weight;
                            // The first dot that covers the sample takes it; without the break,
                            // overlapping dots could push alpha above 1.
                            break;
                        }
                    }
                }
            }
            shapes[size_t(py) * side + size_t(px)] = sum;
            square[size_t(py) * side + size_t(px)] = cover;
        }
    }
}

// A Gaussian blur of the premultiplied layer, one axis at a time.
Layer blurred(const Layer& in) {
    // Three sigmas, here 9 pixels each way, or 19 weights.
    const int reach = int(std::ceil(3.0 * glowSigma));
    std::vector<double> kernel(size_t(2 * reach + 1));
    double total = 0.0;
    for (int i = -reach; i <= reach; ++i) {
        kernel[size_t(i + reach)] = std::exp(-double(i * i) / (2.0 * glowSigma * glowSigma));
        total += kernel[size_t(i + reach)];
    }
    for (double& k : kernel) {
        // Scaled to a sum of 1, so the blur neither brightens nor dims an evenly filled area.
        k /= total;
    }
    Layer across(in.size()), out(in.size());
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass blurs along x into across, the second reads across and blurs along y into
        // out; each pass needs its own target because it still reads unblurred neighbours.
        const Layer& from = pass == 0 ? in : across;
        Layer& to = pass == 0 ? across : out;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                Pixel sum{};
                for (int i = -reach; i <= reach; ++i) {
                    const int sx = pass == 0 ? x + i : x, sy = pass == 0 ? y : y + i;
                    // Neighbours outside the picture count as transparent; the remaining weights
                    // are not rescaled.
                    if (sx < 0 || sy < 0 || sx >= side || sy >= side) {
                        continue;
                    }
                    const Pixel& p = from[size_t(sy) * side + size_t(sx)];
                    for (int c = 0; c < 4; ++c) {
                        sum[size_t(c)] += kernel[size_t(i + reach)] * p[size_t(c)];
                    }
                }
                to[size_t(y) * side + size_t(x)] = sum;
            }
        }
    }
    return out;
}

// a over b, premultiplied.
Pixel over(const Pixel& a, const Pixel& b) {
    Pixel r;
    for (int c = 0; c < 4; ++c) {
        // The same formula serves alpha, as the channels are already multiplied by it.
        r[size_t(c)] = a[size_t(c)] + b[size_t(c)] * (1.0 - a[3]);
    }
    return r;
}

// The shapes over their glow over the black square, as RGBA bytes.
std::vector<uint8_t> icon() {
    Layer shapes(size_t(side) * side);
    std::vector<double> square(size_t(side) * side);
    drawShapes(shapes, square);
    const Layer glow = blurred(shapes);
    std::vector<uint8_t> bytes(size_t(side) * side * 4);
    for (size_t i = 0; i < shapes.size(); ++i) {
        // Black adds no colour, so the square contributes only its coverage as alpha.
        const Pixel result = over(shapes[i], over(glow[i], Pixel{0.0, 0.0, 0.0, square[i]}));
        const double alpha = std::min(result[3], 1.0);
        for (int c = 0; c < 3; ++c) {
            // PNG stores colour not multiplied by alpha, so it is divided out here: 0.25 at alpha
            // 0.5 becomes 0.5, byte 128. Where alpha is 0 the colour is set to 0 rather than
            // divided.
            const double straight = alpha > 0.0 ? std::min(result[size_t(c)] / alpha, 1.0) : 0.0;
            bytes[i * 4 + size_t(c)] = uint8_t(std::lround(straight * 255.0));
        }
        bytes[i * 4 + 3] = uint8_t(std::lround(alpha * 255.0));
    }
    return bytes;
}

bool writePng(const std::string& path, const std::vector<uint8_t>& rgba) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, which then returns nonzero, so
    // failed creation and failed writing share one cleanup. file, png and info are not changed
    // after it, so they still hold their values after the jump.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < side; ++y) {
        png_write_row(png, rgba.data() + size_t(y) * side * 4);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only at the close, so a full disk can show up here first.
    return std::fclose(file) == 0;
}

}  // namespace
}  // namespace glimmerdot

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: iconpng OUTPUT.png\nWrites the program's icon, 256 x 256 pixels, as a PNG.\n");
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: iconpng OUTPUT.png\n");
        return 1;
    }
    const std::string target = argv[1];
    // The suffix keeps the temporary file in the target's directory, hence normally on the same
    // file system, which rename needs.
    const std::string partial = target + ".partial";
    if (!glimmerdot::writePng(partial, glimmerdot::icon())) {
        std::fprintf(stderr, "iconpng: %s: could not write\n", partial.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    if (std::rename(partial.c_str(), target.c_str()) != 0) {
        // Reported before the remove, which could overwrite errno.
        std::perror(target.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
