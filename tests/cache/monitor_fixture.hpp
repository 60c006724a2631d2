#pragma once

// A copy of the local mirror that tests may edit, served as the polling site of the whole
// test program, and a monitor root seeded from it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "cache/monitor/cache_start.hpp"
#include "cache/monitor/check_steps.hpp"
#include "cache/monitor/data_refresh.hpp"
#include "cache/store/json_store.hpp"
#include "cache/store/runtime_paths.hpp"
#include "cache/store/settings.hpp"
#include "common/mirror_server.hpp"
#include "common/recording_clock.hpp"
#include "common/temp_dir.hpp"
#include "support/atomic_file.hpp"
#include "support/site_address.hpp"

namespace stimmwaage::testing {

// One server over one copy serves every test of the program (its address is in
// STIMMWAAGE_BASE_URL for the programs the tests start); each test starts from a fresh copy.
class EditableMirror {
 public:
  static EditableMirror& instance() {
    static EditableMirror* const mirror = new EditableMirror();  // lives as long as the address
    return *mirror;
  }

  MirrorServer& server() { return server_; }
  const std::filesystem::path& root() const { return copy_; }

  void restore() {
    std::filesystem::remove_all(copy_);
    std::filesystem::copy(MirrorServer::default_root(), copy_, std::filesystem::copy_options::recursive);
  }

  std::string text(const std::string& page) const { return support::read_file(copy_ / page); }
  void write(const std::string& page, std::string_view bytes) { support::write_file_atomically(copy_ / page, bytes); }

  // Replaces the one occurrence of `from` in the page; fails the test when there is none.
  void replace(const std::string& page, std::string_view from, std::string_view to) {
    std::string content = text(page);
    const auto at = content.find(from);
    ASSERT_NE(at, std::string::npos) << page << " holds no " << from;
    content.replace(at, from.size(), to);
    write(page, content);
  }

 private:
  EditableMirror() : folder_(), copy_(folder_.path() / "mirror"), server_((restore(), copy_)) {
    setenv("STIMMWAAGE_BASE_URL", server_.base_url().c_str(), 1);
  }

  TempDir folder_;
  std::filesystem::path copy_;
  MirrorServer server_;
};

// A monitor root whose poll database the scraper read from the mirror copy; the data refresh
// runs without pauses and the site export is counted.
class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site().restore();
    settings_.site = support::site_address_from(site().server().base_url());
    paths_ = cache::runtime_paths_for(dir_.path() / "root");
    std::filesystem::create_directories(paths_.root);
    steps_.refresh_extracted_data = [this](const cache::RuntimePaths& paths, const cache::Settings& settings,
                                           const cache::ReadProgress& progress) {
      scrape::ScrapeOptions options = scrape_options();
      options.progress = progress;
      return cache::refresh_extracted_data(paths, settings.site, options);
    };
    steps_.export_site_data = [this](const cache::RuntimePaths&, const cache::Settings&) { ++exports_; };
  }
  void TearDown() override {
    for (const std::string& path : touched_) site().server().reset(path);
  }

  static EditableMirror& site() { return EditableMirror::instance(); }
  std::string url(std::string_view path) const { return site().server().url(path); }
  // A per-path switch of the server for this test only.
  MirrorServer& server_for(const std::string& path) {
    touched_.push_back(path);
    return site().server();
  }

  scrape::ScrapeOptions scrape_options() {
    scrape::ScrapeOptions options;
    options.clock = &clock_;
    options.report = nullptr;
    return options;
  }

  // The poll database as the scraper alone would leave it, then the start of the monitor.
  void seed() {
    scrape::run_scrape(paths_.data_dir, settings_.site, scrape_options());
    cache::initialize_cache(paths_, settings_, steps_);
  }

  support::Json stored(const std::filesystem::path& path) const {
    return cache::read_json(path, support::Json());
  }

  TempDir dir_;
  cache::RuntimePaths paths_;
  // The settings of the environment, on the mirror copy.
  cache::Settings settings_ = cache::settings_from(cache::process_environment);
  cache::CheckSteps steps_;
  RecordingClock clock_;
  int exports_ = 0;
  std::vector<std::string> touched_;
};

}  // namespace stimmwaage::testing
