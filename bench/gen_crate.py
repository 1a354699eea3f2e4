#!/usr/bin/env python3
"""Writes the benchmark crates: N annotated traits with M async methods each
and one annotated impl per trait, and the same crate written by hand with
methods returning `Pin<Box<dyn Future>>`.

    gen_crate.py --traits N --methods M --annotated FILE [--handwritten FILE]

The methods cycle through eight shapes: borrowed and owned parameters, a
`&mut self` receiver, destructured parameters, default bodies that use `self`
and `Self`, a generic parameter, an explicit lifetime, an associated function
without receiver, and macros in the bodies. Every annotated item starts at
the beginning of a line (`pub trait` / `impl`), which is how run.py finds
them again in the expanded crate.
"""
import argparse

PRELUDE = """\
#![allow(dead_code, unused_variables, clippy::all)]
use pinfut::pinfut;

#[derive(Clone, Copy, Default)]
pub struct Point {
    pub x: i64,
    pub y: i64,
}
"""

HANDWRITTEN_PRELUDE = """\
#![allow(dead_code, unused_variables, clippy::all)]
use std::future::Future;
use std::pin::Pin;

#[derive(Clone, Copy, Default)]
pub struct Point {
    pub x: i64,
    pub y: i64,
}
"""

# Per shape: the trait declaration (None: a default body follows instead),
# the default body, and the impl body (None: the impl keeps the default).
# `{j}` is the method index; `{i}` the trait index.
SHAPES = [
    dict(
        sig="get_{j}(&self, key: &str) -> Option<String>",
        hand="get_{j}<'a>(&'a self, key: &'a str) -> Pin<Box<dyn Future<Output = Option<String>> + Send + 'a>>",
        body="""\
if key == self.name {
            Some(format!("{}:{}", key, self.data.len()))
        } else {
            None
        }""",
    ),
    dict(
        sig="put_{j}(&mut self, key: String, value: Vec<u8>) -> bool",
        hand="put_{j}<'a>(&'a mut self, key: String, value: Vec<u8>) -> Pin<Box<dyn Future<Output = bool> + Send + 'a>>",
        body="""\
let fresh = key != self.name;
        self.name = key;
        self.data.extend_from_slice(&value);
        fresh""",
    ),
    dict(
        sig="area_{j}(&self, (w, h): (u32, u32), Point {{ x, y }}: Point) -> u64",
        hand="area_{j}<'a>(&'a self, (w, h): (u32, u32), Point {{ x, y }}: Point) -> Pin<Box<dyn Future<Output = u64> + Send + 'a>>",
        default="""\
let base = u64::from(w) * u64::from(h);
        base + (x.abs() + y.abs()) as u64 + self.weight()""",
    ),
    dict(
        sig="labels_{j}(&self, n: usize) -> Vec<String>",
        hand="labels_{j}<'a>(&'a self, n: usize) -> Pin<Box<dyn Future<Output = Vec<String>> + Send + 'a>>",
        default="""\
let mut out = Vec::with_capacity(n);
        for i in 0..n {
            out.push(format!("{}-{}-{}", Self::KIND, i, self.weight()));
        }
        out""",
    ),
    dict(
        sig="log_{j}(&self, level: u8, message: String)",
        hand="log_{j}<'a>(&'a self, level: u8, message: String) -> Pin<Box<dyn Future<Output = ()> + Send + 'a>>",
        body="""\
if level > 3 {
            println!("[{}] {}", self.name, message);
        }""",
    ),
    dict(
        sig="fold_{j}<F: Fn(u32) -> u32 + Send>(&self, items: Vec<u32>, f: F) -> u32",
        hand="fold_{j}<'a, F: Fn(u32) -> u32 + Send + 'a>(&'a self, items: Vec<u32>, f: F) -> Pin<Box<dyn Future<Output = u32> + Send + 'a>>",
        body="items.into_iter().map(f).sum::<u32>() + self.data.len() as u32",
    ),
    dict(
        sig="first_{j}<'a>(&self, items: &'a [String]) -> Option<&'a String>",
        hand="first_{j}<'a>(&'a self, items: &'a [String]) -> Pin<Box<dyn Future<Output = Option<&'a String>> + Send + 'a>>",
        body="items.iter().find(|s| s.starts_with(self.name.as_str()))",
    ),
    dict(
        sig="build_{j}(name: &str, count: usize) -> Self where Self: Sized",
        hand="build_{j}<'a>(name: &'a str, count: usize) -> Pin<Box<dyn Future<Output = Self> + Send + 'a>> where Self: Sized",
        impl_sig="build_{j}(name: &str, count: usize) -> Self",
        hand_impl="build_{j}<'a>(name: &'a str, count: usize) -> Pin<Box<dyn Future<Output = Self> + Send + 'a>>",
        body="""\
assert!(count < 1_000_000, "too many: {}", count);
        Self { name: name.to_owned(), data: vec![0; count] }""",
    ),
]


def methods(n_methods):
    for j in range(n_methods):
        yield j, SHAPES[j % len(SHAPES)]


def write_crate(n_traits, n_methods, hand):
    out = [HANDWRITTEN_PRELUDE if hand else PRELUDE]
    attr = "" if hand else "#[pinfut]\n"
    wrap = (lambda body: "Box::pin(async move {\n        " + body + "\n        })") if hand else (lambda body: body)
    prefix = "fn " if hand else "async fn "
    for i in range(n_traits):
        out.append(f"\npub struct Service{i}Impl {{\n    name: String,\n    data: Vec<u8>,\n}}\n\n")
        out.append(f"{attr}pub trait Service{i}: Send + Sync {{\n")
        out.append('    const KIND: &\'static str;\n    fn weight(&self) -> u64;\n')
        for j, shape in methods(n_methods):
            sig = (shape["hand"] if hand else shape["sig"]).format(j=j)
            if "default" in shape:
                out.append(f"    {prefix}{sig} {{\n        {wrap(shape['default'])}\n    }}\n")
            else:
                out.append(f"    {prefix}{sig};\n")
        out.append("}\n\n")
        out.append(f"{attr}impl Service{i} for Service{i}Impl {{\n")
        out.append(f'    const KIND: &\'static str = "service{i}";\n')
        out.append("    fn weight(&self) -> u64 {\n        self.data.len() as u64\n    }\n")
        for j, shape in methods(n_methods):
            if "body" not in shape:
                continue
            key = ("hand_impl" if hand else "impl_sig") if ("impl_sig" in shape) else ("hand" if hand else "sig")
            sig = shape[key].format(j=j)
            out.append(f"    {prefix}{sig} {{\n        {wrap(shape['body'])}\n    }}\n")
        out.append("}\n")
    return "".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--traits", type=int, required=True)
    parser.add_argument("--methods", type=int, required=True)
    parser.add_argument("--annotated", required=True)
    parser.add_argument("--handwritten")
    args = parser.parse_args()
    with open(args.annotated, "w") as f:
        f.write(write_crate(args.traits, args.methods, hand=False))
    if args.handwritten:
        with open(args.handwritten, "w") as f:
            f.write(write_crate(args.traits, args.methods, hand=True))


if __name__ == "__main__":
    main()
