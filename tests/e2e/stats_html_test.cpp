// Runs of the real nuvik-stats --format html. Each page of a table of reports (the example board,
// an empty log, empty windows, hostile names) is read with libxml2's HTML parser: its tables must
// hold the numbers of the JSON report of the same options, row for row, its summary the text
// report's lines, and nothing in it may run or load anything. --output replaces a page only when
// the new one is whole. Where chromium is installed, the browser must build the same tables from
// the page and draw it, in the light and the dark scheme.
#include <fcntl.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>

#include "e2e/e2e_support.h"
#include "e2e/screen_checks.h"
#include "stats/json_reader.h"
#ifdef NUVIK_E2E_PNG
#include "preview/png_file.h"
#endif

namespace e2e {
namespace {

const fs::path kStatsBinary = NUVIK_STATS_BINARY;
const std::vector<std::string> kTableIds = {"weekday", "hour",  "weekday-hour", "month",
                                            "node",    "speed", "top"};

RunResult run_stats(const fs::path& cwd, const std::vector<std::string>& args) {
  return run_detached(cwd, args, {}, kStatsBinary);
}

struct Table {
  std::string caption;
  std::vector<std::string> head;
  std::vector<std::vector<std::string>> rows;
  bool operator==(const Table&) const = default;
};

// What a page holds, as an HTML parser builds it.
struct Page {
  bool parsed = false;
  std::string heading;  // the h1's text
  std::vector<std::string> table_ids;
  std::map<std::string, Table> tables;
  std::set<std::string> elements;      // the name of every element
  std::set<std::string> attributes;    // the name of every attribute
  std::string style;                   // the style sheets' text
  std::vector<std::string> cell_tips;  // the heat map's cells' tooltips, in page order
  std::vector<std::pair<std::string, std::string>> summary;  // its terms and their values
};

std::string text_of(xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

std::string name_of(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

std::string attribute_of(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

void read_table(xmlNode* node, Table& table, bool in_head) {
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    const std::string name = name_of(child);
    if (name == "caption") {
      table.caption = text_of(child);
    } else if (name == "tr") {
      std::vector<std::string> cells;
      for (xmlNode* cell = child->children; cell != nullptr; cell = cell->next) {
        if (cell->type == XML_ELEMENT_NODE) cells.push_back(text_of(cell));
      }
      if (in_head) {
        table.head = cells;
      } else {
        table.rows.push_back(cells);
      }
    } else {
      read_table(child, table, in_head || name == "thead");
    }
  }
}

void walk(xmlNode* node, Page& page) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const std::string name = name_of(node);
    page.elements.insert(name);
    for (xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
      page.attributes.insert(reinterpret_cast<const char*>(attribute->name));
    }
    if (name == "h1") page.heading = text_of(node);
    if (name == "dt") page.summary.push_back({text_of(node), ""});
    if (name == "dd" && !page.summary.empty()) page.summary.back().second = text_of(node);
    if (name == "style") page.style += text_of(node);
    if (name == "table") {
      const std::string id = attribute_of(node, "id");
      page.table_ids.push_back(id);
      read_table(node, page.tables[id], false);
    }
    if (name == "rect" && attribute_of(node, "class").starts_with('c') && node->children) {
      page.cell_tips.push_back(text_of(node));
    }
    walk(node->children, page);
  }
}

Page parse_page(std::string_view html) {
  Page page;
  htmlDocPtr document = htmlReadMemory(
      html.data(), static_cast<int>(html.size()), "page.html", "UTF-8",
      HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  if (document == nullptr) return page;
  page.parsed = true;
  walk(xmlDocGetRootElement(document), page);
  xmlFreeDoc(document);
  return page;
}

// Well-formed XML too: every element closed, every attribute quoted, every '<' and '&' of the
// log's text escaped.
bool is_well_formed_xml(std::string_view html) {
  xmlDocPtr document =
      xmlReadMemory(html.data(), static_cast<int>(html.size()), "page.xml", "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (document == nullptr) return false;
  xmlFreeDoc(document);
  return true;
}

json_reader::Value json_of(const RunResult& run) {
  std::string error;
  json_reader::Value value = json_reader::read_json(run.out, error);
  EXPECT_EQ(error, "") << run.out;
  return value;
}

std::string two_digits(std::size_t value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

bool plain_ascii(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E || c == '\\') return false;
  }
  return true;
}

using Rows = std::vector<std::vector<std::string>>;

Rows keyed_rows(const json_reader::Value& object) {
  Rows rows;
  for (const auto& [key, count] : object.members) rows.push_back({key, count.number});
  return rows;
}

// The rows each table must hold, from the JSON report of the same run. A caller's name shows as
// the JSON has it when it is plain ASCII; any other is looked up by its logons in `shown`.
std::map<std::string, Rows> rows_of(const json_reader::Value& json,
                                    const std::map<std::int64_t, std::string>& shown) {
  std::map<std::string, Rows> tables;
  tables["weekday"] = keyed_rows(json.at("weekday"));
  for (std::size_t hour = 0; hour < json.at("hour").items.size(); ++hour) {
    tables["hour"].push_back({two_digits(hour), json.at("hour").items[hour].number});
  }
  if (json.at("hour_unknown").integer() != 0) {
    tables["hour"].push_back({"?", json.at("hour_unknown").number});
  }
  for (const auto& [day, hours] : json.at("weekday_hour").members) {
    std::vector<std::string> row = {day};
    for (const auto& count : hours.items) row.push_back(count.number);
    tables["weekday-hour"].push_back(row);
  }
  tables["month"] = keyed_rows(json.at("month"));
  tables["node"] = keyed_rows(json.at("node"));
  tables["speed"] = keyed_rows(json.at("speed"));
  tables["top"];
  for (std::size_t k = 0; k < json.at("top").items.size(); ++k) {
    const auto& caller = json.at("top").items[k];
    std::string name = caller.at("name").string;
    if (!plain_ascii(name)) {
      const auto found = shown.find(caller.at("logons").integer());
      EXPECT_NE(found, shown.end()) << "no page text given for " << name;
      name = found == shown.end() ? "" : found->second;
    }
    tables["top"].push_back({std::to_string(k + 1), name, caller.at("logons").number});
  }
  return tables;
}

// The summary lines of the text report, but for the log's path, which the page never shows: each
// a label in 14 columns and its value.
std::vector<std::pair<std::string, std::string>> text_summary(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::size_t start = text.find('\n') + 1;  // after the log's path
  for (std::size_t end = text.find('\n', start); end != std::string::npos && end > start;
       start = end + 1, end = text.find('\n', start)) {
    std::string label = text.substr(start, 14);
    label.erase(label.find_last_not_of(' ') + 1);
    lines.push_back({label, text.substr(start + 14, end - start - 14)});
  }
  return lines;
}

// Nothing on the page runs, and nothing is fetched from anywhere.
void expect_nothing_runs_or_loads(const Page& page) {
  for (const char* element :
       {"script", "noscript", "iframe", "frame", "object", "embed", "img", "image", "link", "audio",
        "video", "source", "base", "form", "input", "use", "foreignobject"}) {
    EXPECT_FALSE(page.elements.contains(element)) << element;
  }
  for (const std::string& attribute : page.attributes) {
    EXPECT_FALSE(attribute.starts_with("on")) << attribute;
    EXPECT_FALSE(attribute == "src" || attribute == "href" || attribute == "srcset" ||
                 attribute == "action" || attribute == "data" || attribute == "style" ||
                 attribute == "background" || attribute == "ping")
        << attribute;
  }
  EXPECT_EQ(page.style.find("url("), std::string::npos);
  EXPECT_EQ(page.style.find("@import"), std::string::npos);
  EXPECT_FALSE(page.style.empty());
}

struct PageCase {
  const char* name;
  std::string log_path;  // in the run's directory
  std::string log;       // its bytes; empty: the example board's log
  std::vector<std::string> options;
  std::string title;                          // --title, when not empty
  std::string heading;                        // what the h1 says
  std::map<std::int64_t, std::string> shown;  // page text of the names that are not plain ASCII
};

std::string record(std::string_view name, std::string_view rest = "12:00:00 on 03-05-94") {
  return "CALLER #1\n" + std::string(name) + " called at " + std::string(rest) +
         " using Node 1 at 2400 baud\n";
}

// Each name with its own number of logons, so that the top list's order is known.
std::string hostile_log() {
  const std::array<std::string, 7> names = {"<script>alert(1)</script>",
                                            "A&B \"Q\" 'S' </td>",
                                            "J\x94RG \x81",
                                            "\x1b[31mRED",
                                            "C:\\BBS",
                                            "\xb0\xb1\xb2\xdb",
                                            std::string("\tTAB\x7f\x00X", 7)};
  std::string log = ">>> This callers log was started at 00:00:00 on 03-05-94\n";
  for (std::size_t k = 0; k < names.size(); ++k) {
    for (std::size_t n = 0; n <= k; ++n) log += record(names[k]);
  }
  // A logon line with no hour, node or speed, under a record date that is no real day.
  log += "CALLER #2\n<i>x</i> called at xx on 13-45-94\n";
  return log;
}

std::vector<PageCase> page_cases() {
  const std::string no_real_date = "CALLER #1\nANN called at 12:00:00 on 99-99-99 using Node 1\n";
  return {
      {"the example board",
       "CALLERS.LOG",
       "",
       {"--top", "20"},
       "The Example Board",
       "The Example Board",
       {}},
      {"an empty log, in a directory",
       "board/EMPTY.LOG",
       "\n",
       {},
       "",
       "Callers log EMPTY.LOG",
       {}},
      {"a window that holds no logon",
       "CALLERS.LOG",
       "",
       {"--from", "01-01-90", "--to", "01-31-90"},
       "",
       "Callers log CALLERS.LOG",
       {}},
      {"--days over a log without a real date",
       "NODATE.LOG",
       no_real_date,
       {"--days", "7"},
       "",
       "Callers log NODATE.LOG",
       {}},
      {"hostile names and title",
       "HOSTILE.LOG",
       hostile_log(),
       {"--no-local"},
       "<b>Bob's &amp; \x94\x1b</b>",
       "<b>Bob's &amp; \xc3\xb6\\x1B</b>",
       {{3, "J\xc3\xb6RG \xc3\xbc"},
        {4, "\\x1B[31mRED"},
        {5, "C:\\x5CBBS"},
        {6, "\u2591\u2592\u2593\u2588"},
        {7, "\\x09TAB\\x7F\\x00X"}}},
  };
}

TEST(StatsHtml, EveryTableHoldsTheJsonReportsNumbers) {
  for (const PageCase& row : page_cases()) {
    SCOPED_TRACE(row.name);
    TempDir dir("stats-html");
    const fs::path log = dir.path / row.log_path;
    fs::create_directories(log.parent_path());
    if (row.log.empty()) {
      fs::copy_file(kSourceDir / "examples" / kLogName, log);
    } else {
      write_file(log, row.log);
    }
    std::vector<std::string> args = row.options;
    args.insert(args.end(), {"--format", "json", row.log_path});
    const RunResult json_run = run_stats(dir.path, args);
    ASSERT_EQ(json_run.exit_code, 0) << json_run.err;
    args[args.size() - 2] = "text";
    const RunResult text_run = run_stats(dir.path, args);
    ASSERT_EQ(text_run.exit_code, 0) << text_run.err;
    args[args.size() - 2] = "html";
    if (!row.title.empty()) args.insert(args.begin(), {"--title", row.title});
    const RunResult html_run = run_stats(dir.path, args);
    ASSERT_EQ(html_run.exit_code, 0) << html_run.err;
    EXPECT_EQ(html_run.err, "");
    const std::string& html = html_run.out;
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n"));
    EXPECT_TRUE(html.ends_with("</html>\n"));
    EXPECT_TRUE(is_well_formed_xml(html));
    EXPECT_EQ(run_stats(dir.path, args).out, html) << "the same bytes on every run";
    if (row.log_path.find('/') != std::string::npos) {
      EXPECT_EQ(html.find("board/"), std::string::npos) << "the page shows no directory of the log";
    }

    const Page page = parse_page(html);
    ASSERT_TRUE(page.parsed);
    EXPECT_EQ(page.heading, row.heading);
    EXPECT_EQ(page.summary, text_summary(text_run.out));
    expect_nothing_runs_or_loads(page);
    EXPECT_EQ(page.table_ids, kTableIds);
    const std::map<std::string, Rows> expected = rows_of(json_of(json_run), row.shown);
    for (const std::string& id : kTableIds) {
      SCOPED_TRACE(id);
      const Table& table = page.tables.at(id);
      EXPECT_FALSE(table.caption.empty());
      EXPECT_FALSE(table.head.empty());
      EXPECT_EQ(table.rows, expected.at(id));
    }
    std::vector<std::string> hours = {"Weekday"};
    for (std::size_t hour = 0; hour < 24; ++hour) hours.push_back(two_digits(hour));
    EXPECT_EQ(page.tables.at("weekday-hour").head, hours);
    // Every cell of the heat map tells its count, the table's.
    ASSERT_EQ(page.cell_tips.size(), 7u * 24u);
    for (std::size_t k = 0; k < page.cell_tips.size(); ++k) {
      const auto& cells = page.tables.at("weekday-hour").rows.at(k / 24);
      const std::string hour = two_digits(k % 24);
      EXPECT_EQ(page.cell_tips[k],
                cells.front() + " " + hour + ":00-" + hour + ":59: " + cells.at(k % 24 + 1));
    }
  }
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// --output replaces the page only when the new one is whole, keeps its mode, and a failure leaves
// the old page and no temporary file, says so in one line and exits 1.
TEST(StatsHtml, OutputReplacesThePageWhole) {
  TempDir dir("stats-html-output");
  fs::copy_file(kSourceDir / "examples" / kLogName, dir.path / kLogName);
  const std::vector<std::string> page_args = {"--format", "html", "--output", "page.html",
                                              kLogName.data()};
  const std::string page = run_stats(dir.path, {"--format", "html", kLogName.data()}).out;
  const std::string old_page = "<p>yesterday's page</p>\n";
  write_file(dir.path / "page.html", old_page);
  ASSERT_EQ(::chmod((dir.path / "page.html").c_str(), 0640), 0);

  const RunResult done = run_stats(dir.path, page_args);
  EXPECT_EQ(done.exit_code, 0) << done.err;
  EXPECT_EQ(done.out, "");
  EXPECT_EQ(done.err, "");
  EXPECT_EQ(read_file(dir.path / "page.html"), page);
  EXPECT_EQ(fs::status(dir.path / "page.html").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{kLogName.data(), "page.html"}));

  // A file size limit stops the write half-way: a real fault, for root too.
  write_file(dir.path / "page.html", old_page);
  const std::string limited = "trap '' XFSZ; ulimit -f 8; exec '" + kStatsBinary.string() +
                              "' --format html --output page.html " + std::string(kLogName);
  const RunResult cut = run_detached(dir.path, {"-c", limited}, {}, "/bin/sh");
  EXPECT_EQ(cut.exit_code, 1);
  EXPECT_EQ(cut.err, "nuvik-stats: cannot write page.html: File too large\n");
  EXPECT_EQ(read_file(dir.path / "page.html"), old_page);
  EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{kLogName.data(), "page.html"}));

  fs::create_symlink(kLogName, dir.path / "LINK.LOG");
  const CommandCase cases[] = {
      {"no such directory",
       {"--format", "html", "--output", "www/page.html", kLogName.data()},
       1,
       "",
       "nuvik-stats: cannot write www/page.html: No such file or directory\n"},
      {"a directory",
       {"--format", "json", "--output", ".", kLogName.data()},
       1,
       "",
       "nuvik-stats: cannot write .: Is a directory\n"},
      {"the log itself",
       {"--format", "html", "--output", kLogName.data(), kLogName.data()},
       1,
       "",
       "nuvik-stats: cannot write CALLERS.LOG: it is the callers log\n"},
      {"the log through a link",
       {"--format", "html", "--output", "LINK.LOG", kLogName.data()},
       1,
       "",
       "nuvik-stats: cannot write LINK.LOG: it is the callers log\n"},
      {"a log that cannot be read",
       {"--format", "html", "--output", "page.html", "NOPE.LOG"},
       1,
       "",
       "nuvik-stats: cannot open NOPE.LOG: No such file or directory\n"},
  };
  const std::string log = read_file(dir.path / kLogName);
  for (const CommandCase& row : cases) {
    SCOPED_TRACE(row.name);
    expect_command_case(run_stats(dir.path, row.args), row);
    EXPECT_EQ(read_file(dir.path / kLogName), log);
    EXPECT_EQ(read_file(dir.path / "page.html"), old_page);
  }
  EXPECT_EQ(names_in(dir.path),
            (std::vector<std::string>{kLogName.data(), "LINK.LOG", "page.html"}));

  // Every form may go to a file.
  ASSERT_EQ(run_stats(dir.path, {"--format", "json", "--output", "stats.json", kLogName.data()})
                .exit_code,
            0);
  EXPECT_EQ(read_file(dir.path / "stats.json"),
            run_stats(dir.path, {"--format", "json", kLogName.data()}).out);
}

// ---- In a real browser --------------------------------------------------------------------------

fs::path find_on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const fs::path candidate = fs::path(rest.substr(0, colon)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return {};
}

// Runs headless chromium on its own (never under the suite's tool wrapper) in a new process
// group, with a fresh profile and nothing that calls home; standard output is kept. The whole
// group is ended afterwards, helpers the browser left running included.
RunResult run_browser(const fs::path& chromium, const fs::path& profile,
                      const std::vector<std::string>& args) {
  std::vector<std::string> words = {chromium.string(),
                                    "--headless",
                                    "--disable-gpu",
                                    "--disable-quic",
                                    "--no-first-run",
                                    "--disable-background-networking",
                                    "--disable-component-update",
                                    "--disable-sync",
                                    "--user-data-dir=" + profile.string()};
  // Chromium's sandbox refuses to run as root.
  if (::geteuid() == 0) words.push_back("--no-sandbox");
  words.insert(words.end(), args.begin(), args.end());
  int out_pipe[2];
  if (::pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::setsid();
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(null_fd, 2);  // its notes about the missing desktop bus
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    ::close(null_fd);
    exec_words(words);
  }
  ::close(out_pipe[1]);
  RunResult result;
  const std::array<int, 1> fds{out_pipe[0]};
  const std::array<std::string*, 1> sinks{&result.out};
  const bool in_time =
      drain_until(fds, sinks, std::chrono::steady_clock::now() + std::chrono::seconds(90));
  ::close(out_pipe[0]);
  if (!in_time) ::kill(-child, SIGKILL);
  result.exit_code = wait_for_exit(child);
  ::kill(-child, SIGKILL);
  return result;
}

TEST(StatsHtml, ABrowserBuildsTheSameTablesAndDrawsThePage) {
  const fs::path chromium = find_on_path("chromium");
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed";
  TempDir dir("stats-html-browser");
  fs::copy_file(kSourceDir / "examples" / kLogName, dir.path / kLogName);
  const RunResult made = run_stats(dir.path, {"--format", "html", "--title", "The Example Board",
                                              "--output", "page.html", kLogName.data()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const Page page = parse_page(read_file(dir.path / "page.html"));
  const std::string url = "file://" + (dir.path / "page.html").string();

  const RunResult dom = run_browser(chromium, dir.path / "profile-dom", {"--dump-dom", url});
  ASSERT_EQ(dom.exit_code, 0);
  const Page built = parse_page(dom.out);
  ASSERT_TRUE(built.parsed) << dom.out.substr(0, 200);
  EXPECT_EQ(built.heading, "The Example Board");
  EXPECT_EQ(built.table_ids, kTableIds);
  EXPECT_EQ(built.tables, page.tables);
  EXPECT_EQ(built.cell_tips, page.cell_tips);
  EXPECT_FALSE(built.elements.contains("script"));

#ifdef NUVIK_E2E_PNG
  struct Scheme {
    const char* name;
    std::vector<std::string> flags;
    std::array<std::uint8_t, 3> background;
    std::array<std::uint8_t, 3> bar;
  };
  const Scheme schemes[] = {
      {"light", {}, {0xff, 0xff, 0xff}, {0x25, 0x63, 0xa8}},
      {"dark", {"--force-dark-mode"}, {0x14, 0x17, 0x1b}, {0x6e, 0xa8, 0xee}},
  };
  for (const Scheme& scheme : schemes) {
    SCOPED_TRACE(scheme.name);
    const fs::path shot = dir.path / (std::string(scheme.name) + ".png");
    std::vector<std::string> args = {"--hide-scrollbars", "--window-size=1000,1400",
                                     "--screenshot=" + shot.string()};
    args.insert(args.end(), scheme.flags.begin(), scheme.flags.end());
    args.push_back(url);
    const RunResult drawn =
        run_browser(chromium, dir.path / (std::string("profile-") + scheme.name), args);
    ASSERT_EQ(drawn.exit_code, 0);
    nuvik::preview::RgbPicture picture;
    std::string error;
    ASSERT_TRUE(nuvik::preview::read_png(shot.string(), picture, error)) << error;
    EXPECT_EQ(picture.width, 1000);
    EXPECT_EQ(picture.height, 1400);
    // Not blank: the scheme's background, text and charts on it, and the bars in their colour.
    std::size_t background = 0;
    std::size_t bars = 0;
    for (std::size_t at = 0; at + 2 < picture.rgb.size(); at += 3) {
      const std::array<std::uint8_t, 3> pixel = {picture.rgb[at], picture.rgb[at + 1],
                                                 picture.rgb[at + 2]};
      background += pixel == scheme.background ? 1 : 0;
      bars += pixel == scheme.bar ? 1 : 0;
    }
    const std::size_t pixels = picture.rgb.size() / 3;
    EXPECT_GT(background, pixels / 2);
    EXPECT_LT(background, pixels - pixels / 20);
    EXPECT_GT(bars, 10'000u);  // the weekday and hour charts' bars
  }
#endif
}

}  // namespace
}  // namespace e2e
