#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cache/publish/verification.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// What a publication comes to: its result ("ok", "verify_failed") with the copy's figures and
// the checks, or, for a publication that failed, the failure record ("error" with the error's
// text, nothing copied). The publish log's entry is made from it, the publish window shows it,
// `stimmwaage_cache publish` prints it.
struct PublishRecord {
  std::string status;                  // "ok", "verify_failed", "error"
  std::optional<std::string> message;  // what the result says; a failure record has none
  std::optional<std::string> error;    // the failure's text; only in a failure record
  std::string published_at;
  std::string public_url;
  std::string source;  // the folder published from
  std::string target;
  std::int64_t files = 0;
  std::uintmax_t bytes = 0;
  std::int64_t removed = 0;
  bool mirror = false;
  FileChecks checks;

  bool failed() const { return error.has_value(); }
  bool operator==(const PublishRecord&) const = default;
};

// The record's JSON form: a result with "status", "message", "published_at", "public_url",
// "source", "target", "files", "bytes", "removed", "mirror", "checks"; a failure record with
// "target", "files", "status", "error", "published_at", "public_url", "source", "bytes",
// "removed", "mirror", "checks".
support::Json to_json(const PublishRecord& record);

// The publish window's text once a publication has returned its record.
std::string publish_done_text(const PublishRecord& record);

// What the publish window says at the end of each stage.
inline constexpr std::string_view PUBLISH_DONE_OK = "Webseite ist fertig gebaut und veröffentlicht";
inline constexpr std::string_view PUBLISH_DONE_DEVIATIONS = "Webseite wurde kopiert, Prüfung meldet Abweichungen";
inline constexpr std::string_view PUBLISH_ERROR = "Webseite konnte nicht veröffentlicht werden: {}";  // error

}  // namespace stimmwaage::cache
