#!/usr/bin/env python3
"""The crate's build script on the Windows hosts this machine is not.

The compiled build script is run with the environment cargo gives it on
such a host (`CARGO_CFG_TARGET_*`, `OUT_DIR`, `NUM_JOBS`, ...):

- MSVC, by proxy: `cl.exe`, `clang-cl`, `lib.exe`, `llvm-lib`, `vswhere.exe`
  and `cmd` are stand-ins that record how they were called and make the
  files asked for; the checks hold the command lines, the library's name and
  the link directives to what the MSVC toolchain needs, and a missing
  compiler to its one message;
- Windows GNU, for real: MinGW-w64's g++ and ar build the engine through the
  build script, and a small driver linked with that library runs under wine
  and must answer exactly as the same driver linked with this host's engine.

    tests/hosts/check_build_script.py [--wine PROGRAM] [--skip-mingw]

Prints `N passed, N failed` and exits non-zero on any failure.
"""

import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SRC = os.path.join(ROOT, "src")
UNITS = 2

# A stand-in for a compiler or archiver: records its arguments and the
# variables a developer environment sets, then makes the output named by
# `/Fo` or `/OUT:` (`-o` for GCC's), and says what cl.exe says on success.
FAKE_TOOL = """#!{python}
import json, os, sys
args = sys.argv[1:]
with open({log!r}, "a") as log:
    log.write(json.dumps({{"tool": os.path.basename(sys.argv[0]), "path": sys.argv[0], "args": args,
                          "include": os.environ.get("INCLUDE")}}) + "\\n")
for arg in args:
    for prefix in ("/Fo", "/OUT:"):
        if arg.startswith(prefix):
            open(arg[len(prefix):], "w").close()
if os.path.basename(sys.argv[0]) in ("cl.exe", "clang-cl"):
    sources = [a[len("/Tp"):] for a in args if a.startswith("/Tp")]
    # cl.exe names each source on standard output, with its diagnostics.
    print(os.path.basename(sources[0]))
    if sources[0].endswith("engine-0.cpp"):
        print("engine-0.cpp(1): warning C4996: a warning the build must show")
"""

# What `cmd /d /c vcvars.cmd` prints: vcvarsall's environment, as `set`
# lists it, including the per-drive directories cmd keeps.
FAKE_CMD = """#!{python}
import sys
args = sys.argv[1:]
script = open(args[2]).read() if len(args) == 3 and args[:2] == ["/d", "/c"] else ""
if {vcvarsall!r} not in script or " x64 " not in script:
    sys.exit("unexpected cmd call: " + repr(args) + " " + repr(script))
print("=C:=C:\\\\")
print("PATH={bin}:/usr/bin:/bin")
print("INCLUDE=C:\\\\VS\\\\include")
"""


def cargo_build_script():
    """Builds the crate and returns the path of its compiled build script."""
    result = subprocess.run(["cargo", "build", "--quiet", "--message-format=json"], cwd=ROOT,
                            stdout=subprocess.PIPE, check=True)
    for line in result.stdout.decode().splitlines():
        message = json.loads(line)
        if message.get("reason") == "compiler-artifact" and "custom-build" in message["target"]["kind"]:
            return message["filenames"][0]
    sys.exit("cargo built no build script")


def write_tool(directory, name, text, **values):
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write(text.format(python=sys.executable, **values))
    os.chmod(path, 0o755)
    return path


def cargo_env(out_dir, path, target, env, features="fxsr,sse,sse2"):
    """The variables cargo sets for a build script of a crate for `target`."""
    arch, _, os_name = target.partition("-pc-")
    os_name = os_name or "windows"
    return {
        "PATH": path,
        "CARGO_MANIFEST_DIR": ROOT,
        "CARGO_PKG_NAME": "pinfut",
        "OUT_DIR": out_dir,
        "TARGET": target,
        "HOST": target,
        "NUM_JOBS": "2",
        "OPT_LEVEL": "0",
        "PROFILE": "debug",
        "RUSTC": shutil.which("rustc") or "rustc",
        "CARGO_CFG_TARGET_ARCH": arch,
        "CARGO_CFG_TARGET_OS": "windows" if "windows" in target else os_name,
        "CARGO_CFG_TARGET_FAMILY": "windows",
        "CARGO_CFG_TARGET_ENV": env,
        "CARGO_CFG_TARGET_FEATURE": features,
    }


def read_log(log):
    if not os.path.exists(log):
        return []
    with open(log) as f:
        return [json.loads(line) for line in f]


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def case(self, name, problems):
        if problems:
            self.failed += 1
            print(f"FAIL {name}")
            for problem in problems:
                print(f"     {problem}")
        else:
            self.passed += 1
            print(f"ok   {name}")


def msvc_problems(run, calls, out_dir, compiler, archiver, runtime, include="C:\\VS\\include", extra=()):
    """What is wrong with a build script run that should have compiled the
    engine with the MSVC-like `compiler` and archived it with `archiver`."""
    problems = []
    if run.returncode != 0:
        return [f"exit status {run.returncode}: {run.stderr.strip()}"]
    compiles = [c for c in calls if c["tool"] == os.path.basename(compiler)]
    archives = [c for c in calls if c["tool"] == os.path.basename(archiver)]
    if len(compiles) != UNITS:
        problems.append(f"{len(compiles)} compiler runs, expected {UNITS}: {calls}")
    objects = []
    for call in compiles:
        args = call["args"]
        if call["path"] != compiler:
            problems.append(f"compiler run as {call['path']}, expected {compiler}")
        expected_flags = ["/nologo", "/std:c++20", "/O2", "/EHsc", "/utf-8", "/Zc:__cplusplus", runtime, "/I", SRC,
                          *extra, "/c"]
        if args[:len(expected_flags)] != expected_flags:
            problems.append(f"compiler arguments {args}, expected to start {expected_flags}")
        tail = args[len(expected_flags):]
        if len(tail) != 2 or not tail[0].startswith("/Tp") or not tail[0].endswith(".cpp") \
                or not tail[1].startswith("/Fo") or not tail[1].endswith(".obj"):
            problems.append(f"compiler arguments end {tail}, expected /Tp<unit> and /Fo<object>.obj")
        else:
            objects.append(tail[1][len("/Fo"):])
        if any(a.startswith("-") for a in args):
            problems.append(f"a GCC-style option in {args}")
        if call["include"] != include:
            problems.append(f"INCLUDE was {call['include']!r}, expected {include!r}")
    library = os.path.join(out_dir, "pinfut_engine.lib")
    if len(archives) != 1:
        problems.append(f"{len(archives)} archiver runs, expected 1: {calls}")
    elif archives[0]["args"] != ["/NOLOGO", f"/OUT:{library}", *sorted(objects)]:
        problems.append(f"archiver arguments {archives[0]['args']}, expected /NOLOGO /OUT:{library} and the objects")
    elif archives[0]["path"] != archiver:
        problems.append(f"archiver run as {archives[0]['path']}, expected {archiver}")
    lines = run.stdout.splitlines()
    links = [line for line in lines if line.startswith("cargo::rustc-link-lib=")]
    if links != ["cargo::rustc-link-lib=static=pinfut_engine"]:
        problems.append(f"link directives {links}: MSVC's objects name their C++ runtime themselves")
    if f"cargo::rustc-link-search=native={out_dir}" not in lines:
        problems.append("no link search directive for OUT_DIR")
    warnings = [line for line in lines if line.startswith("cargo::warning=")]
    if warnings != ["cargo::warning=engine-0.cpp(1): warning C4996: a warning the build must show"]:
        problems.append(f"forwarded warnings {warnings}: expected cl.exe's one warning, not its echo of the source")
    return problems


def check_msvc(checks, build_script, scratch):
    """Each case: a name, how the host is set up, what the build must do."""
    cases = [
        {"name": "MSVC: cl.exe of a developer environment, the C runtime as a DLL (/MD)",
         "features": "fxsr,sse,sse2", "runtime": "/MD"},
        {"name": "MSVC: crt-static links the static C runtime (/MT)",
         "features": "crt-static,fxsr,sse,sse2", "runtime": "/MT"},
        {"name": "MSVC: CXXFLAGS come after the build script's flags",
         "runtime": "/MD", "env": {"CXXFLAGS": "/DPINFUT_X=1  /W3"}, "extra": ["/DPINFUT_X=1", "/W3"]},
        {"name": "MSVC: CXX=clang-cl, archived by LLVM's llvm-lib",
         "runtime": "/MD", "compiler": "clang-cl", "archiver": "llvm-lib", "env": {"CXX": "clang-cl"}},
        {"name": "MSVC: AR names the archiver", "runtime": "/MD",
         "archiver": "llvm-lib", "env": {"AR": "{bin}/llvm-lib"}},
        {"name": "MSVC: no developer environment, Visual Studio found by vswhere.exe and set up by vcvarsall",
         "runtime": "/MD", "visual_studio": True},
    ]
    for index, case in enumerate(cases):
        work = os.path.join(scratch, f"msvc-{index}")
        bin_dir = os.path.join(work, "bin")
        out_dir = os.path.join(work, "out")
        os.makedirs(bin_dir)
        os.makedirs(out_dir)
        log = os.path.join(work, "calls.log")
        path = f"{bin_dir}:/usr/bin:/bin"
        tool_dir = bin_dir
        env_extra = {}
        if case.get("visual_studio"):
            # Nothing on PATH but cmd; the tools live in the installation.
            install = os.path.join(work, "Microsoft Visual Studio", "2022", "BuildTools")
            tool_dir = os.path.join(install, "VC", "Tools", "bin")
            build_dir = os.path.join(install, "VC", "Auxiliary", "Build")
            installer = os.path.join(work, "Program Files (x86)", "Microsoft Visual Studio", "Installer")
            for directory in (tool_dir, build_dir, installer):
                os.makedirs(directory)
            vcvarsall = os.path.join(build_dir, "vcvarsall.bat")
            open(vcvarsall, "w").close()
            write_tool(installer, "vswhere.exe", "#!{python}\nimport sys\n"
                       "assert '-requires' in sys.argv and '-products' in sys.argv, sys.argv\n"
                       f"print({install!r})\n")
            write_tool(bin_dir, "cmd", FAKE_CMD, vcvarsall=vcvarsall, bin=tool_dir)
            env_extra["ProgramFiles(x86)"] = os.path.join(work, "Program Files (x86)")
            env_extra["PROCESSOR_ARCHITECTURE"] = "AMD64"
        else:
            env_extra["INCLUDE"] = "C:\\VS\\include"
        compiler_name = case.get("compiler", "cl.exe")
        archiver_name = case.get("archiver", "lib.exe")
        for name in {"cl.exe", "lib.exe", compiler_name, archiver_name}:
            write_tool(tool_dir, name, FAKE_TOOL, log=log)
        for name, value in case.get("env", {}).items():
            env_extra[name] = value.replace("{bin}", bin_dir)
        env = cargo_env(out_dir, path, "x86_64-pc-windows-msvc", "msvc", case.get("features", "fxsr,sse,sse2"))
        env.update(env_extra)
        run = subprocess.run([build_script], env=env, capture_output=True, text=True)
        # Both are run by the paths where they were found.
        checks.case(case["name"], msvc_problems(
            run, read_log(log), out_dir, os.path.join(tool_dir, compiler_name), os.path.join(tool_dir, archiver_name),
            case["runtime"], extra=case.get("extra", ())))

    # No compiler anywhere: one error, naming what to install or set.
    work = os.path.join(scratch, "msvc-missing")
    os.makedirs(os.path.join(work, "out"))
    env = cargo_env(os.path.join(work, "out"), "/usr/bin:/bin", "x86_64-pc-windows-msvc", "msvc")
    env["ProgramFiles(x86)"] = os.path.join(work, "nowhere")
    run = subprocess.run([build_script], env=env, capture_output=True, text=True)
    problems = []
    if run.returncode == 0:
        problems.append("the build script succeeded without a compiler")
    if run.stderr.count("error:") != 1:
        problems.append(f"expected one error, got: {run.stderr!r}")
    for words in ("Visual Studio Build Tools", "Desktop development with C++", "Developer Command Prompt", "CXX"):
        if words not in run.stderr:
            problems.append(f"the message does not name {words!r}: {run.stderr!r}")
    checks.case("MSVC: no compiler found stops the build with one message naming what to install or set", problems)

    # The same for a GCC-like host whose compiler cannot be run.
    env = cargo_env(os.path.join(work, "out"), "/usr/bin:/bin", "x86_64-pc-windows-gnu", "gnu")
    env["CXX"] = os.path.join(work, "no-such-g++")
    run = subprocess.run([build_script], env=env, capture_output=True, text=True)
    problems = []
    if run.returncode == 0 or run.stderr.count("error:") != 1 or "install g++ 12" not in run.stderr \
            or "set CXX" not in run.stderr:
        problems.append(f"exit status {run.returncode}, expected one error naming g++ and CXX: {run.stderr!r}")
    checks.case("Windows GNU: a compiler that cannot be run stops the build with one message", problems)


# Identifiers MSVC does not know that Clang in its MSVC mode still takes;
# poisoned once the standard headers are in, so that the engine's own code
# cannot use them unguarded.
GNU_ONLY = ["__attribute__", "__extension__", "__typeof__", "__int128", "__asm__", "__builtin_expect",
            "__builtin_unreachable", "__builtin_trap", "__builtin_assume", "__builtin_clz", "__builtin_clzll",
            "__builtin_ctz", "__builtin_ctzll", "__builtin_popcount", "__builtin_popcountll", "__builtin_bswap32",
            "__builtin_bswap64", "__builtin_add_overflow", "__builtin_sub_overflow", "__builtin_mul_overflow",
            "__builtin_prefetch", "__builtin_memcpy", "__builtin_memset"]


def engine_system_headers():
    """The `<...>` headers the macro's engine includes (everything under
    src/ that build.rs compiles, and the headers beside it)."""
    headers = set()
    for directory, subdirs, files in os.walk(SRC):
        subdirs[:] = [d for d in subdirs if d not in ("lexer", "bench")]
        for name in files:
            if not name.endswith((".cpp", ".h")) or name.endswith(
                    ("_test.cpp", "_bench.cpp", "_fuzz.cpp", "_check.cpp", "_test_support.h")):
                continue
            with open(os.path.join(directory, name)) as f:
                for line in f:
                    if line.startswith("#include <"):
                        headers.add(line[len("#include <"):line.index(">")])
    return sorted(headers)


def check_clang_cl(checks, build_script, scratch):
    """The build script's MSVC path with a real MSVC-mode compiler and
    archiver: clang-cl compiles the engine with the flags cl.exe gets, as
    MSVC's preprocessor and dialect see it (`_MSC_VER`, no `__GNUC__`, a
    4-byte `long`, the MSVC ABI), and llvm-lib archives it. Without
    Microsoft's headers the standard library is MinGW-w64's libstdc++, read
    first under the GNU identity its headers need."""
    # LLVM's own directory, where llvm-lib stands beside clang-cl.
    clang_cl = next((p for p in ["/usr/lib/llvm-14/bin/clang-cl"] if os.path.exists(p)), None) \
        or shutil.which("clang-cl")
    mingw_cxx = sorted(glob.glob("/usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++"))
    work = os.path.join(scratch, "clang-cl")
    out_dir = os.path.join(work, "out")
    os.makedirs(out_dir)
    mingw_gxx = shutil.which("x86_64-w64-mingw32-g++-posix") or shutil.which("x86_64-w64-mingw32-g++")
    if not clang_cl or not mingw_cxx or not mingw_gxx:
        checks.case("MSVC: clang-cl compiles the engine through the build script",
                    ["needs clang-cl (clang-14) and MinGW-w64's g++ (g++-mingw-w64-x86-64)"])
        return
    # MinGW's headers are written for GCC: they are read with the macros
    # GCC predefines that Clang does not, which are taken back before the
    # engine's own code.
    predefined = subprocess.run([mingw_gxx, "-std=c++20", "-dM", "-E", "-x", "c++", os.devnull],
                                capture_output=True, text=True, check=True).stdout
    prelude = os.path.join(work, "msvc_prelude.h")
    with open(prelude, "w") as f:
        # GCC's spelling of MSVC's keyword, which _mingw.h looks for.
        names = ["__declspec"]
        f.write("#define __declspec(e) __attribute__((e))\n#define PINFUT_GCC___declspec\n")
        for line in predefined.splitlines():
            _, name, value = (line.split(" ", 2) + [""])[:3]
            # Feature macros and GCC's extended floating types describe the
            # compiler at hand: Clang's own stay.
            if "(" in name or name.startswith("__cpp_") or name.startswith("__SIZEOF_FLOAT"):
                continue
            names.append(name)
            f.write(f"#ifndef {name}\n#define {name} {value}\n#define PINFUT_GCC_{name}\n#endif\n")
        for header in engine_system_headers():
            f.write(f"#include <{header}>\n")
        for name in names:
            f.write(f"#ifdef PINFUT_GCC_{name}\n#undef {name}\n#undef PINFUT_GCC_{name}\n#endif\n")
        f.write("".join(f"#pragma GCC poison {name}\n" for name in GNU_ONLY))
    cxx_include = mingw_cxx[-1]
    flags = [f"/FI{prelude}", "-imsvc", cxx_include, "-imsvc", os.path.join(cxx_include, "x86_64-w64-mingw32"),
             "-imsvc", "/usr/x86_64-w64-mingw32/include",
             # What GCC and Clang take and MSVC refuses: VLAs, statement
             # expressions, `?:` with the middle left out, case ranges.
             "-Werror=gnu", "-Werror=vla-extension", "-Werror=microsoft"]
    env = cargo_env(out_dir, os.environ["PATH"], "x86_64-pc-windows-msvc", "msvc")
    env.update({"CXX": clang_cl, "CXXFLAGS": " ".join(flags)})
    run = subprocess.run([build_script], env=env, capture_output=True, text=True)
    problems = []
    library = os.path.join(out_dir, "pinfut_engine.lib")
    if run.returncode != 0:
        problems.append(f"exit status {run.returncode}: {run.stderr.strip()[-4000:]}")
    elif not os.path.exists(library):
        problems.append(f"no {library}")
    else:
        warnings = [line for line in run.stdout.splitlines() if line.startswith("cargo::warning=")]
        if warnings:
            problems.append("clang-cl warned:\n" + "\n".join(warnings[:20]))
        with open(library, "rb") as f:
            if f.read(8) != b"!<arch>\n":
                problems.append("the library is no archive")
        objects = glob.glob(os.path.join(out_dir, "engine", "*.obj"))
        for obj in objects:
            with open(obj, "rb") as f:
                # IMAGE_FILE_MACHINE_AMD64: a COFF object for x64.
                if f.read(2) != b"\x64\x86":
                    problems.append(f"{obj} is no x64 COFF object")
        if len(objects) != UNITS:
            problems.append(f"{len(objects)} objects, expected {UNITS}")
    checks.case("MSVC: clang-cl compiles the engine through the build script, llvm-lib archives it", problems)


def check_mingw(checks, build_script, scratch, wine):
    """The Windows GNU host for real, against this host's engine."""
    cxx = shutil.which("x86_64-w64-mingw32-g++-posix") or shutil.which("x86_64-w64-mingw32-g++")
    ar = shutil.which("x86_64-w64-mingw32-ar")
    smoke = os.path.join(ROOT, "tests", "hosts", "abi_smoke.cpp")
    work = os.path.join(scratch, "mingw")
    bin_dir = os.path.join(work, "bin")
    out_dir = os.path.join(work, "out")
    native_out = os.path.join(work, "native")
    for directory in (bin_dir, out_dir, native_out):
        os.makedirs(directory)
    log = os.path.join(work, "calls.log")
    # The real compiler, behind a stand-in that records its arguments.
    recorder = write_tool(bin_dir, "g++", "#!{python}\nimport json, os, sys\n"
                          f"open({log!r}, 'a').write(json.dumps(sys.argv[1:]) + '\\n')\n"
                          f"os.execv({cxx!r}, [{cxx!r}] + sys.argv[1:])\n")
    env = cargo_env(out_dir, f"{bin_dir}:/usr/bin:/bin", "x86_64-pc-windows-gnu", "gnu")
    env.update({"CARGO_CFG_TARGET_OS": "windows", "CXX": recorder, "AR": ar})
    run = subprocess.run([build_script], env=env, capture_output=True, text=True)
    problems = []
    library = os.path.join(out_dir, "libpinfut_engine.a")
    if run.returncode != 0:
        problems.append(f"exit status {run.returncode}: {run.stderr.strip()[-2000:]}")
    else:
        with open(log) as f:
            # The build script asks GCC-like drivers what they are.
            calls = [json.loads(line) for line in f if json.loads(line) != ["--version"]]
        if len(calls) != UNITS:
            problems.append(f"{len(calls)} compiler runs, expected {UNITS}")
        for args in calls:
            if "-fPIC" in args or args[:4] != ["-std=c++20", "-O1", "-finline-small-functions", "-fno-exceptions"]:
                problems.append(f"compiler arguments {args}")
        links = [line for line in run.stdout.splitlines() if line.startswith("cargo::rustc-link-lib=")]
        if links != ["cargo::rustc-link-lib=static=pinfut_engine", "cargo::rustc-link-lib=stdc++"]:
            problems.append(f"link directives {links}")
        if any(line.startswith("cargo::warning=") for line in run.stdout.splitlines()):
            problems.append(f"the compiler warned: {run.stdout}")
    checks.case("Windows GNU: MinGW-w64 builds the engine through the build script", problems)
    if problems:
        return

    # The same driver against this host's engine, built by the same script.
    native_env = cargo_env(native_out, os.environ["PATH"], "x86_64-unknown-linux-gnu", "gnu", "fxsr,sse,sse2")
    native_env["CARGO_CFG_TARGET_OS"] = "linux"
    native_env["CARGO_CFG_TARGET_FAMILY"] = "unix"
    subprocess.run([build_script], env=native_env, check=True, capture_output=True)
    native = os.path.join(work, "abi-smoke")
    subprocess.run([os.environ.get("CXX", "c++"), "-std=c++20", "-I", SRC, smoke,
                    os.path.join(native_out, "libpinfut_engine.a"), "-o", native], check=True)
    windows = os.path.join(work, "abi-smoke.exe")
    subprocess.run([cxx, "-std=c++20", "-I", SRC, smoke, library, "-static", "-o", windows], check=True)
    expected = subprocess.run([native], capture_output=True, text=True, check=True).stdout
    wine_env = dict(os.environ, WINEDEBUG="-all")
    wine_env.setdefault("WINEPREFIX", os.path.join(scratch, "wine"))
    got = subprocess.run([wine, windows], capture_output=True, text=True, env=wine_env)
    problems = []
    if got.returncode != 0:
        problems.append(f"exit status {got.returncode} under wine: {got.stderr[-2000:]}")
    elif got.stdout.replace("\r\n", "\n") != expected:
        problems.append(f"answers differ from this host's engine:\n{got.stdout[:600]}\n---\n{expected[:600]}")
    checks.case("Windows GNU: that library answers under wine exactly as this host's engine", problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--wine", default=shutil.which("wine64") or "/usr/lib/wine/wine64",
                        help="the wine loader (default: wine64, or Debian's /usr/lib/wine/wine64)")
    parser.add_argument("--skip-mingw", action="store_true", help="only the MSVC checks")
    args = parser.parse_args()
    build_script = cargo_build_script()
    checks = Checks()
    scratch = tempfile.mkdtemp(prefix="pinfut-hosts-", dir=os.path.join(ROOT, "target"))
    try:
        check_msvc(checks, build_script, scratch)
        check_clang_cl(checks, build_script, scratch)
        if not args.skip_mingw:
            check_mingw(checks, build_script, scratch, args.wine)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
