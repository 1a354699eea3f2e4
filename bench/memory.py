#!/usr/bin/env python3
"""Peak memory of the expander tool and of one engine call against the size
of the input, in bytes per input token (tokens and groups, as the compiler
hands them over), so that a regression shows as a figure that grows.

    python3 bench/memory.py [--build DIR] [--scale N]

Inputs, written to target/bench/memory/:
- the benchmark crate of bench/gen_crate.py at 1x, 4x and 16x (N, 4N, 16N
  traits of 8 methods and their impls; N = 50 by default), for
  `pinfut-expand FILE`;
- one trait of 8N, 32N and 128N methods and its impl, for one call of
  `pinfut_expand` on the larger of the two items (`abi-memory`);
- an impl whose one async method has a body of a million tokens;
- a trait whose one method nests 100,000 groups deep, which both refuse
  (the engine past 1,024 groups, the tool past 2,048) and must refuse
  cleanly.

The tool's figure is its peak resident set (`ru_maxrss`, taken by
`abi-memory --peak`) less that of the tool on a one-line file; the call's is the peak during the call above the
process at rest (see fuzz/abi_memory.cpp). bench/run.py runs this as its
`memory` section; nothing here is timed.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH = os.path.join(ROOT, "bench")
WORK = os.path.join(ROOT, "target", "bench", "memory")
DEFAULT_BUILD = os.path.join(ROOT, "target", "bench", "cmake")

SCALES = [1, 4, 16]
BODY_STATEMENTS = 200_000  # five tokens each
NESTING = 100_000


def log(message):
    print(message, file=sys.stderr, flush=True)


def build_tools(build):
    generator = ["-G", "Ninja"] if shutil.which("ninja") else []
    subprocess.run(["cmake", "-S", ROOT, "-B", build, *generator, "-DCMAKE_BUILD_TYPE=Release", "-DPINFUT_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--parallel", "--target", "pinfut-expand", "abi-memory"], check=True,
                   stdout=subprocess.DEVNULL)


def gen_crate(path, traits, methods):
    subprocess.run([sys.executable, os.path.join(BENCH, "gen_crate.py"), "--traits", str(traits), "--methods",
                    str(methods), "--annotated", path], check=True)


def write_inputs(scale):
    """[(label, file for pinfut-expand, file for one call)]."""
    os.makedirs(WORK, exist_ok=True)
    inputs = []
    for k in SCALES:
        crate = os.path.join(WORK, f"crate_{k}x.rs")
        item = os.path.join(WORK, f"item_{k}x.rs")
        gen_crate(crate, scale * k, 8)
        gen_crate(item, 1, 8 * scale * k)
        inputs.append((f"generated {k}x", crate, item))
    body = os.path.join(WORK, "body_1m.rs")
    with open(body, "w") as f:
        f.write("#[pinfut]\nimpl Tr for S {\n    async fn f(&self) {\n")
        f.write("        let x = 1;\n" * BODY_STATEMENTS)
        f.write("    }\n}\n")
    inputs.append(("1M-token body", body, body))
    nested = os.path.join(WORK, "nested_100k.rs")
    with open(nested, "w") as f:
        f.write("#[pinfut]\ntrait T {\n    fn f() { " + "(" * NESTING + ")" * NESTING + " }\n}\n")
    inputs.append(("100k-deep nesting", nested, nested))
    small = os.path.join(WORK, "small.rs")
    with open(small, "w") as f:
        f.write("trait T {}\n")
    return inputs, small


def peak_kib(memory, command):
    """Peak resident set of `command` in KiB, its exit status and its
    stderr. Started by `abi-memory --peak`: a child forked from this
    interpreter would count the interpreter's pages too."""
    result = subprocess.run([memory, "--peak", *command], check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    figures = json.loads(result.stdout)
    return figures["peak_kib"], figures["status"], result.stderr.decode(errors="replace").strip()


def diagnostic(stderr):
    """The message of the tool's last diagnostic, without its location."""
    last = stderr.splitlines()[-1] if stderr else ""
    return last.rsplit(": ", 1)[-1]


def measure(build, scale=50):
    """One row per input: tokens, the tool's peak and bytes per token, the
    call's tokens, peak and bytes per token, and what each answered."""
    expand = os.path.join(build, "pinfut-expand")
    memory = os.path.join(build, "fuzz", "abi-memory")
    inputs, small = write_inputs(scale)
    baseline, _, _ = peak_kib(memory, [expand, small])
    rows = []
    for label, tool_file, call_file in inputs:
        log(f"  memory: {label}")
        tokens = int(subprocess.run([memory, "--count", tool_file], check=True, stdout=subprocess.PIPE).stdout)
        tool_peak, tool_status, tool_err = peak_kib(memory, [expand, tool_file])
        call = json.loads(subprocess.run([memory, "--largest-item", call_file], check=True,
                                         stdout=subprocess.PIPE).stdout)
        rows.append({
            "input": label,
            "tokens": tokens,
            "tool_peak_kib": tool_peak,
            "tool_above_kib": tool_peak - baseline,
            "tool_bytes_per_token": (tool_peak - baseline) * 1024 / tokens,
            "tool_answer": "expanded" if tool_status == 0 else f"exit {tool_status} ({diagnostic(tool_err)})",
            "call_tokens": call["tokens"],
            "call_kib": call["call_kib"],
            "call_bytes_per_token": call["bytes_per_token"],
            "call_answer": call["answer"],
        })
    return {"baseline_kib": baseline, "rows": rows}


def mib(kib):
    return f"{kib / 1024:.1f} MiB"


def report(result):
    rows = result["rows"]
    lines = ["## Memory against input size (peak resident set)", "",
             f"`pinfut-expand` on a one-line file: {mib(result['baseline_kib'])}, subtracted below.", "",
             "| input | tokens | pinfut-expand peak | above baseline | bytes/token | one call: tokens | "
             "call peak | bytes/token | answers |",
             "|---|---|---|---|---|---|---|---|---|"]
    for r in rows:
        answers = f"tool: {r['tool_answer']}; call: {r['call_answer']}"
        lines.append(f"| {r['input']} | {r['tokens']:,} | {mib(r['tool_peak_kib'])} | {mib(r['tool_above_kib'])} | "
                     f"{r['tool_bytes_per_token']:.0f} | {r['call_tokens']:,} | {mib(r['call_kib'])} | "
                     f"{r['call_bytes_per_token']:.0f} | {answers} |")
    scaled = [r for r in rows if r["input"].startswith("generated")]
    if len(scaled) >= 2:
        first, last = scaled[0], scaled[-1]
        lines += ["", f"From {first['input'].split()[-1]} to {last['input'].split()[-1]} "
                      f"({last['tokens'] / first['tokens']:.1f}x the tokens), bytes per token change "
                      f"x{last['tool_bytes_per_token'] / first['tool_bytes_per_token']:.2f} for pinfut-expand and "
                      f"x{last['call_bytes_per_token'] / first['call_bytes_per_token']:.2f} for one call "
                      "(1.00: linear)."]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=DEFAULT_BUILD, help="CMake build directory (built when given none)")
    parser.add_argument("--scale", type=int, default=50, help="traits of the 1x crate")
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()
    build_tools(args.build)
    result = measure(args.build, args.scale)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(result, f, indent=2)
    print(report(result))


if __name__ == "__main__":
    main()
