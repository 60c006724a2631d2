#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/mirror_site.hpp"
#include "support/site_address.hpp"

namespace stimmwaage::testing {

// A test against the process-wide mirror as the polling site: site() is its address, and every
// per-path switch the test set (paths passed through touch()) is undone afterwards.
class MirrorSiteTest : public ::testing::Test {
 protected:
  void SetUp() override { mirror(); }
  void TearDown() override {
    for (const std::string& path : touched_) mirror().reset(path);
  }
  static MirrorServer& mirror() { return mirror_site(); }
  static support::SiteAddress site() { return support::site_address_from(mirror().base_url()); }
  // A switch for this test only.
  const std::string& touch(const std::string& path) { return touched_.emplace_back(path); }

  std::vector<std::string> touched_;
};

}  // namespace stimmwaage::testing
