#include "tray/headless_monitor.hpp"

#include <QCoreApplication>

#include <fmt/format.h>

#include "tray/local_time.hpp"
#include "tray/preview_server.hpp"
#include "tray/stop_signals.hpp"
#include "tray/tray_texts.hpp"
#include "tray/update_summary.hpp"

namespace stimmwaage::tray {

HeadlessMonitor::HeadlessMonitor(HeadlessParts parts, std::ostream& out)
    : backend_(parts.backend), settings_(std::move(parts.settings)), services_(std::move(parts.services)),
      timings_(parts.timings), now_(std::move(parts.now)), out_(out), poster_(&ui_context_) {
  port_ = services_.find_port();
  url_ = preview_address(port_);
  state_.next_check_at = now_() + timings_.poll_interval;
  cycle_ = std::make_unique<CheckCycle>(backend_, settings_, state_, poster_, *this, timings_, now_);
}

HeadlessMonitor::~HeadlessMonitor() {
  state_.stop_event.set();
  if (scheduler_thread_.joinable()) scheduler_thread_.join();
  if (server_) server_();
}

void HeadlessMonitor::launch() {
  backend_.initialize_cache();
  server_ = services_.start_server(settings_.site_dir, port_);
  scheduler_thread_ = std::thread([this] { cycle_->schedule_loop(); });
  print_line(fmt::format(fmt::runtime(texts::HEADLESS_ADDRESS), url_));
  set_status(std::string(texts::READY), false);
}

int HeadlessMonitor::run() {
  const StopSignals stop_signals([this] { stop(); });
  launch();
  QCoreApplication::exec();
  return 0;
}

void HeadlessMonitor::stop() {
  state_.stop_event.set();
  if (server_) {
    server_();
    server_ = nullptr;
  }
  QCoreApplication::quit();
}

void HeadlessMonitor::print_line(const std::string& text) {
  out_ << format_local_time(now_(), "%Y-%m-%d %H:%M:%S") << ' ' << text << std::endl;
}

void HeadlessMonitor::set_status(const std::string& message, bool alert) {
  state_.alert = alert;
  print_line(message);
}

void HeadlessMonitor::show_publish_status_window(const Json&, const std::string& status_text, PublishStage,
                                                 const std::optional<Json>& record) {
  std::string line = fmt::format(fmt::runtime(texts::PUBLISH_STATUS_LINE), status_text);
  if (record) line += std::string(texts::DETAIL_SEPARATOR) + format_publish_detail(record);
  print_line(line);
}

void HeadlessMonitor::update_last_publish_label() { print_line(backend_.format_publish_label()); }

// The status line that follows already says how many data changes were found.
void HeadlessMonitor::notify_data_changes(std::size_t) {}

}  // namespace stimmwaage::tray
