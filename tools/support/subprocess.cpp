#include "support/subprocess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace pinfut::tools {
namespace {

// The input goes through a file rather than a pipe, so that a child that
// prints a lot before reading everything cannot block us both.
std::variant<int, std::string> input_file(std::string_view input) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pinfut-XXXXXX";
  // Fills in the X's in place, so the pattern has to be a writable string.
  int fd = mkstemp(pattern.data());
  if (fd < 0) return std::string("cannot create a temporary file: ") + std::strerror(errno);
  // The open descriptor keeps the file alive, so no name is left behind however the run ends.
  unlink(pattern.c_str());
  size_t done = 0;
  while (done < input.size()) {
    ssize_t n = write(fd, input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return std::string("cannot write a temporary file: ") + std::strerror(errno);
    }
    done += static_cast<size_t>(n);
  }
  // The child's standard input shares this descriptor's offset, so without rewinding it would
  // start at the end and read nothing.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// Our environment with `extra` set on top: an entry of `extra` replaces ours
// of the same name.
std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> out;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view name = name_of(*entry);
    auto same_name = [&](const std::string& e) { return name_of(e) == name; };
    if (std::none_of(extra.begin(), extra.end(), same_name)) out.emplace_back(*entry);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

}  // namespace

std::variant<ProcessResult, std::string> run_process(const std::vector<std::string>& argv,
                                                     std::string_view input, const ProcessOptions& options) {
  if (argv.empty()) return std::string("no program to run");
  std::variant<int, std::string> in = input_file(input);
  if (const std::string* why = std::get_if<std::string>(&in)) return *why;
  int in_fd = std::get<int>(in);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    close(in_fd);
    return std::string("cannot make a pipe: ") + std::strerror(errno);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_fd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  if (options.capture_stderr) posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> environment;
  std::vector<char*> env;
  if (!options.environment.empty()) {
    environment = environment_with(options.environment);
    for (std::string& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);
  }
  pid_t pid = 0;
  int spawn_error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.empty() ? environ : env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  close(in_fd);
  if (spawn_error != 0) {
    close(pipe_fds[0]);
    if (spawn_error == ENOENT) return argv[0] + ": not found";
    return "cannot run " + argv[0] + ": " + std::strerror(spawn_error);
  }
  ProcessResult result;
  char buffer[65536];
  while (true) {
    ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buffer, static_cast<size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace pinfut::tools
