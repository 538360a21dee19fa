// The RIP interpreter: each command looked up in the command table, its parameters split by the
// table's layout and its handler run; text to the text window; the text cursor at the end.
#include "preview/rip_render.h"

#include <cstddef>

#include "preview/rip_commands.h"
#include "preview/rip_decode.h"
#include "preview/rip_text_window.h"

namespace nuvik::preview {

namespace {

// Text is shown this many bytes at a time, the work done looked at before each piece.
constexpr std::size_t kTextPiece = 64;

void run_command(RipTerminal& t, const RipItem& item, RipArguments& arguments) {
  const RipCommand* command = find_rip_command(item.name);
  if (command == nullptr) {
    report_not_drawn(t, item.name);
    return;
  }
  if (command->in_viewport && !t.viewport_on) return;
  // A command with a field missing is not run.
  if (split_arguments(item.parameters, command->layout, arguments)) command->run(t, arguments);
}

}  // namespace

void render_rip(std::string_view bytes, RipScreen& screen, RipReport* report,
                std::uint64_t max_work, RipFiles* files) {
  screen.pixels.fill(0);
  screen.palette = default_rip_palette();
  if (report != nullptr) *report = {};
  RipTerminal terminal{screen, report};
  terminal.files = files;
  terminal.max_work = max_work;
  RipReader reader{bytes};
  RipItem item;
  // Room for the longest point list, once for the whole file.
  RipArguments arguments;
  // The work is looked at before each command and before each piece of a long text (each byte
  // of text may scroll the whole window), and no single command or piece costs more than a few
  // screens, so the drawing ends close to the limit. It stops only when something is left.
  bool stopped = false;
  while (!stopped && read_rip_item(reader, item)) {
    if (item.kind == RipItem::Kind::command) {
      stopped = terminal.work > max_work;
      if (!stopped) run_command(terminal, item, arguments);
      continue;
    }
    for (std::string_view text = item.text; !text.empty();) {
      stopped = terminal.work > max_work;
      if (stopped) break;
      const std::string_view piece = text.substr(0, kTextPiece);
      write_text(screen, terminal.text, piece, &terminal.work);
      text.remove_prefix(piece.size());
    }
    reader.commands_on = terminal.text.rip_commands;
  }
  if (report != nullptr) report->stopped_for_work = stopped;
  // The screenshots show the cursor where the text window's cursor stands, and so does the
  // preview: it tells where the BBS's next prompt will appear.
  draw_text_cursor(screen, terminal.text);
}

}  // namespace nuvik::preview
