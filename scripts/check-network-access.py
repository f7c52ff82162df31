#!/usr/bin/env python3
"""Checks that every HTTP request of the program goes through its own network
access (VNetworkAccessManager, which asks for bodies as they are, so no
answer is inflated before its size bound counts it):
- no file of the program (common/, modules/, Source/) makes a plain
  QNetworkAccessManager (by new, as a value, through make_unique/make_shared)
  or derives from it, except VNetworkAccessManager itself;
- no web page or view is made but the program's own (VWebPage, VWebView):
  a plain one loads through a plain manager.
Prints each breach and exits 1 when there is one."""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
program_dirs = ["common", "modules", "Source"]

rules = [
    (re.compile(r'\bnew\s+QNetworkAccessManager\b'), "makes a plain QNetworkAccessManager",
     {"VNetworkAccessManager.cpp"}),
    (re.compile(r'make_(?:unique|shared)\s*<\s*QNetworkAccessManager\s*>'), "makes a plain QNetworkAccessManager",
     set()),
    # A value (member or local): "QNetworkAccessManager name;" or "...name(...)".
    (re.compile(r'(?<![\w:*&<])QNetworkAccessManager\s+\w+\s*[;({]'), "holds a plain QNetworkAccessManager",
     set()),
    (re.compile(r'public\s+QNetworkAccessManager\b'), "derives from QNetworkAccessManager",
     {"VNetworkAccessManager.h"}),
    (re.compile(r'\bnew\s+QWeb(?:Page|View)\b'), "makes a plain web page or view", set()),
    (re.compile(r'public\s+QWebPage\b'), "derives a web page other than VWebPage", {"VWebPage.h"}),
    (re.compile(r'public\s+QWebView\b'), "derives a web view other than VWebView", {"VWebView.h"}),
]

# Comments go, string and character literals stay (a "*/*" in a string
# starts no comment); line breaks are kept for the line numbers.
token_re = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/', re.S)


def without_comments(text):
    def keep(match):
        token = match.group(0)
        return token if token[0] in "\"'" else "\n" * token.count("\n")
    return token_re.sub(keep, text)

breaches = []
for d in program_dirs:
    for dirpath, _, files in os.walk(os.path.join(root, d)):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = without_comments(f.read())
            for pattern, what, allowed in rules:
                if name in allowed:
                    continue
                for match in pattern.finditer(text):
                    line = text.count("\n", 0, match.start()) + 1
                    breaches.append(f"{os.path.relpath(path, root)}:{line} {what}")

for b in breaches:
    print(b)
print(f"{len(breaches)} requests outside the program's network access")
sys.exit(1 if breaches else 0)
