#include "cache/store/runtime_paths.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/temp_dir.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;

TEST(RuntimePathsTest, EveryPathIsAFixedJoinOntoTheRoot) {
  const fs::path root = "/srv/monitor";
  const RuntimePaths p = runtime_paths_for(root);
  const std::pair<const fs::path*, const char*> expected[] = {
      {&p.ROOT, "/srv/monitor"},
      {&p.DATA_DIR, "/srv/monitor/data"},
      {&p.CACHE_DIR, "/srv/monitor/cache"},
      {&p.SITE_DIR, "/srv/monitor/site"},
      {&p.SITE_DATA_DIR, "/srv/monitor/site/data"},
      {&p.RELEASE_WEBSITE_DIR, "/srv/monitor/release/website"},
      {&p.DB_PATH, "/srv/monitor/data/stimmwaage.sqlite"},
      {&p.MANIFEST_PATH, "/srv/monitor/cache/page_manifest.json"},
      {&p.CHANGE_LOG_PATH, "/srv/monitor/cache/change_log.json"},
      {&p.PUBLISH_LOG_PATH, "/srv/monitor/cache/publish_log.json"},
      {&p.STATUS_PATH, "/srv/monitor/cache/status.json"},
      {&p.SNAPSHOT_PATH, "/srv/monitor/cache/dataset_snapshot.json"},
      {&p.THRESHOLD_RULES_PATH, "/srv/monitor/data/threshold_rules.json"},
      {&p.COALITION_RULES_PATH, "/srv/monitor/data/coalition_rules.json"},
      {&p.OFFICIAL_RESULTS_DIR, "/srv/monitor/cache/official_results"},
  };
  for (const auto& [path, text] : expected) EXPECT_EQ(*path, fs::path(text).make_preferred());
}

class FolderRuleTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  InstallLayout layout{dir / "prefix/bin", dir / "prefix/share/stimmwaage-monitor", dir / "src",
                       dir / "home/.local/share/StimmwaageMonitor"};

  fs::path folder(const std::string& name, bool with_shipped_folders = false) {
    const fs::path path = dir / name;
    fs::create_directories(path);
    if (with_shipped_folders) {
      fs::create_directory(path / "data");
      fs::create_directory(path / "site");
    }
    return path;
  }
};

TEST_F(FolderRuleTest, PortableInstallWritesAndReadsResourcesBesideItself) {
  const fs::path exe = folder("portable", true);
  EXPECT_EQ(app_dir_for(exe, layout), exe);
  EXPECT_EQ(resource_dir_for(exe, layout), exe);
}

TEST_F(FolderRuleTest, BuildTreeRunWritesBesideItselfAndReadsTheBuildsResources) {
  const fs::path exe = folder("build/src");
  EXPECT_EQ(app_dir_for(exe, layout), exe);
  EXPECT_EQ(resource_dir_for(exe, layout), layout.build_resources_dir);
  // Only one of the two shipped folders is not a portable install.
  fs::create_directory(exe / "data");
  EXPECT_EQ(resource_dir_for(exe, layout), layout.build_resources_dir);
}

TEST_F(FolderRuleTest, InstalledUnderThePrefixWritesToTheUsersDataFolder) {
  const fs::path exe = folder("prefix/bin");
  EXPECT_EQ(app_dir_for(exe, layout), layout.user_data_dir);
  EXPECT_EQ(resource_dir_for(exe, layout), layout.install_data_dir);
  EXPECT_EQ(app_dir_for(dir / "prefix/./bin/", layout), layout.user_data_dir);
}

#ifndef _WIN32
TEST_F(FolderRuleTest, ExecutablesUnderUsrOrOptCountAsInstalled) {
  for (const char* exe : {"/usr/bin", "/usr/local/bin", "/opt/stimmwaage/bin"}) {
    EXPECT_EQ(app_dir_for(exe, layout), layout.user_data_dir) << exe;
  }
  for (const char* exe : {"/usrlocal/bin", "/optional/bin", "/home/user/opt"}) {
    EXPECT_EQ(app_dir_for(exe, layout), fs::path(exe)) << exe;
  }
}
#endif

TEST(ProcessRuntimePathsTest, TestRunFromTheBuildTreeUsesItsOwnFolderAndTheBuildsResources) {
  const std::string exe = executable_dir().generic_string();
  if (exe.rfind("/usr/", 0) == 0 || exe.rfind("/opt/", 0) == 0) GTEST_SKIP() << "test binary lies under a system prefix";
  const RuntimePaths& paths = runtime_paths();
  EXPECT_EQ(&paths, &runtime_paths());
  EXPECT_EQ(paths.ROOT, executable_dir());
  EXPECT_TRUE(paths.ROOT.is_absolute());
  EXPECT_EQ(fs::weakly_canonical(resources()), fs::weakly_canonical(fs::path(STIMMWAAGE_BINARY_DIR) / "resources"));
}

}  // namespace
}  // namespace stimmwaage::cache
