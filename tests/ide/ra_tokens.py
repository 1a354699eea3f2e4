"""Rust source text to the token trees an IDE sends its proc-macro server, and
the server's flat tree format both ways.

The lexer follows the compiler's token rules closely enough for the test
inputs: identifiers (raw ones too), lifetimes, every literal kind with its
suffix, punctuation, delimiters, comments, and doc comments as `#[doc = "..."]`.
Text the compiler would refuse is still tokenised, the way an IDE sees code
being typed: an unterminated literal runs to the end of the text, a closing
delimiter that closes nothing is a punctuation token, an unknown character is
skipped. The tree builder can close unclosed groups at the end, or keep their
opening delimiter as a punctuation token followed by their content.
"""

import re
from collections import deque

PUNCT_CHARS = set("=<>!~+-*/%^&|@.,;:#$?'")
OPEN = {"(": 1, "{": 2, "[": 3}
CLOSE = {")": "(", "}": "{", "]": "["}
DELIMITERS = {0: ("⟦", "⟧"), 1: ("(", ")"), 2: ("{", "}"), 3: ("[", "]")}

# Literal kinds of the flat format.
LIT_ERR, LIT_BYTE, LIT_CHAR, LIT_INT, LIT_FLOAT, LIT_STR, LIT_STR_RAW = 0, 1, 2, 3, 4, 5, 6
LIT_BYTE_STR, LIT_BYTE_STR_RAW, LIT_C_STR, LIT_C_STR_RAW = 7, 8, 9, 10
QUOTED = {  # kind: (prefix, quote)
    LIT_BYTE: ("b", "'"), LIT_CHAR: ("", "'"), LIT_STR: ("", '"'),
    LIT_BYTE_STR: ("b", '"'), LIT_C_STR: ("c", '"'),
}
RAW = {LIT_STR_RAW: "r", LIT_BYTE_STR_RAW: "br", LIT_C_STR_RAW: "cr"}
RAW_PREFIXES = {prefix: kind for kind, prefix in RAW.items()}
RAW_STRING_START = re.compile(r'(br|cr|r)#*"')


class Leaf:
    """An identifier, punctuation character or literal, at bytes start..end."""

    __slots__ = ("kind", "text", "start", "end", "raw", "joint", "lit_kind", "suffix", "span")

    def __init__(self, kind, text, start, end, raw=False, joint=False, lit_kind=None, suffix=""):
        self.kind = kind  # "ident", "punct" or "literal"
        self.text = text  # a literal's text without prefix, quotes and suffix
        self.start, self.end = start, end
        self.raw, self.joint = raw, joint
        self.lit_kind, self.suffix = lit_kind, suffix
        self.span = None  # set by the caller before encoding

    def source(self):
        """The token as written (a raw identifier with `r#`)."""
        if self.kind == "ident":
            return ("r#" if self.raw else "") + self.text
        if self.kind == "punct":
            return self.text
        return literal_source(self.lit_kind, self.text, self.suffix)


class Group:
    __slots__ = ("delimiter", "children", "start", "end", "doc", "span", "close_span")

    def __init__(self, delimiter, children, start, end, doc=False):
        self.delimiter = delimiter  # 0 invisible, 1 (), 2 {}, 3 []
        self.children = children
        # Offsets of the opening and closing delimiter (None: closed by the
        # IDE); a doc comment's brackets are at the comment's start and end.
        self.start, self.end = start, end
        self.doc = doc
        self.span = self.close_span = None


def literal_source(kind, text, suffix):
    if kind in QUOTED:
        prefix, quote = QUOTED[kind]
        return f"{prefix}{quote}{text}{quote}{suffix}"
    if kind is not None and kind & 0xFF in RAW:
        hashes = "#" * (kind >> 8)
        return f'{RAW[kind & 0xFF]}{hashes}"{text}"{hashes}{suffix}'
    return text + suffix


def is_ident_start(c):
    return c == "_" or c.isalpha()


def is_ident_continue(c):
    return c == "_" or c.isalnum()


def escape_doc(text):
    out = []
    for c in text:
        if c in '"\\':
            out.append("\\" + c)
        elif c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif c == "\r":
            out.append("\\r")
        else:
            out.append(c)
    return "".join(out)


class Lexer:
    def __init__(self, src):
        self.src = src
        self.pos = 0
        self.out = []  # as `lex` returns it

    def peek(self, k=0):
        i = self.pos + k
        return self.src[i] if i < len(self.src) else ""

    def lex(self):
        src = self.src
        while self.pos < len(src):
            c = src[self.pos]
            start = self.pos
            if c.isspace():
                self.pos += 1
            elif src.startswith("//", start):
                self.line_comment()
            elif src.startswith("/*", start):
                self.block_comment()
            elif c in OPEN or c in CLOSE:
                self.out.append(("delim", c, start))
                self.pos += 1
            elif c == "'":
                self.quote()
            elif c == '"':
                self.pos += 1
                self.quoted(LIT_STR, '"', start)
            elif c.isdigit():
                self.number()
            elif is_ident_start(c):
                self.word()
            elif c in PUNCT_CHARS:
                self.pos += 1
                joint = self.peek() in PUNCT_CHARS
                self.out.append(Leaf("punct", c, start, self.pos, joint=joint))
            else:
                self.pos += 1  # an unknown character: the IDE drops it
        return self.out

    def doc(self, text, start, inner):
        end = self.pos
        marks = [Leaf("punct", "#", start, end, joint=inner)]
        if inner:
            marks.append(Leaf("punct", "!", start, end))
        self.out.extend(marks)
        self.out.append(("doc", [
            Leaf("ident", "doc", start, end),
            Leaf("punct", "=", start, end),
            Leaf("literal", escape_doc(text), start, end, lit_kind=LIT_STR),
        ], start, end))

    def line_comment(self):
        start = self.pos
        end = self.src.find("\n", start)
        end = len(self.src) if end < 0 else end
        body = self.src[start:end]
        self.pos = end
        if body.startswith("///") and not body.startswith("////"):
            self.doc(body[3:], start, False)
        elif body.startswith("//!"):
            self.doc(body[3:], start, True)

    def block_comment(self):
        start = self.pos
        depth, i = 0, start
        while i < len(self.src):
            if self.src.startswith("/*", i):
                depth += 1
                i += 2
            elif self.src.startswith("*/", i):
                depth -= 1
                i += 2
                if depth == 0:
                    break
            else:
                i += 1
        self.pos = i
        body = self.src[start:i]
        if depth == 0 and body.startswith("/**") and not body.startswith("/***") and body != "/**/":
            self.doc(body[3:-2], start, False)
        elif depth == 0 and body.startswith("/*!"):
            self.doc(body[3:-2], start, True)

    def suffix(self):
        start = self.pos
        if is_ident_start(self.peek()):
            while is_ident_continue(self.peek()):
                self.pos += 1
        return self.src[start:self.pos]

    def quoted(self, kind, quote, start):
        """From after the opening quote to after the suffix; an unterminated
        literal is an erroneous one up to the end of the text (of the line
        for a character)."""
        body_start = self.pos
        while self.pos < len(self.src):
            c = self.src[self.pos]
            if c == "\\":
                self.pos += 2
            elif c == quote:
                text = self.src[body_start:self.pos]
                self.pos += 1
                self.out.append(Leaf("literal", text, start, self.pos, lit_kind=kind, suffix=self.suffix()))
                return
            elif quote == "'" and c == "\n":
                break
            else:
                self.pos += 1
        self.pos = min(self.pos, len(self.src))
        self.out.append(Leaf("literal", self.src[start:self.pos], start, self.pos, lit_kind=LIT_ERR))

    def raw_string(self, kind, start):
        hashes = 0
        while self.peek() == "#":
            hashes += 1
            self.pos += 1
        if self.peek() != '"':
            self.out.append(Leaf("literal", self.src[start:self.pos], start, self.pos, lit_kind=LIT_ERR))
            return
        self.pos += 1
        terminator = '"' + "#" * hashes
        end = self.src.find(terminator, self.pos)
        if end < 0:
            self.pos = len(self.src)
            self.out.append(Leaf("literal", self.src[start:], start, self.pos, lit_kind=LIT_ERR))
            return
        text = self.src[self.pos:end]
        self.pos = end + len(terminator)
        self.out.append(Leaf("literal", text, start, self.pos, lit_kind=kind | hashes << 8,
                             suffix=self.suffix()))

    def quote(self):
        start = self.pos
        self.pos += 1
        c, after = self.peek(), self.peek(1)
        if is_ident_start(c) and after != "'":
            # A lifetime or label: `'` joint with the identifier after it.
            self.out.append(Leaf("punct", "'", start, start + 1, joint=True))
            word_start = self.pos
            while is_ident_continue(self.peek()):
                self.pos += 1
            self.out.append(Leaf("ident", self.src[word_start:self.pos], word_start, self.pos))
            return
        self.quoted(LIT_CHAR, "'", start)

    def number(self):
        start, src = self.pos, self.src
        digits = "0123456789_"
        decimal = not src.startswith(("0x", "0o", "0b"), start)
        if not decimal:
            digits = {"x": "0123456789abcdefABCDEF_", "o": "01234567_", "b": "01_"}[src[start + 1]]
            self.pos += 2
        while self.peek() and self.peek() in digits:
            self.pos += 1
        kind = LIT_INT
        if decimal:
            if self.peek() == "." and self.peek(1) != "." and not is_ident_start(self.peek(1)):
                kind = LIT_FLOAT
                self.pos += 1
                while self.peek() and self.peek() in digits:
                    self.pos += 1
            if self.peek() in ("e", "E") and (self.peek(1).isdigit() or
                                              (self.peek(1) in "+-" and self.peek(2).isdigit())):
                kind = LIT_FLOAT
                self.pos += 2
                while self.peek() and self.peek() in digits:
                    self.pos += 1
        text = src[start:self.pos]
        self.out.append(Leaf("literal", text, start, self.pos, lit_kind=kind, suffix=self.suffix()))

    def word(self):
        start, src = self.pos, self.src
        raw_string = RAW_STRING_START.match(src, start)
        if raw_string:
            self.pos += len(raw_string.group(1))
            self.raw_string(RAW_PREFIXES[raw_string.group(1)], start)
            return
        for prefix, kind, quote in (("b'", LIT_BYTE, "'"), ('b"', LIT_BYTE_STR, '"'), ('c"', LIT_C_STR, '"')):
            if src.startswith(prefix, start):
                self.pos += 2
                self.quoted(kind, quote, start)
                return
        raw = src.startswith("r#", start)
        if raw:
            self.pos += 2
        word_start = self.pos
        while is_ident_continue(self.peek()):
            self.pos += 1
        self.out.append(Leaf("ident", src[word_start:self.pos], start, self.pos, raw=raw))


def lex(src):
    """The flat token list of `src`: leaves, `("delim", char, offset)` and
    `("doc", [leaves], start, end)` for a doc comment's bracketed part."""
    return Lexer(src).lex()


def build(tokens, close_unclosed=True):
    """The token tree of a flat token list, as the IDE builds it: a closing
    delimiter closes the innermost group when it matches its opening one, and
    is a punctuation token otherwise; at the end, unclosed groups are closed
    (`close_unclosed`) or their opening delimiter becomes a punctuation token
    followed by their content. Returns the top-level list."""
    stack = [("", 0, [])]  # (opening char, offset, children)
    for token in tokens:
        if isinstance(token, Leaf):
            stack[-1][2].append(token)
        elif token[0] == "doc":
            _, leaves, start, end = token
            stack[-1][2].append(Group(3, list(leaves), start, end, doc=True))
        else:
            _, c, offset = token
            if c in OPEN:
                stack.append((c, offset, []))
            elif len(stack) > 1 and CLOSE[c] == stack[-1][0]:
                opening, start, children = stack.pop()
                stack[-1][2].append(Group(OPEN[opening], children, start, offset))
            else:
                stack[-1][2].append(Leaf("punct", c, offset, offset + 1))
    while len(stack) > 1:
        opening, start, children = stack.pop()
        if close_unclosed:
            stack[-1][2].append(Group(OPEN[opening], children, start, None))
        else:
            stack[-1][2].append(Leaf("punct", opening, start, start + 1))
            stack[-1][2].extend(children)
    return stack[0][2]


def walk(trees):
    """Every leaf and group of `trees` in source order, without recursion."""
    work = [iter(trees)]
    while work:
        tree = next(work[-1], None)
        if tree is None:
            work.pop()
            continue
        yield tree
        if isinstance(tree, Group):
            work.append(iter(tree.children))


# The server's flat tree format (version 5 and later).

def encode(trees, root_span):
    """The flat tree of `trees` under an invisible root; every leaf and group
    must have its `span` (and a group its `close_span`) set to the number
    the request carries for it."""
    root = Group(0, trees, None, None)
    root.span = root.close_span = root_span
    flat = {"subtree": [], "literal": [], "punct": [], "ident": [], "token_tree": [], "text": []}
    strings = {}
    work = deque()

    def text_index(text):
        if text not in strings:
            strings[text] = len(flat["text"])
            flat["text"].append(text)
        return strings[text]

    def enqueue(group):
        index = len(flat["subtree"]) // 5
        flat["subtree"].extend([group.span, group.close_span, group.delimiter, 0, 0])
        work.append((index, group))
        return index

    enqueue(root)
    while work:
        index, group = work.popleft()
        first = len(flat["token_tree"])
        flat["subtree"][index * 5 + 3:index * 5 + 5] = [first, first + len(group.children)]
        flat["token_tree"].extend([0] * len(group.children))
        for i, tree in enumerate(group.children):
            if isinstance(tree, Group):
                code = enqueue(tree) << 2
            elif tree.kind == "literal":
                code = len(flat["literal"]) // 4 << 2 | 1
                suffix = text_index(tree.suffix) if tree.suffix else 0xFFFFFFFF
                flat["literal"].extend([tree.span, text_index(tree.text), tree.lit_kind, suffix])
            elif tree.kind == "punct":
                code = len(flat["punct"]) // 3 << 2 | 2
                flat["punct"].extend([tree.span, ord(tree.text), int(tree.joint)])
            else:
                code = len(flat["ident"]) // 3 << 2 | 3
                flat["ident"].extend([tree.span, text_index(tree.text), int(tree.raw)])
            flat["token_tree"][first + i] = code
    return flat


def decode(flat):
    """The root group of a flat tree; leaves and groups carry the span
    numbers of the answer."""
    sub, tt, text = flat["subtree"], flat["token_tree"], flat["text"]
    lits, puncts, idents = flat["literal"], flat["punct"], flat["ident"]
    count = len(sub) // 5
    groups = [None] * count
    for i in reversed(range(count)):
        open_span, close_span, kind, first, end = sub[i * 5:i * 5 + 5]
        children = []
        for code in tt[first:end]:
            tag, index = code & 3, code >> 2
            if tag == 0:
                children.append(groups[index])
                continue
            if tag == 1:
                span, t, lit_kind, suffix = lits[index * 4:index * 4 + 4]
                leaf = Leaf("literal", text[t], 0, 0, lit_kind=lit_kind,
                            suffix="" if suffix == 0xFFFFFFFF else text[suffix])
            elif tag == 2:
                span, ch, joint = puncts[index * 3:index * 3 + 3]
                leaf = Leaf("punct", chr(ch), 0, 0, joint=joint == 1)
            else:
                span, t, raw = idents[index * 3:index * 3 + 3]
                leaf = Leaf("ident", text[t], 0, 0, raw=raw == 1)
            leaf.span = span
            children.append(leaf)
        group = Group(kind, children, None, None)
        group.span, group.close_span = open_span, close_span
        groups[i] = group
    return groups[0]
