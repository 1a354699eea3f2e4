// pinfut-expand: shows what `#[pinfut]` makes of a Rust source file.
//
//   pinfut-expand [--edition E] [--spans] [--fmt] [FILE]
//
// Reads FILE (standard input when absent or `-`) as Rust of edition E (2021
// unless given), expands every annotated item as the compiler would and
// prints the whole file. `--spans` prints only the expansions' tokens with
// their spans; `--fmt` passes the printed file through `rustfmt`, in the same
// edition. Exit status: 0 on success (also when an expansion is a
// `compile_error!`, which is reported on stderr), 1 on a lexical or I/O
// error, 2 on a usage error.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "lexer/lexer.h"
#include "support/edition.h"
#include "support/expand_file.h"
#include "support/rust_printer.h"
#include "support/span_report.h"

extern char** environ;

namespace {

constexpr std::string_view kUsage =
    "usage: pinfut-expand [--edition E] [--spans] [--fmt] [FILE]\n"
    "  Expands every #[pinfut] item of a Rust source file (standard input when\n"
    "  FILE is absent or -) and prints the file.\n"
    "  --edition E  the Rust edition the file is written in: 2015, 2018, 2021\n"
    "               (the default) or 2024; --fmt formats in it too\n"
    "  --spans      print only the expansions' tokens, one per line, with their spans\n"
    "  --fmt        format the output with rustfmt when it is on PATH\n";

struct Options {
  pinfut::Edition edition = pinfut::Edition::Rust2021;
  bool spans = false;
  bool fmt = false;
  std::string file = "-";
};

// `--edition E` or `--edition=E` at `argv[i]`, which moves past the value:
// true when it was that option, with `ok` false when its value is missing or
// no edition.
bool edition_option(int argc, char** argv, int& i, Options& options, bool& ok) {
  std::string_view arg = argv[i];
  std::string_view value;
  if (arg.starts_with("--edition=")) {
    value = arg.substr(10);
  } else if (arg != "--edition") {
    return false;
  } else if (i + 1 < argc) {
    value = argv[++i];
  } else {
    std::cerr << "pinfut-expand: --edition needs a value\n" << kUsage;
    ok = false;
    return true;
  }
  std::optional<pinfut::Edition> edition = pinfut::tools::parse_edition(value);
  if (!edition) {
    std::cerr << "pinfut-expand: unknown edition " << value << " (one of " << pinfut::tools::kEditions << ")\n"
              << kUsage;
    ok = false;
    return true;
  }
  options.edition = *edition;
  return true;
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  bool have_file = false;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    bool ok = true;
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && edition_option(argc, argv, i, options, ok)) {
      if (!ok) return std::nullopt;
    } else if (!options_done && arg == "--spans") {
      options.spans = true;
    } else if (!options_done && arg == "--fmt") {
      options.fmt = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      std::cerr << "pinfut-expand: unknown option " << arg << "\n" << kUsage;
      return std::nullopt;
    } else if (have_file) {
      std::cerr << "pinfut-expand: more than one FILE given\n" << kUsage;
      return std::nullopt;
    } else {
      options.file = arg;
      have_file = true;
    }
  }
  return options;
}

std::optional<std::string> read_input(const std::string& file) {
  if (file == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(content).str();
}

// Runs `rustfmt --edition E` with `text` on its standard input and returns
// what it printed, or nothing when it cannot be run or fails (rustfmt's own
// messages reach our stderr).
std::optional<std::string> run_rustfmt(const std::string& text, pinfut::Edition edition, std::string& why) {
  char path[] = "/tmp/pinfut-expand-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) {
    why = std::string("cannot create a temporary file: ") + std::strerror(errno);
    return std::nullopt;
  }
  bool written = static_cast<size_t>(write(fd, text.data(), text.size())) == text.size();
  close(fd);
  int pipe_fds[2];
  if (!written || pipe(pipe_fds) != 0) {
    unlink(path);
    why = "cannot pass the output to rustfmt";
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, path, O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  char arg0[] = "rustfmt", arg1[] = "--edition";
  std::string year(pinfut::tools::edition_name(edition));
  char* spawn_argv[] = {arg0, arg1, year.data(), nullptr};
  pid_t pid = 0;
  int spawn_error = posix_spawnp(&pid, "rustfmt", &actions, nullptr, spawn_argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  std::string formatted;
  if (spawn_error == 0) {
    char buffer[65536];
    ssize_t n = 0;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) formatted.append(buffer, static_cast<size_t>(n));
    }
  }
  close(pipe_fds[0]);
  unlink(path);
  if (spawn_error != 0) {
    why = spawn_error == ENOENT ? "rustfmt is not on PATH" : std::string("cannot run rustfmt: ") + std::strerror(spawn_error);
    return std::nullopt;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = "rustfmt failed";
    return std::nullopt;
  }
  return formatted;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
  }
  std::optional<Options> options = parse_options(argc, argv);
  if (!options) return 2;
  std::string display_name = options->file == "-" ? "<stdin>" : options->file;

  std::optional<std::string> source = read_input(options->file);
  if (!source) {
    std::cerr << "pinfut-expand: cannot read " << display_name << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  pinfut::LexedSource lexed = pinfut::lex(*source, 0, options->edition);
  if (lexed.error) {
    std::cerr << display_name << ":" << lexed.error->position.line << ":" << lexed.error->position.column << ": "
              << lexed.error->message << "\n";
    return 1;
  }

  pinfut::tools::ExpandedFile expanded =
      pinfut::tools::expand_file(lexed.tokens, lexed.range, &pinfut::tools::attribute_entry);
  for (const pinfut::tools::Expansion& e : expanded.expansions) {
    for (const pinfut::tools::Diagnostic& d : pinfut::tools::compile_errors(lexed.tokens, e, lexed.ranges)) {
      std::cerr << display_name << ":" << d.position.line << ":" << d.position.column << ": error: " << d.message
                << "\n";
    }
  }

  std::string text = options->spans ? pinfut::tools::list_spans(lexed.tokens, expanded.expansions, lexed.ranges)
                                    : pinfut::tools::print_rust(lexed.tokens, expanded.tokens);
  if (options->fmt && !options->spans) {
    std::string why;
    if (std::optional<std::string> formatted = run_rustfmt(text, options->edition, why)) {
      text = std::move(*formatted);
    } else {
      std::cerr << "pinfut-expand: warning: " << why << "; the output is not formatted\n";
    }
  }
  std::cout << text;
  std::cout.flush();
  return std::cout ? 0 : 1;
}
