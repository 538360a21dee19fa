#!/usr/bin/env python3
"""Writes the inputs of the golden bulletin cases under tests/golden/<case>/input/.

Each case is a settings file, an optional color file and a callers log made from a table of
caller records: (date, logons on that date). The first logon of a date is a full caller record
(caller line, logon line, a line the scanner ignores); the others are bare logon lines, which
the scanner counts under the date of the record before them, so a case with thousands of
callers stays small. Run it from anywhere; it only rewrites the input folders.
"""

import datetime
import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent / "tests" / "golden"
CRLF = "\r\n"


def day_of(date):
    month, day, year = (int(part) for part in date.split("-"))
    # Two-digit years from 80 on are 1980 to 1999, the others 2000 + year.
    return datetime.date((1900 if year >= 80 else 2000) + year, month, day).strftime("%A")


def callers_log(start, records):
    lines = [f">>> This callers log was started at 00:00:05 on {start}"]
    number = 1001
    for date, logons in records:
        lines.append(f"---------------- CALLER #{number} ----------------")
        lines.append(f"SYSOP TEST called at 12:00:00 on {date} using Node 1 at 28800 baud")
        lines.append("   Logged off at 12:30:00")
        number += 1
        lines.extend(["X called at . using Node 1"] * (logons - 1))
    return "".join(line + CRLF for line in lines)


def settings(name, ans, asc, rip, flag="Y"):
    return "".join(line + CRLF for line in (name, "CALLERS.LOG", ans, asc, rip, flag))


def write(case, files, argv=None):
    folder = ROOT / case / "input"
    folder.mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(text.encode("cp437") if isinstance(text, str) else text)
    if argv is not None:
        (folder / "argv.json").write_text(json.dumps(argv) + "\n")


def check_days(records, wanted):
    """The table must give the weekday counts it was made for (Sunday first)."""
    order = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"]
    got = dict.fromkeys(order, 0)
    for date, logons in records:
        got[day_of(date)] += logons
    assert [got[d] for d in order] == wanted, (got, wanted)


# (a) The worked example of the plain chart: default colors, no color file.
# The Monday callers are split over two Mondays so that the last record, and with it the "to"
# date, falls on 01-31-94.
EXAMPLE = [("01-02-94", 9), ("01-03-94", 6), ("01-04-94", 25), ("01-05-94", 7),
           ("01-07-94", 31), ("01-08-94", 18), ("01-31-94", 6)]
check_days(EXAMPLE, [9, 12, 25, 7, 0, 31, 18])
write("default-colors", {
    "NUVIK.CFG": settings("The Example Board", "DOW.ANS", "DOW.ASC", "DOW.RIP"),
    "CALLERS.LOG": callers_log("01-02-94", EXAMPLE),
})

# (b) A full color file (comments among the numbers, normal and bright pairs on a blue
# background), a header and a footer, a name that needs RIP escapes, scale top 57.
COLORS = [44, 0, 36, 1, 33, 1, 31, 0, 32, 1, 35, 0, 33, 1, 34, 0, 37, 1, 30]
color_lines = ["; NUVIK colors: background, then attribute and foreground pairs",
               str(COLORS[0]) + "   blue background"]
for k in range(1, len(COLORS)):
    if k == 5:
        color_lines.append("; the days, Sunday first")
    color_lines.append(str(COLORS[k]))
color_lines.append("; header and footer")
color_lines.append("Usage for 100% of our callers: %s %d")
color_lines.append("\x1b[1;36mThanks for calling!\x1b[0m !|1K| stays as it is")
FULL = [("03-06-94", 57), ("03-07-94", 3), ("03-08-94", 44), ("03-09-94", 19),
        ("03-10-94", 20), ("03-11-94", 9), ("03-12-94", 31)]
check_days(FULL, [57, 3, 44, 19, 20, 9, 31])
write("full-color-file", {
    "NUVIK.CFG": settings("100% Pipe|Bang!Back\\Slash BBS", "DOW.ANS", "DOW.ASC", "DOW.RIP"),
    "NUVIK.COL": "".join(line + CRLF for line in color_lines),
    "CALLERS.LOG": callers_log("03-06-94", FULL),
})

# (c) An empty log, the settings named on the command line, bulletins in a folder.
write("empty-log", {
    "EMPTY.CFG": settings("Spitfire Central", "bull/dow.ans", "bull/dow.asc", "bull/dow.rip"),
    "CALLERS.LOG": b"",
    "bull/.keep": b"",
}, argv=["EMPTY.CFG"])

# (d) One day above 160 callers ("+" on top), one of exactly 160, one of 150 (15 blocks),
# 149 (14 blocks) and 9 (none): scale top 150.
TALL = [("05-01-94", 12), ("05-02-94", 161), ("05-03-94", 150), ("05-04-94", 149),
        ("05-05-94", 160), ("05-06-94", 75), ("05-07-94", 9)]
check_days(TALL, [12, 161, 150, 149, 160, 75, 9])
write("over-160", {
    "NUVIK.CFG": settings("The Test Board", "DOW.ANS", "DOW.ASC", "DOW.RIP"),
    "CALLERS.LOG": callers_log("05-01-94", TALL),
})

# (e) A 47-character name and a five-digit total: one space of pad on each side.
NAME_47 = "The Forty-Seven Character Board of Long Names!!"
assert len(NAME_47) == 47
BIG = [("07-03-94", 3000), ("07-04-94", 1), ("07-05-94", 10), ("07-06-94", 155),
       ("07-07-94", 6000), ("07-08-94", 834), ("07-09-94", 6)]
check_days(BIG, [3000, 1, 10, 155, 6000, 834, 6])
write("long-name", {
    "NUVIK.CFG": settings(NAME_47, "DOW.ANS", "DOW.ASC", "DOW.RIP"),
    "CALLERS.LOG": callers_log("07-03-94", BIG),
})
