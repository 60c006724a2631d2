#pragma once

#include <filesystem>
#include <optional>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace stimmwaage::tray {

// Answers requests with the files below one folder and writes nothing anywhere: GET and
// HEAD, a folder with its "index.html", 404 for anything missing or outside the folder
// (symbolic links included), 400 for targets that cannot name a file, 501 for other methods.
class QuietHandler {
 public:
  // The folder is made absolute now, so serving never depends on the working directory.
  explicit QuietHandler(const std::filesystem::path& site_dir);

  const std::filesystem::path& site_dir() const { return site_dir_; }
  void handle(const httplib::Request& request, httplib::Response& response) const;

 private:
  std::filesystem::path site_dir_;
  std::optional<std::filesystem::path> real_site_dir_;  // with every symbolic link resolved
};

}  // namespace stimmwaage::tray
