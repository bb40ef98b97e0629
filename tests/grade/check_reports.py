#!/usr/bin/env python3
"""Every report format of `kit85 grade`, read back by a parser of that format.

One class (the example task, a right and a wrong program, and one program for
each way a submission goes wrong) is graded in every format; each report is
parsed (TAP 14 with its YAML blocks, JUnit XML, Gradescope's results.json,
CSV, HTML) and its counts and scores checked, and none may hold the hidden
case's inputs or expected values.

    check_reports.py KIT85 SOURCE_DIR
"""
import csv
import html.parser
import io
import json
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

import yaml

kit85, source = sys.argv[1], sys.argv[2]
examples = f"{source}/examples/grading"
fixtures = f"{source}/tests/fixtures/grade"
task = f"{examples}/add8.toml"
# submission: (score, visible cases passed of 2, hidden passed)
klass = {
    f"{examples}/add8-right.asm": 5,
    f"{examples}/add8-wrong.asm": 1,
    f"{fixtures}/never-stops.asm": 0,
    f"{fixtures}/typo.asm": 0,
    f"{fixtures}/writes-outside.asm": 0,
    f"{fixtures}/assumes-zero.asm": 0,
}
names = list(klass)
case_names = ["no carry", "carry", "hidden case 1"]
case_points = [1, 2, 2]
# The hidden case's name, inputs and expected values (and what a wrong
# program leaves there) must appear in no report.
secrets = ["C8 + 64", "C8 64", "2C 01", "2C 00"]

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def grade(fmt):
    r = subprocess.run([kit85, "grade", task, *names, "--format", fmt, "--jobs", "3"],
                       capture_output=True, text=True)
    check(r.returncode == 0, f"{fmt}: exit {r.returncode}: {r.stderr}")
    for s in secrets:
        check(re.search(r"(?<![0-9A-Fa-f])" + re.escape(s) + r"(?![0-9A-Fa-f])", r.stdout) is None,
              f"{fmt}: the hidden case's {s!r} is in the report")
    return r.stdout


# ---- TAP version 14: the plan, a subtest a submission, YAML blocks.
def parse_tap(text):
    lines = text.split("\n")
    check(lines[0] == "TAP version 14", "tap: no version line")
    plan, points, subtests = None, [], []
    i = 1
    while i < len(lines):
        line = lines[i]
        if m := re.fullmatch(r"1\.\.(\d+)", line):
            plan = int(m.group(1))
        elif line.startswith("# Subtest: "):
            sub = {"name": line[len("# Subtest: "):], "plan": None, "points": []}
            i += 1
            while lines[i].startswith("    "):
                inner = lines[i][4:]
                if m := re.fullmatch(r"1\.\.(\d+)", inner):
                    sub["plan"] = int(m.group(1))
                elif m := re.fullmatch(r"(ok|not ok) (\d+) - (.*)", inner):
                    sub["points"].append({"ok": m.group(1) == "ok", "n": int(m.group(2)), "name": m.group(3)})
                elif inner.strip() == "---":
                    block = []
                    i += 1
                    while lines[i].strip() != "...":
                        block.append(lines[i])
                        i += 1
                    sub["points"][-1]["yaml"] = yaml.safe_load("\n".join(block))
                i += 1
            subtests.append(sub)
            continue
        elif m := re.fullmatch(r"(ok|not ok) (\d+) - (.*)", line):
            points.append({"ok": m.group(1) == "ok", "n": int(m.group(2)), "name": m.group(3)})
        elif line.strip() == "---":
            block = []
            i += 1
            while lines[i].strip() != "...":
                block.append(lines[i])
                i += 1
            points[-1]["yaml"] = yaml.safe_load("\n".join(block))
        elif line and not line.startswith("#"):
            check(False, f"tap: unexpected line {line!r}")
        i += 1
    return plan, points, subtests


plan, points, subtests = parse_tap(grade("tap"))
check(plan == len(names), f"tap: plan 1..{plan}")
check([p["n"] for p in points] == list(range(1, len(names) + 1)), "tap: test numbers")
check(sum(p["ok"] for p in points) == 1, "tap: one submission passes whole")
for p, sub, name in zip(points, subtests, names):
    check(p["name"] == name and sub["name"] == name, f"tap: names {p['name']}")
    check(sub["plan"] == 3 and len(sub["points"]) == 3, f"tap: {name}: subtest plan")
    check(p["yaml"]["score"] == klass[name] and p["yaml"]["max_score"] == 5, f"tap: {name}: score {p['yaml']}")
    check([q["name"] for q in sub["points"]] == case_names, f"tap: {name}: case names")
    for q, hidden in zip(sub["points"], [False, False, True]):
        if not q["ok"] and (hidden or name.endswith("typo.asm")):
            check("yaml" not in q, f"tap: {name}: {q['name']}: a block where none belongs")
wrong = subtests[1]["points"][1]["yaml"]
check(wrong["differences"] == [{"what": "memory 2052H..2053H", "expected": "21 01", "found": "21 00"}],
      f"tap: the wrong program's difference: {wrong}")
check("did not stop within 10000 steps" in subtests[2]["points"][0]["yaml"]["message"], "tap: never stops")
check("unknown mnemonic MOVE" in points[3]["yaml"]["errors"][0], "tap: the assembler's errors")
check("wrote 2060H" in subtests[4]["points"][0]["yaml"]["message"], "tap: writes outside")

# ---- JUnit XML: a suite a submission, a case a case.
root = ET.fromstring(grade("junit"))
check(root.tag == "testsuites" and root.get("tests") == "18", "junit: totals")
suites = root.findall("testsuite")
check([s.get("name") for s in suites] == names, "junit: suites")
expected_failures = 0
for s, name in zip(suites, names):
    cases = s.findall("testcase")
    check([c.get("name") for c in cases] == case_names, f"junit: {name}: cases")
    failed = sum(1 for c in cases if c.find("failure") is not None)
    expected_failures += failed
    check(s.get("failures") == str(failed), f"junit: {name}: failures attribute")
    score = {p.get("name"): p.get("value") for p in s.find("properties")}
    check(score["score"] == str(klass[name]), f"junit: {name}: score {score}")
check(root.get("failures") == str(expected_failures), "junit: failures total")
check(suites[1].findall("testcase")[1].find("failure").text ==
      "memory 2052H..2053H: expected 21 01, found 21 00", "junit: the difference")
check(suites[1].findall("testcase")[2].find("failure").get("message") == "failed", "junit: hidden failure")

# ---- Gradescope results.json, one submission and a class.
one = json.loads(subprocess.run([kit85, "grade", task, names[1], "--format", "gradescope"],
                                capture_output=True, text=True).stdout)
check(set(one) == {"score", "output", "tests"}, f"gradescope: keys {set(one)}")
check(one["score"] == 1, "gradescope: the wrong program's score")
for t, name, pts, vis in zip(one["tests"], case_names, case_points, ["visible", "visible", "after_published"]):
    check(set(t) == {"name", "score", "max_score", "status", "output", "visibility"}, f"gradescope: test keys {set(t)}")
    check(t["name"] == name and t["max_score"] == pts and t["visibility"] == vis, f"gradescope: {t}")
check(one["tests"][2]["output"] == "failed", "gradescope: the hidden case says only failed")
whole = json.loads(grade("gradescope"))
check([s["name"] for s in whole["submissions"]] == names, "gradescope: submissions")
for s in whole["submissions"]:
    r = s["results"]
    check(r["score"] == klass[s["name"]], f"gradescope: {s['name']}: score")
    check(r["score"] == sum(t["score"] for t in r["tests"]), f"gradescope: {s['name']}: the tests add up")

# ---- CSV: a row a submission, a column a case, the total last.
rows = list(csv.reader(io.StringIO(grade("csv"), newline="")))
check(rows[0] == ["submission", *case_names, "total"], f"csv: header {rows[0]}")
check(len(rows) == 1 + len(names), "csv: rows")
for row, name in zip(rows[1:], names):
    check(row[0] == name and float(row[-1]) == klass[name], f"csv: {row}")
    check(sum(float(x) for x in row[1:-1]) == float(row[-1]), f"csv: {name}: the cases add up")


# ---- HTML: well formed enough for a parser, self-contained, the class table.
class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.open, self.rows, self.outside, self.bars, self.details = [], 0, [], 0, 0
        self.in_body = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag not in ("meta", "rect", "br"):
            self.open.append(tag)
        if tag == "tr" and self.open[-2:-1] == ["tbody"]:
            self.rows += 1
        if tag == "rect":
            self.bars += 1
        if tag == "details":
            self.details += 1
        for k in ("src", "href"):
            if k in a:
                self.outside.append(a[k])
        if tag in ("script", "link", "img", "iframe"):
            self.outside.append(tag)

    def handle_endtag(self, tag):
        if tag == "rect":
            return
        check(self.open and self.open[-1] == tag, f"html: </{tag}> closes {self.open[-1:]}")
        if self.open:
            self.open.pop()


page = Page()
html_report = grade("html")
page.feed(html_report)
foot = re.search(r"<tfoot><tr><th[^>]*>Passed by</th>(.*?)</tr></tfoot>", html_report)
check(foot is not None and re.findall(r">([^<]*)</td>", foot.group(1)) == ["2 of 6", "1 of 6", "1 of 6", ""],
      f"html: passes by case {foot and foot.group(1)}")
check(page.open == [], f"html: left open {page.open}")
check(page.rows == len(names), f"html: {page.rows} rows")
check(page.outside == [], f"html: outside resources {page.outside}")
check(page.bars == 6, f"html: {page.bars} bars (scores 0 to 5)")
# The wrong program's carry case, three cases of three programs that ran
# wrong, the one that does not assemble.
check(page.details == 1 + 3 * 2 + 1, f"html: {page.details} failures one click away")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("every format parsed; the hidden case's values in none")
