// abi-memory: the memory one call of the C ABI entry takes, for
// bench/memory.py.
//
//   abi-memory [--largest-item] FILE    one call on FILE (or on its largest
//                                       top-level item); prints JSON
//   abi-memory --count FILE             prints the file's token count
//   abi-memory --peak COMMAND [ARG...]  runs COMMAND (its output to
//                                       /dev/null) and prints JSON with its
//                                       peak resident set and exit status
//
// `--peak` is here because a child's peak counts the pages of the process
// that forked it until it executes its program: forked from this small
// process, the figure is the program's, not that of a large interpreter.
//
// The input is lexed and flattened first, a small call pages the engine in,
// everything but the two buffers is freed and handed back to the system,
// and the peak resident set is reset (Linux `clear_refs`), so that the peak
// after the call is the process at rest plus what the call itself took. `call_bytes` is that difference;
// `bytes_per_token` divides it by the input tokens (tokens and groups, as
// the compiler hands them over). Exit status 0 whatever the entry answers,
// 1 when the file cannot be read or lexed, 2 on a usage error.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "abi_records.h"
#include "bridge/abi.h"
#include "fuzz_support.h"

namespace {

// A field of /proc/self/status in KiB, or -1.
long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t n = std::strlen(field);
  while (std::getline(in, line)) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::stol(line.substr(n + 1));
  }
  return -1;
}

bool reset_peak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  return static_cast<bool>(out.flush());
}

int peak_of(char** command) {
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("abi-memory: fork");
    return 1;
  }
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execvp(command[0], command);
    std::perror("abi-memory: exec");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0) {
    std::perror("abi-memory: wait");
    return 1;
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("{\"peak_kib\": %ld, \"status\": %d}\n", usage.ru_maxrss, code);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string_view(argv[1]) == "--peak") return peak_of(argv + 2);
  bool largest = false;
  bool count = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--largest-item") {
      largest = true;
    } else if (arg == "--count") {
      count = true;
    } else if (file == nullptr && !arg.starts_with("--")) {
      file = argv[i];
    } else {
      file = nullptr;
      break;
    }
  }
  if (file == nullptr) {
    std::fprintf(stderr, "usage: abi-memory [--largest-item | --count] FILE | --peak COMMAND [ARG...]\n");
    return 2;
  }

  std::vector<uint8_t> args;
  std::vector<uint8_t> item;
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "abi-memory: cannot read %s\n", file);
      return 1;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> all;
    if (!pinfut::fuzz::abi_buffers_from_source("", source, args, all)) {
      std::fprintf(stderr, "abi-memory: %s does not lex\n", file);
      return 1;
    }
    if (count) {
      std::printf("%zu\n", pinfut::abi::count_tokens(all));
      return 0;
    }
    pinfut::abi::Range chosen{0, all.size()};
    if (largest) {
      for (pinfut::abi::Range r : pinfut::abi::top_level_items(all)) {
        if (r.end - r.begin > chosen.end - chosen.begin || chosen.end == all.size()) chosen = r;
      }
    }
    item.assign(all.begin() + static_cast<std::ptrdiff_t>(chosen.begin),
                all.begin() + static_cast<std::ptrdiff_t>(chosen.end));
  }
  // The engine's code and first allocations are paged in by a small call,
  // so that the figure is what the input costs.
  {
    std::vector<uint8_t> small_args;
    std::vector<uint8_t> small_item;
    pinfut::fuzz::abi_buffers_from_source("", "trait T { async fn f(&self, x: &str) -> u8 { 1 } }", small_args,
                                          small_item);
    PinfutBuffer warm{};
    pinfut_expand(small_args.data(), small_args.size(), small_item.data(), small_item.size(), &warm);
    pinfut_free(warm);
  }
  malloc_trim(0);
  size_t tokens = pinfut::abi::count_tokens(args) + pinfut::abi::count_tokens(item);

  long before = status_kib("VmRSS");
  bool reset = reset_peak();
  PinfutBuffer out{};
  int status = pinfut_expand(args.data(), args.size(), item.data(), item.size(), &out);
  long peak = status_kib("VmHWM");
  std::vector<uint8_t> output(out.data, out.data + out.len);
  pinfut_free(out);

  // What the answer was, read once the figures are taken.
  std::string answer = "expansion";
  if (status != 0) {
    answer = "failure: " + std::string(output.begin(), output.end());
  } else {
    pinfut::abi::Input input;
    std::vector<pinfut::abi::Event> events;
    std::string error;
    if (!pinfut::abi::decode_input(args, item, input, error) ||
        !pinfut::abi::decode_output(output, input, events, error)) {
      answer = "unreadable output: " + error;
    } else if (auto message = pinfut::abi::compile_error_message(events)) {
      answer = "compile_error! " + *message;
    }
  }
  std::string quoted;
  for (char c : answer) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) quoted += c;
  }

  long call_kib = reset && peak >= before ? peak - before : -1;
  double per_token =
      call_kib >= 0 && tokens > 0 ? static_cast<double>(call_kib) * 1024.0 / static_cast<double>(tokens) : -1;
  std::printf(
      "{\"tokens\": %zu, \"input_bytes\": %zu, \"status\": %d, \"output_bytes\": %zu, \"rss_before_kib\": %ld, "
      "\"peak_kib\": %ld, \"call_kib\": %ld, \"bytes_per_token\": %.1f, \"answer\": \"%s\"}\n",
      tokens, args.size() + item.size(), status, output.size(), before, peak, call_kib, per_token, quoted.c_str());
  return 0;
}
