/*
 * Rebuilds the site data through the supplied export step, naming the folder once that returns.
 */
#include "cache/cli/cache_commands.hpp"

namespace stimmwaage::cache {

void run_export_command(const CommandContext& context) {
  context.steps.export_site_data(context.paths, context.settings);
  context.out << "Website data ready in " << context.paths.site_data_dir.string() << "\n";
}

}  // namespace stimmwaage::cache
