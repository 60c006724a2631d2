#include "tray/static_file_handler.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <system_error>

#include <fmt/format.h>

#include "tray/content_type.hpp"
#include "tray/request_path.hpp"

namespace stimmwaage::tray {
namespace {

namespace fs = std::filesystem;

// Files (or ranges) up to this size are read and sent from memory, larger ones from the file.
constexpr std::uint64_t WHOLE_FILE_BYTES = 64 * 1024;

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

std::optional<std::uint64_t> whole_number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The file is sent from the descriptor opened here, so a file that the export replaces
// meanwhile still goes out whole in its old form. No value when it cannot be read.
std::optional<PreviewAnswer> file_answer(const PreviewRequest& request, const fs::path& file,
                                         const fs::path& requested_name) {
  support::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!fd.is_open() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  PreviewAnswer answer;
  answer.length = size;
  if (request.range) {
    const auto range = single_range(*request.range, size);
    if (!range) {
      answer = status_answer(416);
      answer.text.clear();
      answer.headers.emplace_back("Content-Range", fmt::format("bytes */{}", size));
      return answer;
    }
    answer.status = 206;
    answer.offset = range->first;
    answer.length = range->second;
    answer.headers.emplace_back("Content-Range",
                                fmt::format("bytes {}-{}/{}", range->first, range->first + range->second - 1, size));
  }
  answer.headers.emplace_back("Content-Type", std::string(content_type_for(requested_name)));
  answer.headers.emplace_back("Accept-Ranges", "bytes");
  if (answer.length <= WHOLE_FILE_BYTES) {
    // One write of head and body beats a second call for the body; a large file goes from
    // the descriptor, so a client that does not read holds no copy of it.
    answer.text.resize(answer.length);
    std::size_t got = 0;
    while (got < answer.length) {
      const auto n = ::pread(fd.get(), answer.text.data() + got, answer.length - got, static_cast<off_t>(answer.offset + got));
      if (n <= 0) return std::nullopt;
      got += static_cast<std::size_t>(n);
    }
    return answer;
  }
  answer.file = std::move(fd);
  return answer;
}

const char* reason(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 413: return "Content Too Large";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    default: return "";
  }
}

}  // namespace

PreviewAnswer status_answer(int status) {
  PreviewAnswer answer;
  answer.status = status;
  answer.text = fmt::format("{} {}\n", status, reason(status));
  answer.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  return answer;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> single_range(std::string_view header, std::uint64_t size) {
  constexpr std::string_view UNIT = "bytes=";
  if (!header.starts_with(UNIT)) return std::nullopt;
  header.remove_prefix(UNIT.size());
  const auto dash = header.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first_text = header.substr(0, dash);
  const auto last_text = header.substr(dash + 1);
  if (first_text.empty()) {  // the last bytes
    const auto count = whole_number(last_text);
    if (!count || *count == 0 || *count > size) return std::nullopt;
    return std::pair{size - *count, *count};
  }
  const auto first = whole_number(first_text);
  if (!first || *first >= size) return std::nullopt;
  if (last_text.empty()) return std::pair{*first, size - *first};
  const auto last = whole_number(last_text);
  if (!last || *last < *first || *last >= size) return std::nullopt;
  return std::pair{*first, *last - *first + 1};
}

StaticFileHandler::StaticFileHandler(const fs::path& site_dir)
    : site_dir_(site_dir.lexically_normal()), real_site_dir_(real_folder(site_dir_)) {}

PreviewAnswer StaticFileHandler::answer(const PreviewRequest& request) const {
  if (request.method != "GET" && request.method != "HEAD") {
    auto refused = status_answer(501);
    refused.headers.emplace_back("Allow", "GET, HEAD");
    return refused;
  }
  auto path = site_path_from_target(request.target);
  if (!path) return status_answer(400);
  // Known from the start in the normal case; a folder made later is looked up each time.
  const auto root = real_site_dir_ ? real_site_dir_ : real_folder(site_dir_);
  if (!root) return status_answer(404);
  auto segments = as_paths(path->segments);
  auto found = find_inside(*root, segments);
  if (found && found->type == fs::file_type::directory) {
    if (!path->trailing_slash && !path->segments.empty()) {
      // As static servers do, so that the page's relative links resolve inside the folder;
      // the address is made anew from the cleaned path, so it never names another host.
      path->trailing_slash = true;
      PreviewAnswer moved;
      moved.status = 301;
      moved.headers.emplace_back("Location", target_from_site_path(*path));
      return moved;
    }
    segments.emplace_back("index.html");
    found = find_inside(*root, segments);
  } else if (path->trailing_slash) {
    found.reset();
  }
  const fs::path requested_name = segments.empty() ? fs::path() : segments.back();
  if (!found || found->type != fs::file_type::regular) return status_answer(404);
  auto answer = file_answer(request, found->path, requested_name);
  return answer ? std::move(*answer) : status_answer(404);
}

}  // namespace stimmwaage::tray
