#include "tray/ui_poster.hpp"

#include <QThread>
#include <QTimer>

namespace stimmwaage::tray {

void UiPoster::post(std::function<void()> call) const { receiver_->post(std::move(call)); }

void UiPoster::post_later(int milliseconds, std::function<void()> call) const {
  if (on_ui_thread()) {
    QTimer::singleShot(milliseconds, context_, std::move(call));
    return;
  }
  // A timer belongs to the thread that starts it, so the UI thread starts this one.
  post([context = context_, milliseconds, call = std::move(call)]() mutable {
    QTimer::singleShot(milliseconds, context, std::move(call));
  });
}

bool UiPoster::on_ui_thread() const { return QThread::currentThread() == context_->thread(); }

}  // namespace stimmwaage::tray
