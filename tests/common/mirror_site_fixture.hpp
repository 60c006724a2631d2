#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/mirror_site.hpp"
#include "support/site_address.hpp"

namespace stimmwaage::testing {

// A test against the process-wide mirror: makes sure the site's address is the mirror's, and
// undoes every per-path switch the test set (paths passed through touch()).
class MirrorSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mirror();
    ASSERT_EQ(support::site_address().base, mirror().base_url());
  }
  void TearDown() override {
    for (const std::string& path : touched_) mirror().reset(path);
  }
  static MirrorServer& mirror() { return mirror_site(); }
  // A switch for this test only.
  const std::string& touch(const std::string& path) { return touched_.emplace_back(path); }

  std::vector<std::string> touched_;
};

}  // namespace stimmwaage::testing
