// stimmwaage_mirror --root DIR [--port N]: serves a mirror folder as the polling site on
// 127.0.0.1, prints its base address and runs until it is interrupted or terminated.
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "common/mirror_server.hpp"
#include "support/stop_signal_wait.hpp"

namespace {

struct Arguments {
  std::filesystem::path root = stimmwaage::testing::MirrorServer::default_root();
  std::optional<int> port;
};

std::optional<Arguments> parse_arguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    if (name == "--root") {
      arguments.root = value;
    } else if (name == "--port") {
      try {
        arguments.port = std::stoi(value);
      } catch (const std::exception&) {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> arguments = parse_arguments(argc, argv);
  if (!arguments) {
    std::cerr << "usage: stimmwaage_mirror --root DIR [--port N]\n";
    return 2;
  }
  if (!std::filesystem::is_directory(arguments->root)) {
    std::cerr << "stimmwaage_mirror: no such folder: " << arguments->root.string() << "\n";
    return 2;
  }
  // Made before the server's threads exist, so that only the wait below receives them.
  const stimmwaage::support::StopSignalWait stop;
  try {
    stimmwaage::testing::MirrorServer server(arguments->root, arguments->port);
    std::cout << server.base_url() << std::endl;
    stop.wait();
  } catch (const std::exception& error) {
    std::cerr << "stimmwaage_mirror: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
