#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace stimmwaage::testing {

// The stimmwaage_mirror program of the same build (tests/stimmwaage_mirror beside bench/), or
// the one that STIMMWAAGE_MIRROR_PROGRAM names.
inline std::filesystem::path mirror_program() {
  if (const char* given = std::getenv("STIMMWAAGE_MIRROR_PROGRAM")) return given;
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "tests" / "stimmwaage_mirror";
}

// The mirror program serving a folder as a child process, so that its work is not counted as
// the benchmark's own; stopped when this goes.
class MirrorProcess {
 public:
  explicit MirrorProcess(const std::filesystem::path& root, const std::filesystem::path& program = mirror_program()) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl(program.c_str(), program.c_str(), "--root", root.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    char line[256] = {};
    if (stream == nullptr || fgets(line, sizeof line, stream) == nullptr) {
      throw std::runtime_error("the mirror printed no address: " + program.string());
    }
    fclose(stream);
    base_url_ = line;
    while (!base_url_.empty() && (base_url_.back() == '\n' || base_url_.back() == '\r')) base_url_.pop_back();
  }
  ~MirrorProcess() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  MirrorProcess(const MirrorProcess&) = delete;
  MirrorProcess& operator=(const MirrorProcess&) = delete;

  const std::string& base_url() const { return base_url_; }

 private:
  pid_t pid_ = -1;
  std::string base_url_;
};

}  // namespace stimmwaage::testing
