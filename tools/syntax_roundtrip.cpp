// syntax-roundtrip [--edition E] [--rustc RUSTC] [--time] [--repeat N] [--exceptions FILE]
//                  [--skip-missing] PATH...
//
// Parses every `.rs` file under the given paths as a whole file, checks the
// tree against the layouts declared in node_kinds.def, prints it back to
// tokens and compares them with the lexed input: same kinds, texts, spacing,
// delimiters and spans, token for token. Each file is read in the edition of
// its package, which the nearest Cargo.toml above it names (2015 when it
// names none; 2021 for a file with no manifest above it). Each failing file
// is reported with the first difference or the lex/parse error at its line
// and column, and the edition it was read in; the last line is `N passed, M
// failed`, and the exit status is 1 when anything failed.
//
// --edition E        reads every file as edition E instead.
// --rustc RUSTC      hands each file that fails to the compiler's parser
//                    (RUSTC -Zparse-crate-root-only, in the same edition): a
//                    file it refuses too is no fault of ours and is reported
//                    but not counted as failed. Without the compiler, or
//                    when it cannot be run, every failure counts.
// --exceptions FILE  lists files that are expected to fail, one per line:
//                    a path suffix, then the reason (`#` starts a comment
//                    line). A listed file that fails is not counted as
//                    failed; one that passes is, so the list cannot go stale,
//                    and so is one that the compiler parses under --rustc,
//                    so the list cannot hide a fault of ours.
// --skip-missing     ignores paths that do not exist; when none exists the
//                    tool prints why and exits with 77 (skipped).
// --time             reports the throughput of lex + parse + print,
//                    single-threaded, over all files (run `--repeat N` times).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"
#include "support/compiler_parse.h"
#include "support/crate_edition.h"
#include "support/edition.h"
#include "syntax/layout_check.h"
#include "syntax/parser.h"
#include "syntax/print.h"

namespace {

namespace fs = std::filesystem;

struct RoundtripOptions {
  // Every file's edition; otherwise each package's own.
  std::optional<pinfut::Edition> edition;
  // The compiler that judges the files that fail; empty for none.
  std::string rustc;
  bool time = false;
  bool skip_missing = false;
  int repeat = 1;
  std::string exceptions_path;
  std::vector<std::string> paths;
};

struct RoundtripException {
  std::string suffix;
  std::string reason;
};

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

std::string position_of(const pinfut::LexedSource& lexed, pinfut::Span span) {
  using Location = pinfut::Span::Location;
  const bool input = span.location() == Location::Input || span.location() == Location::Join;
  if (input && span.first() < lexed.ranges.size()) {
    const pinfut::SourcePosition& p = lexed.ranges[span.first()].begin;
    return std::to_string(p.line) + ":" + std::to_string(p.column);
  }
  if (!lexed.ranges.empty()) {
    const pinfut::SourcePosition& p = lexed.ranges.back().end;
    return std::to_string(p.line) + ":" + std::to_string(p.column) + " (end of file)";
  }
  return "1:1 (end of file)";
}

// The token itself, not its content when it is a group, nor its span.
bool same_token(const pinfut::TokenBuffer& tokens, const pinfut::Token& a, const pinfut::Token& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case pinfut::TokenKind::Ident:
      return a.raw == b.raw && tokens.text(a) == tokens.text(b);
    case pinfut::TokenKind::Literal:
      return tokens.text(a) == tokens.text(b);
    case pinfut::TokenKind::Punct:
      return a.punct == b.punct && a.spacing == b.spacing;
    case pinfut::TokenKind::Group:
      return a.delimiter == b.delimiter;
  }
  return false;
}

std::string describe(const pinfut::TokenBuffer& tokens, uint32_t position, uint32_t end) {
  if (position >= end) return "nothing";
  std::string text = pinfut::to_string(tokens, pinfut::TokenId{position});
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  const pinfut::Token& t = tokens.at(position);
  if (t.is_punct()) text += t.spacing == pinfut::Spacing::Joint ? " (joint)" : " (alone)";
  return "`" + text + "`";
}

// The first place where `printed` differs from `input`, both ranges of the
// lexed buffer, level by level: the tokens of a level in turn, the content
// of a group that matches before what follows it. Empty when they are the
// same.
std::string first_difference(const pinfut::LexedSource& lexed, pinfut::TokenRange input,
                             pinfut::TokenRange printed) {
  const pinfut::TokenBuffer& tokens = lexed.tokens;
  struct Level {
    pinfut::TokenRange want;
    pinfut::TokenRange got;
    pinfut::Span end_span;
  };
  std::vector<Level> levels = {{input, printed, pinfut::Span::call_site()}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.want.empty() && level.got.empty()) {
      levels.pop_back();
      continue;
    }
    const uint32_t want = level.want.begin;
    const uint32_t got = level.got.begin;
    const bool both = !level.want.empty() && !level.got.empty();
    const bool same = both && same_token(tokens, tokens.at(want), tokens.at(got));
    if (same && tokens.at(want).span == tokens.at(got).span) {
      level.want.begin = tokens.at(want).end;
      level.got.begin = tokens.at(got).end;
      // Invalidates `level`.
      if (tokens.at(want).is_group()) {
        levels.push_back({tokens.content(pinfut::TokenId{want}), tokens.content(pinfut::TokenId{got}),
                          tokens.at(want).span});
      }
      continue;
    }
    pinfut::Span at = !level.want.empty() ? tokens.at(want).span : level.end_span;
    std::string shown = describe(tokens, got, level.got.end);
    if (same) return position_of(lexed, at) + ": printed " + shown + " with another span";
    return position_of(lexed, at) + ": printed " + shown + " where the input has " +
           describe(tokens, want, level.want.end);
  }
  return {};
}

// Parses the whole of `lexed` as a file into `tree`: the File node, or an
// invalid one with the error in `error`.
pinfut::NodeId parse_whole_file(pinfut::Tree& tree, const pinfut::LexedSource& lexed, pinfut::Error& error) {
  pinfut::ParseStream input(tree, lexed.range, pinfut::Span::call_site());
  if (!pinfut::parse_all(input, pinfut::parse_file)) {
    error = input.last_error();
    return {};
  }
  return input.result().front().node();
}

struct RoundtripOutcome {
  bool ok = true;
  std::string message;
  size_t tokens = 0;
};

RoundtripOutcome roundtrip(std::string_view source, pinfut::Edition edition, const pinfut::LayoutChecker& layouts) {
  RoundtripOutcome out;
  pinfut::LexedSource lexed = pinfut::lex(source, 0, edition);
  if (lexed.error) {
    out.ok = false;
    out.message = std::to_string(lexed.error->position.line) + ":" + std::to_string(lexed.error->position.column) +
                  ": lex error: " + lexed.error->message;
    return out;
  }
  out.tokens = lexed.range.size();
  pinfut::Tree tree(lexed.tokens);
  pinfut::Error error;
  pinfut::NodeId file = parse_whole_file(tree, lexed, error);
  if (!file.valid()) {
    out.ok = false;
    out.message = position_of(lexed, error.start) + ": parse error: " + error.message;
    return out;
  }
  if (std::string misfit = layouts.check(tree, file); !misfit.empty()) {
    out.ok = false;
    out.message = "layout: " + misfit;
    return out;
  }
  pinfut::TokenRange printed = pinfut::print(tree, file);
  out.message = first_difference(lexed, lexed.range, printed);
  out.ok = out.message.empty();
  return out;
}

// The timed loop: lex + parse + print only, checking for errors inside it so
// that a failing file cannot look fast.
double time_pipeline(std::string_view source, pinfut::Edition edition, int repeat, bool& failed) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeat; ++i) {
    pinfut::LexedSource lexed = pinfut::lex(source, 0, edition);
    if (lexed.error) {
      failed = true;
      break;
    }
    pinfut::Tree tree(lexed.tokens);
    pinfut::Error error;
    pinfut::NodeId file = parse_whole_file(tree, lexed, error);
    if (!file.valid()) {
      failed = true;
      break;
    }
    pinfut::TokenRange printed = pinfut::print(tree, file);
    if (printed.size() != lexed.range.size()) failed = true;
  }
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

// Every entry must give its reason: the list documents why each file fails.
std::optional<std::vector<RoundtripException>> read_exceptions(const std::string& path) {
  std::vector<RoundtripException> out;
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return std::nullopt;
  }
  std::string line;
  for (size_t number = 1; std::getline(in, line); ++number) {
    size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos || line[begin] == '#') continue;
    size_t end = std::min(line.find_first_of(" \t", begin), line.size());
    size_t reason = std::min(line.find_first_not_of(" \t", end), line.size());
    if (reason == line.size()) {
      std::fprintf(stderr, "%s:%zu: an exception needs a reason\n", path.c_str(), number);
      return std::nullopt;
    }
    out.push_back({line.substr(begin, end - begin), line.substr(reason)});
  }
  return out;
}

// A listed suffix matches at a path-component boundary.
const RoundtripException* find_exception(const std::vector<RoundtripException>& list, const std::string& path) {
  for (const RoundtripException& e : list) {
    if (path.size() < e.suffix.size() || path.compare(path.size() - e.suffix.size(), e.suffix.size(), e.suffix) != 0) {
      continue;
    }
    if (path.size() == e.suffix.size() || path[path.size() - e.suffix.size() - 1] == '/') return &e;
  }
  return nullptr;
}

bool collect_files(const std::string& root, std::vector<std::string>& files) {
  std::error_code ec;
  fs::file_status status = fs::status(root, ec);
  if (ec || !fs::exists(status)) return false;
  if (!fs::is_directory(status)) {
    files.push_back(root);
    return true;
  }
  std::vector<std::string> found;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".rs") found.push_back(it->path().string());
  }
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
  return true;
}

std::optional<RoundtripOptions> parse_options(int argc, char** argv) {
  RoundtripOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--time") {
      options.time = true;
    } else if (arg == "--skip-missing") {
      options.skip_missing = true;
    } else if (arg == "--repeat" && i + 1 < argc) {
      options.repeat = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--exceptions" && i + 1 < argc) {
      options.exceptions_path = argv[++i];
    } else if (arg == "--rustc" && i + 1 < argc) {
      options.rustc = argv[++i];
    } else if (arg == "--edition" && i + 1 < argc) {
      options.edition = pinfut::tools::parse_edition(argv[++i]);
      if (!options.edition) {
        std::string editions(pinfut::tools::kEditions);
        std::fprintf(stderr, "unknown edition %s (one of %s)\n", argv[i], editions.c_str());
        return std::nullopt;
      }
    } else if (arg.starts_with("--")) {
      return std::nullopt;
    } else {
      options.paths.emplace_back(arg);
    }
  }
  if (options.paths.empty()) return std::nullopt;
  return options;
}

struct RoundtripTally {
  size_t passed = 0, failed = 0, excepted = 0, refused_by_compiler = 0, bytes = 0, tokens = 0;
  double seconds = 0;
};

// Checks the files one by one, each in its package's edition, and counts
// what it finds.
class RoundtripRun {
 public:
  RoundtripRun(const RoundtripOptions& options, const std::vector<RoundtripException>& exceptions)
      : options_(options), exceptions_(exceptions) {}

  // Checks one file and, when it passes and timing is asked for, times it.
  void check_file(const std::string& path) {
    const pinfut::Edition edition = edition_of(path);
    std::optional<std::string> source = read_file(path);
    RoundtripOutcome outcome;
    if (source) {
      outcome = roundtrip(*source, edition, layouts_);
    } else {
      outcome.ok = false;
      outcome.message = " cannot read the file";
    }
    if (find_exception(exceptions_, path) != nullptr) {
      check_exception(path, outcome, edition);
    } else if (!outcome.ok) {
      check_failure(path, outcome, edition);
    } else {
      ++tally_.passed;
      if (options_.time) time_file(path, *source, edition, outcome.tokens);
    }
  }

  const RoundtripTally& tally() const { return tally_; }

 private:
  // A listed file must fail, and, when the compiler can say, fail for it too.
  void check_exception(const std::string& path, const RoundtripOutcome& outcome, pinfut::Edition edition) {
    if (outcome.ok) {
      std::printf("%s: listed as an exception but round-trips%s; remove it from the list\n", path.c_str(),
                  in_edition(edition).c_str());
      ++tally_.failed;
    } else if (compiler_parses(path, edition)) {
      std::printf("%s: listed as an exception, but the compiler parses it%s; ours: %s\n", path.c_str(),
                  in_edition(edition).c_str(), ours(outcome).c_str());
      ++tally_.failed;
    } else {
      ++tally_.excepted;
    }
  }

  // A failure is ours unless the compiler refuses the file too.
  void check_failure(const std::string& path, const RoundtripOutcome& outcome, pinfut::Edition edition) {
    if (std::optional<std::string> refusal = compiler_refusal(path, edition)) {
      std::printf("%s: not counted, the compiler refuses it too%s: %s; ours: %s\n", path.c_str(),
                  in_edition(edition).c_str(), refusal->c_str(), ours(outcome).c_str());
      ++tally_.refused_by_compiler;
      return;
    }
    std::printf("%s:%s%s\n", path.c_str(), outcome.message.c_str(), in_edition(edition).c_str());
    ++tally_.failed;
  }

  void time_file(const std::string& path, const std::string& source, pinfut::Edition edition, size_t tokens) {
    bool timing_failed = false;
    tally_.seconds += time_pipeline(source, edition, options_.repeat, timing_failed);
    tally_.bytes += source.size() * static_cast<size_t>(options_.repeat);
    tally_.tokens += tokens * static_cast<size_t>(options_.repeat);
    if (timing_failed) std::printf("%s: failed inside the timed loop\n", path.c_str());
  }

  // The edition of the file's package, or the one the options give every
  // file; 2021 for a file of no package.
  pinfut::Edition edition_of(const std::string& path) {
    if (options_.edition) return *options_.edition;
    std::optional<std::string> name = crate_editions_.edition_of(path);
    if (!name) return pinfut::Edition::Rust2021;
    std::string warning;
    pinfut::Edition edition = lexing_editions_.lexing_edition(*name, warning);
    if (!warning.empty()) std::fprintf(stderr, "syntax-roundtrip: warning: %s\n", warning.c_str());
    return edition;
  }

  // The message of a failure, standing alone.
  static std::string ours(const RoundtripOutcome& outcome) {
    size_t begin = outcome.message.find_first_not_of(' ');
    return begin == std::string::npos ? std::string() : outcome.message.substr(begin);
  }

  static std::string in_edition(pinfut::Edition edition) {
    return " (edition " + std::string(pinfut::tools::edition_name(edition)) + ")";
  }

  // The compiler's first error in the file; none when it parses the file or
  // cannot say.
  std::optional<std::string> compiler_refusal(const std::string& path, pinfut::Edition edition) {
    std::optional<pinfut::tools::CompilerVerdict> verdict = ask_compiler(path, edition);
    if (!verdict || verdict->kind != pinfut::tools::CompilerVerdict::Kind::Refuses) return std::nullopt;
    return verdict->message;
  }

  bool compiler_parses(const std::string& path, pinfut::Edition edition) {
    std::optional<pinfut::tools::CompilerVerdict> verdict = ask_compiler(path, edition);
    return verdict && verdict->kind == pinfut::tools::CompilerVerdict::Kind::Parses;
  }

  // None when there is no compiler to ask; once it could not be run, it is
  // not asked again.
  std::optional<pinfut::tools::CompilerVerdict> ask_compiler(const std::string& path, pinfut::Edition edition) {
    if (options_.rustc.empty() || compiler_unavailable_) return std::nullopt;
    auto verdict = pinfut::tools::compiler_parses(options_.rustc, path, pinfut::tools::edition_name(edition));
    if (const std::string* why = std::get_if<std::string>(&verdict)) {
      std::printf("the compiler cannot judge the files that fail (%s): each counts as failed\n", why->c_str());
      compiler_unavailable_ = true;
      return std::nullopt;
    }
    const auto& got = std::get<pinfut::tools::CompilerVerdict>(verdict);
    if (got.kind == pinfut::tools::CompilerVerdict::Kind::NoVerdict) {
      std::printf("%s: the compiler gave no verdict: %s\n", path.c_str(), got.message.c_str());
    }
    return got;
  }

  const RoundtripOptions& options_;
  const std::vector<RoundtripException>& exceptions_;
  const pinfut::LayoutChecker layouts_;
  pinfut::tools::CrateEditions crate_editions_;
  pinfut::tools::LexingEditions lexing_editions_;
  RoundtripTally tally_;
  bool compiler_unavailable_ = false;
};

// Collects the files under every path; returns an exit status when the run
// should stop (a missing path, or nothing found with --skip-missing).
std::optional<int> collect_all(const RoundtripOptions& options, std::vector<std::string>& files) {
  size_t roots_found = 0;
  for (const std::string& path : options.paths) {
    if (collect_files(path, files)) {
      ++roots_found;
    } else if (options.skip_missing) {
      std::printf("skipping %s: not found\n", path.c_str());
    } else {
      std::fprintf(stderr, "%s: not found\n", path.c_str());
      return 2;
    }
  }
  if (roots_found > 0) return std::nullopt;
  std::printf("skipped: none of the corpus paths exists\n");
  return 77;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<RoundtripOptions> options = parse_options(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: syntax-roundtrip [--edition E] [--rustc RUSTC] [--time] [--repeat N] [--exceptions FILE] "
                 "[--skip-missing] PATH...\n");
    return 2;
  }
  std::vector<RoundtripException> exceptions;
  if (!options->exceptions_path.empty()) {
    auto list = read_exceptions(options->exceptions_path);
    if (!list) return 2;
    exceptions = std::move(*list);
  }
  std::vector<std::string> files;
  if (std::optional<int> status = collect_all(*options, files)) return *status;

  RoundtripRun run(*options, exceptions);
  for (const std::string& path : files) run.check_file(path);
  const RoundtripTally& tally = run.tally();
  if (tally.excepted > 0) std::printf("%zu listed exceptions failed as expected\n", tally.excepted);
  if (tally.refused_by_compiler > 0) {
    std::printf("files not counted, as the compiler refuses them too: %zu\n", tally.refused_by_compiler);
  }
  if (options->time && tally.seconds > 0) {
    double mb = static_cast<double>(tally.bytes) / 1e6;
    std::printf("lex+parse+print: %.1f MB, %zu tokens in %.3f s: %.1f MB/s, %.1f Mtokens/s\n", mb, tally.tokens,
                tally.seconds, mb / tally.seconds, static_cast<double>(tally.tokens) / 1e6 / tally.seconds);
  }
  std::printf("%zu passed, %zu failed\n", tally.passed, tally.failed);
  return tally.failed > 0 ? 1 : 0;
}
