#!/usr/bin/env python3
"""Checks that every thread is started in its one place:
- the program's code (common/, Source/, modules/, Dependencies/) starts
  threads only through VWorkerThreads (common/core/VWorkerThreads.*), which
  registers each with the end of the program: no QThread::create,
  std::thread, std::async, QtConcurrent, pthread_create or thread pool start,
  no QThread made with new or on the stack, and no class derived from QThread
  other than VWorkerThread (whose start() only VWorkerThreads calls), and
  no start() called on a plain QThread (a pointer, reference or guard to
  one, a cast to one, QObject::thread()), which would start a worker past
  its registration or start again a thread started elsewhere;
- the movie engine (Reelvane/), which links no code of the program, starts
  its threads only through its own EngineThreads (Reelvane/src/
  EngineThreads.*), which counts them for the end of the engine.
Prints each breach and exits 1 when there is one."""
import os
import re
import sys

areas = [
    (["common", "Source", "modules", "Dependencies"], {"common/core/VWorkerThreads.h", "common/core/VWorkerThreads.cpp"},
     "VWorkerThreads"),
    (["Reelvane"], {"Reelvane/src/EngineThreads.h", "Reelvane/src/EngineThreads.cpp"}, "the engine's EngineThreads"),
]

starts = [
    (re.compile(r"\bQThread\s*::\s*create\b"), "QThread::create"),
    (re.compile(r"\bQThread\s*::\s*start\b"), "QThread::start called by name"),
    # Any use of the type: a thread may be made without its constructor
    # written (emplace_back, make_unique<std::thread>); only its id type and
    # the count of cores are not threads, nor are an empty one declared (it
    # takes a thread made elsewhere) or a pointer to one.
    (re.compile(r"\bstd\s*::\s*j?thread\b(?!\s*::\s*(?:id|hardware_concurrency)\b)(?!\s*\*)(?!\s+\w+\s*;)"),
     "a std::thread"),
    (re.compile(r"\bstd\s*::\s*async\b"), "std::async"),
    (re.compile(r"\bQtConcurrent\b"), "QtConcurrent"),
    (re.compile(r"\bpthread_create\b"), "pthread_create"),
    (re.compile(r"\bnew\s+QThread\b"), "a QThread made with new"),
    (re.compile(r"(?<![\w:*&<])QThread\s+\w+\s*[;({]"), "a QThread on the stack or as a member"),
    (re.compile(r"\bQThreadPool\b(?!\s*::\s*globalInstance\s*\(\s*\)\s*->\s*waitForDone)"), "the thread pool"),
    (re.compile(r"\b(class|struct)\s+\w+[^;{]*:\s*[^;{]*\bQThread\b\s*(,|\{|$)", re.M), "a class derived from QThread"),
    # start() called by its name through the meta-object system.
    (re.compile(r"\binvokeMethod\s*\([^;]*?\"start\""), "start called through invokeMethod"),
    (re.compile(r"\bSLOT\s*\(\s*start\s*\(\s*\)\s*\)"), "start called as a slot by name"),
]

# Strings, character literals and comments in one pass, so that a string
# holding "/*" or a comment holding a quote hides nothing.
token_re = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/', re.S)
include_re = re.compile(r"^\s*#\s*include[^\n]*", re.M)


def code_of(text):
    # Comments and string texts say nothing about what the code starts
    # (but the name "start" handed to invokeMethod); the lines are kept so
    # that breaches name their line.
    def blank(m):
        token = m.group(0)
        if token.startswith("/"):
            return "\n" * token.count("\n")
        if token == '"start"':
            return token
        return '""' if token.startswith('"') else "''"

    return include_re.sub("", token_re.sub(blank, text))


# start() called on a plain QThread, not by its name: through a pointer, a
# reference or a guard to one (a thread started elsewhere, or a worker seen
# as a QThread), through a cast to one, or through QObject::thread().
thread_handle_re = re.compile(
    r"(?:\bQThread\s*(?:\*\s*(?:const\s*)?|&\s*)"
    r"|\b(?:QPointer|QScopedPointer|QSharedPointer|std\s*::\s*(?:unique_ptr|shared_ptr))\s*<\s*QThread\s*>\s*)"
    r"(\w+)\s*(?:[;=,(){\[]|:(?!:))")
# More names of one declaration: QThread *a, *b;
thread_list_re = re.compile(r"\bQThread\s*\*[^;(){}]*?,[^;(){}]*;")
# A name whose type is left to the compiler, given a QThread.
thread_auto_re = re.compile(
    r"\bauto\s*[*&]?\s*(?:const\s*)?(\w+)\s*=\s*(?:"
    r"(?:static_cast|dynamic_cast|reinterpret_cast|qobject_cast)\s*<\s*QThread\s*[*&]\s*>"
    r"|\(\s*QThread\s*\*\s*\)"
    r"|QThread\s*::\s*currentThread\s*\("
    r"|(?:[\w.>-]*(?:->|\.))?thread\s*\(\s*\))")
# A name of a range-for whose type is left to the compiler, over a container
# declared to hold QThread pointers.
thread_container_re = re.compile(r"<\s*QThread\s*\*\s*>\s*(?:const\s*)?[*&]?\s*(\w+)")
auto_range_re = re.compile(r"\bfor\s*\(\s*(?:const\s*)?auto\s*[*&]*\s*(?:const\s*)?(\w+)\s*:\s*(\w+)\s*\)")
thread_call_starts = [
    (re.compile(r"\b(?:static_cast|dynamic_cast|reinterpret_cast|qobject_cast)\s*<\s*QThread\s*[*&]\s*>\s*\("
                r"[^;]*?\)\s*(?:->|\.)\s*start\s*\("), "start called through a QThread cast"),
    (re.compile(r"\(\s*QThread\s*\*\s*\)\s*\w+\s*\)\s*->\s*start\s*\("), "start called through a QThread cast"),
    (re.compile(r"\bthread\s*\(\s*\)\s*->\s*start\s*\("), "start called through QObject::thread()"),
    (re.compile(r"\bQThread\s*::\s*currentThread\s*\(\s*\)\s*->\s*start\s*\("),
     "start called through QThread::currentThread()"),
]


def thread_declarations(code):
    """(name, position of the name) of each declaration in the code of a
    pointer, reference or guard to a QThread."""
    found = [(m.group(1), m.start(1)) for m in thread_handle_re.finditer(code)]
    found += [(m.group(1), m.start(1)) for m in thread_auto_re.finditer(code)]
    containers = set(thread_container_re.findall(code))
    found += [(m.group(1), m.start(1)) for m in auto_range_re.finditer(code) if m.group(2) in containers]
    for declaration in thread_list_re.finditer(code):
        for m in re.finditer(r"(?:^|,)\s*[*&]?\s*(\w+)", declaration.group(0)):
            if m.group(1) != "QThread":
                found.append((m.group(1), declaration.start() + m.start(1)))
    return found


def thread_handles(code):
    """The names the code declares as a pointer, reference or guard to a
    QThread, and the functions that return one."""
    return {name for name, _ in thread_declarations(code)}


def declared_otherwise(code, name, at):
    """Whether the last declaration of name before at gives it another type
    than a QThread (a name used for a thread in one function and for a timer
    in another)."""
    declaration = re.compile(
        r"(?:\b(\w+)\s*(?:<[^;<>]*>\s*)?[*&]+\s*(?:const\s*)?|\b([A-Z]\w*|auto)\s+)(" + re.escape(name)
        + r")\s*(?:[;=,)\[{(]|:(?!:))")
    last = None
    for match in declaration.finditer(code, 0, at):
        last = match
    if last is None:
        return False
    # A declaration as a thread at the same place or later holds.
    if any(found == name and position >= last.start(3) and position < at
           for found, position in thread_declarations(code)):
        return False
    return (last.group(1) or last.group(2)) != "QThread"


def thread_function_names(code):
    """The functions the code declares as returning a pointer to a QThread."""
    return set(re.findall(r"\bQThread\s*\*\s*(\w+)\s*\(", code))


def breaches_in(code, handles=()):
    """(line, what) of each thread start in the code; handles are names
    declared elsewhere (the class's header) as pointers to a QThread."""
    found = []
    line_of = lambda at: code.count("\n", 0, at) + 1
    for pattern, what in starts + thread_call_starts:
        for match in pattern.finditer(code):
            found.append((line_of(match.start()), what))
    names = thread_handles(code) | set(handles)
    if names:
        call = re.compile(r"(?<![\w:])(" + "|".join(sorted(map(re.escape, names)))
                          + r")\s*(?:\([^;()]*\)\s*)?(?:->|\.)\s*start\s*\(")
        for match in call.finditer(code):
            if not declared_otherwise(code, match.group(1), match.start()):
                found.append((line_of(match.start()), "start called through a QThread pointer"))
    return found


# Snippets the check must flag (True) or must let pass (False).
self_test_cases = [
    ("std::thread t([] {});", True),
    ("std::vector<std::thread> pool; pool.emplace_back([] {});", True),
    ("auto t = std::make_unique<std::thread>(work);", True),
    ("auto t = std::make_shared<std::jthread>(work);", True),
    ('const char* accept = "*/*"; std::thread t(work);', True),
    ('const char* accept = "*/*";\nQThread::create(work);', True),
    ("char c = '\"'; std::thread t(work); char d = '\"';", True),
    ('QMetaObject::invokeMethod(thread, "start");', True),
    ('QMetaObject::invokeMethod(thread, "start", Qt::QueuedConnection);', True),
    ("connect(this, SIGNAL(go()), thread, SLOT(start()));", True),
    ("QThread::create(work)->start();", True),
    ("auto* t = new QThread;", True),
    ("class Worker : public QThread {", True),
    ("QtConcurrent::run(work);", True),
    ("std::thread t{work};", True),
    ("auto* t = new std::thread(work);", True),
    ("std::thread mReader;", False),
    ("for (std::thread* thread : {&mReader}) thread->join();", False),
    ("std::thread::id owner = std::this_thread::get_id();", False),
    ("const unsigned cores = std::thread::hardware_concurrency();", False),
    ("std::this_thread::yield();", False),
    ("// std::thread t(work);", False),
    ("/* QThread::create(work); */", False),
    ('const char* text = "std::thread t(work);";', False),
    ('const char* accept = "*/*"; int x = 1; // std::thread', False),
    ('QMetaObject::invokeMethod(widget, "restart");', False),
    ('QMetaObject::invokeMethod(timer, "stop");', False),
    ("connect(button, SIGNAL(clicked()), timer, SLOT(stop()));", False),
    ("#include <thread>", False),
    ("QThread* thread = QThread::currentThread();", False),
    # start() through a plain QThread, however the pointer was come by.
    ("QThread* scan = device->scan();\nscan->start();", True),
    ("QThread* scan = worker;\nscan->start(QThread::LowPriority);", True),
    ("void go(QThread& thread) { thread.start(); }", True),
    ("QPointer<QThread> mScan;\nvoid f() { if (mScan) mScan->start(); }", True),
    ("std::unique_ptr<QThread> t(make());\nt->start();", True),
    ("static_cast<QThread*>(worker)->start();", True),
    ("qobject_cast<QThread*>(sender())->start();", True),
    ("((QThread*)worker)->start();", True),
    ("object->thread()->start();", True),
    ("QThread* scan() const { return mScan.data(); }\nvoid f() { device->scan()->start(); }", True),
    ("void f() { this->mScan->start(); }\nQThread* mScan;", True),
    ("struct Pending { QThread* scan; };\nvoid f(Pending p) { p.scan->start(); }", True),
    ("QThread::currentThread()->start();", True),
    ("for (QThread* scan : scans)\n    scan->start();", True),
    ("QThread *first, *second;\nsecond->start();", True),
    ("auto scan = qobject_cast<QThread*>(sender());\nscan->start();", True),
    ("auto* owner = object->thread();\nowner->start();", True),
    # The registered start and other objects' start() are not threads.
    ("VWorkerThreads::start(thread, QThread::LowPriority);", False),
    ("QThread* owner = thread();\nmTimer->start(10);", False),
    ("QThread* scan = device->scan();\nscan->wait(100);\nscan->requestInterruption();", False),
    ("QThread* thread = QThread::currentThread();\nQElapsedTimer timer; timer.start();", False),
    ("QThread* thread = t;\nprocess->start(program, {});", False),
    ("QThread* mThread;\nmThread->isRunning();", False),
    ("void f(QThread* t);\nvoid g(QTimer* t) { t->start(10); }", False),
    ("QThread* owner = thread();\nauto owner = new QTimer(this);\nowner->start(10);", False),
    ("bool Scan::run(QThread* worker) { return worker->wait(10); }\nvoid Scan::go() { QProcess worker;\n"
     "worker.start(program); }", False),
    ("void a() { QProcess worker; worker.start(program); }\n"
     "void b() { QPointer<QThread> worker = thread(); worker->start(); }", True),
    ("void a() { QProcess worker; worker.start(program); }\n"
     "void b() { std::unique_ptr<QThread> worker(take()); worker->start(); }", True),
    ("void a(QTimer* t) { t->start(5); }\nvoid b() { QPointer<QThread> t(other); t->start(); }", True),
    ("void a() { QTimer* scan = nullptr; }\n"
     "void b(const QList<QThread*>& scans) { for (auto* scan : scans) scan->start(); }", True),
    ("void b(const QList<QThread*>& scans) { for (auto* scan : scans) scan->start(); }", True),
    ("void b(const QList<QTimer*>& timers) { for (auto* timer : timers) timer->start(5); }", False),
]


def self_test():
    failures = 0
    for snippet, flagged in self_test_cases:
        found = breaches_in(code_of(snippet))
        if bool(found) != flagged:
            failures += 1
            print(f"self-test: {'missed' if flagged else 'wrongly flagged'}: {snippet!r} {found}")
    print(f"self-test: {len(self_test_cases) - failures} of {len(self_test_cases)} cases as expected")
    return failures == 0


if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
    sys.exit(0 if self_test() else 1)

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))

# Functions that hand out a QThread (a scan's thread of a device movie) are
# called from any source: their names count everywhere.
thread_functions = set()
for folders, _, _ in areas:
    for folder in folders:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if name.endswith((".h", ".hpp")):
                    with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                        thread_functions |= thread_function_names(code_of(f.read()))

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
                # Members declared in the class's header are used in its source.
                handles = set(thread_functions)
                stem = os.path.splitext(path)[0]
                for ext in (".h", ".hpp"):
                    if stem + ext != path and os.path.exists(stem + ext):
                        with open(stem + ext, encoding="utf-8", errors="replace") as f:
                            handles |= thread_handles(code_of(f.read()))
                for line, what in breaches_in(code, handles):
                    breaches.append(f"{rel}:{line}: {what} started outside {place}")

for b in breaches:
    print(b)
print(f"{len(breaches)} threads started outside their one place")
sys.exit(1 if breaches else 0)
