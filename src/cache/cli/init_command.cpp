#include "cache/cli/cache_commands.hpp"
#include "cache/monitor/cache_start.hpp"

namespace stimmwaage::cache {

void run_init_command(const CommandContext& context) {
  initialize_cache(context.paths, context.steps);
  context.out << "Cache ready in " << context.paths.CACHE_DIR.string() << "\n"
              << "Website data ready in " << context.paths.SITE_DATA_DIR.string() << "\n";
}

}  // namespace stimmwaage::cache
