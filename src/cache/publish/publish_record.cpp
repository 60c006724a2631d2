/*
 * Turns a publication's outcome into its JSON form and into the text for the publish window. Both
 * work on a finished record and change nothing in it.
 */
#include "cache/publish/publish_record.hpp"

namespace stimmwaage::cache {

using support::Json;

Json to_json(const PublishRecord& record) {
  Json json = Json::object();
  if (record.failed()) {
    json["target"] = record.target;
    json["files"] = record.files;
    json["status"] = record.status;
    json["error"] = *record.error;
  } else {
    // The two branches differ in member order as well as in members: "target" and "files" lead a
    // failure record but follow "source" in a result.
    json["status"] = record.status;
    json["message"] = record.message ? Json(*record.message) : Json();
  }
  json["published_at"] = record.published_at;
  json["public_url"] = record.public_url;
  json["source"] = record.source;
  if (!record.failed()) {
    json["target"] = record.target;
    json["files"] = record.files;
  }
  json["bytes"] = record.bytes;
  json["removed"] = record.removed;
  json["mirror"] = record.mirror;
  json["checks"] = to_json(record.checks);
  return json;
}

std::string publish_done_text(const PublishRecord& record) {
  if (record.status == "ok") return std::string(PUBLISH_DONE_OK);
  // A missing and an empty message are treated alike, so the fixed text stands in for both.
  if (record.message && !record.message->empty()) return *record.message;
  return std::string(PUBLISH_DONE_DEVIATIONS);
}

}  // namespace stimmwaage::cache
