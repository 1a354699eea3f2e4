#!/usr/bin/env python3
"""Reads a profile written by a nightly compiler's `-Z self-profile` (a
`.mm_profdata` file, format version 9) and sums it by event label: the time
spent in each query or activity itself (its own interval less those of the
events nested directly in it on the same thread) and how many times it ran.
For a query, an event is one run of its provider: cache hits are not
recorded unless asked for, so the count is how often the compiler had to
compute the answer.

    python3 bench/self_profile.py FILE.mm_profdata [--top N]

The file is a header (`MMPD`, version) and pages of three streams (tag
byte, little-endian u32 length, bytes): events, string data and string
index, each starting with a header of its own. An event is 32 bytes: kind
and label (u64 string ids), thread (u32), and the start and end times (ns)
as two 48-bit values, their low 32 bits in a u32 each and their upper 16
bits sharing the last u32. An end of all ones marks an instant, which is
left out; all ones but the last bit a value in the start field, of which
the counts of a query's cache hits are kept. A string is UTF-8
text and references to other strings (0xFE and a u64 id) ending in 0xFF; an
id below FIRST_REGULAR_STRING_ID is looked up in the index (u64 id, u64
address pairs), any other is its address plus that offset. A label may
carry arguments after a 0x1E byte; only the label counts here.
"""
import argparse
import struct
import sys

FILE_MAGIC = b"MMPD"
FORMAT_VERSION = 9
STREAM_MAGIC = {0: b"MMES", 1: b"MMSD", 2: b"MMSI"}
HEADER_SIZE = 8
EVENT = struct.Struct("<QQIIII")
# Ends that mark an instant (all ones) or a value, such as a count of cache
# hits, kept in the start field (all ones but the last bit).
INSTANT_END = 0xFFFF_FFFF_FFFF
VALUE_END = 0xFFFF_FFFF_FFFE
CACHE_HITS_KIND = "QueryCacheHitCount"
FIRST_REGULAR_STRING_ID = 100_000_003
STRING_REF = 0xFE
TERMINATOR = 0xFF
ARGUMENT_SEPARATOR = "\x1e"


class ProfileError(Exception):
    pass


def streams(data):
    if data[:4] != FILE_MAGIC:
        raise ProfileError("not a self-profile file (no MMPD header)")
    version = struct.unpack_from("<I", data, 4)[0]
    if version != FORMAT_VERSION:
        raise ProfileError(f"format version {version}; this reader knows {FORMAT_VERSION}")
    out = {tag: bytearray() for tag in STREAM_MAGIC}
    pos = HEADER_SIZE
    while pos < len(data):
        if pos + 5 > len(data):
            raise ProfileError("truncated page header")
        tag, length = data[pos], struct.unpack_from("<I", data, pos + 1)[0]
        pos += 5
        if tag not in out or pos + length > len(data):
            raise ProfileError(f"bad page (tag {tag}, {length} bytes at {pos})")
        out[tag] += data[pos:pos + length]
        pos += length
    for tag, magic in STREAM_MAGIC.items():
        if out[tag][:4] != magic:
            raise ProfileError(f"stream {tag} does not start with {magic!r}")
    return {tag: bytes(stream) for tag, stream in out.items()}


class Strings:
    def __init__(self, data, index):
        self.data = data
        self.index = {}
        for pos in range(HEADER_SIZE, len(index) - 15, 16):
            string_id, address = struct.unpack_from("<QQ", index, pos)
            self.index[string_id] = address
        self.cache = {}

    def address(self, string_id):
        if string_id in self.index:
            return self.index[string_id]
        if string_id >= FIRST_REGULAR_STRING_ID:
            return string_id - FIRST_REGULAR_STRING_ID
        raise ProfileError(f"string id {string_id} is in no index")

    def get(self, string_id, depth=0):
        if string_id in self.cache:
            return self.cache[string_id]
        if depth > 64:
            raise ProfileError("string references nest too deep")
        pos, parts = self.address(string_id), []
        while True:
            if pos >= len(self.data):
                raise ProfileError(f"string {string_id} runs past the data")
            byte = self.data[pos]
            if byte == TERMINATOR:
                break
            if byte == STRING_REF:
                parts.append(self.get(struct.unpack_from("<Q", self.data, pos + 1)[0], depth + 1))
                pos += 9
                continue
            end = pos
            while end < len(self.data) and self.data[end] not in (STRING_REF, TERMINATOR):
                end += 1
            parts.append(self.data[pos:end].decode("utf-8", errors="replace"))
            pos = end
        text = "".join(parts)
        self.cache[string_id] = text
        return text


def read(path):
    """([(thread, start ns, end ns, label)] of the interval events,
    {label: cache hits})."""
    with open(path, "rb") as f:
        parts = streams(f.read())
    strings = Strings(parts[1], parts[2])
    events = parts[0]
    out, hits = [], {}
    for pos in range(HEADER_SIZE, len(events) - EVENT.size + 1, EVENT.size):
        kind, label, thread, start_low, end_low, upper = EVENT.unpack_from(events, pos)
        start = start_low | (upper >> 16) << 32
        end = end_low | (upper & 0xFFFF) << 32
        name = strings.get(label).split(ARGUMENT_SEPARATOR, 1)[0]
        if end == VALUE_END:
            if strings.get(kind) == CACHE_HITS_KIND:
                hits[name] = hits.get(name, 0) + start
        elif end != INSTANT_END:
            out.append((thread, start, end, name))
    return out, hits


def summarize(path):
    """{label: (self ns, runs, cache hits)}; the self times add up to the
    time covered by the outermost events of every thread."""
    totals = {}
    events, hits = read(path)
    events.sort(key=lambda e: (e[0], e[1], -e[2]))
    stack = []  # [thread, end, label, start, time of direct children]

    def close(entry):
        own = entry[1] - entry[3] - entry[4]
        self_ns, runs = totals.get(entry[2], (0, 0))
        totals[entry[2]] = (self_ns + own, runs + 1)

    for thread, start, end, label in events:
        while stack and (stack[-1][0] != thread or stack[-1][1] <= start):
            close(stack.pop())
        if stack:
            stack[-1][4] += end - start
        stack.append([thread, end, label, start, 0])
    while stack:
        close(stack.pop())
    return {label: (ns, runs, hits.get(label, 0)) for label, (ns, runs) in totals.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("profile")
    parser.add_argument("--top", type=int, default=25)
    args = parser.parse_args()
    try:
        totals = summarize(args.profile)
    except ProfileError as error:
        raise SystemExit(f"{args.profile}: {error}")
    whole = sum(ns for ns, _, _ in totals.values()) or 1
    print("| label | self time | share | runs | cache hits |\n|---|---|---|---|---|")
    for label, (ns, runs, hits) in sorted(totals.items(), key=lambda item: -item[1][0])[:args.top]:
        print(f"| {label} | {ns / 1e6:.1f} ms | {100 * ns / whole:.1f}% | {runs} | {hits} |")
    print(f"\ntotal: {whole / 1e6:.1f} ms")


if __name__ == "__main__":
    sys.exit(main())
