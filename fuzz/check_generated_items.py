#!/usr/bin/env python3
"""The generator of the generated-items target writes valid Rust: a few
thousand of its items, invisible groups written plainly, must parse with
rustfmt (the compiler's own parser). Exit 77 (skipped) without rustfmt.

    check_generated_items.py GENERATE_ITEMS
"""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    if not shutil.which("rustfmt"):
        print("rustfmt is not installed; skipped")
        return 77
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "items.rs")
        for seed in (1, 2, 3):
            with open(path, "w") as f:
                subprocess.run([sys.argv[1], "--plain", "--count", "1000", "--seed", str(seed)], check=True, stdout=f)
            result = subprocess.run(["rustfmt", "--edition", "2021", "--emit", "stdout", path],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if result.returncode != 0:
                sys.stderr.write(result.stderr[:4000])
                print(f"generated items of seed {seed} do not parse")
                return 1
    print("3000 generated items parse")
    return 0


if __name__ == "__main__":
    sys.exit(main())
