#!/usr/bin/env python3
"""Measures Zwilling side by side with cp, rsync, tar and find, in one run.

Usage: bench/run_bench.py [--files N] [--kind small|tiny] [--reps R] [--work DIR] [--zwilling PATH]

The tree is made by make_tree.py: "small" files of 1-4 KiB in 1,111 folders, or "tiny"
files of 0-512 bytes in 11,111 folders (the default from a million files on).

Cases, each with the tools alternating in every repetition, median of R runs:
  (a) initial copy into an empty destination: zwilling ("Keine Selektion"), cp -a, rsync -a, tar|tar
  (b) no-change run: zwilling ("Ungleich"), the same without its state database
      ("no state"), rsync -a, find over both trees
  (c) 1 % of the files changed: zwilling ("Ungleich"), rsync -a
  (e) initial copy with the program's default options (archive bit only, archive
      reset, hidden files off), against the same job without the reset and cp -a;
      the sources' archive bits are cleared away before each run, untimed
  (d) peak memory (max RSS) of a no-change run: zwilling against rsync, and
      zwilling's bytes per file beyond its baseline (a run over an empty tree), and
      the size of the state database per file of the tree (h)
  (f) with --move-src and --move-dest (folders on two other file systems): a move of the
      tree from one to the other, zwilling against the same binary with syncfs made a
      no-op (LD_PRELOAD), and mv; the moved source is put back before each run, untimed
  (g) with the same two folders: the source deletion pass after a copy pass, half of
      the files copied over their counterparts and the other half, which the destination
      lacks, deleted from the source; zwilling with and without syncfs
      For example, tmpfs to a loop-mounted ext4 image:
        truncate -s 4G /tmp/dest.img && mkfs.ext4 -q /tmp/dest.img
        mkdir -p /tmp/dest-mnt && mount -o loop /tmp/dest.img /tmp/dest-mnt
        bench/run_bench.py --move-src /dev/shm/zw-move --move-dest /tmp/dest-mnt/zw-move
  (i) one 2 GiB file: zwilling against cp, as speed (cp's time ÷ zwilling's)
  (j) one sparse 5 GiB file holding 8 KiB: zwilling against cp -a, time and the
      copy's allocated KiB
Prints a table of ratios against the peers. Absolute times drift between machines.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def job_script(path, source, dest, rule, main_over=None, settings_over=None):
    main = {
        "SektionVorhanden": "1", "filter": "*.*", "deletecheck": "0", "negatecheck": "0",
        "archivbit": "0", "optionen": str(rule), "auswahl": "0", "Logfileerstellen1": "1",
        "shortformat": "1", "KeinErgebnisfenster1": "1", "shutdownmnu": "0",
        "Source": source, "Destination": dest,
    }
    settings = {
        "SektionVorhanden": "1", "archvbit": "0", "shortformat": "1", "delquelle": "0",
        "delziel": "0", "maxminutes": "0", "readonly": "1", "system": "1", "hidden": "1",
        "overwritero": "1", "createdatefolder": "0", "uebergeordneterorder": "0",
        "anzahlbackups": "0", "laufendenummer": "0",
    }
    main.update(main_over or {})
    settings.update(settings_over or {})
    lines = ["[Optionen1]"] + [f"{k}={v}" for k, v in main.items()] + [""]
    lines += ["[Check]", "WroteSuccesful=1", ""]
    lines += ["[Einstellungen1]"] + [f"{k}={v}" for k, v in settings.items()] + [""]
    lines += ["[Allgemein]", "Anzahl=1", ""]
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines))


def fresh(path):
    # rm is several times faster than shutil.rmtree on a million files.
    subprocess.run(["rm", "-rf", path], check=False)
    os.makedirs(path)


def timed(cmd, env=None):
    start = time.perf_counter()
    r = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if r.returncode not in (0,):
        sys.stderr.write(f"warning: {cmd[0]} exited {r.returncode}: {r.stderr.decode(errors='replace')[:300]}\n")
    return elapsed


def no_syncfs_library(work):
    """A library that makes syncfs succeed without writing anything, for LD_PRELOAD."""
    so = os.path.join(work, "no_syncfs.so")
    if not os.path.exists(so):
        c = os.path.join(work, "no_syncfs.c")
        with open(c, "w") as f:
            f.write("int syncfs(int fd) { (void)fd; return 0; }\n")
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", so, c], check=True)
    return so


def delete_odd_files(root):
    for dirpath, _, files in os.walk(root):
        for name in files:
            if name[-5] in "13579":
                os.unlink(os.path.join(dirpath, name))


def moving_cases(args, src, env, record):
    """Cases (f) and (g): what the syncs before deleting sources cost."""
    w, zw = args.work, args.zwilling
    msrc, mdst = args.move_src, args.move_dest
    no_sync_env = {**env, "LD_PRELOAD": no_syncfs_library(w)}
    move_job = os.path.join(w, "move.zwjob")
    job_script(move_job, msrc, mdst, 4, {"deletecheck": "1"})
    pass_job = os.path.join(w, "source-pass.zwjob")
    job_script(pass_job, msrc, mdst, 4, {"auswahl": "1"}, {"delquelle": "1"})
    move = {"zwilling": ([zw, move_job], env), "no syncs": ([zw, move_job], no_sync_env),
            "mv": (["sh", "-c", 'mv "$1"/* "$2"/', "sh", msrc, mdst], env)}
    source_pass = {"zwilling": ([zw, pass_job], env), "no syncs": ([zw, pass_job], no_sync_env)}
    for tool, (cmd, tool_env) in move.items():
        fresh(msrc)
        fresh(mdst)
        subprocess.run(["cp", "-a", src + "/.", msrc + "/"], check=True)
        subprocess.run(["sync"], check=True)
        record("(f) move", tool, timed(cmd, tool_env))
    for tool, (cmd, tool_env) in source_pass.items():
        fresh(msrc)
        fresh(mdst)
        subprocess.run(["cp", "-a", src + "/.", msrc + "/"], check=True)
        subprocess.run(["cp", "-a", src + "/.", mdst + "/"], check=True)
        delete_odd_files(mdst)
        subprocess.run(["sync"], check=True)
        record("(g) source pass", tool, timed(cmd, tool_env))


def max_rss_kb(cmd, env=None):
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return int(r.stderr.decode().strip().splitlines()[-1])


def clear_archive_state(src):
    """Removes the user xattrs the archive reset wrote, so every file is archived anew."""
    for dirpath, _, files in os.walk(src):
        for name in files:
            path = os.path.join(dirpath, name)
            for attr in os.listxattr(path, follow_symlinks=False):
                if attr.startswith("user."):
                    os.removexattr(path, attr, follow_symlinks=False)


def touch_one_percent(src, stamp):
    n = 0
    for dirpath, _, files in os.walk(src):
        for name in files:
            n += 1
            if n % 100 == 0:
                p = os.path.join(dirpath, name)
                with open(p, "r+b") as f:
                    b = f.read(1)
                    f.seek(0)
                    f.write(bytes([(b[0] + 1) % 256]) if b else b"x")
                os.utime(p, (stamp, stamp))


def print_times(args, results):
    print()
    print(f"{args.files} files, median of {args.reps} repetitions, tools alternating")
    print_ratios(results)


def print_ratios(results):
    print(f"{'case':<22}{'tool':<12}{'median s':>10}{'zwilling ÷ tool':>18}")
    for case, tools in results.items():
        zmed = statistics.median(tools["zwilling"])
        for tool, times in tools.items():
            med = statistics.median(times)
            ratio = "" if tool == "zwilling" else f"{zmed / med:.2f}"
            print(f"{case:<22}{tool:<12}{med:>10.3f}{ratio:>18}")


def allocated_kib(path):
    return os.lstat(path).st_blocks * 512 // 1024


def large_files(w, zw, env, reps):
    """Cases (i) and (j): one large file, and one sparse file, each in a folder of its own."""
    big_src, sparse_src = os.path.join(w, "big-src"), os.path.join(w, "sparse-src")
    big = os.path.join(big_src, "big.bin")
    if not os.path.exists(big) or os.path.getsize(big) != 2 << 30:
        fresh(big_src)
        print("generating a 2 GiB file ...", flush=True)
        with open(big, "wb") as f:
            chunk = os.urandom(1 << 20)
            for _ in range(2048):
                f.write(chunk)
    fresh(sparse_src)
    sparse = os.path.join(sparse_src, "image.img")
    with open(sparse, "wb") as f:
        f.write(os.urandom(4096))
        f.seek((5 << 30) - 4096)
        f.write(os.urandom(4096))
    out = os.path.join(w, "large-dst")
    jobs = {}
    for name, src in (("big", big_src), ("sparse", sparse_src)):
        jobs[name] = os.path.join(w, f"{name}.zwjob")
        job_script(jobs[name], src, out, 4)
    times = {}
    blocks = {}
    for _ in range(reps):
        for case, tool, cmd, made in (
            ("(i) one 2 GiB file", "zwilling", [zw, jobs["big"]], None),
            ("(i) one 2 GiB file", "cp", ["cp", big, out + "/"], None),
            ("(j) sparse 5 GiB", "zwilling", [zw, jobs["sparse"]], "image.img"),
            ("(j) sparse 5 GiB", "cp -a", ["cp", "-a", sparse, out + "/"], "image.img"),
        ):
            fresh(out)
            subprocess.run(["sync"], check=False)
            times.setdefault(case, {}).setdefault(tool, []).append(timed(cmd, env))
            if made:
                blocks.setdefault(tool, allocated_kib(os.path.join(out, made)))
    fresh(out)
    return times, blocks, allocated_kib(sparse)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--files", type=int, default=100_000)
    ap.add_argument("--kind", choices=["small", "tiny"])
    ap.add_argument("--mixed-files", type=int, default=20_000)
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--work", default="/tmp/zwilling-bench")
    ap.add_argument("--skip-defaults", action="store_true", help="leave out case (e)")
    ap.add_argument("--skip-large", action="store_true", help="leave out cases (i) and (j)")
    ap.add_argument("--only-large", action="store_true", help="only cases (i) and (j)")
    ap.add_argument("--zwilling", default=os.path.join(ROOT, "build-bench", "zwilling"))
    ap.add_argument("--move-src", help="case (f) and (g): a folder on one other file system")
    ap.add_argument("--move-dest", help="case (f) and (g): a folder on yet another one")
    ap.add_argument("--only-moves", action="store_true", help="run cases (f) and (g) alone")
    args = ap.parse_args()

    if not os.path.exists(args.zwilling):
        subprocess.run(["cmake", "-S", ROOT, "-B", os.path.dirname(args.zwilling), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", os.path.dirname(args.zwilling), "--target", "zwilling"],
                       check=True, stdout=subprocess.DEVNULL)

    w = args.work
    os.makedirs(w, exist_ok=True)
    kind = args.kind or ("tiny" if args.files >= 1_000_000 else "small")
    src = os.path.join(w, f"src-{args.files}" if kind == "small" else f"src-{kind}-{args.files}")
    if not os.path.isdir(src):
        print(f"generating {args.files} {kind} files ...", flush=True)
        subprocess.run([sys.executable, os.path.join(HERE, "make_tree.py"), src, "--files", str(args.files),
                        "--kind", kind], check=True)
    dst = os.path.join(w, "dst")
    home = os.path.join(w, "home")
    os.makedirs(home, exist_ok=True)
    env = {"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
    # A state folder that cannot be made: the runs then work without their database.
    no_state_env = {**env, "XDG_STATE_HOME": "/dev/null/state"}
    state_db = os.path.join(home, ".local", "state", "zwilling", "state.db")
    copy_job = os.path.join(w, "copy.zwjob")
    sync_job = os.path.join(w, "sync.zwjob")
    job_script(copy_job, src, dst, 4)
    job_script(sync_job, src, dst, 5)
    defaults_job = os.path.join(w, "defaults.zwjob")
    no_reset_job = os.path.join(w, "defaults-no-reset.zwjob")
    defaults = ({"archivbit": "1"}, {"archvbit": "1", "hidden": "0"})
    job_script(defaults_job, src, dst, 4, *defaults)
    job_script(no_reset_job, src, dst, 4, defaults[0], {**defaults[1], "archvbit": "0"})
    zw = args.zwilling

    if not args.skip_large:
        large, blocks, source_kib = large_files(w, zw, env, args.reps)
        print()
        print_ratios(large)
        print(f"{'(j) allocated':<22}{'source':<12}{source_kib:>9} KiB")
        for tool, kib in blocks.items():
            print(f"{'':<22}{tool:<12}{kib:>9} KiB")
        if args.only_large:
            return

    results = {}

    def record(case, tool, seconds):
        results.setdefault(case, {}).setdefault(tool, []).append(seconds)

    initial = {
        "zwilling": [zw, copy_job],
        "cp -a": ["cp", "-a", src + "/.", dst + "/"],
        "rsync -a": ["rsync", "-a", src + "/", dst + "/"],
        "tar | tar": ["sh", "-c", 'tar -C "$1" -cf - . | tar -C "$2" -xf -', "sh", src, dst],
    }
    nochange = {
        "zwilling": [zw, sync_job],
        "no state": ([zw, sync_job], no_state_env),
        "rsync -a": ["rsync", "-a", src + "/", dst + "/"],
        "find": ["find", src, dst, "-printf", "%s %T@\n"],
    }
    changed = {
        "zwilling": [zw, sync_job],
        "rsync -a": ["rsync", "-a", src + "/", dst + "/"],
    }
    defaults_case = {
        "zwilling": [zw, defaults_job],
        "no reset": [zw, no_reset_job],
        "cp -a": ["cp", "-a", src + "/.", dst + "/"],
    }
    stamp = 1_800_000_000
    for rep in range(args.reps):
        print(f"repetition {rep + 1}/{args.reps}", flush=True)
        if args.move_src and args.move_dest:
            moving_cases(args, src, env, record)
        if args.only_moves:
            continue
        for tool, cmd in initial.items():
            fresh(dst)
            record("(a) initial copy", tool, timed(cmd, env))
        fresh(dst)
        subprocess.run(["cp", "-a", src + "/.", dst + "/"], check=True)
        for tool, cmd in nochange.items():
            cmd, cmd_env = cmd if isinstance(cmd, tuple) else (cmd, env)
            record("(b) no-change run", tool, timed(cmd, cmd_env))
        for tool, cmd in changed.items():
            stamp += 10
            touch_one_percent(src, stamp)
            record("(c) 1 % changed", tool, timed(cmd, env))
        if not args.skip_defaults:
            for tool, cmd in defaults_case.items():
                clear_archive_state(src)
                fresh(dst)
                record("(e) defaults, copy", tool, timed(cmd, env))
            clear_archive_state(src)

    if args.only_moves:
        print_times(args, results)
        return
    # (d) peak memory of a no-change run, and the baseline over an empty tree.
    empty_src, empty_dst = os.path.join(w, "empty-src"), os.path.join(w, "empty-dst")
    fresh(empty_src)
    fresh(empty_dst)
    empty_job = os.path.join(w, "empty.zwjob")
    job_script(empty_job, empty_src, empty_dst, 5)
    base_kb = max_rss_kb([zw, empty_job], env)
    zw_kb = max_rss_kb([zw, sync_job], env)
    rsync_kb = max_rss_kb(["rsync", "-a", src + "/", dst + "/"], env)

    print_times(args, results)
    per_file = (zw_kb - base_kb) * 1024 / args.files
    print(f"{'(d) peak memory':<22}{'zwilling':<12}{zw_kb / 1024:>9.1f}M")
    print(f"{'':<22}{'rsync -a':<12}{rsync_kb / 1024:>9.1f}M{zw_kb / rsync_kb:>18.2f}")
    print(f"{'':<22}{'baseline':<12}{base_kb / 1024:>9.1f}M   {per_file:.0f} bytes per file beyond it")
    if os.path.exists(state_db):
        size = sum(os.path.getsize(state_db + suffix) for suffix in ("", "-wal")
                   if os.path.exists(state_db + suffix))
        print(f"{'(h) state database':<22}{'on disk':<12}{size / 1048576:>9.1f}M   "
              f"{size / args.files:.0f} bytes per file of the tree")


if __name__ == "__main__":
    main()
