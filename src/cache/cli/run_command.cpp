#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "cache/cli/cache_commands.hpp"
#include "cache/cli/check_report.hpp"
#include "cache/monitor/change_check.hpp"
#include "cache/monitor/check_decision.hpp"
#include "cache/publish/publication_run.hpp"
#include "cache/publish/publish_label.hpp"
#include "cache/store/json_store.hpp"

namespace stimmwaage::cache {

namespace {

namespace fs = std::filesystem;

// [--target DIR]; no value for anything else.
std::optional<PublishRequest> parse_run_options(std::span<const std::string> options) {
  PublishRequest request;
  request.trigger = "auto";
  if (options.empty()) return request;
  if (options.size() != 2 || options[0] != "--target" || options[1].empty()) return std::nullopt;
  request.target = fs::absolute(options[1]).lexically_normal();
  return request;
}

}  // namespace

bool run_options_valid(std::span<const std::string> options) { return parse_run_options(options).has_value(); }

// What the tray program does when a check is due, for a timer or cron: the check, the same
// decision, and on data or page changes the same publication, logged as "auto".
void run_run_command(const CommandContext& context) {
  PublishRequest request = parse_run_options(context.options).value();
  request.mirror = context.settings.mirror;  // as the tray program publishes
  if (!fs::exists(context.paths.database_path)) initialize_with_progress(context);
  const CheckResult result = check_for_page_changes(context.paths, context.settings, context.steps);
  context.out << check_report(result, read_json(context.paths.status_path, support::Json::object()));

  const CheckDecision decision = decide_check(result);
  if (!decision.entries_to_publish) {
    context.out << decision.status_text << "\n";
    return;
  }
  const PublicationRun run = run_publication(context.paths, context.settings, request, context.steps.export_site_data);
  const bool failed = run.record.failed();
  context.out << decision.status_text << (failed ? PUBLISH_FAILED_SUFFIX : PUBLISHED_SUFFIX) << "\n"
              << format_publish_label(context.paths) << "\n";
  if (failed) {
    context.err << fmt::format(fmt::runtime(PUBLISH_ERROR), run.record.error.value_or("")) << "\n";
  } else if (run.record.status != "ok") {
    context.err << publish_done_text(run.record) << "\n";
  }
  if (run.log_error) context.err << "publish log not written everywhere: " << *run.log_error << "\n";
  if (run.record.status != "ok") throw ReportedCommandFailure("publication not ok");
}

}  // namespace stimmwaage::cache
