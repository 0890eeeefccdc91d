// PNG output through libpng.
#include "tests/support/Png.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace glimmerdot {

namespace {

// Opens the file, writes an 8-bit RGB image and calls fillRow(y, out) once per row from y = 0
// down; the callback must fill width * 3 bytes. Zero or negative sizes return false before the
// file is created or truncated.
template <class RowFill>
bool writeRgb(const std::string& path, int32_t width, int32_t height, RowFill fillRow) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Libpng reports a failure in a later call by jumping back to this setjmp, which then returns
    // nonzero, so failed creation and failed writing share one exit.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        fillRow(y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a full disk may show up only here.
    return std::fclose(file) == 0;
}

}  // namespace

bool writePng(const std::string& path, const Canvas& canvas) {
    return writeRgb(path, canvas.width, canvas.height, [&](int32_t y, uint8_t* out) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(canvas.row(y));
        for (int32_t x = 0; x < canvas.width; ++x, p += 4, out += 3) {
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
        }
    });
}

bool writeHostPng(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
    return writeRgb(path, width, height, [&](int32_t y, uint8_t* out) {
        // The pitch counts pixels, not bytes; widening both factors first keeps the product from
        // overflowing 32 bits.
        const uint32_t* p = pixels + size_t(y) * size_t(pitch);
        for (int32_t x = 0; x < width; ++x, out += 3) {
            // The word 0x00112233 gives the bytes 0x11, 0x22, 0x33.
            out[0] = uint8_t(p[x] >> 16);
            out[1] = uint8_t(p[x] >> 8);
            out[2] = uint8_t(p[x]);
        }
    });
}

}  // namespace glimmerdot
