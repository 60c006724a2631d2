/*
 * Turns the program's arguments into one command run and an exit code. Help and version are
 * answered first; then the words are parsed into an invocation, which is refused as a whole if one
 * word does not fit. After that the order matters: settings are read, paths are derived, the
 * instance lock is taken if the command needs it, the runtime files are prepared, and only then
 * does the command run. Commands report failure by throwing, and the handlers at the end turn that
 * into output and an exit code.
 */
#include "cache/cli/cache_command.hpp"

#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include <fmt/format.h>

#include "cache/cli/cache_commands.hpp"
#include "cache/store/instance_lock.hpp"
#include "cache/store/runtime_files.hpp"
#include "cache/store/runtime_paths.hpp"
#include "cache/store/settings.hpp"
#include "support/atomic_file.hpp"
#include "support/program_version.hpp"

namespace stimmwaage::cache {

namespace {

namespace fs = std::filesystem;

// How long a command waits for another program on the same root before it gives up.
constexpr std::chrono::seconds INSTANCE_PATIENCE{10};

// An unset folder means the default is used. The options are a view into the argument vector,
// which must therefore outlive this object.
struct Invocation {
  std::optional<fs::path> root;
  std::optional<fs::path> resources;
  std::optional<fs::path> config;
  const CacheCommand* command = nullptr;
  std::span<const std::string> options;
};

// Gives null for an unknown word. A found pointer leads into the static command table, so it stays
// valid for the whole run.
const CacheCommand* find_command(std::string_view name) {
  for (const CacheCommand& command : cache_commands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::string usage_text() {
  std::string text =
      "usage: stimmwaage_cache [--root DIR] [--resources DIR] [--config FILE] [COMMAND]\n"
      "The Stimmwaage Monitor without its tray: the stores, the change check, the site data and the\n"
      "publication, for servers, cron and the shell.\n"
      "  --root DIR       the application folder (default: beside the program, see README)\n"
      "  --resources DIR  the folder holding the shipped \"data\" and \"site\" folders\n"
      "  --config FILE    the settings file (default: $XDG_CONFIG_HOME/StimmwaageMonitor/settings.json)\n"
      "  --help, --version\n"
      "commands:\n";
  for (const CacheCommand& command : cache_commands()) {
    // Names are padded to eight columns so the summaries line up; a longer name would push its own
    // summary to the right.
    text += fmt::format("  {:<8} {}\n", command.name, command.summary);
  }
  return text;
}

// No value for anything the program does not know: an unknown word, an option without its
// folder, a second command.
std::optional<Invocation> parse(const std::vector<std::string>& arguments) {
  Invocation invocation;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--root" || argument == "--resources" || argument == "--config") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) return std::nullopt;
      auto& folder = argument == "--root" ? invocation.root : argument == "--resources" ? invocation.resources
                                                                                         : invocation.config;
      // Stepping over the value here keeps a folder called "check" from being read as a command. A
      // repeated option overwrites the earlier one.
      folder = fs::path(arguments[++i]);
    } else if (const CacheCommand* command = find_command(argument); command && !invocation.command) {
      invocation.command = command;
      if (command->options_valid != nullptr) {
        // Everything after the command's name belongs to the command, so parsing stops here. In
        // "publish --root x" the word --root is judged by the publish options and refused, so
        // program options must come first.
        invocation.options = std::span<const std::string>(arguments).subspan(i + 1);
        if (!command->options_valid(invocation.options)) return std::nullopt;
        break;
      }
    } else {
      return std::nullopt;
    }
  }
  if (invocation.command == nullptr) invocation.command = &cache_commands().front();
  return invocation;
}

// Folders named on the command line are taken where they lie from the folder the program was
// started in; the paths kept in the stores are then written relative to an absolute ROOT.
RuntimePaths chosen_paths(const Invocation& invocation) {
  // Relative folders are resolved against the working folder, then "." and ".." are removed from
  // the text without following links.
  const fs::path root = invocation.root ? fs::absolute(*invocation.root) : app_dir();
  const fs::path shipped = invocation.resources ? fs::absolute(*invocation.resources) : resource_dir();
  return runtime_paths_for(root.lexically_normal(), shipped.lexically_normal());
}

}  // namespace

int run_cache_command(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  return run_cache_command(arguments, out, err, default_check_steps());
}

int run_cache_command(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                      const CheckSteps& steps, bool err_is_terminal) {
  // Answered before anything else, without touching any folder.
  for (const std::string& argument : arguments) {
    // Looks at every word, even one standing as another option's value, and the first match
    // decides.
    if (argument == "--help" || argument == "-h") {
      out << usage_text();
      return 0;
    }
    if (argument == "--version") {
      out << support::version_line("stimmwaage_cache");
      return 0;
    }
  }
  const std::optional<Invocation> invocation = parse(arguments);
  if (!invocation) {
    err << usage_text();
    return 2;
  }
  // Both are declared before the try block because the handler below still needs them.
  std::string_view prefix = invocation->command->failure_prefix;
  support::TerminalProgress terminal(err);
  try {
    // The polling site's address and the other settings are fixed for the run from here on.
    const LoadedSettings settings = load_program_settings(invocation->config);
    // Problems in the settings are reported, but the run goes on with the values that were loaded.
    for (const std::string& problem : settings.problems) err << problem << "\n";
    const RuntimePaths paths = chosen_paths(*invocation);
    const bool locks = invocation->command->needs_instance_lock;
    // Lives until the end of the try block, so it covers the file preparation and the whole
    // command.
    const std::optional<InstanceLock> lock =
        locks ? InstanceLock::acquire_within(paths, INSTANCE_PATIENCE) : std::nullopt;
    if (locks && !lock) {
      err << root_in_use_message(paths) << std::endl;
      return 3;
    }
    ensure_runtime_files(paths);
    support::remove_stale_temporary_files(paths.root);
    invocation->command->run(CommandContext{paths, settings.values, out, err, steps, invocation->options,
                                            err_is_terminal ? &terminal : nullptr});
  } catch (const ReportedCommandFailure&) {
    out.flush();
    return 1;
  } catch (const std::exception& error) {
    // Flushed first, so that the command's output comes before the error when both streams go to
    // the same place.
    out.flush();
    terminal.finish();
    err << prefix << error.what() << std::endl;
    return 1;
  }
  out.flush();
  return 0;
}

}  // namespace stimmwaage::cache
