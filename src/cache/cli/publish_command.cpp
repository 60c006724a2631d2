/*
 * Reads the publish options, runs the publication and prints its record and label. The same parser
 * serves twice: once to validate the words before anything is touched, and again when the command
 * runs.
 */
#include <filesystem>
#include <optional>
#include <string>

#include "cache/cli/cache_commands.hpp"
#include "cache/publish/publication_run.hpp"
#include "cache/publish/publish_label.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

namespace {

namespace fs = std::filesystem;

// Absolute, so that the record and the log name the folder whatever the reader's working folder.
fs::path absolute_folder(const std::string& text) {
  fs::path folder = fs::absolute(text).lexically_normal();
  // A trailing slash survives normalizing as an empty file name, so "/srv/site/" becomes
  // "/srv/site". The first test leaves a bare root such as "/" alone.
  if (folder.has_relative_path() && folder.filename().empty()) folder = folder.parent_path();
  return folder;
}

// [--target DIR] [--mirror|--no-mirror] [--no-rebuild] [--trigger auto|manual]; no value for
// anything else.
std::optional<PublishRequest> parse_publish_options(std::span<const std::string> options) {
  PublishRequest request;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const std::string& option = options[i];
    if (option == "--target" || option == "--trigger") {
      if (i + 1 >= options.size() || options[i + 1].empty()) return std::nullopt;
      const std::string& value = options[++i];
      if (option == "--target") {
        request.target = absolute_folder(value);
      } else if (value == "auto" || value == "manual") {
        request.trigger = value;
      } else {
        return std::nullopt;
      }
    } else if (option == "--mirror" || option == "--no-mirror") {
      // The last of several such words wins.
      request.mirror = option == "--mirror";
    } else if (option == "--no-rebuild") {
      request.rebuild = false;
    } else {
      return std::nullopt;
    }
  }
  return request;
}

}  // namespace

bool publish_options_valid(std::span<const std::string> options) { return parse_publish_options(options).has_value(); }

void run_publish_command(const CommandContext& context) {
  // Has a value because the argument parser already refused options that do not pass this same
  // function; calling the command without that check could throw here.
  const PublishRequest request = parse_publish_options(context.options).value();
  const PublicationRun run = run_publication(context.paths, context.settings, request, context.steps.export_site_data);
  context.out << support::json_indented(to_json(run.record), "\n") << "\n" << format_publish_label(context.paths) << "\n";
  if (run.log_error) context.err << "publish log not written everywhere: " << *run.log_error << "\n";
  // Thrown last, so the record, the label and a log problem are already printed. A log problem
  // alone does not fail the command.
  if (run.record.status != "ok") throw ReportedCommandFailure("publication not ok");
}

void run_label_command(const CommandContext& context) { context.out << format_publish_label(context.paths) << "\n"; }

}  // namespace stimmwaage::cache
