/*
 * Carries a check or a manual publication from its start to its closing status line. Both hold the
 * check lock for their whole run, so they exclude each other, and both turn an exception into a
 * status text. In a check the decision comes first, then the alert, the publication, the next due
 * time and the notification. The publication moves its window from building to done or error and
 * returns the suffix for the status line. View calls are posted as lambdas that hold this object's
 * address, so the cycle and the view must still exist when they run.
 */
#include "tray/check_cycle.hpp"

#include <exception>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "cache/monitor/check_decision.hpp"
#include "tray/tray_texts.hpp"

namespace stimmwaage::tray {

namespace {

constexpr const char* AUTO_TRIGGER = "auto";
constexpr const char* MANUAL_TRIGGER = "manual";

// What the publish window shows for a publication without changes behind it.
cache::ChangeEntries manual_publication_entries() {
  cache::ChangeEntry entry;
  entry.title = texts::MANUAL_PUBLICATION_TITLE;
  entry.details = texts::MANUAL_PUBLICATION_DETAILS;
  return {entry};
}

}  // namespace

// Rethrows because the library reads its text from the exception being handled. The pointer must
// not be null, since rethrowing a null one is undefined.
std::string error_text(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (...) {
    return cache::current_error_text();
  }
}

CheckCycle::CheckCycle(MonitorBackend& backend, ShellSettings settings, MonitorState& state, const UiPoster& poster,
                       MonitorView& view, const ShellTimings& timings, WallClock now)
    : backend_(backend), settings_(std::move(settings)), state_(state), poster_(poster), view_(view),
      timings_(timings), now_(std::move(now)) {}

void CheckCycle::post_status(std::string message) {
  // The alert flag is the one of the moment the status shows, not of the posting.
  poster_.post([this, message = std::move(message)] { view_.set_status(message, state_.alert.load()); });
}

void CheckCycle::run_check() {
  // Tries the lock without waiting: a second request is answered with a status line and dropped,
  // not queued.
  std::unique_lock lock(state_.check_lock, std::try_to_lock);
  if (!lock.owns_lock()) {
    post_status(std::string(texts::CHECK_ALREADY_RUNNING));
    return;
  }
  try {
    post_status(fmt::format(fmt::runtime(texts::CHECKING), settings_.site_domain));
    const auto decision = cache::decide_check(backend_.check_for_page_changes());
    // The time is taken now, not when the lambda runs, so the view shows when the check ended and
    // not when its publication did.
    poster_.post([this, when = now_()] { view_.set_last_check(when); });
    // Only raises the alert; a check that finds nothing leaves an earlier alert standing.
    if (decision.raise_alert) state_.alert = true;
    std::string status = decision.status_text;
    if (decision.entries_to_publish) status += publish(*decision.entries_to_publish, AUTO_TRIGGER);
    // Counts from the end of the publication: with an interval of 30 minutes, a publication that
    // ends at 10:05 puts the next check at 10:35. It must be stored before the status is posted,
    // because the headless view adds the next check time to that line.
    state_.next_check_at = now_() + settings_.check_interval;
    post_status(std::move(status));
    if (decision.counts.changed > 0) {
      poster_.post([this, count = decision.counts.changed] { view_.notify_data_changes(count); });
    }
  } catch (...) {
    post_status(fmt::format(fmt::runtime(texts::CHECK_FAILED), error_text(std::current_exception())));
  }
}

void CheckCycle::publish_now() {
  std::unique_lock lock(state_.check_lock, std::try_to_lock);
  if (!lock.owns_lock()) {
    post_status(std::string(texts::CHECK_ALREADY_RUNNING));
    return;
  }
  try {
    post_status(std::string(texts::PUBLISHING_NOW));
    post_status(std::string(texts::MANUAL_PUBLICATION) + publish(manual_publication_entries(), MANUAL_TRIGGER));
  } catch (...) {
    post_status(fmt::format(fmt::runtime(texts::PUBLISH_NOW_FAILED), error_text(std::current_exception())));
  }
}

std::string CheckCycle::publish(const cache::ChangeEntries& entries, const char* trigger) {
  // The entries are copied into the lambda, as it may run after this call has returned.
  poster_.post([this, entries] {
    view_.show_publish_status_window(entries, std::string(texts::PUBLISH_BUILDING), PublishStage::building,
                                     std::nullopt);
  });
  std::string failure;
  try {
    const cache::PublishRecord record = backend_.rebuild_and_publish_website(trigger);
    poster_.post([this, entries, record] {
      view_.show_publish_status_window(entries, cache::publish_done_text(record), PublishStage::done, record);
    });
    poster_.post([this] { view_.update_last_publish_label(); });
    return std::string(cache::PUBLISHED_SUFFIX);
  } catch (...) {
    failure = error_text(std::current_exception());
  }
  // Set before the closing status is posted, so that line already shows the alert.
  state_.alert = true;
  const cache::PublicationRun run = backend_.record_publication_failure(failure, trigger);
  // A failure to log the failure ends the check with its own text, the window left building.
  if (run.log_error) throw std::runtime_error(*run.log_error);
  poster_.post([this, entries, record = run.record, status = fmt::format(fmt::runtime(cache::PUBLISH_ERROR), failure)] {
    view_.show_publish_status_window(entries, status, PublishStage::error, record);
  });
  poster_.post([this] { view_.update_last_publish_label(); });
  return std::string(cache::PUBLISH_FAILED_SUFFIX);
}

}  // namespace stimmwaage::tray
