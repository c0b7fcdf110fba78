#!/usr/bin/env python3
"""The guide in HTML as the release ships it (tools/guide-html), rendered by headless Chromium
at desktop window widths: every screen of the guide (a drawing after a marker
`<!-- ekran: ... -->`) is in the page with the lines of the guide's drawing, each line laid out
on one line (never wrapped), every line as wide as its characters in one monospaced font (no
glyph from another font breaks a box), and each drawing whole in view, without scrolling,
in every window of 800 pixels or more that is at least 100 pixels wider than the drawing (the
page's margins and scroll bar); the page's title is shown once.

check_guide_html.py ROOT BUILD-DIR"""
import html
import json
import os
import re
import shutil
import subprocess
import sys

root, build = sys.argv[1], sys.argv[2]
out = os.path.join(build, "test-out", "guide-html")
shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)
failures = []

# Desktop windows, from an old desktop's 800 pixels on, and a narrow one (Chromium's
# narrowest), where a drawing may scroll but its lines are still whole.
WIDTHS = (500, 800, 1024, 1366, 1920, 2560)

guide_md = os.path.join(root, "docs", "instrukcja.md")
page = os.path.join(out, "instrukcja.html")
subprocess.run([os.path.join(root, "tools", "guide-html"), guide_md, page], check=True)


def drawings_of_guide():
    """(marker, lines) of each screen in the guide's Markdown, the fence's indentation removed."""
    lines = open(guide_md, encoding="utf-8").read().split("\n")
    found = []
    for i, line in enumerate(lines):
        m = re.match(r"^\s*<!-- (ekran: .*?) -->$", line)
        if not m:
            continue
        fence = lines[i + 1]
        indent = len(fence) - len(fence.lstrip(" "))
        body = []
        for text in lines[i + 2:]:
            if text.strip() == "```":
                break
            body.append(text[indent:])
        found.append((m.group(1), body))
    return found


# Measures the page where it stands: each drawing's lines (text, rows laid out, left and right
# edges), its visible box and its scrolling; the headings; the font's advance per character.
PROBE = r"""
<script>
(function () {
  const result = {window: window.innerWidth, pageWidth: document.documentElement.scrollWidth,
                  title: document.title, headings: [], drawings: []};
  for (const h of document.querySelectorAll("h1, h2, h3, h4, h5, h6")) result.headings.push(h.textContent);
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_COMMENT);
  let comment;
  while ((comment = walker.nextNode())) {
    const m = /^\s*(ekran: .*?)\s*$/.exec(comment.data);
    if (!m) continue;
    let pre = comment.nextSibling;
    while (pre && pre.nodeType !== Node.ELEMENT_NODE) pre = pre.nextSibling;
    const entry = {marker: m[1], tag: pre ? pre.tagName : null, lines: []};
    result.drawings.push(entry);
    if (!pre || pre.tagName !== "PRE") continue;
    const box = pre.getBoundingClientRect();
    entry.box = {left: box.left, right: box.left + pre.clientWidth, scrollWidth: pre.scrollWidth, clientWidth: pre.clientWidth};
    // The characters' text nodes in order, and a range over each line.
    const nodes = [];
    const texts = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
    let t;
    while ((t = texts.nextNode())) nodes.push(t);
    const at = (offset) => {
      for (const n of nodes) {
        if (offset <= n.data.length) return [n, offset];
        offset -= n.data.length;
      }
      const last = nodes[nodes.length - 1];
      return [last, last.data.length];
    };
    const whole = nodes.map((n) => n.data).join("");
    let start = 0;
    for (const text of whole.replace(/\n$/, "").split("\n")) {
      const range = document.createRange();
      range.setStart(...at(start));
      range.setEnd(...at(start + text.length));
      const rows = new Set();
      let left = Infinity, right = -Infinity;
      for (const r of range.getClientRects()) {
        if (r.width === 0) continue;
        rows.add(Math.round(r.top));
        left = Math.min(left, r.left);
        right = Math.max(right, r.right);
      }
      entry.lines.push({text: text, rows: rows.size, left: left, right: right});
      start += text.length + 1;
    }
    // One character's advance in the drawing's font.
    const code = pre.querySelector("code") || pre;
    const probe = document.createElement("span");
    probe.textContent = "M".repeat(100);
    code.appendChild(probe);
    entry.advance = probe.getBoundingClientRect().width / 100;
    code.removeChild(probe);
  }
  document.body.innerHTML = "";
  const report = document.createElement("pre");
  report.id = "probe-result";
  report.textContent = JSON.stringify(result);
  document.body.appendChild(report);
})();
</script>
"""

probe_page = os.path.join(out, "probe.html")
text = open(page, encoding="utf-8").read()
if text.count("</body>") != 1:
    sys.exit("FAIL: the guide's HTML has no single </body>")
open(probe_page, "w", encoding="utf-8").write(text.replace("</body>", PROBE + "</body>"))

chromium = shutil.which("chromium") or shutil.which("chromium-browser")
if not chromium:
    sys.exit("FAIL: no chromium (tools/install-deps installs it)")

expected = drawings_of_guide()
if not expected:
    failures.append("the guide has no screens")
title = open(guide_md, encoding="utf-8").readline().lstrip("# ").strip()


def render(width):
    profile = os.path.join(out, f"profile-{width}")
    run = subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                          "--disable-extensions", "--user-data-dir=" + profile, f"--window-size={width},900",
                          "--dump-dom", "file://" + probe_page], capture_output=True, text=True, timeout=300)
    with open(os.path.join(out, f"chromium-{width}.log"), "w") as log:
        log.write(run.stderr)
    m = re.search(r'<pre id="probe-result">(.*?)</pre>', run.stdout, re.S)
    if run.returncode != 0 or not m:
        failures.append(f"{width} px: Chromium exited {run.returncode} without the page's measures "
                        f"(its output: chromium-{width}.log)")
        return None
    return json.loads(html.unescape(m.group(1)))


for width in WIDTHS:
    page_facts = render(width)
    if page_facts is None:
        continue
    where = f"{width} px"
    if page_facts["window"] != width:
        failures.append(f"{where}: the window is {page_facts['window']} px wide")
    # The title once: one heading names the guide (its name before the dash), and it is the title.
    named = [h for h in page_facts["headings"] if h.startswith(title.split(" — ")[0])]
    if page_facts["title"] != title or named != [title]:
        failures.append(f"{where}: the headings naming the guide are {named}, the page's title "
                        f"\"{page_facts['title']}\"; the guide's title is \"{title}\", once")
    drawn = page_facts["drawings"]
    if [d["marker"] for d in drawn] != [m for m, _ in expected]:
        failures.append(f"{where}: the page's screens are {[d['marker'] for d in drawn]}, "
                        f"the guide's {[m for m, _ in expected]}")
        continue
    for d, (marker, lines) in zip(drawn, expected):
        name = f"{where}, {marker}"
        if d["tag"] != "PRE":
            failures.append(f"{name}: follows a {d['tag']}, not a drawing")
            continue
        if [line["text"] for line in d["lines"]] != lines:
            failures.append(f"{name}: the page's lines are not the guide's")
            continue
        advance = d["advance"]
        in_view = width >= 800 and max(map(len, lines)) * advance + 100 <= width
        for number, line in enumerate(d["lines"], 1):
            if line["rows"] > 1:
                failures.append(f"{name}, line {number}: laid out on {line['rows']} lines")
            elif line["text"] and abs((line["right"] - line["left"]) - len(line["text"]) * advance) > 1:
                failures.append(f"{name}, line {number}: {line['right'] - line['left']:.1f} px wide, "
                                f"{len(line['text'])} characters of {advance:.2f} px: not one monospaced font")
            if in_view and line["text"] and line["right"] > d["box"]["right"] + 0.5:
                failures.append(f"{name}, line {number}: ends at {line['right']:.0f} px, beyond the drawing's "
                                f"visible edge at {d['box']['right']:.0f} px")
        if in_view and d["box"]["scrollWidth"] > d["box"]["clientWidth"]:
            failures.append(f"{name}: scrolls sideways ({d['box']['scrollWidth']} px in {d['box']['clientWidth']} px)")
    if width >= 800 and page_facts["pageWidth"] > width:
        failures.append(f"{where}: the page is {page_facts['pageWidth']} px wide")

for f in failures:
    print("FAIL:", f)
print(f"guide in HTML: {len(expected)} screens at {len(WIDTHS)} window widths:",
      "failed" if failures else "ok")
sys.exit(1 if failures else 0)
