#!/usr/bin/env python3
"""A `RUSTC_WRAPPER` that writes down how cargo runs the compiler on the
downstream benchmark's crates, so that bench/downstream.py can run exactly
that compilation again under valgrind or with extra flags.

    RUSTC_WRAPPER=bench/rustc_recorder.py PINFUT_RECORD_DIR=DIR cargo check ...

For a crate whose name starts with `downstream_` it writes
DIR/CRATE-MODE.json (MODE `check` for a metadata-only compilation, else
`build`) holding the compiler cargo named, its arguments, the working
directory and the environment; then, for every crate, it runs the compiler.
"""
import json
import os
import sys


def mode(args):
    for i, arg in enumerate(args):
        emit = arg[len("--emit="):] if arg.startswith("--emit=") else (args[i + 1] if arg == "--emit" else None)
        if emit is not None:
            return "build" if "link" in emit.split(",") else "check"
    return "build"


def crate_name(args):
    for i, arg in enumerate(args[:-1]):
        if arg == "--crate-name":
            return args[i + 1]
    return None


def main():
    rustc, args = sys.argv[1], sys.argv[2:]
    name = crate_name(args)
    directory = os.environ.get("PINFUT_RECORD_DIR")
    if directory and name and name.startswith("downstream_"):
        os.makedirs(directory, exist_ok=True)
        record = {"rustc": rustc, "args": args, "cwd": os.getcwd(), "env": dict(os.environ)}
        with open(os.path.join(directory, f"{name}-{mode(args)}.json"), "w") as f:
            json.dump(record, f, indent=1)
    os.execvp(rustc, [rustc, *args])


if __name__ == "__main__":
    main()
