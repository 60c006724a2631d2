#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/file_descriptor.hpp"

namespace stimmwaage::tray {

// What the handler needs of one request.
struct PreviewRequest {
  std::string_view method;
  std::string_view target;              // as sent: path, query and all
  std::optional<std::string_view> range;  // the Range header, when there is one
};

// What to send back: a status, header fields, and the body's bytes or a piece of an open file.
struct PreviewAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string text;  // the body, unless a file is sent
  // The file's bytes from offset on, length of them, when the answer carries a file.
  support::FileDescriptor file;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// Answers requests with the files below one folder and writes nothing anywhere: GET and
// HEAD, a folder with its "index.html", 404 for anything missing or outside the folder
// (symbolic links included), 400 for targets that cannot name a file, 501 for other methods;
// one range lying wholly inside the file is served, any other range request gets 416.
class StaticFileHandler {
 public:
  explicit StaticFileHandler(const std::filesystem::path& site_dir);

  const std::filesystem::path& site_dir() const { return site_dir_; }
  PreviewAnswer answer(const PreviewRequest& request) const;

 private:
  std::filesystem::path site_dir_;
  std::optional<std::filesystem::path> real_site_dir_;  // with every symbolic link resolved
};

// A status with a one-line text body naming it ("404 Not Found").
PreviewAnswer status_answer(int status);

// The bytes a Range header asks for in a file of the size: first and count. No value unless
// it names one range lying wholly inside the file.
std::optional<std::pair<std::uint64_t, std::uint64_t>> single_range(std::string_view header, std::uint64_t size);

}  // namespace stimmwaage::tray
