#!/usr/bin/env python3
"""End-to-end checks of cargo-pinfut-expand on the packages in fixture/.

Usage: check_cargo_expand.py PATH/TO/cargo-pinfut-expand

Checks which files are found (module declarations, #[path], inline modules,
other targets) and in what order, the FILE:LINE headers, FILE:LINE:COL
diagnostics and exit statuses, --package, FILE, --spans, the edition each
file is read in (--edition), and that cargo runs the tool as
`cargo pinfut-expand`. Exits 77 (skipped) without cargo.
"""

import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "fixture")

APP_HEADERS = [
    "// src/lib.rs:13",
    "// src/a.rs:7",
    "// src/a/b.rs:3",
    "// src/elsewhere/c.rs:1",
    "// src/inline/d.rs:1",
    "// examples/demo.rs:1",
]


def run(argv, cwd, env=None):
    done = subprocess.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def headers(out):
    return [line for line in out.splitlines() if line.startswith("// ")]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    tool = os.path.abspath(sys.argv[1])
    if shutil.which("cargo") is None:
        print("cargo is not on PATH; skipped")
        return 77
    app = os.path.join(FIXTURE, "app")
    failures = []

    def check(what, condition, detail=""):
        if not condition:
            failures.append(f"{what}: {detail}")

    status, out, err = run([tool], app)
    check("app: status", status == 0, err)
    check("app: files and lines", headers(out) == APP_HEADERS, headers(out))
    check("app: missing module", err.splitlines() == [
        "src/lib.rs:11:1: warning: no file for module `gone` (looked for src/gone.rs and src/gone/mod.rs)"], err)
    check("app: the ?Send trait", "dyn ::core::future::Future<Output = ()> + 'pinfut" in out, out)
    if shutil.which("rustfmt"):
        check("app: formatted", "    fn get<'life0, 'life1, 'pinfut>(\n        &'life0 self,\n" in out, out)

    status, out, err = run([tool, "--package", "broken"], FIXTURE)
    check("broken: status", status == 1, err)
    check("broken: diagnostics", err.splitlines() == [
        "broken/src/lib.rs:6:1: error: expected one of: `unsafe`, `pub`, `trait`, `impl`",
        "broken/src/lib.rs:8:1: error: expected #[pinfut] or #[pinfut(?Send)]",
        "broken/src/bad.rs:2:13: error: unterminated string literal",
    ], err)
    check("broken: headers", headers(out) == ["// broken/src/lib.rs:5", "// broken/src/lib.rs:8"], out)

    status, _, err = run([tool], FIXTURE)
    check("workspace root: status", status == 1, err)
    check("workspace root: message",
          "several packages here; choose one with --package (app, broken, legacy)" in err, err)

    # Each file is read in its package's edition unless --edition says
    # otherwise; rustfmt formats in the same one.
    status, out, err = run([tool, "--package", "legacy"], FIXTURE)
    check("legacy: status", status == 0, err)
    check("legacy: headers", headers(out) == ["// legacy/src/lib.rs:8"], out)
    check("legacy: tokens of 2018", "tagged!(kind #value)" in out, out)
    status, out, err = run([tool, "--package", "legacy", "--edition", "2021"], FIXTURE)
    check("legacy as 2021: status", status == 1, err)
    check("legacy as 2021: diagnostic",
          err.splitlines() == ["legacy/src/lib.rs:11:17: error: prefix `kind` is unknown"], err)
    status, _, err = run([tool, "--edition", "2027"], app)
    check("unknown edition: status", status == 2, err)

    status, out, err = run([tool, "-p", "app", "app/src/a/b.rs"], FIXTURE)
    check("FILE: status", status == 0, err)
    check("FILE: only it", headers(out) == ["// app/src/a/b.rs:3"], out)

    status, out, err = run([tool, "--spans", "src/inline/d.rs"], app)
    lines = out.splitlines()
    check("--spans: status", status == 0, err)
    check("--spans: header and listing", lines[:2] == ["// src/inline/d.rs", "== 1:1"] and
          "d\t3:14" in lines, out)

    status, out, err = run([tool, "--frobnicate"], app)
    check("unknown option: status", status == 2, err)

    # Cargo finds `cargo-NAME` on PATH and passes NAME as the first argument.
    env = dict(os.environ, PATH=os.path.dirname(tool) + os.pathsep + os.environ.get("PATH", ""))
    status, out, err = run(["cargo", "pinfut-expand", "--package=app"], FIXTURE, env)
    check("as a cargo subcommand", status == 0 and headers(out) == [
        re.sub(r"^// ", "// app/", h) for h in APP_HEADERS], f"{status}\n{out}\n{err}")

    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
