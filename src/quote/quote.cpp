#include "quote/quote.h"

#include <algorithm>

namespace pinfut {
namespace {

// Replays a template's steps into elements: at the call site each fixed
// run is appended whole and stands for the steps after it; at any other
// span those steps are the tokens.
class TemplateWriter {
 public:
  TemplateWriter(Tree& tree, const Template& tmpl, Span span, std::initializer_list<QuoteArg> args)
      : tree_(&tree), tmpl_(&tmpl), span_(span), args_(args), at_call_site_(span == Span::call_site()) {}

  // Appends the elements of the steps from `i` on to `out`, up to the end or
  // up to the step closing the level, which it consumes; returns the step
  // after. A group's elements are gathered at the end of `out` and moved
  // into its node there. Templates nest a few groups deep at most.
  size_t write(size_t i, std::vector<Element>& out) {
    std::span<const Template::Step> steps = tmpl_->steps();
    while (i < steps.size()) {
      const Template::Step& step = steps[i++];
      switch (step.op) {
        case Template::Op::Run:
          if (at_call_site_) {
            fixed_run(step, out);
            i += step.steps;
          }
          break;
        case Template::Op::Ident:
          out.push_back(tree_->add_ident(tmpl_->name(step), span_));
          break;
        case Template::Op::Punct:
          out.push_back(tree_->add_punct(step.ch, span_, Spacing::Alone));
          break;
        case Template::Op::JointPunct:
          out.push_back(tree_->add_punct(step.ch, span_, Spacing::Joint));
          break;
        case Template::Op::Open: {
          size_t mark = out.size();
          i = write(i, out);
          NodeId group = tree_->add_group(NodeKind::TokenGroup, delimiter_opened_by(step.ch), span_,
                                          std::span<const Element>(out).subspan(mark));
          out.resize(mark);
          out.push_back(group);
          break;
        }
        case Template::Op::Close:
          return i;
        case Template::Op::Hole:
          hole(tmpl_->name(step), out);
          break;
      }
    }
    return i;
  }

 private:
  void fixed_run(const Template::Step& run, std::vector<Element>& out) {
    out.push_back(tree_->add_fixed(tmpl_->fixed(run)));
  }

  void hole(std::string_view name, std::vector<Element>& out) {
    for (const QuoteArg& a : args_) {
      if (a.name != name) continue;
      out.insert(out.end(), a.elements.begin(), a.elements.end());
      return;
    }
    // Followed by a word, the lexer's `#` is alone.
    out.push_back(tree_->add_punct('#', span_, Spacing::Alone));
    out.push_back(tree_->add_ident(name, span_));
  }

  Tree* tree_;
  const Template* tmpl_;
  Span span_;
  std::initializer_list<QuoteArg> args_;
  bool at_call_site_;
};

}  // namespace

void quote_into(Tree& tree, std::vector<Element>& out, const Template& tmpl, Span span,
                std::initializer_list<QuoteArg> args) {
  // Room for all the template's steps and each hole filled once, so that
  // `out` grows at most once here (geometrically, since callers append
  // several templates to one list).
  size_t room = out.size() + tmpl.steps().size();
  for (const QuoteArg& a : args) room += a.elements.size();
  if (room > out.capacity()) out.reserve(std::max(room, 2 * out.capacity()));
  TemplateWriter(tree, tmpl, span, args).write(0, out);
}

NodeId quote(Tree& tree, NodeKind kind, const Template& tmpl, Span span, std::initializer_list<QuoteArg> args) {
  std::vector<Element> out;
  quote_into(tree, out, tmpl, span, args);
  return tree.add(kind, out);
}

}  // namespace pinfut
