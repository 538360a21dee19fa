/*
 * Builds terminal output as strings, from a grid of text cells or from an RGB picture. Text cells
 * become UTF-8 glyphs, with a color sequence only where the colors change. A picture is first
 * given a size that suits the terminal, then shrunk by averaging, and then printed two pixel rows
 * to a line. Every line ends in a reset, so each line sets its colors anew and none leak into the
 * next.
 */
#include "preview/preview_terminal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/cp437.h"

namespace nuvik::preview {
namespace {

// SGR 0: puts colors and blink back to the terminal's defaults.
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kUpperHalfBlock = "\xe2\x96\x80";  // U+2580 in UTF-8
constexpr int kDarkForegroundBase = 30;
constexpr int kBrightForegroundBase = 90;
constexpr int kBackgroundBase = 40;
constexpr int kBlinkRendition = 5;
constexpr int kBrightColors = 8;

void append_number(std::string& out, int value) { out += std::to_string(value); }

// Begins with 0, which clears the previous cell's attributes, so blink ends without a code of its
// own. Foreground 3 gives 33 and foreground 12 gives 90 + 12 - 8 = 94. The background is reduced
// to the eight dark colors, so 9 becomes 41.
void append_rendition(std::string& out, const TextCell& cell) {
  out += "\x1b[0;";
  append_number(out, cell.foreground < kBrightColors
                         ? kDarkForegroundBase + cell.foreground
                         : kBrightForegroundBase + cell.foreground - kBrightColors);
  out += ';';
  append_number(out, kBackgroundBase + (cell.background % kBrightColors));
  if (cell.blink) {
    out += ';';
    append_number(out, kBlinkRendition);
  }
  out += 'm';
}

// Each number brings its own leading semicolon, so lead must not end in one. Neither is the final
// 'm' added, which lets the caller join foreground and background into one sequence.
void append_rgb(std::string& out, std::string_view lead, const std::uint8_t* rgb) {
  out += lead;
  for (int k = 0; k < 3; ++k) {
    out += ';';
    append_number(out, rgb[k]);
  }
}

// Which source pixels each output pixel covers along one axis, and by how much of its length.
struct Span {
  int first = 0;
  std::vector<double> weights;  // of source pixels first, first + 1, ...; they sum to 1
};

// Shrinking 5 pixels to 2 gives a step of 2.5. The first span covers 0 to 2.5 with weights 0.4,
// 0.4, 0.2; the second starts at pixel 2 with 0.2, 0.4, 0.4. The shared middle pixel is split
// between them. The target must be at least 1, as it is a divisor.
std::vector<Span> spans_for(int source, int target) {
  std::vector<Span> spans(static_cast<std::size_t>(target));
  const double step = static_cast<double>(source) / target;
  for (int t = 0; t < target; ++t) {
    const double from = t * step;
    const double to = (t + 1) * step;
    Span& span = spans[static_cast<std::size_t>(t)];
    span.first = static_cast<int>(from);
    // The test against source keeps the last span inside the picture if rounding puts its end
    // slightly past the edge.
    for (int s = span.first; s < source && s < to; ++s) {
      const double covered = std::min<double>(to, s + 1) - std::max<double>(from, s);
      span.weights.push_back(covered / step);
    }
  }
  return spans;
}

}  // namespace

std::string text_screen_for_terminal(const TextScreen& screen) {
  std::string out;
  for (const TextRow& row : screen.rows) {
    // Null at the start of each row, as the reset before it cleared the colors; the first cell
    // therefore always writes its rendition.
    const TextCell* pen = nullptr;
    for (const TextCell& cell : row) {
      const bool same = pen != nullptr && pen->foreground == cell.foreground &&
                        pen->background == cell.background && pen->blink == cell.blink;
      if (!same) append_rendition(out, cell);
      pen = &cell;
      out += platform::cp437_glyph_utf8(cell.glyph).view();
    }
    out += kReset;
    out += '\n';
  }
  return out;
}

RgbPicture scale_down_by_area(const RgbPicture& picture, int width, int height) {
  // Also protects spans_for from a zero divisor and, by refusing to enlarge, keeps each step at
  // one source pixel or more.
  if (picture.width <= 0 || picture.height <= 0 || width < 1 || height < 1 ||
      width > picture.width || height > picture.height) {
    return {};
  }
  const std::vector<Span> columns = spans_for(picture.width, width);
  const std::vector<Span> rows = spans_for(picture.height, height);
  RgbPicture scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    const Span& down = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < width; ++x) {
      const Span& across = columns[static_cast<std::size_t>(x)];
      double sum[3] = {0, 0, 0};
      for (std::size_t j = 0; j < down.weights.size(); ++j) {
        for (std::size_t i = 0; i < across.weights.size(); ++i) {
          // The two axes are independent, so a source pixel's share is the product of its row and
          // column weights. These products sum to 1, which makes the sum a mean needing no
          // division.
          const double weight = down.weights[j] * across.weights[i];
          const std::size_t at =
              picture.offset(across.first + static_cast<int>(i), down.first + static_cast<int>(j));
          for (int c = 0; c < 3; ++c)
            sum[c] += weight * picture.rgb[at + static_cast<std::size_t>(c)];
        }
      }
      const std::size_t to = scaled.offset(x, y);
      for (int c = 0; c < 3; ++c) {
        // Adding 0.5 before the cast, which cuts off the fraction, rounds to the nearest value;
        // the clamp keeps the result within a byte.
        scaled.rgb[to + static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>(std::clamp(sum[c] + 0.5, 0.0, 255.0));
      }
    }
  }
  return scaled;
}

// For a 640x350 picture in 80 columns and 24 rows, 23 rows are left, which allow a width of 2 * 23
// * 4 / 3 = 61. That gives (61 * 3 + 4) / 8 = 23 rows, or 46 pixels in height. Adding
// kScreenAspectWidth, half the divisor, rounds to the nearest row.
std::string picture_for_terminal(const RgbPicture& picture, int columns, int rows) {
  if (picture.width <= 0 || picture.height <= 0 || columns < 1) return {};
  int width = std::min(columns, picture.width);
  if (rows > 1) {
    // As wide as the rows left for it allow: two pixels a row, at the screen's aspect.
    const int fitting = 2 * (rows - 1) * kScreenAspectWidth / kScreenAspectHeight;
    width = std::max(1, std::min(width, fitting));
  }
  // Rounded to whole rows of two pixels each.
  const int shown_rows =
      std::max(1, (width * kScreenAspectHeight + kScreenAspectWidth) / (2 * kScreenAspectWidth));
  // The picture is never enlarged: at 640 columns the aspect asks for 480 pixels, but a picture
  // 350 high stays at 350.
  const int height = std::min(2 * shown_rows, picture.height);
  const RgbPicture scaled = scale_down_by_area(picture, width, height);
  std::string out;
  for (int y = 0; y < scaled.height; y += 2) {
    // These point into scaled, which does not change during the loop, and start as null so that
    // each line begins with its colors.
    const std::uint8_t* last_upper = nullptr;
    const std::uint8_t* last_lower = nullptr;
    for (int x = 0; x < scaled.width; ++x) {
      const std::uint8_t* upper = &scaled.rgb[scaled.offset(x, y)];
      // A picture of an odd height ends in a row whose lower half repeats the upper one.
      const std::uint8_t* lower =
          y + 1 < scaled.height ? &scaled.rgb[scaled.offset(x, y + 1)] : upper;
      const bool same = last_upper != nullptr && std::equal(upper, upper + 3, last_upper) &&
                        std::equal(lower, lower + 3, last_lower);
      if (!same) {
        append_rgb(out, "\x1b[38;2", upper);
        append_rgb(out, ";48;2", lower);
        out += 'm';
      }
      last_upper = upper;
      last_lower = lower;
      out += kUpperHalfBlock;
    }
    out += kReset;
    out += '\n';
  }
  return out;
}

}  // namespace nuvik::preview
