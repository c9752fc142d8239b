/*
 * Converts between 32-bit 0x00RRGGBB pixel buffers and 8-bit RGB PNG files through libpng, and
 * checks a picture against a stored golden PNG. MatchesGolden reads the golden with ReadPng and
 * compares pixel by pixel. If the golden is missing, the size differs or any pixel differs, it
 * writes the picture beside the golden as <name>.actual.png with WritePng. GoldenDir chooses the
 * folder, and an environment switch makes MatchesGolden rewrite the golden instead of comparing.
 */
#include "support/golden.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace golden {

Image FromPixels(const uint32_t* pixels, int width, int height, int pitch) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Source rows are pitch pixels apart, but the image is packed tightly. With width 320
            // and pitch 512, pixel (3, 2) is read from index 1027 and stored at index 643. The
            // mask clears the top byte, so alpha never affects a comparison.
            image.pixels[size_t(y) * width + x] = pixels[size_t(y) * pitch + x] & 0x00FFFFFF;
        }
    }
    return image;
}

namespace {
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;
}  // namespace

bool WritePng(const std::string& path, const Image& image) {
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back to this setjmp, which then returns nonzero. The
    // structures are freed here, and FilePtr closes the file on return.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.At(x, y);
            row[size_t(x) * 3 + 0] = png_byte(p >> 16);
            row[size_t(x) * 3 + 1] = png_byte(p >> 8);
            row[size_t(x) * 3 + 2] = png_byte(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadPng(const std::string& path, Image* image) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // These transforms turn palette, grayscale, 16-bit and alpha images into 8-bit RGB, so the
    // loop below reads three bytes per pixel. png_read_update_info must follow them so that
    // rowbytes describes the converted rows.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    int width = int(png_get_image_width(png, info));
    int height = int(png_get_image_height(png, info));
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    image->width = width;
    image->height = height;
    image->pixels.assign(size_t(width) * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < width; ++x) {
            const png_byte* p = &row[size_t(x) * 3];
            image->pixels[size_t(y) * width + x] =
                (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

std::string GoldenDir(const std::string& folder) {
    const char* root = std::getenv("TAMARACK_TESTDATA");
    // When the environment variable is set, it overrides the compiled-in source directory.
    std::filesystem::path base = root ? root : TAMARACK_TESTS_SOURCE_DIR;
    return (base / folder / "golden").string();
}

::testing::AssertionResult MatchesGolden(const std::string& folder, const std::string& name,
                                         const Image& image) {
    namespace fs = std::filesystem;
    fs::path dir = GoldenDir(folder);
    fs::path goldenPath = dir / (name + ".png");
    fs::path actualPath = dir / (name + ".actual.png");
    const char* update = std::getenv("TAMARACK_UPDATE_GOLDEN");
    std::error_code ec;
    // Only the exact value "1" turns on update mode. In that mode the golden is overwritten
    // whatever it held, and any leftover .actual.png is deleted.
    if (update && std::string(update) == "1") {
        fs::create_directories(dir, ec);
        if (!WritePng(goldenPath.string(), image))
            return ::testing::AssertionFailure() << "cannot write " << goldenPath;
        fs::remove(actualPath, ec);
        return ::testing::AssertionSuccess();
    }
    Image expected;
    if (!ReadPng(goldenPath.string(), &expected)) {
        // The folder may not exist yet for a new test. Errors from creating it and from this write
        // are ignored, because the check fails either way.
        fs::create_directories(dir, ec);
        WritePng(actualPath.string(), image);
        return ::testing::AssertionFailure()
               << "no golden image " << goldenPath << " (picture written to " << actualPath
               << "; run with TAMARACK_UPDATE_GOLDEN=1 to accept it)";
    }
    if (expected.width != image.width || expected.height != image.height) {
        WritePng(actualPath.string(), image);
        return ::testing::AssertionFailure()
               << name << ": size " << image.width << "x" << image.height << ", golden "
               << expected.width << "x" << expected.height << "; actual in " << actualPath;
    }
    // differ counts every mismatching pixel. The post-increment test is true only once, so firstX
    // and firstY keep the first difference in row-major order.
    size_t differ = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.At(x, y) != expected.At(x, y)) {
                if (differ++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
    }
    if (differ == 0) {
        // A pass deletes any stale .actual.png, so only current failures leave files behind.
        fs::remove(actualPath, ec);
        return ::testing::AssertionSuccess();
    }
    WritePng(actualPath.string(), image);
    char first[96];
    std::snprintf(first, sizeof first, "first at (%d, %d): %06X, golden %06X", firstX, firstY,
                  image.At(firstX, firstY), expected.At(firstX, firstY));
    return ::testing::AssertionFailure() << name << ": " << differ << " pixels differ, " << first
                                         << "; actual in " << actualPath;
}

::testing::AssertionResult MatchesGolden(const std::string& folder, const std::string& name,
                                         const uint32_t* pixels, int width, int height,
                                         int pitch) {
    // The pixels go through FromPixels first, so the top byte is masked before comparing.
    return MatchesGolden(folder, name, FromPixels(pixels, width, height, pitch));
}

}  // namespace golden
