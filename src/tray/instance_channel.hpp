#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include <QLocalServer>
#include <QString>

namespace stimmwaage::tray {

// The local socket by which a second start of the tray program on the same root asks the
// running one to bring its window to the front. Its name comes from the root, so programs
// on other roots do not meet.
QString instance_channel_name(const std::filesystem::path& root);

// Listens while it lives (the caller holds the root's instance lock, so a socket left by a
// killed program is stale and replaced); each "show" that arrives calls the handler on the
// UI thread.
class InstanceChannel {
 public:
  InstanceChannel(const std::filesystem::path& root, std::function<void()> on_show);

  bool listening() const { return server_->isListening(); }

 private:
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> on_show_;
};

// Asks the program running on the root to show its window; false when none answers.
bool ask_running_instance_to_show(const std::filesystem::path& root);

}  // namespace stimmwaage::tray
