#pragma once

#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/atomic_file.hpp"

namespace stimmwaage::testing {

// How a child program is started besides its arguments.
struct ChildOptions {
  // Added to (or replacing in) the inherited environment.
  std::vector<std::pair<std::string, std::string>> environment;
  // The largest file the program may write, as a full disk would stop it: a longer write
  // fails with "File too large" instead of ending the program.
  std::optional<rlim_t> file_size_limit;
  // Run as the unprivileged user "nobody" (for a root that is read-only even to a test that
  // runs as root).
  bool as_nobody = false;
};

inline constexpr uid_t NOBODY = 65534;

// A program started in a folder with its standard output and error in files there; killed
// when still running at the end. The environment is inherited.
class ChildProgram {
 public:
  ChildProgram(const std::filesystem::path& program, const std::filesystem::path& folder,
               std::vector<std::string> arguments = {}, const ChildOptions& options = {})
      : out_(folder / "stdout.txt"), err_(folder / "stderr.txt") {
    std::vector<std::string> args = {program.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Made before the fork: the child of a program with threads may only make safe calls.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      bool replaced = false;
      for (const auto& [name, value] : options.environment) replaced = replaced || text.starts_with(name + "=");
      if (!replaced) environment.push_back(text);
    }
    for (const auto& [name, value] : options.environment) environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string where = folder.string(), out = out_.string(), err = err_.string();
    pid_ = fork();
    if (pid_ == 0) {
      // Only calls that are safe between fork and exec.
      const int in = open("/dev/null", O_RDONLY);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || o < 0 || e < 0 || chdir(where.c_str()) != 0) _exit(126);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      if (options.file_size_limit) {
        signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec
        const struct rlimit limit = {*options.file_size_limit, *options.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
      }
      if (options.as_nobody && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(124);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  ~ChildProgram() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      wait();
    }
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  pid_t pid() const { return pid_; }
  void kill_now() { kill(pid_, SIGKILL); }
  void send_signal(int signal) { kill(pid_, signal); }
  // True once the program has ended (its status is then kept for wait).
  bool finished() {
    if (status_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }
  // The exit code, or 128 + signal for a killed program.
  int wait() {
    if (!status_) {
      int status = 0;
      waitpid(pid_, &status, 0);
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return *status_;
  }
  std::string out() const { return support::read_file(out_); }
  std::string err() const { return support::read_file(err_); }

 private:
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace stimmwaage::testing
