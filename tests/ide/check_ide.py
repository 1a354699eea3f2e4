#!/usr/bin/env python3
"""Drives the IDE's proc-macro server as the IDE does, with the built macro.

Usage: check_ide.py [--expand PATH/TO/pinfut-expand]

For the stable toolchain and, when rustup has one, nightly: builds the macro
crate with that toolchain, starts the server shipped with it
(`$(rustc --print sysroot)/libexec/rust-analyzer-proc-macro-srv`) once per
span mode (`RustAnalyzer`, `Id`), loads the macro and checks that

- it lists `pinfut` as an attribute;
- every annotated item of the fixture files expands to the tokens that
  `pinfut-expand --spans` lists for it, each at the span listed there: a
  token listed at the call site comes back at the call site, not at a range
  of the item, where the IDE would take it for one of the user's tokens;
- code being typed (stray and unclosed delimiters, placeholders,
  unterminated literals, items cut off anywhere) never gives an internal
  error, a delimiter that came as a punctuation token gives a clean error
  at that token, and no token comes back at a span the input did not have;
- the server's memory stays flat over 2,000 expansions.

A toolchain whose sysroot has no server is skipped with a message. Exits 0
when every toolchain present passes.
"""

import argparse
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # nothing beside the sources

import ra_tokens as rt  # noqa: E402

SERVER = os.path.join("libexec", "rust-analyzer-proc-macro-srv")
MODES = ("RustAnalyzer", "Id")


def fixtures():
    golden = os.path.join(ROOT, "tests", "golden")
    files = [os.path.join(golden, name) for name in sorted(os.listdir(golden))
             if name.endswith(".rs") and not name.endswith(".expected.rs")]
    files += [os.path.join(ROOT, "tests", "expand", name) for name in ("annotated.rs", "spans.rs")]
    return files + [os.path.join(HERE, "cases.rs")]


# Code being typed: (name, source, whether unclosed groups are closed or
# left as a punctuation token followed by their content). `__ra_fixup` is the
# placeholder identifier the IDE puts where a token is missing.
TYPED = [
    ("stray ) in a body", "#[pinfut]\nimpl T for S {\n    async fn f(&self) -> u8 { g(1)) }\n}\n", True),
    ("stray ] in a parameter", "#[pinfut]\ntrait T {\n    async fn f(&self, a: [u8; 2]]);\n}\n", True),
    ("stray } in a parameter list", "#[pinfut]\ntrait T {\n    async fn f(&self, a: u8});\n}\n", True),
    ("stray ] in the argument", "#[pinfut(?Send])]\ntrait T {\n    async fn f(&self);\n}\n", True),
    ("unclosed groups left as punctuation", "#[pinfut]\ntrait T {\n    async fn f(&self;\n", False),
    ("unclosed trait", "#[pinfut]\ntrait T {\n    async fn f(&self", True),
    ("unclosed body", "#[pinfut]\nimpl T for S {\n    async fn f(&self) -> u8 {\n        if x {", True),
    ("placeholders", "#[pinfut]\nimpl T for S {\n    async fn f(&self, a: __ra_fixup) -> __ra_fixup {\n"
                     "        let x = __ra_fixup;\n        self.__ra_fixup\n    }\n}\n", True),
    ("missing return type", "#[pinfut]\ntrait T {\n    async fn f(&self) -> ;\n}\n", True),
    ("half a signature", "#[pinfut]\ntrait T {\n    async fn\n}\n", True),
    ("name only", "#[pinfut]\ntrait T {\n    async fn f\n}\n", True),
    ("no body yet", "#[pinfut]\nimpl T for S {\n    async fn f(&self)\n}\n", True),
    ("impl without a type", "#[pinfut]\nimpl T for {}\n", True),
    ("keyword only", "#[pinfut]\ntrait", True),
    ("nothing after the attribute", "#[pinfut]\n", True),
    ("half an argument", "#[pinfut(?)]\ntrait T {}\n", True),
    ("unterminated string", "#[pinfut]\nimpl T for S {\n    async fn f(&self) { let s = \"abc", True),
    ("unterminated raw string", "#[pinfut]\nimpl T for S {\n    async fn f(&self) { r#\"abc }\n}\n", True),
    ("unterminated character", "#[pinfut]\nimpl T for S {\n    async fn f(&self) { let c = 'a; }\n}\n", True),
    ("lifetime being typed", "#[pinfut]\ntrait T {\n    async fn f(&' self);\n}\n", True),
    ("bad literals", "#[pinfut]\nimpl T for S {\n    async fn f(&self) { (1.0.0, 0x, 1e, b'é', \"\\q\", 'a', 1__u8z) }\n}\n",
     True),
    ("raw keywords", "#[pinfut]\nimpl T for S {\n    async fn f(&r#self, r#crate: r#Self, r#_: u8) -> r#super {\n"
                     "        r#self.r#crate\n    }\n}\n", True),
    ("too deep", "#[pinfut]\nimpl T for S {\n    async fn f(&self) { " + "(" * 1100 + ")" * 1100 + " }\n}\n", True),
]

MEMORY_WARM_UP, MEMORY_EXPANSIONS = 500, 2000
# Growth of the server's resident memory allowed over the measured
# expansions: once warm it stays within a few pages, while keeping no more
# than a copy of each input buffer grows it by some 800 KiB.
MEMORY_SLACK_KIB = 256

MAX_REPORTED = 40

FILE_ID, ANCHOR, FIXUP_ANCHOR = 0, 1, 0x7FFF_FFFF
INPUT_CTX, CALL_CTX, MIXED_CTX, DEF_CTX = 0, 7, 8, 9


def log(message):
    print(message, flush=True)


# ---------------------------------------------------------------------------
# Annotated items, found as pinfut-expand finds them.

def is_punct(tree, text):
    return isinstance(tree, rt.Leaf) and tree.kind == "punct" and tree.text == text


def is_ident(tree, text=None):
    return isinstance(tree, rt.Leaf) and tree.kind == "ident" and (text is None or tree.text == text)


def is_group(tree, delimiter):
    return isinstance(tree, rt.Group) and tree.delimiter == delimiter


def is_attribute(level, i):
    return i + 1 < len(level) and is_punct(level[i], "#") and is_group(level[i + 1], 3)


def pinfut_attribute(content):
    """(argument trees or None without parentheses, the path's last
    identifier) when an attribute's content names the macro."""
    if not content or not is_ident(content[0], "pinfut"):
        return None
    i = 1
    if (len(content) >= 4 and is_punct(content[1], ":") and content[1].joint
            and is_punct(content[2], ":") and is_ident(content[3], "pinfut")):
        i = 4
    if i == len(content):
        return None, content[i - 1]
    if i + 1 == len(content) and is_group(content[i], 1):
        return content[i].children, content[i - 1]
    return None


def item_end(level, begin):
    i = begin
    while is_attribute(level, i):
        i += 2
    j = i + 1 if i < len(level) and is_ident(level[i], "pub") else i
    j += 1 if j < len(level) and is_group(level[j], 1) else 0
    value = (j + 1 < len(level) and (is_ident(level[j], "const") or is_ident(level[j], "static"))
             and not any(is_ident(level[j + 1], k) for k in ("fn", "unsafe", "async", "extern")))
    for k in range(i, len(level)):
        if is_punct(level[k], ";"):
            return k + 1
        if not value and is_group(level[k], 2):
            return k + 2 if k + 1 < len(level) and is_punct(level[k + 1], ";") else k + 1
    return len(level)


def annotated_items(level):
    """(args or None, path, item) for every annotated item of `level` and of
    inline modules in it, in source order."""
    found = []
    i = 0
    while i < len(level):
        if i + 2 < len(level) and is_ident(level[i], "mod") and is_ident(level[i + 1]) \
                and is_group(level[i + 2], 2):
            found.extend(annotated_items(level[i + 2].children))
            i += 3
            continue
        if not is_attribute(level, i):
            i += 1
            continue
        end = item_end(level, i)
        for j in range(i, end - 1, 2):
            if not is_attribute(level, j):
                break
            attribute = pinfut_attribute(level[j + 1].children)
            if attribute is not None:
                found.append((attribute[0], attribute[1], level[i:j] + level[j + 2:end]))
                break
        i = end
    return found


def flatten(trees):
    """The lexer's token list that `trees` were built from (groups closed at
    the end lose their closing delimiter)."""
    out = []
    work = [iter(trees)]
    while work:
        tree = next(work[-1], None)
        if tree is None:
            work.pop()
        elif isinstance(tree, (rt.Leaf, tuple)):
            out.append(tree)
        elif tree.doc:
            out.append(("doc", tree.children, tree.start, tree.end))
        else:
            opening, closing = rt.DELIMITERS[tree.delimiter]
            out.append(("delim", opening, tree.start))
            work.append(iter([("delim", closing, tree.end)] if tree.end is not None else []))
            work.append(iter(tree.children))
    return out


# ---------------------------------------------------------------------------
# One request: spans of the input, and the names of the answer's spans.

class Case:
    def __init__(self, name, src, args, path, item, mode):
        self.name, self.src, self.mode = name, src, mode
        self.args, self.item = args, item
        self.table = []  # RustAnalyzer mode: five numbers per span
        self.numbers = {}  # span data -> its number in the request
        self.inputs = {}  # Id number or (anchor, start, end) -> input leaf or group
        self.order = {}  # input leaf -> its position among the input leaves
        call = (FILE_ID, ANCHOR, path.start, path.end)
        self.call_site = self.number(call + (CALL_CTX,))
        self.mixed_site = self.number(call + (MIXED_CTX,))
        self.def_site = self.number(call + (DEF_CTX,))
        for tree in rt.walk((args or []) + item):
            if isinstance(tree, rt.Group) and tree.doc:
                # Every token of a doc comment is at the whole comment.
                tree.span = tree.close_span = self.number((FILE_ID, ANCHOR, tree.start, tree.end, INPUT_CTX))
            elif isinstance(tree, rt.Group):
                tree.span = self.number((FILE_ID, ANCHOR, tree.start, tree.start + 1, INPUT_CTX), tree)
                # A group's whole span may come back as its closing one,
                # which the IDE's fix-ups put at an anchor of their own.
                close = ((FILE_ID, ANCHOR, tree.end, tree.end + 1, INPUT_CTX) if tree.end is not None
                         else (FILE_ID, FIXUP_ANCHOR, 0, 0, INPUT_CTX))
                tree.close_span = self.number(close, tree)
            else:
                self.order[tree] = len(self.order)
                tree.span = self.number((FILE_ID, ANCHOR, tree.start, tree.end, INPUT_CTX), tree)
        self.call_data = self.data_of(self.call_site, self.table)
        self.mixed_data = self.data_of(self.mixed_site, self.table)

    def number(self, data, token=None):
        if data not in self.numbers:
            if self.mode == "Id":
                self.numbers[data] = len(self.numbers) + 1
            else:
                self.numbers[data] = len(self.table) // 5
                self.table.extend(data)
        number = self.numbers[data]
        if token is not None:
            self.inputs.setdefault(number if self.mode == "Id" else data[1:4], token)
        return number

    def data_of(self, number, table):
        return number if self.mode == "Id" else tuple(table[number * 5:number * 5 + 5])

    def request(self, lib):
        return {"ExpandMacro": {
            "lib": lib, "env": [], "current_dir": ROOT,
            "macro_body": rt.encode(self.item, self.call_site),
            "macro_name": "pinfut",
            "attributes": None if self.args is None else rt.encode(self.args, self.call_site),
            "has_global_spans": {"def_site": self.def_site, "call_site": self.call_site,
                                 "mixed_site": self.mixed_site},
            "span_data_table": self.table if self.mode == "RustAnalyzer" else [],
        }}

    def position(self, offset):
        line_start = self.src.rfind("\n", 0, offset) + 1
        return f"{self.src.count(chr(10), 0, offset) + 1}:{offset - line_start + 1}"

    def user_token(self, position):
        """The text of the input token at `position` (`L:C`)."""
        for token in self.inputs.values():
            if self.position(token.start) == position:
                return token.source() if isinstance(token, rt.Leaf) else rt.DELIMITERS[token.delimiter][0]
        return "?"

    def input_at(self, number, table):
        """The input token whose span the answer's span `number` is, with the
        input's own context; None for any other span."""
        data = self.data_of(number, table)
        if self.mode == "Id":
            return self.inputs.get(data)
        if data[0] != FILE_ID or data[4] != INPUT_CTX:
            return None
        return self.inputs.get(data[1:4])

    def label(self, number, table):
        """Span `number` of the answer as `--spans` writes spans; a span no
        listing can hold starts with `?`."""
        data = self.data_of(number, table)
        if data == self.call_data:
            return "call_site"
        if data == self.mixed_data:
            return "mixed_site"
        if self.mode == "Id":
            token = self.inputs.get(data)
            return self.position(token.start) if token is not None else f"?id {data}"
        file_id, anchor, start, end, ctx = data
        suffix = {INPUT_CTX: "", CALL_CTX: " @call_site", MIXED_CTX: " @mixed_site"}.get(ctx, f" @ctx {ctx}")
        token = self.inputs.get((anchor, start, end)) if file_id == FILE_ID else None
        if token is not None:
            return self.position(token.start) + suffix
        if (file_id, anchor) != (FILE_ID, ANCHOR):
            return f"?anchor {anchor}, bytes {start}..{end}{suffix}"
        first = next((t for (a, s, _), t in self.inputs.items() if (a, s) == (anchor, start)), None)
        last = next((t for (a, _, e), t in self.inputs.items() if (a, e) == (anchor, end)), None)
        if isinstance(first, rt.Group) and (first.end is None or first.end + 1 == end):
            return self.position(first.start) + suffix  # a group's whole span
        if first is not None and last is not None:
            return f"{self.position(first.start)}..{self.position(last.start)}{suffix}"
        return f"?bytes {start}..{end}{suffix}"

    def listing(self, root, table):
        """The answer as `--spans` lines, `TOKEN<TAB>SPAN`."""
        lines = []
        work = [(root.children, 0)]
        while work:
            children, i = work.pop()
            if i == len(children):
                continue
            tree = children[i]
            if isinstance(tree, str):
                lines.append(tree)
                work.append((children, i + 1))
            elif isinstance(tree, rt.Group):
                opening, closing = rt.DELIMITERS[tree.delimiter]
                label = self.label(tree.span, table)
                lines.append(f"{opening}\t{label}")
                work.append((children, i + 1))
                work.append(([f"{closing}\t{label}"], 0))
                work.append((tree.children, 0))
            elif self.lifetime(children, i, table):
                lines.append(f"'{children[i + 1].text}\t{self.label(tree.span, table)}")
                work.append((children, i + 2))
            else:
                text = tree.source()
                if tree.kind == "literal":
                    text = text.replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")
                lines.append(f"{text}\t{self.label(tree.span, table)}")
                work.append((children, i + 1))
        return lines

    def lifetime(self, children, i, table):
        """Whether `children[i:i + 2]` is listed as one lifetime: a `'` and an
        identifier at one span, or at the spans of adjacent input tokens."""
        quote, name = children[i], children[i + 1] if i + 1 < len(children) else None
        if not (is_punct(quote, "'") and is_ident(name)):
            return False
        if quote.span == name.span:
            return True
        a, b = self.input_at(quote.span, table), self.input_at(name.span, table)
        return a in self.order and b in self.order and self.order[b] == self.order[a] + 1


def normalise(lines, mode, joins):
    """What the server can give back of a listing: in Id mode a span is a
    bare number, a join is its first span and a span resolved elsewhere is
    the call site; where the compiler cannot join spans, a join is its first
    span."""
    out = []
    for line in lines:
        token, _, span = line.rpartition("\t")
        if mode == "Id" and " @" in span:
            span = "call_site"
        if mode == "Id" or not joins:
            span = re.sub(r"^(\d+:\d+)\.\.\d+:\d+", r"\1", span)
        out.append(f"{token}\t{span}")
    return out


def expected_listings(tool, path):
    done = subprocess.run([tool, "--spans", path], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    expansions = []
    for line in done.stdout.decode().splitlines():
        if line.startswith("== "):
            expansions.append([])
        elif expansions:
            expansions[-1].append(line)
    return expansions


# ---------------------------------------------------------------------------
# The server.

class Server:
    def __init__(self, binary, mode, lib):
        env = dict(os.environ, RUST_ANALYZER_INTERNALS_DO_NOT_USE="1")
        self.process = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=env)
        self.lib = lib
        self.version = self.ask({"ApiVersionCheck": {}})["ApiVersionCheck"]
        if self.version < 5:
            raise SystemExit(f"server protocol version {self.version}; this test speaks 5 and later")
        self.ask({"SetConfig": {"span_mode": mode}})

    def ask(self, request):
        self.process.stdin.write((json.dumps(request) + "\n").encode())
        self.process.stdin.flush()
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError(f"the server exited with status {self.process.wait()}")
            # Other lines are the macro's own output.
            if line.startswith(b"{"):
                return json.loads(line)

    def expand(self, case):
        """(root group, span table) of the answer; raises with the server's
        message when there is none."""
        answer = self.ask(case.request(self.lib))
        result = answer.get("ExpandMacroExtended") or answer.get("ExpandMacro") or answer
        if not isinstance(result, dict) or "Ok" not in result:
            raise RuntimeError(f"no expansion: {json.dumps(answer)[:500]}")
        ok = result["Ok"]
        if "tree" in ok:
            return rt.decode(ok["tree"]), ok["span_data_table"]
        return rt.decode(ok), []

    def answer(self, case, failures, what):
        """`expand`, or None after adding why there is no answer to
        `failures`."""
        try:
            return self.expand(case)
        except (RuntimeError, OSError) as error:
            failures.append(f"{what}: {error}")
            return None

    def rss_kib(self):
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise RuntimeError("no VmRSS")

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


# ---------------------------------------------------------------------------
# The checks.

def stray_message(char):
    """The error for a delimiter that came as a punctuation token."""
    if char in ")]}":
        return f"unexpected closing delimiter: `{char}`"
    return f"unclosed delimiter: `{char}`"


def check_typed(case, root, table):
    """Problems with the answer to an input no listing exists for."""
    problems = []
    leaves = [t for t in rt.walk(root.children) if isinstance(t, rt.Leaf)]
    for leaf in leaves:
        if leaf.kind == "literal" and "internal error" in leaf.text:
            problems.append(f"internal error: {leaf.text}")
    for tree in rt.walk(root.children):
        label = case.label(tree.span, table)
        if label.startswith("?"):
            problems.append(f"`{tree.source() if isinstance(tree, rt.Leaf) else 'group'}` at a span the "
                            f"input has not: {label[1:]}")
            break
    stray = next((t for t in rt.walk((case.args or []) + case.item)
                  if isinstance(t, rt.Leaf) and t.kind == "punct" and t.text not in rt.PUNCT_CHARS), None)
    if stray is not None:
        message = stray_message(stray.text)
        at = case.position(stray.start)
        names = [leaf for leaf in leaves if is_ident(leaf, "compile_error")]
        texts = [leaf.text for leaf in leaves if leaf.kind == "literal"]
        if not names or texts != [message]:
            problems.append(f"expected only the error \"{message}\", got literals {texts}")
        elif case.label(names[0].span, table) != at:
            problems.append(f"the error \"{message}\" is at {case.label(names[0].span, table)}, "
                            f"not at the `{stray.text}` at {at}")
    return problems


def typed_cases(mode, reference_items):
    """(name, source, args, path, item) of code being typed: the table above,
    then every prefix of a few annotated items, and stray closing delimiters
    put at every fifth token of them."""
    for name, src, close in TYPED:
        found = annotated_items(rt.build(rt.lex(src), close))
        assert len(found) == 1, f"{name}: {len(found)} annotated items"
        yield (name, src, *found[0])
    for file_name, src, args, path, item in reference_items:
        tokens = flatten(item)
        for cut in range(len(tokens)):
            rebuilt = rt.build(tokens[:cut], cut % 2 == 0)
            yield f"{file_name} cut after {cut} tokens", src, args, path, rebuilt
        for at in range(0, len(tokens), 5):
            char = ")]}"[at // 5 % 3]
            mutated = tokens[:at] + [("delim", char, len(src) + at)] + tokens[at:]
            yield f"{file_name} with `{char}` before token {at}", src, args, path, rt.build(mutated, True)


def run_mode(server, mode, joins, tool, failures, tag):
    """Checks the fixtures' annotated items against `tool`'s listings and the
    code being typed; returns the annotated items. `joins`: whether the
    macro joins spans (it does when built by a nightly compiler)."""
    references = []
    checked = 0
    for path in fixtures():
        with open(path, encoding="utf-8") as f:
            src = f.read()
        name = os.path.relpath(path, ROOT)
        items = annotated_items(rt.build(rt.lex(src)))
        expected = expected_listings(tool, path)
        if len(expected) != len(items):
            failures.append(f"{tag} {name}: pinfut-expand lists {len(expected)} expansions, "
                            f"the test found {len(items)} annotated items")
            continue
        for index, ((args, at, item), want) in enumerate(zip(items, expected)):
            case = Case(name, src, args, at, item, mode)
            answer = server.answer(case, failures, f"{tag} {name}")
            if answer is None:
                continue
            got = case.listing(*answer)
            want = normalise(want, mode, joins)
            checked += 1
            if got != want:
                where = f"{tag} {name}, item {index + 1} (line {case.position(at.start)})"
                failures.append(f"{where}: {first_difference(want, got)}")
                clashes = collisions(case, want, got)
                if clashes:
                    failures.append(f"{where}: {len(clashes)} generated tokens come back at the range of a "
                                    f"user's token, which the IDE takes them for: {', '.join(clashes[:5])}")
            references.append((name, src, args, at, item))
    typed = 0
    for name, src, args, path, item in typed_cases(mode, references[:3]):
        case = Case(name, src, args, path, item, mode)
        answer = server.answer(case, failures, f"{tag} {name}")
        if answer is None:
            continue
        typed += 1
        for problem in check_typed(case, *answer):
            failures.append(f"{tag} {name}: {problem}")
    log(f"  {tag}: {checked} items compared with pinfut-expand, {typed} inputs being typed")
    return references


def collisions(case, want, got):
    """Tokens listed at the call or mixed site that came back at the range
    of an input token."""
    found = []
    for expected, actual in zip(want, got):
        token, _, site = expected.rpartition("\t")
        at = re.match(r"\d+:\d+", actual.rpartition("\t")[2])
        if site in ("call_site", "mixed_site") and at:
            found.append(f"`{token}` at `{case.user_token(at.group())}` ({at.group()})")
    return found


def first_difference(want, got):
    for i, (a, b) in enumerate(zip(want, got)):
        if a != b:
            context = "\n".join(f"      {line}" for line in want[max(0, i - 3):i])
            return f"token {i + 1} differs\n{context}\n    pinfut-expand: {a}\n    server:        {b}"
    return f"pinfut-expand lists {len(want)} tokens, the server gave {len(got)}"


def check_memory(server, mode, references, failures, tag):
    """Resident memory of the server before and after MEMORY_EXPANSIONS
    expansions of the annotated items, after a warm-up over the same."""
    inputs = references

    def expand(count):
        for n in range(count):
            name, src, args, path, item = inputs[n % len(inputs)]
            server.expand(Case(name, src, args, path, item, mode))

    expand(MEMORY_WARM_UP)
    before = server.rss_kib()
    expand(MEMORY_EXPANSIONS)
    after = server.rss_kib()
    log(f"  {tag}: resident memory {before} KiB, {after} KiB after {MEMORY_EXPANSIONS} more expansions")
    if after - before > MEMORY_SLACK_KIB:
        failures.append(f"{tag}: the server grew by {after - before} KiB over {MEMORY_EXPANSIONS} expansions")


def toolchains():
    """(name, cargo and rustc arguments) of stable and, when rustup has it,
    nightly."""
    found = [("stable", [])]
    try:
        listed = subprocess.run(["rustup", "toolchain", "list"], stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=60).stdout.decode()
    except OSError:
        listed = ""
    if any(line.startswith("nightly") for line in listed.splitlines()):
        found.append(("nightly", ["+nightly"]))
    return found


def build_macro(toolchain):
    """The path of the macro's dynamic library built with `toolchain`."""
    done = subprocess.run(["cargo", *toolchain, "build", "--lib", "--message-format=json-render-diagnostics"],
                          cwd=ROOT, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=1800)
    if done.returncode != 0:
        raise SystemExit(f"cargo {' '.join(toolchain)} build failed")
    for line in done.stdout.decode().splitlines():
        message = json.loads(line)
        if message.get("reason") == "compiler-artifact" and message["target"]["name"] == "pinfut":
            return next(f for f in message["filenames"] if f.endswith((".so", ".dylib", ".dll")))
    raise SystemExit("cargo reported no library for pinfut")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--expand", default=os.path.join(ROOT, "build", "pinfut-expand"),
                        help="pinfut-expand, for the listings to compare with")
    options = parser.parse_args()
    if not os.access(options.expand, os.X_OK):
        raise SystemExit(f"{options.expand} not found: build it with CMake first")
    failures = []
    ran = 0
    for name, toolchain in toolchains():
        sysroot = subprocess.run(["rustc", *toolchain, "--print", "sysroot"], stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=60).stdout.decode().strip()
        server = os.path.join(sysroot, SERVER)
        if not os.access(server, os.X_OK):
            log(f"{name}: skipped, the toolchain has no {SERVER}")
            continue
        lib = build_macro(toolchain)
        log(f"{name}: {server}")
        for mode in MODES:
            tag = f"{name}/{mode}"
            srv = Server(server, mode, lib)
            try:
                listed = srv.ask({"ListMacros": {"dylib_path": lib}})
                if listed != {"ListMacros": {"Ok": [["pinfut", "Attr"]]}}:
                    failures.append(f"{tag}: ListMacros answered {listed}")
                    continue
                references = run_mode(srv, mode, name == "nightly", options.expand, failures, tag)
                if mode == "RustAnalyzer":
                    check_memory(srv, mode, references, failures, tag)
            finally:
                srv.close()
        ran += 1
    if ran == 0:
        log("skipped: no toolchain has the IDE's proc-macro server")
        return 0
    for failure in failures[:MAX_REPORTED]:
        log(f"FAIL {failure}")
    if len(failures) > MAX_REPORTED:
        log(f"... and {len(failures) - MAX_REPORTED} more")
    if failures:
        log(f"{len(failures)} failures")
        return 1
    log("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
