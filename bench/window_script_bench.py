#!/usr/bin/env python3
"""A no-change script run shown in the window against the same run headless.

Usage: bench/window_script_bench.py [--files N] [--reps R] [--zwilling PATH] [--work DIR]

Runs a script of one job ("Ungleich", the destination already in step) with a
display (its own Xvfb through xvfb-run: the window shows the run) and without one,
and the same job over an empty tree both ways, whose difference is the window's start-up. Prints the
medians and the window's run against headless plus the start-up.
"""
import argparse
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_bench import ROOT, fresh, job_script, timed  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--zwilling", default=os.path.join(ROOT, "build", "zwilling"))
    ap.add_argument("--work", default="/tmp/zw-window-script-bench")
    args = ap.parse_args()
    w = args.work
    src, dst, home = (os.path.join(w, d) for d in ("src", "dst", "home"))
    for d in (src, dst, home):
        fresh(d)
    for i in range(args.files):
        folder = os.path.join(src, f"d{i // 100}")
        if i % 100 == 0:
            os.makedirs(folder)
        open(os.path.join(folder, f"f{i}"), "w").close()
    job = os.path.join(w, "job.zwjob")
    job_script(job, src, dst, 5)
    # The start-up: the same job over an empty tree.
    empty = os.path.join(w, "leer.zwjob")
    for d in ("src0", "dst0"):
        fresh(os.path.join(w, d))
    job_script(empty, os.path.join(w, "src0"), os.path.join(w, "dst0"), 5)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_STATE_HOME=os.path.join(home, ".local/state"))
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("QT_QPA_PLATFORM", None)
    headless = [args.zwilling]
    # One server for every run shown, so that its start is not counted.
    shown = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "sh", "-c",
             'for s in "$@"; do /usr/bin/time -f %e -a -o "$T" "$0" "$s" >/dev/null 2>&1; done',
             args.zwilling]
    timed(headless + [job], env)  # the copy: later runs change nothing
    times = {"headless": [], "headless empty": [], "window": [], "window empty": []}
    for _ in range(args.reps):
        times["headless"].append(timed(headless + [job], env))
        times["headless empty"].append(timed(headless + [empty], env))
    record = os.path.join(w, "shown.times")
    if os.path.exists(record):
        os.remove(record)
    subprocess.run(shown + [job, empty] * args.reps, env=dict(env, T=record),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    with open(record) as f:
        # A run that ends with status 1 has a line that says so before its time.
        values = [float(v) for v in f.read().split("\n") if v.replace(".", "", 1).isdigit()]
    times["window"] = values[0::2]
    times["window empty"] = values[1::2]
    med = {k: statistics.median(v) for k, v in times.items() if v}
    for k, v in med.items():
        print(f"{k:16s} {v:7.3f} s")
    startup = med["window empty"] - med["headless empty"]
    print(f"window start-up  {startup:7.3f} s")
    print(f"window run / (headless run + start-up) = {med['window'] / (med['headless'] + startup):.2f}")


if __name__ == "__main__":
    main()
