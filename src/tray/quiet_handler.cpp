#include "tray/quiet_handler.hpp"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tray/content_type.hpp"
#include "tray/request_path.hpp"

namespace stimmwaage::tray {
namespace {

namespace fs = std::filesystem;

// Files up to this size are read at once and sent from memory; larger ones are streamed.
constexpr std::size_t WHOLE_FILE_BYTES = 256 * 1024;
// Few large pieces: each one costs the library a wait for the socket and a send.
constexpr std::size_t CHUNK_BYTES = 512 * 1024;

void answer_status(httplib::Response& response, int status, const char* text) {
  response.status = status;
  response.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
}

bool lies_inside(const fs::path& path, const fs::path& folder) {
  const auto [folder_end, path_end] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folder_end == folder.end();
}

std::optional<fs::path> real_folder(const fs::path& folder) {
  std::error_code error;
  fs::path real = fs::canonical(folder, error);
  if (error) return std::nullopt;
  return real;
}

// What a request resolved to: a real location inside the folder and its type.
struct Found {
  fs::path path;
  fs::file_type type;
};

// Follows the segments down from the folder's real location one at a time; a symbolic link
// on the way is resolved and must lead to a place inside that real location. Missing
// entries and links leading out give no value.
std::optional<Found> find_inside(const fs::path& root, const std::vector<fs::path>& segments) {
  Found found{root, fs::file_type::directory};
  for (const auto& segment : segments) {
    if (found.type != fs::file_type::directory) return std::nullopt;
    std::error_code error;
    fs::path next = found.path / segment;
    auto status = fs::symlink_status(next, error);
    if (error) return std::nullopt;
    if (status.type() == fs::file_type::symlink) {
      next = fs::canonical(next, error);
      if (error || !lies_inside(next, root)) return std::nullopt;
      status = fs::status(next, error);
      if (error) return std::nullopt;
    }
    found = Found{std::move(next), status.type()};
  }
  return found;
}

std::vector<fs::path> as_paths(const std::vector<std::string>& segments) {
  std::vector<fs::path> paths;
  paths.reserve(segments.size());
  for (const auto& segment : segments) paths.emplace_back(std::u8string(segment.begin(), segment.end()));
  return paths;
}

// The library answers a range request by itself but neither clamps a range that runs past
// the end (it would announce bytes that do not exist) nor gives the total length in a
// several-part answer; so only one range lying wholly inside the file is served, any other
// range request is refused.
bool range_fits(const httplib::Ranges& ranges, std::size_t size) {
  if (ranges.empty()) return true;
  if (ranges.size() > 1) return false;
  const auto length = static_cast<ssize_t>(size);
  const auto [first, last] = ranges.front();
  if (first < 0) return last > 0 && last <= length;  // the last bytes
  return first < length && (last < 0 || (first <= last && last < length));
}

// The file is sent from the handle opened here, so a file that the export replaces
// meanwhile still goes out whole in its old form.
bool answer_file(const httplib::Request& request, httplib::Response& response, const fs::path& file,
                 const fs::path& requested_name) {
  auto stream = std::make_shared<std::ifstream>(file, std::ios::binary | std::ios::ate);
  if (!*stream) return false;
  const auto end = stream->tellg();
  if (end < 0) return false;
  const auto size = static_cast<std::size_t>(end);
  if (!range_fits(request.ranges, size)) {
    response.status = 416;
    response.set_header("Content-Range", "bytes */" + std::to_string(size));
    return true;
  }
  stream->seekg(0);
  const std::string type(content_type_for(requested_name));
  // The status stays unset: the library answers 200, or 206 for a range request.
  if (size <= WHOLE_FILE_BYTES) {
    // Through a provider too: a plain body would be compressed anew for every browser request.
    auto bytes = std::make_shared<std::string>(size, '\0');
    if (!stream->read(bytes->data(), static_cast<std::streamsize>(size))) return false;
    response.set_content_provider(size, type, [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
      return offset < bytes->size() && sink.write(bytes->data() + offset, std::min(length, bytes->size() - offset));
    });
    return true;
  }
  auto buffer = std::make_shared<std::vector<char>>(std::min(size, CHUNK_BYTES));
  response.set_content_provider(size, type, [stream, buffer](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    // The pieces are asked for in order; seeking only for a range keeps the stream's buffer.
    if (stream->tellg() != static_cast<std::streamoff>(offset)) stream->seekg(static_cast<std::streamoff>(offset));
    stream->read(buffer->data(), static_cast<std::streamsize>(std::min(length, buffer->size())));
    const auto got = stream->gcount();
    return got > 0 && sink.write(buffer->data(), static_cast<std::size_t>(got));
  });
  return true;
}

}  // namespace

QuietHandler::QuietHandler(const fs::path& site_dir)
    : site_dir_(fs::absolute(site_dir).lexically_normal()), real_site_dir_(real_folder(site_dir_)) {}

void QuietHandler::handle(const httplib::Request& request, httplib::Response& response) const {
  if (request.method != "GET" && request.method != "HEAD") {
    response.set_header("Allow", "GET, HEAD");
    return answer_status(response, 501, "501 Not Implemented");
  }
  auto path = site_path_from_target(request.target);
  if (!path) return answer_status(response, 400, "400 Bad Request");
  // Known from the start in the normal case; a folder made later is looked up each time.
  const auto root = real_site_dir_ ? real_site_dir_ : real_folder(site_dir_);
  if (!root) return answer_status(response, 404, "404 Not Found");
  auto segments = as_paths(path->segments);
  auto found = find_inside(*root, segments);
  if (found && found->type == fs::file_type::directory) {
    if (!path->trailing_slash && !path->segments.empty()) {
      // As static servers do, so that the page's relative links resolve inside the folder.
      path->trailing_slash = true;
      response.status = 301;
      response.set_header("Location", target_from_site_path(*path));
      return;
    }
    segments.emplace_back("index.html");
    found = find_inside(*root, segments);
  } else if (path->trailing_slash) {
    found.reset();
  }
  const fs::path requested_name = segments.empty() ? fs::path() : segments.back();
  if (!found || found->type != fs::file_type::regular || !answer_file(request, response, found->path, requested_name)) {
    answer_status(response, 404, "404 Not Found");
  }
}

}  // namespace stimmwaage::tray
