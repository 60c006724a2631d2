#pragma once

#include <functional>

#include <QObject>

#include "tray/queued_call.hpp"

namespace stimmwaage::tray {

// Hands a callable from any thread to the UI thread's event loop. Posted callables run there
// one at a time, in posting order; whatever they need from the moment of posting must be
// bound into them. Calls still queued when the context object dies are dropped. Made on the
// UI thread.
class UiPoster {
 public:
  explicit UiPoster(QObject* ui_context) : context_(ui_context), receiver_(new QueuedCallReceiver(ui_context)) {}

  void post(std::function<void()> call) const;
  // After the delay, on the UI thread.
  void post_later(int milliseconds, std::function<void()> call) const;
  bool on_ui_thread() const;

 private:
  QObject* context_;
  QueuedCallReceiver* receiver_;  // a child of the context, so it dies with it
};

}  // namespace stimmwaage::tray
