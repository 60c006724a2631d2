#pragma once

#include <cstdlib>

#include "common/mirror_server.hpp"

namespace stimmwaage::testing {

// The local mirror as the polling site of the whole test program: one server serves every test
// of the program, and its address is in STIMMWAAGE_BASE_URL for the programs that the tests
// start afterwards, which inherit the variable. Tests that change how a path is answered reset
// it when they are done.
inline MirrorServer& mirror_site() {
  static MirrorServer* const server = [] {
    auto* started = new MirrorServer();  // lives until the process ends, as the address does
    setenv("STIMMWAAGE_BASE_URL", started->base_url().c_str(), 1);
    return started;
  }();
  return *server;
}

}  // namespace stimmwaage::testing
