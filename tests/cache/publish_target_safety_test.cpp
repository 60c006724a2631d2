/*
 * Checks which folders publish_target_refusal turns down as a publishing target and which it lets
 * through. The fixture lays out a program root, a home folder and a site source below one
 * temporary folder, plus a link to the source. The tests then compare the answer for targets at,
 * above, inside and beside these folders: a refusal is a German reason text, and an accepted
 * target gives no value.
 */
#include "cache/publish/target_safety.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/temp_dir.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;

class PublishTargetSafetyTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  // The members depend on one another in declaration order: paths is built from dir, and source
  // from paths.
  RuntimePaths paths = runtime_paths_for(dir / "opt" / "StimmwaageMonitor");
  fs::path home = dir / "home" / "anna";
  fs::path source = paths.site_dir;

  void SetUp() override {
    for (const fs::path& folder : {paths.site_data_dir, paths.cache_dir, paths.data_dir, home}) {
      fs::create_directories(folder);
    }
    // The link stands outside the site folder, so its path text gives no hint that it leads there;
    // a refusal has to resolve it.
    fs::create_directory_symlink(source, dir / "site-link");
  }

  std::optional<std::string> refusal(const fs::path& target) const {
    return publish_target_refusal(paths, source, target, home);
  }
};

TEST_F(PublishTargetSafetyTest, TargetsAMirrorCouldWipeAreRefusedWithTheirReason) {
  const std::pair<fs::path, std::string> refused[] = {
      {"", "Veröffentlichungsziel abgelehnt: kein Ordner angegeben"},
      {"/", "Veröffentlichungsziel abgelehnt: / ist die Wurzel eines Dateisystems"},
      {home, "ist der Benutzerordner oder ein Ordner darüber"},
      {home.parent_path(), "ist der Benutzerordner oder ein Ordner darüber"},
      {paths.root, "ist der Anwendungsordner oder ein Ordner darüber"},
      {paths.root / "." / "", "ist der Anwendungsordner oder ein Ordner darüber"},
      {paths.root.parent_path(), "ist der Anwendungsordner oder ein Ordner darüber"},
      {paths.data_dir, "liegt im Daten- oder Cache-Ordner des Programms"},
      {paths.cache_dir / "official_results", "liegt im Daten- oder Cache-Ordner des Programms"},
      {source, "liegt in der Website-Quelle " + source.string()},
      {source / "data" / "public", "liegt in der Website-Quelle " + source.string()},
      {dir / "site-link", "liegt in der Website-Quelle " + source.string()},
  };
  for (const auto& [target, reason] : refused) {
    SCOPED_TRACE(target.string());
    const auto found = refusal(target);
    // found is dereferenced below, so an accepted target ends the test here.
    ASSERT_TRUE(found.has_value());
    EXPECT_NE(found->find(reason), std::string::npos) << *found;
  }
}

TEST_F(PublishTargetSafetyTest, FolderHoldingAnExplicitSourceIsRefused) {
  // The build folder lies outside both the program root and home, which leaves the source inside
  // it as the ground for refusal.
  const fs::path build_site = dir / "build" / "site";
  fs::create_directories(build_site);
  const auto found = publish_target_refusal(paths, build_site, dir / "build", home);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, "Veröffentlichungsziel abgelehnt: " + (dir / "build").string() + " enthält die Website-Quelle " +
                        build_site.string());
}

TEST_F(PublishTargetSafetyTest, OrdinaryTargetsAreAccepted) {
  // Lying inside the program root or home is no ground for refusal by itself.
  for (const fs::path& target : {dir / "public", paths.root / "publish", home / "public_html",
                                 paths.root / "site-public", paths.root / "release" / "website"}) {
    EXPECT_EQ(refusal(target), std::nullopt) << target;
  }
  EXPECT_EQ(publish_target_refusal(paths, source, dir / "public", std::nullopt), std::nullopt) << "no home known";
}

}  // namespace
}  // namespace stimmwaage::cache
