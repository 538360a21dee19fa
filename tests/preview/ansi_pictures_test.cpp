// The ANSI and plain bulletins of every conformance run with pictures, drawn by the preview and
// compared pixel by pixel with the run's pictures of them (drawn by ansilove in 9-pixel cells).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "e2e/e2e_support.h"
#include "preview/conformance_files.h"
#include "preview/png_file.h"
#include "preview/preview_pictures.h"

namespace {

using nuvik::preview::RgbPicture;

// Share of pixels that must equal the run's picture.
constexpr double kMinimumSameShare = 0.999;

// The share of pixels of `got` that equal `want`'s; 0 when the sizes differ.
double same_share(const RgbPicture& got, const RgbPicture& want) {
  if (got.width != want.width || got.height != want.height || want.rgb.empty()) return 0;
  std::size_t same = 0;
  const std::size_t pixels = want.rgb.size() / 3;
  for (std::size_t k = 0; k < pixels; ++k) {
    if (got.rgb[3 * k] == want.rgb[3 * k] && got.rgb[3 * k + 1] == want.rgb[3 * k + 1] &&
        got.rgb[3 * k + 2] == want.rgb[3 * k + 2]) {
      ++same;
    }
  }
  return static_cast<double>(same) / static_cast<double>(pixels);
}

double drawn_share(const preview_test::fs::path& bulletin,
                   const preview_test::fs::path& picture_path) {
  RgbPicture drawn;
  RgbPicture want;
  std::string error;
  EXPECT_TRUE(nuvik::preview::draw_text_picture(e2e::read_file(bulletin), drawn, error)) << error;
  EXPECT_TRUE(nuvik::preview::read_png(picture_path.string(), want, error)) << error;
  EXPECT_EQ(drawn.width, want.width);
  EXPECT_EQ(drawn.height, want.height);
  return same_share(drawn, want);
}

TEST(AnsiPictures, MatchEveryRunsPictures) {
  const auto runs = preview_test::runs_with_pictures();
  ASSERT_EQ(runs.size(), preview_test::kRunsWithPictures);
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    ASSERT_FALSE(run.ansi.empty() || run.plain.empty());
    const double ansi = drawn_share(run.ansi, run.ansi_picture);
    const double plain = drawn_share(run.plain, run.plain_picture);
    std::printf("%-14s ANSI %8.4f %%   plain %8.4f %%\n", run.name.c_str(), 100 * ansi,
                100 * plain);
    EXPECT_GE(ansi, kMinimumSameShare);
    EXPECT_GE(plain, kMinimumSameShare);
  }
}

// The comparison itself can fail: a picture one cell off is far from the bar.
TEST(AnsiPictures, AShiftedTextMissesTheBar) {
  const auto runs = preview_test::runs_with_pictures();
  ASSERT_FALSE(runs.empty());
  RgbPicture drawn;
  RgbPicture want;
  std::string error;
  ASSERT_TRUE(
      nuvik::preview::draw_text_picture(" " + e2e::read_file(runs.front().ansi), drawn, error));
  ASSERT_TRUE(nuvik::preview::read_png(runs.front().ansi_picture.string(), want, error));
  EXPECT_LT(same_share(drawn, want), kMinimumSameShare);
}

TEST(AnsiPictures, AnEmptyTextIsOneBlankRow) {
  RgbPicture drawn;
  std::string error;
  ASSERT_TRUE(nuvik::preview::draw_text_picture("", drawn, error)) << error;
  EXPECT_EQ(drawn.width, 720);
  EXPECT_EQ(drawn.height, 16);
  for (const auto value : drawn.rgb) ASSERT_EQ(value, 0);
}

}  // namespace
