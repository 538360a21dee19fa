// The command table: every entry one command, with a layout the decoder can read.
#include "preview/rip_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Walks the command table once, checking each entry's name, handler and layout and that lookup
// returns that very entry, then tries two absent names.
TEST(RipCommands, EachNameOnceWithFieldsTheDecoderReads) {
  std::set<std::string_view> names;
  for (const nuvik::preview::RipCommand& command : nuvik::preview::rip_commands()) {
    SCOPED_TRACE(std::string(command.name));
    EXPECT_TRUE(names.insert(command.name).second);
    EXPECT_NE(command.run, nullptr);
    EXPECT_LE(command.layout.widths.size(), nuvik::preview::kRipMaxFields);
    for (const char width : command.layout.widths) {
      // Widths are digit characters: "242" splits "011BLC03" into 01, 1BLC and 03.
      EXPECT_TRUE(width >= '1' && width <= '4');
    }
    // The point count is itself a fixed field, so a point list needs one.
    EXPECT_TRUE(!command.layout.points || !command.layout.widths.empty());
    EXPECT_EQ(nuvik::preview::find_rip_command(command.name), &command);
  }
  EXPECT_EQ(nuvik::preview::find_rip_command("k"), nullptr);
  // Level digits are part of the name, so this must not fall back to "L".
  EXPECT_EQ(nuvik::preview::find_rip_command("15L"), nullptr);
}

}  // namespace
