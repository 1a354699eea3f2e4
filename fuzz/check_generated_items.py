#!/usr/bin/env python3
"""The generator of the generated-items target writes valid Rust, and so do
their expansions: 3,000 of its items (invisible groups written plainly) and
the expansions of 3,000 items (the groups the engine kept as parentheses)
must parse with rustfmt, the compiler's own parser. Exit 77 (skipped)
without rustfmt.

    check_generated_items.py GENERATE_ITEMS
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile


def parses(generate_items, mode, seed, directory):
    path = os.path.join(directory, f"{mode.strip('-')}_{seed}.rs")
    with open(path, "w") as f:
        subprocess.run([generate_items, mode, "--count", "1000", "--seed", str(seed)], check=True, stdout=f)
    result = subprocess.run(["rustfmt", "--edition", "2021", "--emit", "stdout", path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.stderr.write(result.stderr[:4000])
        print(f"generate-items {mode} --seed {seed}: does not parse")
    return result.returncode == 0


def main():
    if not shutil.which("rustfmt"):
        print("rustfmt is not installed; skipped")
        return 77
    runs = [(mode, seed) for mode in ("--plain", "--expanded") for seed in (1, 2, 3)]
    with tempfile.TemporaryDirectory() as directory, concurrent.futures.ThreadPoolExecutor() as pool:
        results = list(pool.map(lambda run: parses(sys.argv[1], run[0], run[1], directory), runs))
    if not all(results):
        return 1
    print("3,000 generated items and 3,000 expansions parse")
    return 0


if __name__ == "__main__":
    sys.exit(main())
