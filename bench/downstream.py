"""What the code the macro writes costs the compiler of a crate that uses it:
`cargo check` and `cargo build` of the application of bench/gen_downstream.py
in its four variants (as users write it, its expansion pasted in, the
merged signatures, hand-written signatures), at each size, measured in one
run and reported as ratios to the hand-written variant. bench/run.py runs
this as its `downstream` section.

- Wall and CPU time (cargo and its children) of `cargo check` and `cargo
  build` of one variant after touching its source, every dependency built,
  non-incremental (the workspace's dev profile says so); variants, sizes
  and both commands interleaved run by run, after one untimed round.
- Instructions of the variant's own `rustc`: cargo's command for it is
  written down by bench/rustc_recorder.py (as `RUSTC_WRAPPER`, once) and
  run again as it was, output redirected to a scratch directory, under
  `valgrind --tool=cachegrind --cache-sim=no`. Processes the compiler
  starts (the linker of `cargo build`) are not counted.
- With a nightly toolchain installed: the same check by nightly `rustc`
  with `-Z self-profile`, read by bench/self_profile.py: the time spent in
  `evaluate_obligation`, `typeck`, `mir_borrowck` and
  `type_op_prove_predicate` themselves, and how often `evaluate_obligation`
  ran (cache misses).

Before any figure, every variant is built and run under tokio, and all
must print the same number.
"""
import concurrent.futures
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

import gen_downstream

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH = os.path.join(ROOT, "bench")
WORK = os.path.join(ROOT, "target", "bench", "downstream")
RECORDER = os.path.join(BENCH, "rustc_recorder.py")
VARIANTS = ["default", "pasted", "merged", "handwritten"]
BASELINE = "handwritten"
LABELS = {
    "default": "`#[pinfut]`",
    "pasted": "its expansion pasted in",
    "merged": "merged lifetimes (what-if)",
    "handwritten": "hand-written, one lifetime",
}
MODES = ["check", "build"]
PROFILED = ["evaluate_obligation", "typeck", "mir_borrowck", "type_op_prove_predicate"]
# Older compilers call the query `typeck`, newer ones `typeck_root`.
ALIASES = {"typeck": ["typeck", "typeck_root"]}
WRAPPER_VARIABLES = ["RUSTC_WRAPPER", "RUSTC_WORKSPACE_WRAPPER", "CARGO_BUILD_RUSTC_WRAPPER", "PINFUT_RECORD_DIR"]
# Cargo's jobserver, whose descriptors a replay does not inherit.
JOBSERVER_VARIABLES = ["CARGO_MAKEFLAGS", "MAKEFLAGS", "MFLAGS"]
VALGRIND_JOBS = max(1, min(4, (os.cpu_count() or 2) // 2))
I_REFS = re.compile(r"I\s+refs:\s+([\d,]+)")


def log(message):
    print(message, file=sys.stderr, flush=True)


def package(n, variant):
    return f"downstream-{n}-{variant}"


def crate_dir(n, variant):
    return os.path.join(WORK, "crates", f"{n}-{variant}")


def main_rs(n, variant):
    return os.path.join(crate_dir(n, variant), "src", "main.rs")


def write_workspace(sizes, state_fields, expander):
    members = []
    for n in sizes:
        for variant in VARIANTS:
            text = gen_downstream.source(n, state_fields, variant, expander)
            gen_downstream.write(crate_dir(n, variant), package(n, variant), text)
            members.append(f'"crates/{n}-{variant}"')
    manifest = f"""\
# Written by bench/downstream.py.
[workspace]
members = [{", ".join(members)}]
resolver = "2"

[profile.dev]
incremental = false
"""
    path = os.path.join(WORK, "Cargo.toml")
    if not os.path.exists(path) or open(path).read() != manifest:
        with open(path, "w") as f:
            f.write(manifest)


def environment(cargo_home, record_dir=None):
    env = dict(os.environ, CARGO_HOME=cargo_home)
    for name in WRAPPER_VARIABLES + ["RUSTC_BOOTSTRAP", "CARGO_TARGET_DIR", "CARGO_INCREMENTAL"]:
        env.pop(name, None)
    if record_dir:
        env.update(RUSTC_WRAPPER=RECORDER, PINFUT_RECORD_DIR=record_dir)
    return env


def cargo(toolchain, *args):
    return ["cargo", *([f"+{toolchain}"] if toolchain else []), *args]


def touch(paths):
    now = time.time()
    for path in paths:
        os.utime(path, (now, now))


def run_cargo(command, env):
    result = subprocess.run(command, cwd=WORK, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.stderr.write(result.stderr.decode(errors="replace")[-4000:])
        raise SystemExit(f"failed: {' '.join(command)}")


def record(sizes, toolchain, target, modes, env_home):
    """Builds the workspace in `target` through the recorder and returns the
    directory of the recorded commands."""
    directory = os.path.join(WORK, "commands", toolchain or "stable")
    shutil.rmtree(directory, ignore_errors=True)
    sources = [main_rs(n, v) for n in sizes for v in VARIANTS]
    for mode in modes:
        touch(sources)
        run_cargo(cargo(toolchain, mode, "--quiet", "--workspace", "--target-dir", target),
                  environment(env_home, directory))
    return directory


def check_outputs(sizes, target):
    """Runs every variant's program; all variants of a size must agree."""
    printed = {}
    for n in sizes:
        outputs = {}
        for variant in VARIANTS:
            program = os.path.join(target, "debug", package(n, variant))
            outputs[variant] = subprocess.run([program], check=True, stdout=subprocess.PIPE).stdout.decode().strip()
        if len(set(outputs.values())) != 1:
            raise SystemExit(f"the variants of {n} traits disagree: {outputs}")
        printed[n] = outputs[BASELINE]
    return printed


def timed(command, env):
    start = time.monotonic()
    process = subprocess.Popen(command, cwd=WORK, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"failed: {' '.join(command)}")
    return wall, usage.ru_utime + usage.ru_stime


def measure_times(sizes, runs, target, env):
    """{(n, variant, mode): (median wall, median CPU)}."""
    samples = {}
    for r in range(-1, runs):
        for n in sizes:
            for variant in VARIANTS:
                for mode in MODES:
                    touch([main_rs(n, variant)])
                    figure = timed(cargo(None, mode, "--quiet", "-p", package(n, variant), "--target-dir", target), env)
                    if r >= 0:
                        samples.setdefault((n, variant, mode), []).append(figure)
        if r >= 0:
            log(f"  downstream cargo check and build: run {r + 1}/{runs}")
    return {key: (statistics.median(w for w, _ in values), statistics.median(c for _, c in values))
            for key, values in samples.items()}


def load_command(directory, n, variant, mode):
    path = os.path.join(directory, f"{package(n, variant).replace('-', '_')}-{mode}.json")
    with open(path) as f:
        recorded = json.load(f)
    env = dict(recorded["env"])
    for name in WRAPPER_VARIABLES + JOBSERVER_VARIABLES:
        env.pop(name, None)
    return recorded, env


def replay_args(args, out_dir):
    """The recorded arguments with the output going to `out_dir`."""
    args = list(args)
    for i, arg in enumerate(args):
        if arg == "--out-dir":
            args[i + 1] = out_dir
        elif arg.startswith("--out-dir="):
            args[i] = f"--out-dir={out_dir}"
    return args


def real_rustc(recorded, env):
    """The compiler binary itself: valgrind does not follow a toolchain
    proxy into the program it starts."""
    sysroot = subprocess.run([recorded["rustc"], "--print", "sysroot"], cwd=recorded["cwd"], env=env, check=True,
                             stdout=subprocess.PIPE).stdout.decode().strip()
    return os.path.join(sysroot, "bin", "rustc")


def count_instructions(directory, n, variant, mode):
    recorded, env = load_command(directory, n, variant, mode)
    scratch = os.path.join(WORK, "scratch", f"valgrind-{n}-{variant}-{mode}")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    log_file = os.path.join(scratch, "valgrind.log")
    command = ["valgrind", "--tool=cachegrind", "--cache-sim=no", "--cachegrind-out-file=/dev/null",
               f"--log-file={log_file}", real_rustc(recorded, env), *replay_args(recorded["args"], scratch)]
    result = subprocess.run(command, cwd=recorded["cwd"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.stderr.write(result.stderr.decode(errors="replace")[-4000:])
        raise SystemExit(f"replay under valgrind failed: {n} traits, {variant}, {mode}")
    with open(log_file) as f:
        match = I_REFS.search(f.read())
    if not match:
        raise SystemExit(f"no instruction count in {log_file}")
    shutil.rmtree(scratch, ignore_errors=True)
    return int(match.group(1).replace(",", ""))


def measure_instructions(sizes, directory):
    """{(n, variant, mode): instructions}, replays side by side (counts do
    not depend on the load)."""
    keys = [(n, v, m) for n in sizes for v in VARIANTS for m in MODES]
    with concurrent.futures.ThreadPoolExecutor(max_workers=VALGRIND_JOBS) as pool:
        futures = {key: pool.submit(count_instructions, directory, *key) for key in keys}
        results = {}
        for key in keys:
            results[key] = futures[key].result()
            log(f"  downstream instructions: {key[0]} traits, {key[1]}, {key[2]}: {results[key] / 1e9:.2f} G")
    return results


def profile_once(directory, n, variant):
    import self_profile

    recorded, env = load_command(directory, n, variant, "check")
    scratch = os.path.join(WORK, "scratch", f"profile-{n}-{variant}")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    args = replay_args(recorded["args"], scratch) + [f"-Zself-profile={scratch}"]
    subprocess.run([recorded["rustc"], *args], cwd=recorded["cwd"], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    profiles = [f for f in os.listdir(scratch) if f.endswith(".mm_profdata")]
    if len(profiles) != 1:
        raise SystemExit(f"expected one profile in {scratch}, found {profiles}")
    totals = self_profile.summarize(os.path.join(scratch, profiles[0]))
    shutil.rmtree(scratch, ignore_errors=True)
    figures = {"total": sum(ns for ns, _, _ in totals.values())}
    for name in PROFILED:
        label = next((a for a in ALIASES.get(name, [name]) if a in totals), None)
        figures[name] = totals[label][0] if label else 0
        figures[name + " runs"] = totals[label][1] if label else 0
    return figures


def measure_profiles(sizes, runs, directory):
    """{(n, variant): {figure: median}}, variants interleaved run by run."""
    samples = {}
    for r in range(runs):
        for n in sizes:
            for variant in VARIANTS:
                for name, value in profile_once(directory, n, variant).items():
                    samples.setdefault((n, variant), {}).setdefault(name, []).append(value)
        log(f"  downstream self-profile: run {r + 1}/{runs}")
    return {key: {name: statistics.median(values) for name, values in figures.items()}
            for key, figures in samples.items()}


def nightly_installed():
    if not shutil.which("rustup"):
        return False
    listed = subprocess.run(["rustup", "toolchain", "list"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return any(line.startswith("nightly") for line in listed.stdout.decode().splitlines())


def measure(expander, cargo_home, sizes, runs, state_fields):
    os.makedirs(WORK, exist_ok=True)
    write_workspace(sizes, state_fields, expander)
    target = os.path.join(WORK, "target")
    log("  downstream: building every variant (stable), recording the compiler's commands")
    commands = record(sizes, None, target, MODES, cargo_home)
    printed = check_outputs(sizes, target)
    times = measure_times(sizes, runs, target, environment(cargo_home))
    profiles = None
    if nightly_installed():
        log("  downstream: building every variant (nightly)")
        nightly = record(sizes, "nightly", os.path.join(WORK, "target-nightly"), ["check"], cargo_home)
        profiles = measure_profiles(sizes, runs, nightly)
    else:
        log("  downstream: no nightly toolchain, no self-profile")
    instructions = measure_instructions(sizes, commands)
    return {"sizes": sizes, "runs": runs, "state_fields": state_fields, "printed": printed, "times": times,
            "instructions": instructions, "profiles": profiles}


def ratio(value, baseline):
    return f"{value / baseline:.2f}" if baseline else "-"


def report(figures):
    sizes, times, instructions = figures["sizes"], figures["times"], figures["instructions"]
    lines = [f"## Downstream: `cargo check` and `cargo build` of an application (median of {figures['runs']})", "",
             f"Traits of 8 async methods (2 with default bodies) x 4 impls over an `Arc` of application state of "
             f"{figures['state_fields']} parts; ratios (in brackets) to the hand-written variant. Instructions: "
             "the variant's own `rustc`, replayed under cachegrind.", "",
             "| traits | variant | check wall | check CPU | check instructions | build wall | build CPU | "
             "build instructions |", "|---|---|---|---|---|---|---|---|"]
    for n in sizes:
        base = {m: (times[(n, BASELINE, m)], instructions[(n, BASELINE, m)]) for m in MODES}
        for variant in VARIANTS:
            cells = []
            for mode in MODES:
                (wall, cpu), ir = times[(n, variant, mode)], instructions[(n, variant, mode)]
                (base_wall, base_cpu), base_ir = base[mode]
                cells += [f"{wall:.2f} s ({ratio(wall, base_wall)})", f"{cpu:.2f} s (**{ratio(cpu, base_cpu)}**)",
                          f"{ir / 1e9:.2f} G (**{ratio(ir, base_ir)}**)"]
            lines.append(f"| {n} | {LABELS[variant]} | " + " | ".join(cells) + " |")
    lines += ["", "Every variant printed the same sum under tokio: " +
              ", ".join(f"{figures['printed'][n]} ({n} traits)" for n in sizes) + ".", ""]
    profiles = figures["profiles"]
    if profiles:
        lines += ["Nightly `-Z self-profile` of the check (self time of each query, median; ratio to hand-written):",
                  "", "| traits | variant | profiled | evaluate_obligation | its runs | typeck | mir_borrowck | "
                  "type_op_prove_predicate |", "|---|---|---|---|---|---|---|---|"]
        for n in sizes:
            base = profiles[(n, BASELINE)]
            for variant in VARIANTS:
                p = profiles[(n, variant)]
                obligations, runs = p["evaluate_obligation"], p["evaluate_obligation runs"]
                share = 100 * obligations / p["total"] if p["total"] else 0
                cells = [f"{p['total'] / 1e6:.0f} ms ({ratio(p['total'], base['total'])})",
                         f"{obligations / 1e6:.0f} ms, {share:.0f}% "
                         f"(**{ratio(obligations, base['evaluate_obligation'])}**)",
                         f"{runs:.0f} ({ratio(runs, base['evaluate_obligation runs'])})"]
                cells += [f"{p[name] / 1e6:.0f} ms ({ratio(p[name], base[name])})" for name in PROFILED[1:]]
                lines.append(f"| {n} | {LABELS[variant]} | " + " | ".join(cells) + " |")
        lines.append("")
    return "\n".join(lines)
