// Golden images: compare a 32-bit picture (0x00RRGGBB, alpha ignored) with a PNG kept in
// tests/<folder>/golden/<name>.png. On a mismatch the picture is written beside it as
// <name>.actual.png and the check fails. With TAMARACK_UPDATE_GOLDEN=1 in the environment the
// golden file is (re)written and the check passes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace golden {

// A picture: width x height pixels, rows pitch pixels apart.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width * height, 0x00RRGGBB
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Image FromPixels(const uint32_t* pixels, int width, int height, int pitch);

bool WritePng(const std::string& path, const Image& image);
bool ReadPng(const std::string& path, Image* image);

// Where goldens of a test folder live: $TAMARACK_TESTDATA/<folder>/golden (the source tests/).
std::string GoldenDir(const std::string& folder);

::testing::AssertionResult MatchesGolden(const std::string& folder, const std::string& name,
                                         const Image& image);
::testing::AssertionResult MatchesGolden(const std::string& folder, const std::string& name,
                                         const uint32_t* pixels, int width, int height,
                                         int pitch);

}  // namespace golden
