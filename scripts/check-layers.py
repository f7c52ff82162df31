#!/usr/bin/env python3
"""Checks that the folders keep their layers:
- nothing below the program (common/, modules/, Source/appbase/, Reelvane/,
  Dependencies/) includes a header that only the program (Source/) has;
- no CMake file outside Source/, tests/ and bench/ links the program target
  mwapp.
Prints each breach and exits 1 when there is one."""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
program_dir = os.path.join(root, "Source")
lower_dirs = ["common", "modules", "Source/appbase", "Reelvane", "Dependencies", "external"]
include_re = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
link_re = re.compile(r'target_link_libraries\s*\(([^)]*)\)', re.S)

program_headers = {n for n in os.listdir(program_dir) if n.endswith(".h")}
lower_headers = set()
for d in lower_dirs:
    for dirpath, _, files in os.walk(os.path.join(root, d)):
        lower_headers.update(f for f in files if f.endswith(".h"))

breaches = []
for d in lower_dirs:
    for dirpath, _, files in os.walk(os.path.join(root, d)):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for header in include_re.findall(text):
                base = os.path.basename(header)
                if base in program_headers and base not in lower_headers:
                    breaches.append(f"{os.path.relpath(path, root)} includes the program's {header}")

def may_link_program(rel):
    top = rel.split(os.sep)[0]
    if top in ("tests", "bench", ".git", ".deps") or top.startswith("build"):
        return True
    return top == "Source" and not rel.startswith(os.path.join("Source", "appbase"))

for dirpath, dirs, files in os.walk(root):
    rel = os.path.relpath(dirpath, root)
    if may_link_program(rel) or "CMakeLists.txt" not in files:
        continue
    with open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    for args in link_re.findall(text):
        if re.search(r'(^|\s)mwapp(\s|$)', args):
            breaches.append(f"{os.path.join(rel, 'CMakeLists.txt')} links the program target mwapp")

for b in breaches:
    print(b)
print(f"{len(breaches)} layer breaches")
sys.exit(1 if breaches else 0)
