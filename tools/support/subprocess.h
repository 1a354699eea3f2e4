// Running another program (cargo, rustfmt, rustc) and reading what it prints.
#ifndef PINFUT_TOOLS_SUPPORT_SUBPROCESS_H_
#define PINFUT_TOOLS_SUPPORT_SUBPROCESS_H_

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pinfut::tools {

struct ProcessResult {
  // The exit status, or -1 when a signal ended the program.
  int exit_code = 0;
  std::string output;
};

struct ProcessOptions {
  // `NAME=value` entries set for the program on top of our environment.
  std::vector<std::string> environment;
  // The program's standard error goes into `output` too, interleaved as it
  // writes; otherwise it is ours.
  bool capture_stderr = false;
};

// Runs `argv[0]` (found on PATH unless it holds a `/`) with `argv`, `input` on
// its standard input and its standard output captured. Gives a message when
// the program cannot be started, which names it "not found" when it is not
// on PATH.
std::variant<ProcessResult, std::string> run_process(const std::vector<std::string>& argv,
                                                     std::string_view input, const ProcessOptions& options = {});

}  // namespace pinfut::tools

#endif  // PINFUT_TOOLS_SUPPORT_SUBPROCESS_H_
