/*
 * Checks the PNG writer and reader against each other through temporary files: pictures must come
 * back with the same colours, and damaged or absent files must give null.
 */
#include "platform/gdi/raster/png_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

std::filesystem::path TempPath(const char* name) {
  // The process id keeps test runs that go on at the same time from overwriting each other's
  // files.
  return std::filesystem::temp_directory_path() / (std::string("qv_png_") + std::to_string(::getpid()) + "_" + name);
}

TEST(PngFileTest, PicturesSurviveAWriteAndReadInAnyLayout) {
  // A palette surface and a bottom-up 24-bit one read back as the same colours.
  auto palette = qv::raster::Surface::Make(3, 2, 8, false);
  // Entry 0 stays black, so the pixels never written read as black in both surfaces.
  palette->palette[1] = 0xFF0000;
  palette->palette[2] = 0x00FF80;
  palette->Set(0, 0, 0xFF0000);
  palette->Set(2, 1, 0x00FF80);
  auto rgb = qv::raster::Surface::Make(3, 2, 24, false);
  rgb->Set(0, 0, 0xFF0000);
  rgb->Set(2, 1, 0x00FF80);
  for (const qv::raster::Surface* s : {palette.get(), rgb.get()}) {
    const auto path = TempPath("round.png");
    std::string error;
    ASSERT_TRUE(qv::raster::WritePng(*s, path.string(), &error)) << error;
    auto back = qv::raster::ReadPng(path.string(), &error);
    // Removed before the result is checked, because a failed ASSERT leaves the test at once.
    std::filesystem::remove(path);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width, 3);
    // The marks sit in opposite corners, so rows in the wrong order would put black here; the
    // three channels of 0x00FF80 all differ, so swapped channels would show too.
    EXPECT_EQ(back->Get(0, 0), 0xFF0000u);
    EXPECT_EQ(back->Get(2, 1), 0x00FF80u);
    EXPECT_EQ(back->Get(1, 1), 0x000000u);
  }
}

TEST(PngFileTest, TruncatedLyingOrMissingFilesAreRefusedWithAReason) {
  auto s = qv::raster::Surface::Make(64, 64, 32);
  const auto good = TempPath("good.png");
  std::string error;
  ASSERT_TRUE(qv::raster::WritePng(*s, good.string(), &error));
  std::ifstream in(good, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(good);
  std::string lyingSize = bytes;
  // The width is stored high byte first at offset 16, so 64 becomes 0x7F000040.
  lyingSize[16] = '\x7F';  // a width of about 2^31 in the header
  const std::string cases[] = {bytes.substr(0, bytes.size() / 2), bytes.substr(0, 20), lyingSize, "not a picture"};
  for (const std::string& content : cases) {
    const auto path = TempPath("bad.png");
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // ReadPng opens it.
    std::ofstream(path, std::ios::binary) << content;
    // A reason left by the case before must not pass for this one's.
    error.clear();
    EXPECT_EQ(qv::raster::ReadPng(path.string(), &error), nullptr);
    EXPECT_FALSE(error.empty());
    std::filesystem::remove(path);
  }
  EXPECT_EQ(qv::raster::ReadPng(TempPath("missing.png").string(), &error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
