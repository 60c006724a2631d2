#include "tray/quiet_handler.hpp"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "tray/content_type.hpp"
#include "tray/request_path.hpp"

namespace stimmwaage::tray {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t CHUNK_BYTES = 64 * 1024;

void answer_status(httplib::Response& response, int status, const char* text) {
  response.status = status;
  response.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
}

bool lies_inside(const fs::path& path, const fs::path& folder) {
  const auto [folder_end, path_end] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folder_end == folder.end();
}

// The real location of the path, following every symbolic link, when it exists and lies
// inside the folder's own real location.
std::optional<fs::path> real_path_inside(const fs::path& path, const fs::path& folder) {
  std::error_code error;
  const fs::path real_folder = fs::canonical(folder, error);
  if (error) return std::nullopt;
  fs::path real = fs::canonical(path, error);
  if (error || !lies_inside(real, real_folder)) return std::nullopt;
  return real;
}

// Streams the file from an open handle, so a file that the export replaces meanwhile is
// sent whole in its old form, and a large file never sits in memory at once.
bool answer_file(httplib::Response& response, const fs::path& file, const fs::path& requested_name) {
  auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
  if (!*stream) return false;
  stream->seekg(0, std::ios::end);
  const auto size = stream->tellg();
  if (size < 0) return false;
  stream->seekg(0);
  response.status = 200;
  response.set_content_provider(
      static_cast<std::size_t>(size), std::string(content_type_for(requested_name)),
      [stream](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        std::array<char, CHUNK_BYTES> buffer;
        stream->seekg(static_cast<std::streamoff>(offset));
        stream->read(buffer.data(), static_cast<std::streamsize>(std::min(length, buffer.size())));
        const auto got = stream->gcount();
        if (got <= 0) return false;
        return sink.write(buffer.data(), static_cast<std::size_t>(got));
      });
  return true;
}

}  // namespace

QuietHandler::QuietHandler(const fs::path& site_dir) : site_dir_(fs::absolute(site_dir).lexically_normal()) {}

void QuietHandler::handle(const httplib::Request& request, httplib::Response& response) const {
  if (request.method != "GET" && request.method != "HEAD") {
    response.set_header("Allow", "GET, HEAD");
    return answer_status(response, 501, "501 Not Implemented");
  }
  auto path = site_path_from_target(request.target);
  if (!path) return answer_status(response, 400, "400 Bad Request");
  fs::path candidate = site_dir_;
  for (const auto& segment : path->segments) candidate /= fs::path(std::u8string(segment.begin(), segment.end()));

  auto real = real_path_inside(candidate, site_dir_);
  if (!real) return answer_status(response, 404, "404 Not Found");
  if (fs::is_directory(*real)) {
    if (!path->trailing_slash && !path->segments.empty()) {
      // As static servers do, so that the page's relative links resolve inside the folder.
      path->trailing_slash = true;
      response.status = 301;
      response.set_header("Location", target_from_site_path(*path));
      return;
    }
    candidate /= "index.html";
    real = real_path_inside(candidate, site_dir_);
  } else if (path->trailing_slash) {
    real.reset();
  }
  if (!real || !fs::is_regular_file(*real) || !answer_file(response, *real, candidate.filename())) {
    answer_status(response, 404, "404 Not Found");
  }
}

}  // namespace stimmwaage::tray
