#!/usr/bin/env python3
"""Generates a deterministic benchmark tree.

small:  FILES files of 1 to 4 KiB in 1,111 folders (10 + 100 + 1,000 on three levels)
mixed:  FILES files with sizes from 1 KiB up to several MB, in 1,111 folders
tiny:   FILES files of 0 to 512 bytes in 11,111 folders (four levels), the shape of a
        million-file tree whose cost is all metadata
"""
import argparse
import os
import random


def folders(levels):
    def below(parent, depth):
        out = []
        for i in range(10):
            name = f"{parent}{'defg'[depth]}{i}"
            out.append(name)
            if depth + 1 < levels:
                out += below(name + "/", depth + 1)
        return out
    # The root itself last: 1,111 folders on three levels, 11,111 on four.
    return below("", 0) + [""]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("root")
    p.add_argument("--files", type=int, default=100_000)
    p.add_argument("--kind", choices=["small", "mixed", "tiny"], default="small")
    args = p.parse_args()
    rng = random.Random(20261224)
    dirs = folders(4 if args.kind == "tiny" else 3)
    for d in dirs:
        os.makedirs(os.path.join(args.root, d), exist_ok=True)
    block = bytes(rng.getrandbits(8) for _ in range(1 << 16))
    base_time = 1_700_000_000
    for i in range(args.files):
        d = dirs[i % len(dirs)]
        if args.kind == "small":
            size = rng.randint(1024, 4096)
        elif args.kind == "tiny":
            size = rng.randint(0, 512)
        else:
            r = rng.random()
            size = rng.randint(1024, 64 * 1024) if r < 0.9 else rng.randint(64 * 1024, 8 * 1024 * 1024)
        path = os.path.join(args.root, d, f"file{i:06d}.dat")
        with open(path, "wb") as f:
            remaining = size
            offset = i % 1000
            while remaining > 0:
                chunk = block[offset:offset + min(remaining, len(block) - offset)]
                f.write(chunk)
                remaining -= len(chunk)
                offset = 0
        t = base_time + i
        os.utime(path, (t, t))


if __name__ == "__main__":
    main()
