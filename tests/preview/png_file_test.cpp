/*
 * Checks that pixels survive a trip through the PNG encoder and decoder in memory, that bad bytes,
 * a missing file and an empty picture are refused, and that a picture from the source tree reads
 * with its known size.
 */
#include "preview/png_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nuvik::preview::RgbPicture;

TEST(PngFile, EncodesAndDecodesTheSamePixels) {
  RgbPicture picture;
  picture.width = 3;
  picture.height = 2;
  // Three bytes a pixel, so 3 x 2 x 3 = 18 values; width and height differ so that swapping them
  // would show.
  picture.rgb = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 85, 85, 85, 255, 255, 255};
  std::string bytes, error;
  ASSERT_TRUE(nuvik::preview::encode_png(picture, bytes, error)) << error;
  RgbPicture back;
  ASSERT_TRUE(nuvik::preview::decode_png(bytes, back, error)) << error;
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.rgb, picture.rgb);
}

TEST(PngFile, RefusesWhatIsNotAPicture) {
  RgbPicture picture;
  std::string error;
  EXPECT_FALSE(nuvik::preview::decode_png("not a png", picture, error));
  // Checked before the next call, which writes to the same string.
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(nuvik::preview::read_png("/nonexistent/x.png", picture, error));
  RgbPicture empty;
  std::string bytes;
  EXPECT_FALSE(nuvik::preview::encode_png(empty, bytes, error));
}

TEST(PngFile, ReadsAConformancePicture) {
  RgbPicture picture;
  std::string error;
  ASSERT_TRUE(nuvik::preview::read_png(
      std::string(NUVIK_SOURCE_DIR) + "/tests/conformance/case0000/pictures/rip-ripterm.png",
      picture, error))
      << error;
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 350);
}

}  // namespace
