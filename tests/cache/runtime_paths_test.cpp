/*
 * Covers two things: the fixed layout of paths below a root, and the rules that choose the folder
 * to write to and the folder to read resources from. The rules take the executable's folder and an
 * InstallLayout as arguments, so most cases run on made-up folders. The last test asks the running
 * process itself and therefore depends on where the test binary lies.
 */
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
      {&p.root, "/srv/monitor"},
      {&p.data_dir, "/srv/monitor/data"},
      {&p.cache_dir, "/srv/monitor/cache"},
      {&p.site_dir, "/srv/monitor/site"},
      {&p.site_data_dir, "/srv/monitor/site/data"},
      {&p.release_website_dir, "/srv/monitor/release/website"},
      {&p.database_path, "/srv/monitor/data/stimmwaage.sqlite"},
      {&p.manifest_path, "/srv/monitor/cache/page_manifest.json"},
      {&p.change_log_path, "/srv/monitor/cache/change_log.json"},
      {&p.publish_log_path, "/srv/monitor/cache/publish_log.json"},
      {&p.status_path, "/srv/monitor/cache/status.json"},
      {&p.snapshot_path, "/srv/monitor/cache/dataset_snapshot.json"},
      {&p.threshold_rules_path, "/srv/monitor/data/threshold_rules.json"},
      {&p.coalition_rules_path, "/srv/monitor/data/coalition_rules.json"},
      {&p.official_results_dir, "/srv/monitor/cache/official_results"},
  };
  // make_preferred turns the slashes into the platform's separators, so the same table holds on
  // Windows.
  for (const auto& [path, text] : expected) EXPECT_EQ(*path, fs::path(text).make_preferred());
}

class FolderRuleTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  // Built from dir, so it must be declared after it.
  InstallLayout layout{dir / "prefix/bin", dir / "prefix/share/stimmwaage-monitor", dir / "src",
                       dir / "home/.local/share/StimmwaageMonitor"};

  // Creates the folder an executable is said to lie in. Having both data and site beside it is
  // what marks a portable install.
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
  // A "." in the middle and a trailing slash must not hide that this is the install folder.
  EXPECT_EQ(app_dir_for(dir / "prefix/./bin/", layout), layout.user_data_dir);
}

#ifndef _WIN32
// The rule compares whole path components from the start: "/usrlocal" merely begins with the
// letters of "/usr", and in "/home/user/opt" the opt is not at the top. None of these folders is
// created here.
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
  // rfind with position 0 tests for a prefix. Below these folders the binary would count as
  // installed and the root would be the user's data folder, not its own.
  if (exe.rfind("/usr/", 0) == 0 || exe.rfind("/opt/", 0) == 0) GTEST_SKIP() << "test binary lies under a system prefix";
  const RuntimePaths paths = process_runtime_paths();
  EXPECT_EQ(paths.root, executable_dir());
  EXPECT_TRUE(paths.root.is_absolute());
  // Both sides are canonicalised so that symbolic links or dots in the build path do not make
  // equal folders differ.
  EXPECT_EQ(fs::weakly_canonical(paths.resources_dir), fs::weakly_canonical(fs::path(STIMMWAAGE_BINARY_DIR) / "resources"));
}

}  // namespace
}  // namespace stimmwaage::cache
