#!/usr/bin/env python3
"""Runs every benchmark of the macro and prints one table (see
docs/PERFORMANCE.md for what each figure means). Started by bench/run.sh.

Sections, all by default: expansion, build, micro, typecheck, memory; and
downstream, run only when named (about 30 minutes).
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import downstream
import memory

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH = os.path.join(ROOT, "bench")
WORK = os.path.join(ROOT, "target", "bench")
CARGO_HOME = os.path.join(WORK, "cargo-home")
CMAKE_BUILD = os.path.join(WORK, "cmake")

CARGO_CONFIG = """\
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "/usr/share/cargo/registry"

[net]
offline = true
"""

# The competitors: the macro crate's package names in the bench workspace.
MACROS = {
    "ours": "pinfut",
    "identity": "pinfut_floor_identity",
    "marshal": "pinfut_floor_marshal",
    "parse_print": "pinfut_floor_parse_print",
}


def log(message):
    print(message, file=sys.stderr, flush=True)


def run(command, **kwargs):
    kwargs.setdefault("check", True)
    return subprocess.run(command, **kwargs)


def cargo_env(extra=None):
    env = dict(os.environ)
    env["CARGO_HOME"] = CARGO_HOME
    env.pop("RUSTC_BOOTSTRAP", None)
    env.update(extra or {})
    return env


def setup_cargo_home():
    os.makedirs(CARGO_HOME, exist_ok=True)
    with open(os.path.join(CARGO_HOME, "config.toml"), "w") as f:
        f.write(CARGO_CONFIG)


def timed(command, cwd=None, env=None, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE):
    """Runs `command`; returns (wall seconds, CPU seconds of it and its
    children, stderr text)."""
    start = time.monotonic()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdout=stdout, stderr=stderr)
    err = process.stderr.read() if stderr == subprocess.PIPE else b""
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.stderr.write(err.decode(errors="replace")[-4000:])
        raise SystemExit(f"failed: {' '.join(command)}")
    return wall, usage.ru_utime + usage.ru_stime, err.decode(errors="replace")


# --- setup -----------------------------------------------------------------


def build_engine_tools(targets):
    """The expander tool and the micro-benchmarks, optimised."""
    generator = ["-G", "Ninja"] if shutil.which("ninja") else []
    run(["cmake", "-S", ROOT, "-B", CMAKE_BUILD, *generator, "-DCMAKE_BUILD_TYPE=Release",
         "-DPINFUT_TESTS=OFF", "-DPINFUT_BENCHMARKS=ON"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", CMAKE_BUILD, "--parallel", "--target", *targets], stdout=subprocess.DEVNULL)


def build_macros():
    """Builds every competitor the way cargo builds a macro for a crate that
    uses it (the dev profile) and returns {name: path of the macro library}."""
    target = os.path.join(WORK, "target")
    result = run(["cargo", "build", "--quiet", "-p", "pinfut-bench-host", "--target-dir", target,
                  "--message-format=json"], cwd=BENCH, env=cargo_env(), stdout=subprocess.PIPE)
    libraries = {}
    for line in result.stdout.decode().splitlines():
        message = json.loads(line)
        if message.get("reason") != "compiler-artifact":
            continue
        crate = message["target"]["name"].replace("-", "_")
        for name, package in MACROS.items():
            if crate == package:
                libraries[name] = next(f for f in message["filenames"] if not f.endswith(".rlib"))
    missing = set(MACROS) - set(libraries)
    if missing:
        raise SystemExit(f"macro libraries not built: {sorted(missing)}")
    return libraries, os.path.join(target, "debug", "deps")


def generate(n_traits, n_methods):
    """Writes the annotated crate, the already expanded one (every item keeping
    a `#[pinfut]` attribute for the floors) and the hand-written one."""
    directory = os.path.join(WORK, "gen", f"{n_traits}x{n_methods}")
    os.makedirs(directory, exist_ok=True)
    crate = os.path.join(directory, "crate.rs")
    hand = os.path.join(directory, "handwritten.rs")
    expanded = os.path.join(directory, "expanded.rs")
    run([sys.executable, os.path.join(BENCH, "gen_crate.py"), "--traits", str(n_traits), "--methods",
         str(n_methods), "--annotated", crate, "--handwritten", hand])
    text = run([os.path.join(CMAKE_BUILD, "pinfut-expand"), crate], stdout=subprocess.PIPE).stdout.decode()
    # The generator starts every annotated item at the beginning of a line.
    text = re.sub(r"^(pub trait |impl )", r"#[pinfut]\n\1", text, flags=re.M)
    with open(expanded, "w") as f:
        f.write(text)
    return {"crate": crate, "expanded": expanded, "handwritten": hand}


# --- measurements ----------------------------------------------------------

EXPAND_CRATE = re.compile(r"time:\s+([\d.]+);.*\sexpand_crate$", re.M)


def rustc(source, library, deps, extra):
    return ["rustc", "--edition", "2021", "--crate-type", "lib", "--crate-name", "bench_input",
            "--extern", f"pinfut={library}", "-L", deps, *extra, source]


def expand_time(source, library, deps):
    """The compiler's own expand_crate time for one compilation that stops
    after expansion (printing the expanded crate to nowhere)."""
    env = dict(os.environ, RUSTC_BOOTSTRAP="1")
    _, _, err = timed(rustc(source, library, deps, ["-Zunpretty=expanded", "-Ztime-passes"]), env=env)
    match = EXPAND_CRATE.search(err)
    if not match:
        raise SystemExit(f"no expand_crate time in the compiler's output for {source}")
    return float(match.group(1))


def measure_expansion(libraries, deps, sizes, runs):
    """{(n, m): {competitor: median seconds}}. Competitors are interleaved run
    by run so that a slow phase of the machine hits all of them alike."""
    results = {}
    for n, m in sizes:
        files = generate(n, m)
        cases = [("ours", "ours", "crate"), ("identity", "identity", "crate"),
                 ("marshal", "marshal", "crate"), ("parse_print", "parse_print", "crate"),
                 ("identity_expanded", "identity", "expanded"), ("limit", "marshal", "expanded")]
        if (n, m) != sizes[0] and len(sizes) > 1:
            cases = [c for c in cases if c[0] in ("ours", "limit", "parse_print")]
        samples = {name: [] for name, _, _ in cases}
        for r in range(runs):
            for name, macro, source in cases:
                samples[name].append(expand_time(files[source], libraries[macro], deps))
            log(f"  expansion {n}x{m}: run {r + 1}/{runs}")
        results[(n, m)] = {name: statistics.median(values) for name, values in samples.items()}
    return results


def measure_clean_build(jobs_list, runs):
    """{jobs: {crate: (median wall, median CPU)}} for cargo builds from an empty
    target directory: the macro crate, and the parse-and-print floor crate with
    its dependencies."""
    results = {}
    for jobs in jobs_list:
        samples = {"ours": [], "parse_print": []}
        for r in range(runs):
            for name in samples:
                with tempfile.TemporaryDirectory(dir=WORK) as target:
                    if name == "ours":
                        command = ["cargo", "build", "--quiet", "-j", str(jobs), "--target-dir", target]
                        cwd = ROOT
                    else:
                        command = ["cargo", "build", "--quiet", "-j", str(jobs), "-p",
                                   "pinfut-floor-parse-print", "--target-dir", target]
                        cwd = BENCH
                    wall, cpu, _ = timed(command, cwd=cwd, env=cargo_env())
                    samples[name].append((wall, cpu))
            log(f"  clean build -j{jobs}: run {r + 1}/{runs}")
        results[jobs] = {
            name: (statistics.median(w for w, _ in values), statistics.median(c for _, c in values))
            for name, values in samples.items()
        }
    return results


def measure_typecheck(libraries, deps, size, runs):
    """Wall seconds of a metadata-only compilation (everything up to and with
    type checking): the annotated crate through our macro, the expanded crate
    (through the identity floor, so no expansion work) and the hand-written
    crate."""
    files = generate(*size)
    cases = [("ours", files["crate"], libraries["ours"]),
             ("generated", files["expanded"], libraries["identity"]),
             ("handwritten", files["handwritten"], libraries["identity"])]
    samples = {name: [] for name, _, _ in cases}
    with tempfile.TemporaryDirectory(dir=WORK) as out:
        for r in range(runs):
            for name, source, library in cases:
                command = rustc(source, library, deps, ["--emit=metadata", "-o", os.path.join(out, "x.rmeta")])
                wall, _, _ = timed(command)
                samples[name].append(wall)
            log(f"  type check {size[0]}x{size[1]}: run {r + 1}/{runs}")
    return {name: statistics.median(values) for name, values in samples.items()}


def measure_micro():
    """The engine micro-benchmarks: [(name, MB/s, Mtokens/s, ns per item)]."""
    binary = os.path.join(CMAKE_BUILD, "pinfut_bench")
    result = run([binary, "--benchmark_format=json", "--benchmark_repetitions=5",
                  "--benchmark_report_aggregates_only=true"], stdout=subprocess.PIPE)
    rows = []
    for b in json.loads(result.stdout)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        rows.append((b["run_name"], b.get("bytes_per_second", 0) / 1e6, b.get("tokens", 0) / 1e6,
                     b["real_time"], b["time_unit"]))
    return rows


# --- report ----------------------------------------------------------------


def machine():
    model = "unknown processor"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    rustc_version = run(["rustc", "--version"], stdout=subprocess.PIPE).stdout.decode().strip()
    cxx = os.environ.get("CXX", "c++")
    cxx_version = run([cxx, "--version"], stdout=subprocess.PIPE).stdout.decode().splitlines()[0]
    return f"{model}, {os.cpu_count()} cores; {rustc_version}; {cxx_version}"


def ms(seconds):
    return f"{seconds * 1000:.0f} ms"


def report(sections, expansion, builds, micro, typecheck, memory_figures, downstream_figures, main_size):
    lines = [f"Machine: {machine()}", ""]
    if expansion:
        e = expansion[main_size]
        lines += [f"## Expansion time in the compiler (expand_crate, median), {main_size[0]}x{main_size[1]}", "",
                  "| macro | input | time |", "|---|---|---|"]
        names = [("ours", "crate"), ("identity", "crate"), ("marshal", "crate"), ("parse_print", "crate"),
                 ("identity_expanded", "expanded crate"), ("limit", "expanded crate")]
        labels = {"identity_expanded": "identity", "limit": "marshal (the limit)"}
        for name, source in names:
            lines.append(f"| {labels.get(name, name)} | {source} | {ms(e[name])} |")
        lines += ["", f"- ours / floor (identity on the expanded crate): **{e['ours'] / e['identity_expanded']:.2f}** "
                  "(target <= 2.0)",
                  f"- ours / limit: **{e['ours'] / e['limit']:.2f}** (target <= 1.3)",
                  f"- ours / parse_print: **{e['ours'] / e['parse_print']:.2f}** (target <= 0.4)",
                  f"- limit / parse_print: {e['limit'] / e['parse_print']:.2f} (no macro that returns this "
                  "output goes below the limit)", ""]
        scaling = sorted(k for k in expansion if k[1] == main_size[1])
        if len(scaling) > 1:
            lines += ["Scaling over N (traits, each with its impl):", "",
                      "| N | ours | limit | parse_print | ours per trait | growth of ours vs previous N |",
                      "|---|---|---|---|---|---|"]
            previous = None
            for n, m in scaling:
                r = expansion[(n, m)]
                growth = ""
                if previous:
                    pn, pt = previous
                    growth = f"x{r['ours'] / pt:.2f} for x{n / pn:.0f} N"
                lines.append(f"| {n} | {ms(r['ours'])} | {ms(r['limit'])} | {ms(r['parse_print'])} | "
                             f"{r['ours'] / n * 1e6:.0f} us | {growth} |")
                previous = (n, r["ours"])
            lines.append("")
    if builds:
        lines += ["## Clean build of the macro crate (cargo build, empty target directory, median)", "",
                  "| jobs | ours wall | ours CPU | parse_print floor wall | floor CPU | wall ratio | CPU ratio |",
                  "|---|---|---|---|---|---|---|"]
        for jobs, r in builds.items():
            (ow, oc), (fw, fc) = r["ours"], r["parse_print"]
            lines.append(f"| {jobs} | {ow:.1f} s | {oc:.1f} s | {fw:.1f} s | {fc:.1f} s | **{ow / fw:.2f}** | "
                         f"**{oc / fc:.2f}** |")
        lines += ["", "Targets at -j2: wall ratio <= 1.0, CPU ratio <= 1.0.", ""]
    if micro:
        lines += ["## Engine micro-benchmarks (median of 5)", "",
                  "| benchmark | MB/s | Mtokens/s | time |", "|---|---|---|---|"]
        for name, mbps, mtps, t, unit in micro:
            lines.append(f"| {name} | {mbps:.1f} | {mtps:.2f} | {t:.2f} {unit} |")
        lines.append("")
    if typecheck:
        size, t = typecheck
        lines += [f"## Type-check cost of the generated code ({size[0]}x{size[1]}, metadata-only build, median)", "",
                  "| crate | time |", "|---|---|",
                  f"| annotated, through our macro | {t['ours']:.2f} s |",
                  f"| generated code (expanded, identity floor) | {t['generated']:.2f} s |",
                  f"| written by hand with Pin<Box<dyn Future>> | {t['handwritten']:.2f} s |", "",
                  f"- generated / hand-written: **{t['generated'] / t['handwritten']:.2f}**", ""]
    if memory_figures:
        lines += [memory.report(memory_figures)]
    if downstream_figures:
        lines += [downstream.report(downstream_figures)]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description="Runs the benchmarks and prints the table.")
    parser.add_argument("sections", nargs="*", metavar="section",
                        help="expansion, build, micro, typecheck, memory (default: all of these), downstream")
    parser.add_argument("--runs", type=int, default=5, help="runs per expansion figure (median)")
    parser.add_argument("--build-runs", type=int, default=3, help="runs per clean-build figure (median)")
    parser.add_argument("--sizes", default="500x8,100x8,2000x8",
                        help="NxM crate sizes; the first is the main one, the rest the scaling")
    parser.add_argument("--typecheck-size", default="100x8")
    parser.add_argument("--downstream-sizes", default="12,50", help="traits of the downstream crates")
    parser.add_argument("--downstream-runs", type=int, default=5, help="runs per downstream timing (median)")
    parser.add_argument("--downstream-state", type=int, default=8, help="parts of the downstream crate's state")
    args = parser.parse_args()

    all_sections = ["expansion", "build", "micro", "typecheck", "memory"]
    args.sections = args.sections or all_sections
    unknown = set(args.sections) - set(all_sections) - {"downstream"}
    if unknown:
        parser.error(f"unknown sections: {sorted(unknown)}")
    sizes = [tuple(int(x) for x in s.split("x")) for s in args.sizes.split(",")]
    os.makedirs(WORK, exist_ok=True)
    setup_cargo_home()
    log("building the engine tools and the macros")
    targets = ["pinfut-expand"] + (["pinfut_bench"] if "micro" in args.sections else []) + \
        (["abi-memory"] if "memory" in args.sections else [])
    build_engine_tools(targets)
    libraries = deps = None
    if {"expansion", "typecheck"} & set(args.sections):
        libraries, deps = build_macros()

    expansion = builds = micro = typecheck = memory_figures = downstream_figures = None
    if "expansion" in args.sections:
        expansion = measure_expansion(libraries, deps, sizes, args.runs)
    if "build" in args.sections:
        builds = measure_clean_build([2, os.cpu_count()], args.build_runs)
    if "micro" in args.sections:
        log("  engine micro-benchmarks")
        micro = measure_micro()
    if "typecheck" in args.sections:
        size = tuple(int(x) for x in args.typecheck_size.split("x"))
        typecheck = (size, measure_typecheck(libraries, deps, size, max(3, args.runs // 2)))

    if "memory" in args.sections:
        memory_figures = memory.measure(CMAKE_BUILD)
    if "downstream" in args.sections:
        downstream_figures = downstream.measure(os.path.join(CMAKE_BUILD, "pinfut-expand"), CARGO_HOME,
                                                [int(n) for n in args.downstream_sizes.split(",")],
                                                args.downstream_runs, args.downstream_state)

    text = report(args.sections, expansion, builds, micro, typecheck, memory_figures, downstream_figures, sizes[0])
    with open(os.path.join(WORK, "results.md"), "w") as f:
        f.write(text + "\n")
    print(text)


if __name__ == "__main__":
    main()
