/*
 * Prepares the stores and connects the long first read with the terminal's progress line, for this
 * command and for others that must initialize first.
 */
#include "cache/cli/cache_commands.hpp"
#include "cache/monitor/cache_start.hpp"

namespace stimmwaage::cache {

ProgressText terminal_progress_text(const CommandContext& context) {
  // An empty function stands for "no progress wanted".
  if (context.terminal == nullptr) return {};
  return [terminal = context.terminal](const std::string& text) { terminal->show(text); };
}

void initialize_with_progress(const CommandContext& context) {
  initialize_cache(context.paths, context.settings, context.steps, terminal_progress_text(context));
  // Ended before the caller prints its own lines.
  if (context.terminal != nullptr) context.terminal->finish();
}

void run_init_command(const CommandContext& context) {
  initialize_with_progress(context);
  context.out << "Cache ready in " << context.paths.cache_dir.string() << "\n"
              << "Website data ready in " << context.paths.site_data_dir.string() << "\n";
}

}  // namespace stimmwaage::cache
