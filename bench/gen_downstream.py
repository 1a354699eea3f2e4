#!/usr/bin/env python3
"""Writes the downstream benchmark crate: an application whose traits of
async methods are implemented four times each over shared application
state and called from tasks spawned on tokio, in one of four variants that
differ only in the signatures of those methods.

    gen_downstream.py --traits N --variant VARIANT --out DIR [--expander PATH]
                      [--state-fields F] [--name PACKAGE]

Writes DIR/Cargo.toml and DIR/src/main.rs. Every trait has eight async
methods (six required, two with default bodies; reference parameters, an
inner reference, a `&mut` parameter and a lifetime of the user's own) and
four impls, each a struct holding an `Arc` of the application state:
F parts of distinct types (8 by default), each part a lock over a map of
entries with containers inside. For every trait, `main` spawns the same
calls twice per impl on a multi-threaded runtime, once through
`Arc<dyn Trait>` and once through a generic `S: Trait` caller that
`tokio::spawn` holds to `Send`, each on state of its own, and prints the
sum of what they returned, so that every variant prints the same number.

Variants:
- default: `#[pinfut]` on every trait and impl, as users write it;
- pasted: the default's expansion (`pinfut-expand`, given by --expander)
  pasted in as source, so that the compiler does no macro work;
- merged: the pasted crate with every signature rewritten so that each
  outer lifetime of a reference parameter, the receiver's included, is the
  future's lifetime, without a where clause; a lifetime inside a
  parameter's type or one the user named stays a parameter of its own,
  bounded by the future's. The bodies stay the expansion's, byte for byte;
- handwritten: one lifetime `'a` for every reference, the signature
  `fn get<'a>(&'a self, key: &'a str) -> Pin<Box<dyn Future<Output = ..> +
  Send + 'a>>` and a `Box::pin(async move { .. })` body, as written by hand.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VARIANTS = ["default", "pasted", "merged", "handwritten"]
IMPLS_PER_TRAIT = 4
ELIDED = re.compile(r"&(?!')")
ONE_LIFETIME = "&'a "


class Method:
    """One async method of every trait. `params` are (name, type) pairs with
    the types as the user writes them: a `&` without a lifetime is an
    elided one, the outer one when it starts the type. `body` is the impl's
    body (`{p}` the state part the impl works on), `default` the trait's."""

    def __init__(self, name, params, ret, generics="", body=None, default=None):
        self.name, self.params, self.ret, self.generics = name, params, ret, generics
        self.body, self.default = body, default

    def user_signature(self):
        generics = f"<{self.generics}>" if self.generics else ""
        params = "".join(f", {name}: {ty}" for name, ty in self.params)
        return f"{self.name}{generics}(&self{params}) -> {self.ret}"

    def handwritten_signature(self):
        params = "".join(f", {name}: {ELIDED.sub(ONE_LIFETIME, ty)}" for name, ty in self.params)
        return (f"{self.name}<'a>(&'a self{params}) -> "
                f"Pin<Box<dyn Future<Output = {self.ret}> + Send + 'a>>")

    def merged_signature(self):
        """The merged shape, in the expansion's own spelling: elided
        lifetimes numbered as the expansion numbers them (`'life0` the
        receiver's, then the parameters' in order), the outer ones merged
        into `'pinfut`, the rest kept with their bounds after the user's."""
        written = [g.strip() for g in self.generics.split(",") if g.strip()]
        kept, counter = [], [1]

        def name_lifetimes(ty):
            out = []
            for index, piece in enumerate(ELIDED.split(ty)):
                if index:
                    if index == 1 and ty.startswith("&"):
                        out.append("&'pinfut ")
                    else:
                        kept.append(f"'life{counter[0]}")
                        out.append(f"&'life{counter[0]} ")
                    counter[0] += 1
                out.append(piece)
            return "".join(out)

        params = "".join(f", {name}: {name_lifetimes(ty)}" for name, ty in self.params)
        generics = ", ".join(written + kept + ["'pinfut"])
        bounds = [f"{g}: 'pinfut" for g in written + kept]
        where = f" where {', '.join(bounds)}" if bounds else ""
        return (f"fn {self.name}<{generics}>(&'pinfut self{params}) -> ::core::pin::Pin<Box<dyn "
                f"::core::future::Future<Output = {self.ret}> + ::core::marker::Send + 'pinfut>>{where}")


METHODS = [
    Method("get", [("key", "&str")], "Option<String>", body="""\
let entries = self.state.part{p}.entries.read().await;
        tokio::task::yield_now().await;
        entries.get(key).map(|e| format!("{{}}:{{}}:{{}}", self.id, e.key, e.value.len() + e.tags.len()))"""),
    Method("put", [("key", "&str"), ("value", "Vec<u8>")], "bool", body="""\
let mut entries = self.state.part{p}.entries.write().await;
        let fresh = !entries.contains_key(key);
        entries.insert(key.to_owned(), Entry{p}::new(key, value));
        drop(entries);
        self.state.part{p}.log.lock().unwrap().push_back((self.id, key.to_owned()));
        self.state.part{p}.hits.fetch_add(1, Ordering::Relaxed);
        fresh"""),
    Method("len", [], "usize", body="""\
let entries = self.state.part{p}.entries.read().await.len();
        entries + self.state.part{p}.log.lock().unwrap().len()"""),
    Method("scan", [("prefixes", "&[&str]"), ("limit", "usize")], "Vec<String>", body="""\
let entries = self.state.part{p}.entries.read().await;
        let mut out: Vec<String> = entries
            .keys()
            .filter(|k| prefixes.iter().any(|prefix| k.starts_with(prefix)))
            .cloned()
            .collect();
        out.sort();
        out.truncate(limit);
        out"""),
    Method("drain_into", [("out", "&mut Vec<String>")], "usize", body="""\
let drained: Vec<(u64, String)> = self.state.part{p}.log.lock().unwrap().drain(..).collect();
        tokio::task::yield_now().await;
        let n = drained.len();
        out.extend(drained.into_iter().map(|(id, key)| format!("{{}}@{{}}", key, id)));
        n"""),
    Method("pick", [("items", "&'a [String]")], "Option<&'a String>", generics="'a", body="""\
let entries = self.state.part{p}.entries.read().await;
        items.iter().find(|item| entries.contains_key(item.as_str()))"""),
    Method("describe", [], "String", default="""\
let n = self.len().await;
        let first = self.get("k0").await.unwrap_or_default();
        format!("{}/{}", n, first)"""),
    Method("refresh", [("key", "&str")], "bool", default="""\
match self.get(key).await {
            Some(v) => self.put(key, v.into_bytes()).await,
            None => false,
        }"""),
]

PRELUDE = """\
#![allow(clippy::all, renamed_and_removed_lints)]
use std::collections::{BTreeMap, HashMap, VecDeque};
use std::sync::atomic::{AtomicU64, AtomicUsize, Ordering};
use std::sync::{Arc, Mutex};
"""

# What the calls of one task do; `svc` is an `Arc<dyn Trait>` or an `Arc<S>`.
CALLS = """\
        let mut sum = 0u64;
        for n in 0..3u8 {
            let key = format!("k{}", n);
            if svc.put(&key, vec![n; 3]).await {
                sum += 1;
            }
        }
        sum += svc.get("k1").await.map_or(0, |s| s.len() as u64);
        sum += svc.len().await as u64;
        let prefixes = ["k0", "k2"];
        sum += svc.scan(&prefixes, 5).await.len() as u64;
        let mut drained = Vec::new();
        sum += svc.drain_into(&mut drained).await as u64 + drained.concat().len() as u64;
        let items = vec!["x".to_owned(), "k2".to_owned()];
        sum += svc.pick(&items).await.map_or(0, |s| s.len() as u64);
        sum += svc.describe().await.len() as u64;
        if svc.refresh("k0").await {
            sum += 7;
        }
        sum
"""


def state(fields):
    """The application state: `fields` parts, each of types of its own, so
    that what a future's `Send` bound must prove grows with the state."""
    out = []
    for p in range(fields):
        out.append(f"""
pub struct Entry{p} {{
    pub key: String,
    pub value: Vec<u8>,
    pub tags: BTreeMap<String, u32>,
    pub seen: AtomicU64,
}}

impl Entry{p} {{
    pub fn new(key: &str, value: Vec<u8>) -> Self {{
        Entry{p} {{ key: key.to_owned(), value, tags: BTreeMap::new(), seen: AtomicU64::new(0) }}
    }}
}}

pub struct Part{p} {{
    pub entries: tokio::sync::RwLock<HashMap<String, Entry{p}>>,
    pub log: Mutex<VecDeque<(u64, String)>>,
    pub limits: Vec<Option<Box<[u32]>>>,
    pub hits: AtomicUsize,
}}
""")
    parts = "".join(f"    pub part{p}: Part{p},\n" for p in range(fields))
    inits = "".join(f"""            part{p}: Part{p} {{
                entries: tokio::sync::RwLock::new(HashMap::new()),
                log: Mutex::new(VecDeque::new()),
                limits: vec![None, Some(vec![{p}; 2].into_boxed_slice())],
                hits: AtomicUsize::new(0),
            }},
""" for p in range(fields))
    out.append(f"""
pub struct Config {{
    pub name: String,
    pub limits: BTreeMap<String, u64>,
}}

pub struct AppState {{
    pub config: Arc<Config>,
{parts}}}

impl AppState {{
    pub fn new() -> Self {{
        AppState {{
            config: Arc::new(Config {{ name: "app".to_owned(), limits: BTreeMap::new() }}),
{inits}        }}
    }}
}}
""")
    return "".join(out)


def item_attribute(variant):
    return "#[pinfut]\n" if variant == "default" else ""


def signature(method, variant):
    if variant == "handwritten":
        return "fn " + method.handwritten_signature()
    return "async fn " + method.user_signature()


def body(text, variant):
    if variant == "handwritten":
        return "Box::pin(async move {\n        " + text + "\n        })"
    return text


def traits_and_impls(n_traits, fields, variant):
    """Every trait and impl starts at the beginning of a line with `pub
    trait` or `impl`, and each method signature is on one line."""
    out = []
    for i in range(n_traits):
        out.append(f"\n{item_attribute(variant)}pub trait Service{i}: Send + Sync {{\n")
        for m in METHODS:
            if m.default is None:
                out.append(f"    {signature(m, variant)};\n")
            else:
                out.append(f"    {signature(m, variant)} {{\n        {body(m.default, variant)}\n    }}\n")
        out.append("}\n")
        for k in range(IMPLS_PER_TRAIT):
            p = (i * IMPLS_PER_TRAIT + k) % fields
            name = f"Service{i}Impl{k}"
            out.append(f"\npub struct {name} {{\n    state: Arc<AppState>,\n    id: u64,\n}}\n")
            out.append(f"\n{item_attribute(variant)}impl Service{i} for {name} {{\n")
            for m in METHODS:
                if m.body is not None:
                    text = m.body.format(p=p)
                    out.append(f"    {signature(m, variant)} {{\n        {body(text, variant)}\n    }}\n")
            out.append("}\n")
        out.append(f"""
pub fn spawn_dyn_{i}(svc: Arc<dyn Service{i}>) -> tokio::task::JoinHandle<u64> {{
    tokio::spawn(async move {{
{CALLS}    }})
}}

pub fn spawn_generic_{i}<S: Service{i} + 'static>(svc: Arc<S>) -> tokio::task::JoinHandle<u64> {{
    tokio::spawn(async move {{
{CALLS}    }})
}}
""")
    return "".join(out)


def main_fn(n_traits):
    spawns = []
    for i in range(n_traits):
        for k in range(IMPLS_PER_TRAIT):
            make = f"Arc::new(Service{i}Impl{k} {{ state: Arc::new(AppState::new()), id: {i * IMPLS_PER_TRAIT + k} }})"
            spawns.append(f"        handles.push(spawn_dyn_{i}({make}));\n")
            spawns.append(f"        handles.push(spawn_generic_{i}({make}));\n")
    return f"""
fn main() {{
    let runtime = tokio::runtime::Builder::new_multi_thread().worker_threads(4).build().unwrap();
    let total = runtime.block_on(async {{
        let mut handles = Vec::new();
{"".join(spawns)}        let mut total = 0u64;
        for handle in handles {{
            total = total.wrapping_add(handle.await.unwrap());
        }}
        total
    }});
    println!("{{}}", total);
}}
"""


def annotated_source(n_traits, fields, variant):
    uses = ("use std::future::Future;\nuse std::pin::Pin;\n" if variant == "handwritten"
            else "use pinfut::pinfut;\n")
    return PRELUDE + uses + state(fields) + traits_and_impls(n_traits, fields, variant) + main_fn(n_traits)


SIGNATURE = re.compile(r"^(\s*)fn (\w+)<[^\n]*?'pinfut>\([^\n]*?(?= \{ Box::pin\(async move \{$|;$)", re.M)


def merge_signatures(expanded):
    """Rewrites every signature the expansion wrote (one line each, from
    `fn NAME<.., 'pinfut>(` to its body or `;`) into the merged shape."""
    by_name = {m.name: m.merged_signature() for m in METHODS}
    count = [0]

    def replace(match):
        count[0] += 1
        return match.group(1) + by_name[match.group(2)]

    text = SIGNATURE.sub(replace, expanded)
    return text, count[0]


def expand(source, expander):
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "main.rs")
        with open(path, "w") as f:
            f.write(source)
        result = subprocess.run([expander, path], check=True, stdout=subprocess.PIPE)
    return result.stdout.decode()


def source(n_traits, fields, variant, expander=None):
    if variant in ("default", "handwritten"):
        return annotated_source(n_traits, fields, variant)
    if not expander:
        raise SystemExit(f"the {variant} variant needs --expander (pinfut-expand)")
    text = expand(annotated_source(n_traits, fields, "default"), expander)
    # The pasted crate does not use the macro.
    text = text.replace("use pinfut::pinfut;\n", "", 1)
    if variant == "merged":
        text, count = merge_signatures(text)
        expected = n_traits * (len(METHODS) + IMPLS_PER_TRAIT * sum(m.body is not None for m in METHODS))
        if count != expected:
            raise SystemExit(f"merged variant: rewrote {count} signatures of the expansion, expected {expected}")
    return text


def manifest(package):
    pinfut = ROOT.replace("\\", "/")
    return f"""\
[package]
name = "{package}"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
pinfut = {{ path = "{pinfut}" }}
tokio = {{ version = "1", features = ["rt-multi-thread", "sync"] }}
"""


def write(out, package, text):
    os.makedirs(os.path.join(out, "src"), exist_ok=True)
    files = {os.path.join(out, "Cargo.toml"): manifest(package), os.path.join(out, "src", "main.rs"): text}
    for path, content in files.items():
        # Unchanged files keep their times, so cargo keeps what it built.
        try:
            with open(path) as f:
                if f.read() == content:
                    continue
        except FileNotFoundError:
            pass
        with open(path, "w") as f:
            f.write(content)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--traits", type=int, required=True)
    parser.add_argument("--variant", choices=VARIANTS, required=True)
    parser.add_argument("--out", required=True, help="the crate's directory")
    parser.add_argument("--expander", help="pinfut-expand, for the pasted and merged variants")
    parser.add_argument("--state-fields", type=int, default=8, help="parts of the application state")
    parser.add_argument("--name", help="package name (default: downstream-TRAITS-VARIANT)")
    args = parser.parse_args()
    package = args.name or f"downstream-{args.traits}-{args.variant}"
    write(args.out, package, source(args.traits, args.state_fields, args.variant, args.expander))


if __name__ == "__main__":
    sys.exit(main())
