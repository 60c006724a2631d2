#include "tray/find_port.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "support/file_descriptor.hpp"

namespace stimmwaage::tray {
namespace {

// A port held by a listening socket, as another program's server holds it; no value when
// the port was not free.
std::optional<support::FileDescriptor> hold(int port) {
  support::FileDescriptor socket(::socket(AF_INET, SOCK_STREAM, 0));
  // As servers do, so that a port whose last connection is still closing (TIME_WAIT, left by
  // another test's server) counts as free, as it does for find_port.
  const int reuse = 1;
  ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<unsigned short>(port));
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
  if (::listen(socket.get(), 1) != 0) return std::nullopt;
  return socket;
}

// The first port of a run of free ports, held, starting at or above the floor.
std::vector<support::FileDescriptor> hold_run(int floor, int count, int& first) {
  for (first = floor; first + count < 65000; first += count) {
    std::vector<support::FileDescriptor> held;
    for (int port = first; port < first + count; ++port) {
      auto socket = hold(port);
      if (!socket) break;
      held.push_back(std::move(*socket));
    }
    if (static_cast<int>(held.size()) == count) return held;
  }
  ADD_FAILURE() << "no run of " << count << " free ports";
  return {};
}

int test_floor() { return 21000 + static_cast<int>(::getpid() % 300) * 100; }

TEST(FindPortTest, AFreeFirstPortIsTakenAsItIs) {
  int first = 0;
  auto held = hold_run(test_floor(), 1, first);
  held.clear();
  EXPECT_EQ(find_port(first).port(), first);
}

TEST(FindPortTest, TakenPortsAreSkippedAndTheFoundOneStaysHeld) {
  int first = 0;
  auto held = hold_run(test_floor(), 3, first);
  held.pop_back();
  const auto found = find_port(first);
  EXPECT_EQ(found.port(), first + 2);
  EXPECT_FALSE(hold(found.port())) << "the socket found listens until it is handed on";
}

TEST(FindPortTest, WhenAllFiftyAreTakenTheSystemPicksOne) {
  int first = 0;
  const auto held = hold_run(test_floor(), PREVIEW_PORT_COUNT, first);
  const auto found = find_port(first);
  EXPECT_GT(found.port(), 0);
  EXPECT_TRUE(found.port() < first || found.port() >= first + PREVIEW_PORT_COUNT) << found.port();
}

TEST(FindPortTest, ProgramsSearchingAtTheSameMomentGetDifferentPorts) {
  int first = 0;
  auto held = hold_run(test_floor(), 4, first);
  held.clear();
  std::vector<std::optional<ListeningSocket>> found(4);
  std::vector<std::thread> searches;
  for (auto& slot : found) searches.emplace_back([&slot, first] { slot = find_port(first); });
  for (auto& search : searches) search.join();
  std::set<int> ports;
  for (const auto& socket : found) ports.insert(socket->port());
  EXPECT_EQ(ports.size(), found.size());
}

}  // namespace
}  // namespace stimmwaage::tray
