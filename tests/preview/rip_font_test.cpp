// The default 8x8 font against the original terminal's picture of all 256 glyphs, and the file
// that drew that picture drawn again by the renderer.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "preview/png_file.h"
#include "preview/rip_font_8x8.h"
#include "preview/rip_render.h"

namespace {

using nuvik::preview::kRipFont8x8;
using nuvik::preview::RgbPicture;

const std::string kFixtures = std::string(NUVIK_SOURCE_DIR) + "/tests/preview/fixtures/";
// Where the picture puts the glyph of byte k: 32 to a row.
constexpr int kGridLeft = 16, kGridTop = 24, kStepX = 19, kStepY = 24, kColumns = 32;
constexpr int kComparedRows = 336;  // the rows below are the terminal's status bar

RgbPicture font_picture() {
  RgbPicture picture;
  std::string error;
  EXPECT_TRUE(nuvik::preview::read_png(kFixtures + "font-8x8-ripterm.png", picture, error))
      << error;
  return picture;
}

bool lit(const RgbPicture& p, int x, int y) {
  const std::size_t at = p.offset(x, y);
  return p.rgb[at] != 0 || p.rgb[at + 1] != 0 || p.rgb[at + 2] != 0;
}

TEST(RipFont, TableIsTheTerminalsPicture) {
  const RgbPicture picture = font_picture();
  ASSERT_EQ(picture.width, nuvik::preview::kRipWidth);
  ASSERT_EQ(picture.height, nuvik::preview::kRipHeight);
  int glyphs_with_pixels = 0;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const int left = kGridLeft + kStepX * (code % kColumns);
    const int top = kGridTop + kStepY * (code / kColumns);
    bool any = false;
    for (int row = 0; row < 8; ++row) {
      unsigned bits = 0;
      for (int column = 0; column < 8; ++column) {
        bits = (bits << 1) | (lit(picture, left + column, top + row) ? 1U : 0U);
      }
      // 0x0A and 0x0D end a command line, so the picture shows nothing there; the table keeps
      // them blank as well.
      EXPECT_EQ(kRipFont8x8[static_cast<std::size_t>(code)][static_cast<std::size_t>(row)], bits)
          << "row " << row;
      any = any || bits != 0;
    }
    glyphs_with_pixels += any ? 1 : 0;
  }
  // All but 0x00, 0x0A, 0x0D, 0x20 and 0xFF have pixels: the grid is where the glyphs are.
  EXPECT_EQ(glyphs_with_pixels, 251);
}

TEST(RipFont, TheFontFileDrawsThePicture) {
  std::ifstream in(kFixtures + "font-8x8.rip", std::ios::binary);
  const std::string rip{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(rip.empty());
  nuvik::preview::RipScreen screen;
  nuvik::preview::render_rip(rip, screen, nullptr);
  const RgbPicture picture = font_picture();
  int different = 0, lit_pixels = 0;
  for (int y = 0; y < kComparedRows; ++y) {
    for (int x = 0; x < nuvik::preview::kRipWidth; ++x) {
      const auto color = screen.color_at(x, y);
      const std::size_t at = picture.offset(x, y);
      different += (color.r != picture.rgb[at] || color.g != picture.rgb[at + 1] ||
                    color.b != picture.rgb[at + 2])
                       ? 1
                       : 0;
      lit_pixels += lit(picture, x, y) ? 1 : 0;
    }
  }
  EXPECT_EQ(different, 0);
  EXPECT_GT(lit_pixels, 0);
}

}  // namespace
