#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cache/store/runtime_paths.hpp"
#include "support/atomic_file.hpp"
#include "support/json_text.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// The bundle's opening, before the compact object.
inline constexpr std::string_view BUNDLE_PREFIX = "window.STIMMWAAGE_DATA = ";
inline constexpr std::string_view BUNDLE_FILE_NAME = "data_bundle.js";

// A file written through a buffer, replaced atomically on commit.
class BufferedFile {
 public:
  explicit BufferedFile(const std::filesystem::path& target) : file_(target) { buffer_.reserve(CAPACITY); }
  std::string& buffer() { return buffer_; }
  // Hands the buffer to the file once it is full.
  void drain_when_full() {
    if (buffer_.size() >= CAPACITY) drain();
  }
  void commit() {
    drain();
    file_.commit();
  }

 private:
  static constexpr std::size_t CAPACITY = std::size_t{1} << 20;
  void drain() {
    file_.write(buffer_);
    buffer_.clear();
  }
  support::AtomicFileWriter file_;
  std::string buffer_;
};

// Canonical names of the texts seen so far: a database holds few distinct spellings, and the
// value files repeat them hundreds of thousands of times.
class CanonicalNameCache {
 public:
  const std::string& institute(std::string_view name);
  const std::string& client(std::string_view name);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using Names = std::unordered_map<std::string, std::string, Hash, std::equal_to<>>;
  Names institutes_;
  Names clients_;
};

// Which exported columns carry a name that is written in its canonical form.
enum class NameColumn { none, institute, client };

// Records handed out one at a time as the values of named columns, for a writer that streams
// them. The views of a record stay valid until the next call.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual std::vector<std::string> column_names() const = 0;
  // False once there is no further record.
  virtual bool next(std::vector<support::ValueView>& values) = 0;
};

// Writes the site's data files and, beside them, the bundle that carries the same values under
// "data/<file name>". Each data file is replaced as it is finished; the bundle only by finish(),
// so an export that fails half-way leaves the previous bundle in place.
class SiteDataWriter {
 public:
  explicit SiteDataWriter(const RuntimePaths& paths);

  // The value into its data file (two-space indentation) and into the bundle (compact).
  void write_value(std::string_view file_name, const support::Json& value);
  // Every result row of the statement as one record of an array, streamed into both. Columns
  // named "institute" and "client" are written in their canonical form (a null client stays null,
  // an empty institute stays empty).
  void write_rows(std::string_view file_name, support::Statement& statement);
  // The same for records from any source.
  void write_records(std::string_view file_name, RecordSource& source);
  // A member that only the bundle has.
  void add_bundle_member(std::string_view member, const support::Json& value);
  void finish();

 private:
  void begin_member(std::string_view member);

  std::filesystem::path data_dir_;
  BufferedFile bundle_;
  bool first_member_ = true;
  CanonicalNameCache names_;
};

// Replaces "data_bundle.js" in the site folder with the bundle object, creating the site's data
// folder when it is missing.
void write_site_data_bundle(const RuntimePaths& paths, const support::Json& bundle);

}  // namespace stimmwaage::cache
