#!/usr/bin/env python3
"""Time from the start of the program to the first update that a library grid
handles (the "AppLaunch" stopwatch ends there), with a fixture library of a
given number of movies.

    bench/core-startup/applaunch_time.py [--program P] [--movies N] [--runs R]

Every launch logs verbosely, so the program writes "Stopping benchmark
AppLaunch." when the stopwatch ends; the first figure is the time from
starting the process to reading that line. Each run has an auto session that
quits as soon as the program has opened its library and entered its event
loop; the second figure is the whole run, start to exit, and so holds the
opening of the library, the grid's first update with its movies, and the
quit. One warm-up run first lets the program add its side-cars to the fresh
library. Prints the medians and ranges over the runs and the machine's load.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
LINE = b"Stopping benchmark AppLaunch."


def account(root, library):
    for folder in ("home", "config/TRAVLEN", "data/TRAVLEN/Mirrowscape", "cache", "runtime"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    os.chmod(os.path.join(root, "runtime"), 0o700)
    with open(os.path.join(root, "data/TRAVLEN/Mirrowscape/travlenSettings.ini"), "w") as f:
        # No network: the check-in and the statistics go to a closed port.
        f.write("[General]\nCheckServerUrl=http://127.0.0.1:9/check/\n"
                "EventTrackerServerUrl=http://127.0.0.1:9/feedback/\nLoggingLaunches=1000000\n")
    # The stopwatches run only when the program finds a benchmark configuration.
    with open(os.path.join(root, "data/TRAVLEN/Mirrowscape/benchmark-config.txt"), "w") as f:
        f.write("name=start-up\nreport_path=%s\nformat=text\nAppLaunch\n" % os.path.join(root, "report.txt"))
    with open(os.path.join(root, "config/TRAVLEN/Mirrowscape.conf"), "w") as f:
        f.write("[PREFERENCES]\nlibraryLocation=%s\n" % library)
    env = dict(os.environ)
    env.update(HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
               XDG_DATA_HOME=os.path.join(root, "data"), XDG_CACHE_HOME=os.path.join(root, "cache"),
               XDG_RUNTIME_DIR=os.path.join(root, "runtime"))
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    return env


def one_run(program, env, session, timeout_s):
    """The times (ms) to the end of "AppLaunch" and to the end of the run."""
    start = time.monotonic()
    process = subprocess.Popen([program, "-autosession", session], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
    found = []

    def read():
        for line in process.stdout:
            if LINE in line and not found:
                found.append((time.monotonic() - start) * 1000.0)

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    try:
        process.wait(timeout_s)
        ended = (time.monotonic() - start) * 1000.0
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        ended = None
    reader.join(5)
    return (found[0] if found else None), ended


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default="build/bin/mirrowscape")
    parser.add_argument("--movies", type=int, default=0)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--timeout", type=float, default=120.0)
    args = parser.parse_args()
    program = os.path.realpath(args.program)
    base = os.environ.get("XDG_RUNTIME_DIR") or tempfile.gettempdir()
    root = tempfile.mkdtemp(prefix="applaunch.", dir=base)
    try:
        library = os.path.join(root, "library")
        os.makedirs(library)
        if args.movies:
            subprocess.run([os.path.join(HERE, "make_library.sh"), library, str(args.movies)], check=True)
        env = account(root, library)
        session = os.path.join(root, "quit.xml")
        with open(session, "w") as f:
            f.write('<autosession version="1.0" quitAppAfterFinished="true"/>\n')
        program_runs = [one_run(program, env, session, args.timeout) for _ in range(args.runs + 1)][1:]
        if any(launch is None or ended is None for launch, ended in program_runs):
            print("a run did not end or never reported the first grid update: %s" % program_runs, file=sys.stderr)
            return 1
        with open("/proc/loadavg") as f:
            load = " ".join(f.read().split()[:3])
        launches = [launch for launch, _ in program_runs]
        whole = [ended for _, ended in program_runs]
        print("movies=%d runs=%d applaunch_median_ms=%.0f (%.0f..%.0f) whole_run_median_ms=%.0f (%.0f..%.0f) load=%s"
              % (args.movies, args.runs, statistics.median(launches), min(launches), max(launches),
                 statistics.median(whole), min(whole), max(whole), load))
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
