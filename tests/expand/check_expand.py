#!/usr/bin/env python3
"""End-to-end checks of pinfut-expand.

Usage: check_expand.py PATH/TO/pinfut-expand [--update]

Every NAME.rs beside this script is expanded and compared with its golden
files: NAME.out (standard output), NAME.err (standard error; absent when
empty) and, for files with annotated items, NAME.spans (the --spans listing).
--update rewrites the golden files from the current output instead; review
the diff before committing it.

The cases below the fixtures check what goldens cannot: exit statuses, the
FILE:LINE:COL form of diagnostics, standard input, and --fmt (when rustfmt
is on PATH).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run(tool, args, stdin="", cwd=HERE):
    done = subprocess.run([tool] + args, input=stdin.encode(), cwd=cwd,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


class Checker:
    def __init__(self, tool, update):
        self.tool = tool
        self.update = update
        self.failures = []

    def fail(self, what, detail):
        self.failures.append(f"{what}: {detail}")

    def golden(self, path, actual):
        if self.update:
            if actual:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(actual)
            elif os.path.exists(path):
                os.remove(path)
            return
        expected = ""
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                expected = f.read()
        if actual != expected:
            self.fail(os.path.basename(path),
                      f"differs from the golden file (rerun with --update to see the diff)\n{actual}")

    def fixtures(self):
        names = sorted(n for n in os.listdir(HERE) if n.endswith(".rs"))
        if not names:
            self.fail("fixtures", f"no .rs files in {HERE}")
        for name in names:
            stem = os.path.join(HERE, name[:-3])
            status, out, err = run(self.tool, [name])
            if status != 0:
                self.fail(name, f"exit status {status}\n{err}")
            self.golden(stem + ".out", out)
            self.golden(stem + ".err", err)
            with open(os.path.join(HERE, name), encoding="utf-8") as f:
                annotated = "#[pinfut" in f.read()
            if annotated:
                status, out, _ = run(self.tool, ["--spans", name])
                if status != 0:
                    self.fail(name + " --spans", f"exit status {status}")
                self.golden(stem + ".spans", out)

    def case(self, what, args, stdin, status, out=None, err=None, cwd=HERE):
        got_status, got_out, got_err = run(self.tool, args, stdin, cwd)
        if got_status != status:
            self.fail(what, f"exit status {got_status}, expected {status}\n{got_err}")
        if out is not None and got_out != out:
            self.fail(what, f"stdout {got_out!r}, expected {out!r}")
        if err is not None and not re.fullmatch(err, got_err):
            self.fail(what, f"stderr {got_err!r} does not match {err!r}")

    def cli(self):
        self.case("stdin, no items", [], "fn f() {}", 0, out="fn f() {}\n", err="")
        self.case("- is stdin", ["-"], "struct S;", 0, out="struct S;\n", err="")
        self.case("lexical error on stdin", [], 'fn f() {\n    "open', 1, out="",
                  err=r"<stdin>:2:5: [^\n]+\n")
        self.case("compile error on stdin", [], "\n  #[pinfut(?Sync)] trait T {}", 0,
                  out='::core::compile_error! { "expected #[pinfut] or #[pinfut(?Send)]" }\n',
                  err=re.escape("<stdin>:2:3: error: expected #[pinfut] or #[pinfut(?Send)]") + "\n")
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, "bad.rs"), "w", encoding="utf-8") as f:
                f.write("fn ok() {}\nfn f() { ) }\n")
            self.case("lexical error in a file", ["bad.rs"], "", 1, out="",
                      err=r"bad\.rs:2:10: [^\n]+\n", cwd=tmp)
        self.case("missing file", ["no-such-file.rs"], "", 1, out="",
                  err=r"pinfut-expand: cannot read no-such-file\.rs: [^\n]+\n")
        # The edition decides what reserved syntax lexes to.
        self.case("2021 by default", [], "m!(kind#value);", 1, out="",
                  err=re.escape("<stdin>:1:4: prefix `kind` is unknown") + "\n")
        self.case("an earlier edition", ["--edition", "2018"], "m!(kind#value);", 0,
                  out="m!(kind #value);\n", err="")
        self.case("a later edition", ["--edition=2024"], 'm!(#"x"#);', 1, out="",
                  err=re.escape("<stdin>:1:4: invalid string literal") + "\n")
        self.case("unknown edition", ["--edition", "2019"], "", 2, out="",
                  err=r"(?s)pinfut-expand: unknown edition 2019 \(one of 2015, 2018, 2021, 2024\)\n.*")
        self.case("edition without a value", ["--edition"], "", 2, out="")
        self.case("unknown option", ["--frobnicate"], "", 2, out="")
        self.case("two files", ["a.rs", "b.rs"], "", 2, out="")
        self.case("help", ["--help"], "", 0, err="")

    def fmt(self):
        if shutil.which("rustfmt") is None:
            print("check_expand: rustfmt is not on PATH; --fmt not checked")
            return
        status, formatted, err = run(self.tool, ["--fmt", "items.rs"])
        if status != 0 or err:
            self.fail("--fmt", f"exit status {status}, stderr {err!r}")
            return
        # rustfmt may reorder imports or add commas, so compare with its own
        # output for the unformatted text.
        _, plain, _ = run(self.tool, ["items.rs"])
        direct = subprocess.run(["rustfmt", "--edition", "2021"], input=plain.encode(),
                                stdout=subprocess.PIPE, timeout=60).stdout.decode()
        if formatted != direct or formatted == plain:
            self.fail("--fmt", "the output is not rustfmt's formatting of the plain output")
        # rustfmt reads the output in the file's edition: `async` is a name
        # in 2015, which 2018 would refuse.
        status, formatted, err = run(self.tool, ["--fmt", "--edition", "2015"], "fn f() { let async = 1; }")
        if status != 0 or err or formatted != "fn f() {\n    let async = 1;\n}\n":
            self.fail("--fmt --edition", f"exit status {status}, stderr {err!r}, stdout {formatted!r}")

def main():
    args = sys.argv[1:]
    update = "--update" in args
    args = [a for a in args if a != "--update"]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    checker = Checker(os.path.abspath(args[0]), update)
    checker.fixtures()
    if not update:
        checker.cli()
        checker.fmt()
    for failure in checker.failures:
        print("FAIL " + failure, file=sys.stderr)
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
