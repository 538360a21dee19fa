/*
 * Checks how the settings file is split into its six lines and what the last one means for local
 * logons. Each row holds a whole file as a string; read() passes it through a memory reader, and
 * the loop compares every field with the row. The long rows fix what happens when a line does not
 * fit into one read.
 */
#include "run/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/text_stream.h"

namespace {

struct SettingsCase {
  const char* name;
  std::string file;
  std::string bbs_name, log, ansi, ascii, rip;
  char flag;  // '\0': no line 6
  bool excludes_local;
};

// The slack is appended before the view is taken, since appending may move the bytes. The view
// covers file.size() bytes only, so the zeros after them can be looked at but are not part of the
// file.
nuvik::RunSettings read(const std::string& file) {
  std::string storage = file;
  storage.append(nuvik::platform::kReadSlack, '\0');
  auto reader =
      nuvik::platform::text_reader_for_memory(std::string_view(storage.data(), file.size()));
  nuvik::RunSettings settings;
  nuvik::read_settings(reader, settings);
  return settings;
}

TEST(Settings, ReadsTheSixLines) {
  // One read takes 256 characters at most, so this line comes out as 256 and then 44. That uses up
  // two values and moves the later lines down by one: line5 lands in the flag's place, which
  // becomes its first letter, l.
  const std::string p300(300, 'p');
  const std::string n47(47, 'n');
  const SettingsCase cases[] = {
      {"CR LF", "Board\r\nLOG\r\nA\r\nB\r\nC\r\nN\r\n", "Board", "LOG", "A", "B", "C", 'N', true},
      {"LF only reads the same", "Board\nLOG\nA\nB\nC\nN\n", "Board", "LOG", "A", "B", "C", 'N',
       true},
      {"no final line end: nothing lost", "Board\nLOG\nA\nB\nC\nN", "Board", "LOG", "A", "B", "C",
       'N', true},
      {"ends after line 5 without a line end", "Board\nLOG\nA\nB\nC", "Board", "LOG", "A", "B", "C",
       '\0', false},
      {"47-character name kept whole", n47 + "\nL\nA\nB\nC\nY\n", n47, "L", "A", "B", "C", 'Y',
       false},
      {"48-character name cut to 47", n47 + "x\nL\nA\nB\nC\nY\n", n47, "L", "A", "B", "C", 'Y',
       false},
      {"NONE with CR LF is the disabling value", "B\r\nNONE\r\nNONE\r\nNONE\r\nNONE\r\ny\r\n", "B",
       "NONE", "NONE", "NONE", "NONE", 'y', false},
      {"lower case and blanks stay paths", "B\nnone\nNONE \n None\nNone\nY\n", "B", "none", "NONE ",
       " None", "None", 'Y', false},
      {"line 6 No", "B\nL\nA\nB\nC\nNo\n", "B", "L", "A", "B", "C", 'N', true},
      {"line 6 n", "B\nL\nA\nB\nC\nn\n", "B", "L", "A", "B", "C", 'n', true},
      {"line 6 NONE", "B\nL\nA\nB\nC\nNONE\n", "B", "L", "A", "B", "C", 'N', true},
      {"line 6 blank counts local logons", "B\nL\nA\nB\nC\n\n", "B", "L", "A", "B", "C", '\n',
       false},
      {"line 1 NONE is a name", "NONE\nL\nA\nB\nC\nY\n", "NONE", "L", "A", "B", "C", 'Y', false},
      {"empty file", "", "", "", "", "", "", '\0', false},
      {"a Ctrl-Z ends the file",
       "B\nL\x1a"
       "A\nB\nC\nN\n",
       "B", "L", "", "", "", '\0', false},
      {"blank lines are empty values", "\n\n\n\n\n\n", "", "", "", "", "", '\n', false},
      {"255 characters are read whole", "B\n" + std::string(255, 'q') + "\nA\nB\nC\nN\n", "B",
       std::string(255, 'q'), "A", "B", "C", 'N', true},
      {"256 characters leave the bare line end as the next line",
       "B\n" + std::string(256, 'q') + "\nA\nB\nC\nN\n", "B", std::string(256, 'q'), "", "A", "B",
       'C', false},
      {"257 characters move one into the next line",
       "B\n" + std::string(257, 'q') + "\nA\nB\nC\nN\n", "B", std::string(256, 'q'), "q", "A", "B",
       'C', false},
      {"300 characters shift every later line", "B\n" + p300 + "\nline3\nline4\nline5\nN\n", "B",
       p300.substr(0, 256), p300.substr(256), "line3", "line4", 'l', false},
      {"line 6 reads two bytes at most", "B\nL\nA\nB\nC\n\x01\x02\x03\n", "B", "L", "A", "B", "C",
       '\x01', false},
  };
  for (const SettingsCase& row : cases) {
    SCOPED_TRACE(row.name);
    const nuvik::RunSettings settings = read(row.file);
    EXPECT_EQ(settings.bbs_name.view(), row.bbs_name);
    EXPECT_EQ(settings.callers_log_path.view(), row.log);
    EXPECT_EQ(settings.ansi_bulletin_path.view(), row.ansi);
    EXPECT_EQ(settings.ascii_bulletin_path.view(), row.ascii);
    EXPECT_EQ(settings.rip_bulletin_path.view(), row.rip);
    EXPECT_EQ(settings.has_local_logon_flag, row.flag != '\0');
    if (settings.has_local_logon_flag) {
      EXPECT_EQ(settings.local_logon_flag, row.flag);
    }
    EXPECT_EQ(nuvik::excludes_local_logons(settings), row.excludes_local);
  }
}

}  // namespace
