#!/usr/bin/env python3
"""Prints figures about the shape of the code as `name: value` lines; asserts nothing.

window_public_data_members: data members in the public part of the main window's class.
window_internal_uses_in_tests: references from tests, benchmarks and tools to the main
  window's underscore members or widget fields, outside the one test peer.
product_lines: non-blank lines of the program's own code (app, core, persistence, sources, ui).

With --list, each counted use is printed to the standard error.
"""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent


def class_body(text, name):
    start = re.search(r"\bclass\s+" + name + r"\b[^;{]*\{", text)
    if not start:
        return ""
    depth, i = 1, start.end()
    while depth and i < len(text):
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        i += 1
    return text[start.end():i - 1]


def members(body):
    """(access, declaration) for each top-level declaration of a class body."""
    body = re.sub(r"//[^\n]*", "", body)
    access, depth, current, out = "private", 0, "", []
    for ch in body:
        if depth == 0 and ch in ";}" and ch == ";":
            out.append((access, current.strip()))
            current = ""
            continue
        if ch == "{":
            depth += 1
        elif ch == "}":
            depth -= 1
            if depth == 0:
                out.append((access, current.strip() + "{}"))
                current = ""
                continue
        current += ch
        if depth == 0:
            m = re.search(r"\b(public|protected|private)\s*(Q_SLOTS)?\s*:$", current.strip())
            if m and not current.strip().endswith("::"):
                access, current = m.group(1), ""
    return out


def is_data(decl):
    decl = re.sub(r"\s+", " ", decl)
    if not decl or decl.startswith(("using ", "friend ", "Q_OBJECT", "struct ", "class ", "enum ")):
        return False
    if decl.startswith(("static constexpr", "static const", "static inline constexpr")):
        return False
    head = decl.split("=")[0]
    return "(" not in head and "operator" not in head


header = (root / "app" / "rsvp_app.h").read_text()
body = class_body(header, "RSVPApp")
decls = members(body)
public_data = [d for a, d in decls if a == "public" and is_data(d)]
print(f"window_public_data_members: {len(public_data)}")

names = set()
for _, d in decls:
    head = re.sub(r"\s+", " ", d.split("=")[0].split("{")[0])
    m = re.search(r"(\w+)\s*(\(|\[|$)", head)
    if m and (m.group(1).startswith("_") or is_data(d)):
        names.add(m.group(1))
names -= {"RSVPApp"}
peer = root / "tests" / "support" / "window_peer.h"
pattern = re.compile(r"(\.|->)(" + "|".join(sorted(map(re.escape, names))) + r")\b")
uses = 0
for folder in ("tests", "bench", "tools"):
    for path in (root / folder).rglob("*"):
        if path.suffix not in (".cpp", ".h") or path == peer:
            continue
        text = path.read_text(errors="replace")
        if "rsvp_app.h" not in text and "app_test_fixture.h" not in text and "RSVPApp" not in text:
            continue
        for line in text.splitlines():
            if "RSVPApp" in line or re.search(r"\b(app|w|window|m_app)\s*(\.|->)", line):
                found = len(pattern.findall(line))
                uses += found
                if found and "--list" in sys.argv:
                    print(f"  {path.relative_to(root)}: {line.strip()}", file=sys.stderr)
print(f"window_internal_uses_in_tests: {uses}")

lines = 0
for layer in ("app", "core", "persistence", "sources", "ui"):
    for path in (root / layer).rglob("*"):
        if path.suffix in (".cpp", ".h"):
            lines += sum(1 for l in path.read_text(errors="replace").splitlines() if l.strip())
print(f"product_lines: {lines}")
sys.exit(0)
