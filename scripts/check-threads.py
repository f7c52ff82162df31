#!/usr/bin/env python3
"""Checks that every thread is started in its one place:
- the program's code (common/, Source/, modules/, Dependencies/) starts
  threads only through VWorkerThreads (common/core/VWorkerThreads.*), which
  registers each with the end of the program: no QThread::create,
  std::thread, std::async, QtConcurrent, pthread_create or thread pool start,
  no QThread made with new or on the stack, and no class derived from QThread
  other than VWorkerThread (whose start() only VWorkerThreads calls);
- the movie engine (Reelvane/), which links no code of the program, starts
  its threads only through its own EngineThreads (Reelvane/src/
  EngineThreads.*), which counts them for the end of the engine.
Prints each breach and exits 1 when there is one."""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))

areas = [
    (["common", "Source", "modules", "Dependencies"], {"common/core/VWorkerThreads.h", "common/core/VWorkerThreads.cpp"},
     "VWorkerThreads"),
    (["Reelvane"], {"Reelvane/src/EngineThreads.h", "Reelvane/src/EngineThreads.cpp"}, "the engine's EngineThreads"),
]

starts = [
    (re.compile(r"\bQThread\s*::\s*create\b"), "QThread::create"),
    (re.compile(r"\bQThread\s*::\s*start\b"), "QThread::start called by name"),
    (re.compile(r"\bstd\s*::\s*j?thread\s*[({]"), "a std::thread"),
    (re.compile(r"\bstd\s*::\s*j?thread\s+\w+\s*[({]"), "a std::thread"),
    (re.compile(r"\bstd\s*::\s*async\b"), "std::async"),
    (re.compile(r"\bQtConcurrent\b"), "QtConcurrent"),
    (re.compile(r"\bpthread_create\b"), "pthread_create"),
    (re.compile(r"\bnew\s+QThread\b"), "a QThread made with new"),
    (re.compile(r"(?<![\w:*&<])QThread\s+\w+\s*[;({]"), "a QThread on the stack or as a member"),
    (re.compile(r"\bQThreadPool\b(?!\s*::\s*globalInstance\s*\(\s*\)\s*->\s*waitForDone)"), "the thread pool"),
    (re.compile(r"\b(class|struct)\s+\w+[^;{]*:\s*[^;{]*\bQThread\b\s*(,|\{|$)", re.M), "a class derived from QThread"),
]

comment_re = re.compile(r"//[^\n]*|/\*.*?\*/|^\s*#\s*include[^\n]*", re.S | re.M)
string_re = re.compile(r'"(?:\\.|[^"\\\n])*"')


def code_of(text):
    # Comments and string texts say nothing about what the code starts; the
    # lines are kept so that breaches name their line.
    text = comment_re.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    return string_re.sub('""', text)


breaches = []
for folders, allowed, place in areas:
    for folder in folders:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".hpp", ".cpp", ".cc", ".c", ".mm")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                if rel in allowed:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    code = code_of(f.read())
                for pattern, what in starts:
                    for match in pattern.finditer(code):
                        line = code.count("\n", 0, match.start()) + 1
                        breaches.append(f"{rel}:{line}: {what} started outside {place}")

for b in breaches:
    print(b)
print(f"{len(breaches)} threads started outside their one place")
sys.exit(1 if breaches else 0)
