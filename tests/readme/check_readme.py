#!/usr/bin/env python3
"""Checks that the README's example expansion is what the expander prints.

Usage: check_readme.py PATH/TO/pinfut-expand

The rust block after `<!-- readme-example -->` is expanded with --fmt and
compared with the rust block after `<!-- readme-expansion -->`. Exits 77
(skipped) when rustfmt is not on PATH.
"""

import os
import shutil
import subprocess
import sys
import tempfile

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")


def block_after(text, marker):
    start = text.index(marker)
    start = text.index("```rust\n", start) + len("```rust\n")
    return text[start:text.index("```\n", start)]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    if shutil.which("rustfmt") is None:
        print("rustfmt is not on PATH; skipped")
        return 77
    with open(README, encoding="utf-8") as f:
        text = f.read()
    example = block_after(text, "<!-- readme-example -->")
    expected = block_after(text, "<!-- readme-expansion -->")
    with tempfile.NamedTemporaryFile("w", suffix=".rs", delete=False) as f:
        f.write(example)
    try:
        done = subprocess.run([sys.argv[1], "--fmt", f.name], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
    finally:
        os.unlink(f.name)
    actual = done.stdout.decode()
    if done.returncode != 0 or actual != expected:
        print(f"README.md: the expansion shown is not what pinfut-expand --fmt prints:\n{actual}"
              f"{done.stderr.decode()}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
