/*
 * Runs one change check, then reads the status file. The order matters, because the report shows
 * the status as the check left it.
 */
#include "cache/cli/cache_commands.hpp"
#include "cache/cli/check_report.hpp"
#include "cache/monitor/change_check.hpp"
#include "cache/store/json_store.hpp"

namespace stimmwaage::cache {

void run_check_command(const CommandContext& context) {
  const CheckResult result = check_for_page_changes(context.paths, context.settings, context.steps);
  const support::Json status = read_json(context.paths.status_path, support::Json::object());
  context.out << check_report(result, status);
}

}  // namespace stimmwaage::cache
