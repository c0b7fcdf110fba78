#!/usr/bin/env python3
"""What a DLL of this build says of itself: the version, one fact in VERSION, is the version
resource's file version (its numbers and its text), the change log's newest entry and the
version the guide names; the product version is the host release's; the PE header has no time
stamp and the version resource's "CompileDate" is the commit's date, and no folder of the
build is named in the binary, so that two builds of one commit are byte-identical (a DLL
built before the last commit fails: it is not that commit's).

check_dll_build_facts.py ROOT BUILD-DIR"""
import datetime
import os
import re
import struct
import subprocess
import sys

root, build = sys.argv[1], sys.argv[2]
failures = []


def fail(text):
    failures.append(text)


version = open(os.path.join(root, "VERSION"), encoding="ascii").read().strip()
numbers = [int(part) for part in version.split(".")]


def resource_string(data, key):
    """The value of a StringFileInfo entry: the UTF-16 key, its terminator, padding, the value."""
    at = data.find((key + "\0").encode("utf-16-le"))
    if at < 0:
        return None
    at += len(key + "\0") * 2
    while data[at:at + 2] == b"\0\0":
        at += 2
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


def commit_date():
    """The date the build takes (cmake/version_header.cmake), None outside a git checkout."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch is None:
        git = subprocess.run(["git", "-C", root, "log", "-1", "--format=%ct"], capture_output=True, text=True)
        if git.returncode != 0:
            return None
        epoch = git.stdout.strip()
    t = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)
    return f"{t:%b} {t.day:2d} {t:%Y %H:%M:%S}"


for name in ("ExportWZDorv.dll", "ExportWZDorvTrace.dll"):
    data = open(os.path.join(build, "bin", name), "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    stamp = struct.unpack_from("<I", data, pe + 8)[0]
    if stamp != 0:
        fail(f"{name}: the PE header's time stamp is {stamp:#x}, not 0")
    fixed = data.find(struct.pack("<I", 0xFEEF04BD))
    if fixed < 0:
        fail(f"{name}: no version resource")
        continue
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", data, fixed + 8)
    found = [file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF]
    if found != numbers:
        fail(f"{name}: FILEVERSION {found}, VERSION says {numbers}")
    if [product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16, product_ls & 0xFFFF] != [5, 24, 123, 14897]:
        fail(f"{name}: PRODUCTVERSION changed")
    date = commit_date()
    for key, expected in (("FileVersion", version), ("ProductVersion", "5.24.0123.14897"), ("CompileDate", date)):
        if expected is None:
            print(f"{name}: no commit to take the date from, its CompileDate not checked")
            continue
        value = resource_string(data, key)
        if value != expected:
            fail(f"{name}: {key} is {value!r}, expected {expected!r}")
    for folder in {os.path.realpath(root), os.path.realpath(build)}:
        for form in (folder.encode(), folder.encode("utf-16-le"), folder.replace("/", "\\").encode()):
            if form in data:
                fail(f"{name}: names the folder {folder}")

changelog = open(os.path.join(root, "CHANGELOG.md"), encoding="utf-8").read()
entries = re.findall(r"^## (\S+)", changelog, re.M)
if not entries or entries[0] != version:
    fail(f"CHANGELOG.md: the newest entry is {entries[:1]}, VERSION says {version}")
if len(entries) != len(set(entries)):
    fail("CHANGELOG.md: a version has more than one entry")
guide = open(os.path.join(root, "docs", "instrukcja.md"), encoding="utf-8").read()
if not re.search(r"^Wersja wtyczki: \*\*" + re.escape(version) + r"\*\*", guide, re.M):
    fail(f"docs/instrukcja.md does not open with \"Wersja wtyczki: **{version}**\"")
# Every version number in the guide is the plug-in's, as text or as Windows shows its numbers
# (both named), but the host release's.
numeric = ".".join(str(n) for n in numbers)
if not re.search(r"(?<![\d.])" + re.escape(numeric) + r"(?![\d.]*\d)", guide):
    fail(f"docs/instrukcja.md does not name the version's numbers as Windows shows them, {numeric}")
for v in re.findall(r"(?<![\d.])\d+\.\d+\.\d+\.\d+(?![\d.]*\d)", guide):
    if v not in (version, numeric, "5.24.0123.14897", "5.24.123.14897"):
        fail(f"docs/instrukcja.md names version {v}, VERSION says {version}")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
