/*
 * Builds the one-line label for a publish log entry, in a stored form and in a display form that
 * share one routine. That routine picks the entry, fills gaps with fallback texts, converts time
 * and status if the label is for display, and then joins the parts.
 */
#include "cache/publish/publish_label.hpp"

#include <fmt/format.h>

#include "cache/display/display_texts.hpp"
#include "cache/publish/publish_log.hpp"
#include "cache/publish/publish_texts.hpp"

namespace stimmwaage::cache {

using support::Json;

namespace {

// The member as text: a text as itself, another value in its JSON form, the fallback when it
// is missing, null or empty.
std::string text_or(const Json& entry, const char* name, std::string_view fallback) {
  const auto found = entry.find(name);
  if (found == entry.end() || found->is_null()) return std::string(fallback);
  std::string text = found->is_string() ? found->get<std::string>() : found->dump();
  return text.empty() ? std::string(fallback) : text;
}

// A status without wording here is shown as it is stored.
std::string status_words(const std::string& status) {
  if (status == "verify_failed") return "kopiert, Prüfung mit Abweichungen";
  if (status == "error") return "fehlgeschlagen";
  return status;
}

std::string label_text(const RuntimePaths& paths, const std::optional<Json>& entry, bool for_display) {
  // The log is read only when no entry was passed. A passed entry that is empty or no object gets
  // the label for none, without a look into the log.
  const std::optional<Json> chosen = entry ? entry : latest_publish_entry(paths);
  if (!chosen || !chosen->is_object() || chosen->empty()) return std::string(LABEL_NONE);
  std::string published_at = text_or(*chosen, "published_at", LABEL_NO_TIME);
  std::string status = text_or(*chosen, "status", LABEL_NO_STATUS);
  if (for_display) {
    published_at = display::local_time_text(published_at);
    status = status_words(status);
  }
  // For display, an entry with status "error", target "D:/site" and error "x" ends in
  // "fehlgeschlagen | D:/site | Fehler: x". Without a target the second separator still stands.
  std::string label = fmt::format("{}{}{}{}{}{}", LABEL_PREFIX, published_at, LABEL_SEPARATOR, status, LABEL_SEPARATOR,
                                  text_or(*chosen, "target", ""));
  const std::string error = text_or(*chosen, "error", "");
  if (!error.empty()) label += fmt::format("{}{}", LABEL_ERROR, error);
  return label;
}

}  // namespace

std::string format_publish_label(const RuntimePaths& paths, const std::optional<Json>& entry) {
  return label_text(paths, entry, /*for_display=*/false);
}

std::string format_publish_label_for_display(const RuntimePaths& paths, const std::optional<Json>& entry) {
  return label_text(paths, entry, /*for_display=*/true);
}

}  // namespace stimmwaage::cache
