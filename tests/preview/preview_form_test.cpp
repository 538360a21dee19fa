#include "preview/preview_form.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "e2e/e2e_support.h"
#include "preview/conformance_files.h"

namespace {

using nuvik::preview::BulletinForm;
using nuvik::preview::detect_form;

#define ESC "\x1b"
#define CRLF "\r\n"

struct FormRow {
  std::string_view bytes;
  BulletinForm form;
};

// The name of a file is never asked: only these bytes decide.
constexpr FormRow kForms[] = {
    {"", BulletinForm::plain},
    {"Day of Week Usage" CRLF, BulletinForm::plain},
    {"\xda\xc4\xc4\xbf" CRLF "\xb3  \xb3" CRLF, BulletinForm::plain},
    {"a lone " ESC " is no sequence" CRLF, BulletinForm::plain},
    {"ends in " ESC, BulletinForm::plain},
    {ESC "[0;1;37;40mDay" ESC "[0m" CRLF, BulletinForm::ansi},
    {"plain text with an ANSI footer" CRLF ESC "[1;31mHot" ESC "[0m" CRLF, BulletinForm::ansi},
    {"!|1K|*|w0010271610|W00" CRLF, BulletinForm::rip},
    {"Day of Week Usage" CRLF "!|1K|*|w0010271610" CRLF, BulletinForm::rip},
    {"header"
     "\n"
     "!|L1O0OH80O"
     "\n",
     BulletinForm::rip},
    {"header"
     "\r"
     "!|L1O0OH80O",
     BulletinForm::rip},
    // RIPscrip wins over escapes: a RIP header line may hold colors too.
    {ESC "[1;33mheader" ESC "[0m" CRLF "!|1K" CRLF, BulletinForm::rip},
    // "!|" inside a line, or a header that only looks like a scene, is not a command line.
    {"|1K|!pipes and \\back\\slashes" CRLF, BulletinForm::plain},
    {"say !|hello" CRLF, BulletinForm::plain},
    {" !|1K" CRLF, BulletinForm::plain},
    {"!" CRLF "|1K" CRLF, BulletinForm::plain},
    {"|1K|!pipes" CRLF ESC "[0;1;36;40m" CRLF, BulletinForm::ansi},
    {std::string_view("\0\0\x01\xff", 4), BulletinForm::plain},
};

TEST(BulletinForm, ComesFromTheBytes) {
  for (const FormRow& row : kForms) {
    SCOPED_TRACE(testing::Message()
                 << '"' << testing::PrintToString(std::string(row.bytes)) << '"');
    EXPECT_EQ(detect_form(row.bytes), row.form);
  }
}

TEST(BulletinForm, HasANameForPeople) {
  EXPECT_EQ(nuvik::preview::form_name(BulletinForm::rip), "RIPscrip");
  EXPECT_EQ(nuvik::preview::form_name(BulletinForm::ansi), "ANSI");
  EXPECT_EQ(nuvik::preview::form_name(BulletinForm::plain), "plain");
}

// The runs' own bulletins. The plain one of case0080 carries its color file's footer, which
// holds escape sequences: a caller's terminal shows it in color, so it is an ANSI text.
TEST(BulletinForm, OfEveryRunsBulletins) {
  const auto runs = preview_test::runs_with_pictures();
  ASSERT_EQ(runs.size(), preview_test::kRunsWithPictures);
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    ASSERT_FALSE(run.ansi.empty() || run.plain.empty() || run.rip.empty());
    EXPECT_EQ(detect_form(e2e::read_file(run.rip)), BulletinForm::rip);
    EXPECT_EQ(detect_form(e2e::read_file(run.ansi)), BulletinForm::ansi);
    EXPECT_EQ(detect_form(e2e::read_file(run.plain)),
              run.name == "case0080" ? BulletinForm::ansi : BulletinForm::plain);
  }
}

}  // namespace
