//! The output stream built from the decoded records: trees, groups, the
//! compiler's lexing of text records, spans realised with its span API.

use std::mem::ManuallyDrop;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use crate::decode::{decode_output, Build, Location, RecordSpan, Resolution};

/// Builds the output stream from the engine's records, `inputs` being the
/// input table's trees.
pub fn build(inputs: &[ManuallyDrop<TokenTree>], buffer: &[u8]) -> Result<TokenStream, String> {
    let mut builder = Builder {
        inputs,
        call_site: Span::call_site(),
        mixed_site: Span::mixed_site(),
        // Room for most items at once: growing is a few calls each time.
        trees: Vec::with_capacity(512),
        trees_start: 0,
        pieces: Vec::with_capacity(64),
        pieces_start: 0,
        open: Vec::with_capacity(16),
        fragments: Vec::with_capacity(64),
        lexed_at_call_site: None,
    };
    decode_output(buffer, &mut builder)?;
    Ok(builder.content())
}

/// The items of a vector from `start` on, moved out front to back: what
/// `Vec::drain` does, without its range checks, slice iterator and drop
/// guard, which cost several calls an item unoptimised. Measured on the
/// compiler's whole expansion of the 100x8 benchmark crate: `drain` costs
/// 5.5 M instructions more (0.9%), a vector of `Option`s taken in safe code
/// 4.6 M more (docs/PERFORMANCE.md); this is the crate's one unsafe
/// iterator.
struct Tail<'a, T> {
    items: &'a mut Vec<T>,
    next: usize,
    end: usize,
}

impl<'a, T> Tail<'a, T> {
    #[inline(always)]
    fn take(items: &'a mut Vec<T>, start: usize) -> Self {
        let end = items.len();
        assert!(start <= end);
        // SAFETY: `start` is within the length. The items after it are
        // now the iterator's: each is read once; any left when it is
        // dropped are leaked, never dropped twice.
        unsafe { items.set_len(start) };
        Tail {
            items,
            next: start,
            end,
        }
    }
}

impl<T> Iterator for Tail<'_, T> {
    type Item = T;

    #[inline(always)]
    fn next(&mut self) -> Option<T> {
        if self.next == self.end {
            return None;
        }
        // SAFETY: `next` is below the vector's former length, so within its
        // allocation, which nothing reallocates while this borrow lives,
        // and the item there has not been read yet.
        let item = unsafe { std::ptr::read(self.items.as_ptr().add(self.next)) };
        self.next += 1;
        Some(item)
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        let left = self.end - self.next;
        (left, Some(left))
    }

    // What collecting calls: one loop, with no `Option` per item.
    fn fold<B, F: FnMut(B, T) -> B>(mut self, init: B, mut f: F) -> B {
        let mut acc = init;
        let items = self.items.as_ptr();
        while self.next < self.end {
            // SAFETY: as in `next`.
            let item = unsafe { std::ptr::read(items.add(self.next)) };
            self.next += 1;
            acc = f(acc, item);
        }
        acc
    }
}

/// Builds the output stream, without recursion, from the records the
/// decoder hands over one at a time, each checked before it gets here.
struct Builder<'a> {
    /// The input trees, by index.
    inputs: &'a [ManuallyDrop<TokenTree>],
    call_site: Span,
    mixed_site: Span,
    /// The trees of every group being built, outermost first; the current
    /// group's latest trees are those from `trees_start` on.
    trees: Vec<TokenTree>,
    trees_start: usize,
    /// The streams of every group being built: lexed text, and the trees
    /// that came before it. The current group's are those from
    /// `pieces_start` on; its content is they, then its latest trees.
    pieces: Vec<TokenStream>,
    pieces_start: usize,
    /// The groups around the current one, innermost last.
    open: Vec<OpenGroup>,
    /// The stream of every text record so far, by fragment number; left to
    /// the compiler to release, as the input table's trees are.
    fragments: Vec<ManuallyDrop<TokenStream>>,
    /// Learnt from the first text record.
    lexed_at_call_site: Option<bool>,
}

struct OpenGroup {
    delimiter: Delimiter,
    span: Span,
    trees_start: usize,
    pieces_start: usize,
}

impl Builder<'_> {
    #[inline(always)]
    fn span(&self, record: RecordSpan) -> Span {
        let location = match record.location {
            Location::CallSite => self.call_site,
            Location::MixedSite => self.mixed_site,
            Location::Input(index) => self.inputs[index as usize].span(),
            Location::Join(first, last) => join(
                self.inputs[first as usize].span(),
                self.inputs[last as usize].span(),
            ),
        };
        match record.resolution {
            Resolution::Own => location,
            Resolution::CallSite => self.call_site.located_at(location),
            Resolution::MixedSite => self.mixed_site.located_at(location),
        }
    }

    /// The current group's latest trees become one of its pieces.
    fn end_trees(&mut self) {
        if self.trees.len() > self.trees_start {
            let stream = Tail::take(&mut self.trees, self.trees_start).collect();
            self.pieces.push(stream);
        }
    }

    /// Takes the current group's content.
    fn content(&mut self) -> TokenStream {
        if self.pieces.len() == self.pieces_start {
            return Tail::take(&mut self.trees, self.trees_start).collect();
        }
        self.end_trees();
        Tail::take(&mut self.pieces, self.pieces_start).collect()
    }

    fn add_piece(&mut self, stream: TokenStream) {
        self.end_trees();
        self.pieces.push(stream);
    }
}

impl Build for Builder<'_> {
    #[inline(always)]
    fn span_count(&self) -> usize {
        self.inputs.len()
    }

    #[inline(always)]
    fn ident(&mut self, span: RecordSpan, raw: bool, text: &str) {
        let span = self.span(span);
        let ident = if raw {
            Ident::new_raw(text, span)
        } else {
            Ident::new(text, span)
        };
        self.trees.push(TokenTree::Ident(ident));
    }

    #[inline(always)]
    fn punct(&mut self, span: RecordSpan, ch: u8, joint: bool) {
        let spacing = if joint {
            Spacing::Joint
        } else {
            Spacing::Alone
        };
        let mut punct = Punct::new(ch as char, spacing);
        punct.set_span(self.span(span));
        self.trees.push(TokenTree::Punct(punct));
    }

    #[inline(always)]
    fn literal(&mut self, span: RecordSpan, text: &str) -> Result<(), String> {
        let Ok(mut literal) = text.parse::<Literal>() else {
            return Err(format!("the compiler refused the literal `{text}`"));
        };
        literal.set_span(self.span(span));
        self.trees.push(TokenTree::Literal(literal));
        Ok(())
    }

    #[inline(always)]
    fn open(&mut self, span: RecordSpan, delimiter: Delimiter) {
        let span = self.span(span);
        self.open.push(OpenGroup {
            delimiter,
            span,
            trees_start: self.trees_start,
            pieces_start: self.pieces_start,
        });
        self.trees_start = self.trees.len();
        self.pieces_start = self.pieces.len();
    }

    #[inline(always)]
    fn close(&mut self) {
        // The decoder lets no close by without its open.
        let Some(group) = self.open.pop() else {
            return;
        };
        let content = self.content();
        self.trees_start = group.trees_start;
        self.pieces_start = group.pieces_start;
        let mut built = Group::new(group.delimiter, content);
        built.set_span(group.span);
        self.trees.push(TokenTree::Group(built));
    }

    #[inline(always)]
    fn input(&mut self, span: RecordSpan, index: usize) {
        let mut tree = TokenTree::clone(&self.inputs[index]);
        let own = matches!(
            span,
            RecordSpan {
                location: Location::Input(at),
                resolution: Resolution::Own,
            } if at as usize == index
        );
        if !own {
            tree.set_span(self.span(span));
        }
        self.trees.push(tree);
    }

    #[inline(always)]
    fn same(&mut self, index: usize) {
        self.trees.push(TokenTree::clone(&self.inputs[index]));
    }

    #[inline(always)]
    fn input_run(&mut self, first: usize, count: usize) {
        // A counted loop: `extend_from_slice` goes through three closures
        // and an iterator per tree unoptimised.
        self.trees.reserve(count);
        let run = &self.inputs[first..first + count];
        let mut i = 0;
        while i < run.len() {
            self.trees.push(TokenTree::clone(&run[i]));
            i += 1;
        }
    }

    #[inline(always)]
    fn text(&mut self, text: &str) -> Result<(), String> {
        let Ok(mut stream) = text.parse::<TokenStream>() else {
            return Err(format!("the compiler refused the tokens `{text}`"));
        };
        let at_call_site = match self.lexed_at_call_site {
            Some(known) => known,
            None => *self
                .lexed_at_call_site
                .insert(lexed_at_call_site_probe(&stream)),
        };
        if !at_call_site {
            stream = respan(stream, self.call_site);
        }
        self.fragments.push(ManuallyDrop::new(stream.clone()));
        self.add_piece(stream);
        Ok(())
    }

    #[inline(always)]
    fn fragment(&mut self, id: usize) {
        let stream = TokenStream::clone(&self.fragments[id]);
        self.add_piece(stream);
    }
}

/// Whether the tokens of `lexed`, which `str::parse` made, are at the call
/// site. rustc puts them there; the IDE's proc-macro server gives them the
/// call site's anchor but each its offset in the parsed text as its range,
/// which the IDE cannot tell from the user's tokens at those offsets. Spans
/// have no equality, but their debug form shows all that tells them apart;
/// one token stands for all, and this runs once per call.
fn lexed_at_call_site_probe(lexed: &TokenStream) -> bool {
    let Some(first) = lexed.clone().into_iter().next() else {
        return true;
    };
    format!("{:?}", first.span()) == format!("{:?}", Span::call_site())
}

/// `stream` with every token and group at `span`, without recursion.
fn respan(stream: TokenStream, span: Span) -> TokenStream {
    struct Level {
        rest: proc_macro::token_stream::IntoIter,
        done: Vec<TokenTree>,
        delimiter: Delimiter,
    }
    let level = |stream: TokenStream, delimiter| Level {
        rest: stream.into_iter(),
        done: Vec::new(),
        delimiter,
    };
    // The groups around the one being rebuilt, outermost first.
    let mut outer: Vec<Level> = Vec::new();
    let mut current = level(stream, Delimiter::None);
    loop {
        match current.rest.next() {
            Some(TokenTree::Group(group)) => {
                let inner = level(group.stream(), group.delimiter());
                outer.push(std::mem::replace(&mut current, inner));
            }
            Some(mut token) => {
                token.set_span(span);
                current.done.push(token);
            }
            None => {
                let Some(parent) = outer.pop() else {
                    return current.done.into_iter().collect();
                };
                let finished = std::mem::replace(&mut current, parent);
                let mut group = Group::new(finished.delimiter, finished.done.into_iter().collect());
                group.set_span(span);
                current.done.push(group.into());
            }
        }
    }
}

#[cfg(pinfut_nightly)]
fn join(first: Span, last: Span) -> Span {
    first.join(last).unwrap_or(first)
}

/// Stable compilers cannot join spans; the first one stands for the range.
#[cfg(not(pinfut_nightly))]
fn join(first: Span, _last: Span) -> Span {
    first
}
